// A program that replaces files, for the flush-order test, which runs it under a system-call
// trace. It opens the machine named by VYR_MACHINE and, for each argument, replaces a file
// that exists:
//
//   write:PATH          the whole-file write of new contents over PATH
//   copy:SOURCE:PATH    the copy of SOURCE over PATH
//
// It ends with 0 when every replacement answered 0, else with 1 and a line on stderr.
#include <cstdio>
#include <string>

#include "platform/kernel/files.h"
#include "platform/kernel/machine.h"

int main(int argc, char** argv) {
    std::string error;
    if (!krn::OpenMachine(error)) {
        std::fprintf(stderr, "replace_helper: %s\n", error.c_str());
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        krn::Rc rc = krn::err::InvalidParameter;
        if (arg.starts_with("write:")) {
            rc = krn::WriteWholeFile(arg.substr(6), "the new contents\n");
        } else if (arg.starts_with("copy:")) {
            const std::size_t colon = arg.find(':', 7);   // past the source's drive letter
            if (colon != std::string::npos)
                rc = krn::CopyFile(arg.substr(5, colon - 5), arg.substr(colon + 1), krn::copy::Replace);
        }
        if (rc != krn::err::Ok) {
            std::fprintf(stderr, "replace_helper: %s answered %u\n", arg.c_str(), static_cast<unsigned>(rc));
            return 1;
        }
    }
    return 0;
}
