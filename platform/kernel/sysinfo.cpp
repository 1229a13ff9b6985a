// System and country information. The rule it keeps: every answer comes from the machine
// opened (machine.ini), never from the host's own settings; items it does not know read 0.
#include "platform/kernel/sysinfo.h"

#include <cstring>

#include "platform/kernel/machine.h"

namespace krn {

// Answers queries from the Machine() settings: MachineStats fills a range of numbered 32-bit
// items, and the other functions read one setting each.
Rc MachineStats(std::uint32_t first, std::uint32_t last, void* buffer, std::uint32_t size) {
    if (first == 0 || last < first || last > 64) return err::InvalidParameter;
    std::uint32_t count = last - first + 1;
    // Items 1 to 3 need 12 bytes; nothing is written when the buffer is too small.
    if (size < count * 4) return err::BufferOverflow;
    auto* out = static_cast<std::uint32_t*>(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t item = first + i;
        std::uint32_t value = 0;
        // Boot drive C gives 3; other items in range answer 0.
        if (item == kSysBootDrive) value = static_cast<std::uint32_t>(Machine().bootDrive - 'A' + 1);
        std::memcpy(out + i, &value, 4);
    }
    return err::Ok;
}

char BootDrive() { return Machine().bootDrive; }
char DecimalSeparator() { return Machine().decimalSeparator; }
bool CodePage437() { return Machine().codepage == "437"; }

}  // namespace krn
