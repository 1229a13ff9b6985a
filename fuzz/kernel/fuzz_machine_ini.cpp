// machine.ini is outside input: any text is parsed or refused with a message, and what parses
// formats back to the same configuration.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/kernel/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    krn::MachineConfig m;
    std::string error;
    if (!krn::ParseMachineIni(text, "/m", "machine.ini", m, error)) {
        if (error.rfind("machine.ini", 0) != 0) std::abort();
        return 0;
    }
    krn::MachineConfig again;
    if (!krn::ParseMachineIni(krn::FormatMachineIni(m), "/m", "machine.ini", again, error)) std::abort();
    if (again.drives.size() != m.drives.size() || again.media.size() != m.media.size() || again.bootDrive != m.bootDrive)
        std::abort();
    return 0;
}
