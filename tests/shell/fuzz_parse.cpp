// Fuzz target: any bytes as a command line. Parsing must neither crash nor leave a line that
// contradicts itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/shell/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    vyrsh::CommandLine cl;
    if (vyrsh::ParseCommandLine(line, cl) != 0) return 0;
    // A file redirection names its file; discarding names none.
    if ((cl.redirect == vyrsh::Redirect::Replace || cl.redirect == vyrsh::Redirect::Append) && cl.target.empty()) std::abort();
    if (cl.redirect == vyrsh::Redirect::Discard && !cl.target.empty()) std::abort();
    // The argument text for programs is empty exactly when there are no arguments.
    if (cl.args.empty() != cl.argText.empty()) std::abort();
    return 0;
}
