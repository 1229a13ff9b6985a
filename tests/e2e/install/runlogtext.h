// The installer's run log as the whole-program tests compare it: read from the boot drive,
// its time stamps and the machine's host directory masked, its lines ended by LF.
#pragma once
#include <regex>
#include <string>

#include "tests/support/installrun.h"

namespace brv::test {

// `maskExitCodes`: the utility's nonzero exit codes too (a utility ended by the installer on
// its error line may have ended by itself first: 5 or 143).
inline std::string MaskedRunLog(const std::string& log, const std::string& machineDir, bool maskExitCodes = false) {
    static const std::regex stamp(R"((^|\n)\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
    static const std::regex exitCode(R"(, exit code [1-9]\d*)");
    std::string text = std::regex_replace(log, stamp, "$1<time> ");
    for (std::size_t at; (at = text.find(machineDir)) != std::string::npos;) text.replace(at, machineDir.size(), "<machine>");
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
    if (maskExitCodes) text = std::regex_replace(text, exitCode, ", exit code <ended>");
    return text;
}

}  // namespace brv::test
