// System information and country information.
#pragma once
#include <cstdint>

#include "platform/kernel/errors.h"

namespace krn {

inline constexpr std::uint32_t kSysBootDrive = 1;   // item number of the boot drive

// The system-information query: items `first` to `last` as 32-bit values into `buffer` of
// `size` bytes. Only the boot-drive item is known (1 = A:).
Rc MachineStats(std::uint32_t first, std::uint32_t last, void* buffer, std::uint32_t size);

char BootDrive();                // upper-case letter
char DecimalSeparator();         // the country's decimal separator
bool CodePage437();              // the machine selects code page 437 for console text

}  // namespace krn
