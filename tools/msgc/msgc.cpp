// msgc: compiles a message source into a binary message file.
//
//   msgc SOURCE.txt OUTPUT.MSG     compile a source
//   msgc --system OUTPUT.MSG       write the kit's own QMS001.MSG
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/kernel/atomicfile.h"
#include "platform/msgfile/msgfile.h"
#include "tools/hostio/hostio.h"

namespace {

constexpr const char* kUsage =
    "usage: msgc SOURCE OUTPUT\n"
    "       msgc --system OUTPUT\n"
    "\n"
    "Compiles a message source (such as kit/messages/QMS001.txt) into a message file; --system\n"
    "writes the system message file QMS001.MSG from the copy built in.\n";

}  // namespace

int Run(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string out;
    if (std::string_view(argv[1]) == "--system") {
        out = krn::msg::SystemMessageFile();
        if (out.empty()) {
            std::fprintf(stderr, "msgc: the built-in message source does not compile\n");
            return 1;
        }
    } else {
        std::string source, error;
        if (!hostio::ReadFile(argv[1], source, error)) {
            std::fprintf(stderr, "msgc: %s\n", error.c_str());
            return 1;
        }
        if (!krn::msg::Compile(source, out, error)) {
            std::fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
            return 1;
        }
    }
    // Replaced in one step, so a failure or an ended run leaves the old file or none.
    if (int e = krn::host::ReplaceFile(argv[2], out)) {
        std::fprintf(stderr, "msgc: cannot write %s: %s\n", argv[2], std::strerror(e));
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    return hostio::Main("msgc", [&] { return Run(argc, argv); });
}
