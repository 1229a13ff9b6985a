// helpc: compiles a help library source into a help library file.
//
//   helpc SOURCE OUTPUT     for example: helpc kit/help/BKINSTAL.txt BKINSTAL.HLP
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/help/library.h"
#include "platform/kernel/atomicfile.h"
#include "tools/hostio/hostio.h"

namespace {

constexpr const char* kUsage =
    "usage: helpc SOURCE OUTPUT\n"
    "\n"
    "Compiles a help library source (.panel NUMBER TITLE, paragraphs, \"- \" items, \"|\" lines\n"
    "kept as written) into a help library file, for example:\n"
    "  helpc kit/help/BKINSTAL.txt BKINSTAL.HLP\n";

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
    std::string source, error;
    if (!hostio::ReadFile(argv[1], source, error)) {
        std::fprintf(stderr, "helpc: %s\n", error.c_str());
        return 1;
    }
    std::string out = help::CompileLibrary(source, &error, argv[1]);
    if (out.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Replaced in one step, so a failure or an ended run leaves the old file or none.
    if (int e = krn::host::ReplaceFile(argv[2], out)) {
        std::fprintf(stderr, "helpc: cannot write %s: %s\n", argv[2], std::strerror(e));
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    return hostio::Main("helpc", [&] { return Run(argc, argv); });
}
