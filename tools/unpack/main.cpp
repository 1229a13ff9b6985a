// UNPACK.EXE / BKXFER.EXE: unpack SOURCE DESTINATION. Every line goes to standard output,
// ended by CR LF and written at once, so that a reader on a pipe sees each as it happens.
#include <string>
#include <string_view>

#include "platform/kernel/exitlist.h"
#include "platform/kernel/files.h"
#include "tools/unpack/unpack.h"

int main(int argc, char** argv) {
    krn::InitExitList();
    auto out = [](std::string_view line) {
        std::string l(line);
        l += "\r\n";
        std::uint32_t actual = 0;
        krn::Write(krn::kStdOut, l.data(), static_cast<std::uint32_t>(l.size()), actual);
    };
    int code = unpack::Main(argc - 1, argv + 1, out);
    krn::ExitProcess(static_cast<std::uint32_t>(code));
}
