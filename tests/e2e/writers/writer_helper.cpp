// The kernel's file writers as a program of their own, so that the kill test can end one at
// any moment. Runs on the machine named by VYR_MACHINE.
//
//   kernel_writer_helper whole VYRPATH SIZE SEED   writes Pattern(SIZE, SEED) as the whole file
//   kernel_writer_helper copy FROM TO              copies FROM over TO
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "tests/e2e/writers/pattern.h"

int main(int argc, char** argv) {
    krn::Rc rc = krn::err::InvalidParameter;
    if (argc == 5 && std::string_view(argv[1]) == "whole") {
        std::string data = brv::test::Pattern(std::strtoul(argv[3], nullptr, 10),
                                              static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)));
        rc = krn::WriteWholeFile(argv[2], data);
    } else if (argc == 4 && std::string_view(argv[1]) == "copy") {
        rc = krn::CopyFile(argv[2], argv[3], krn::copy::Replace);
    } else {
        std::fprintf(stderr, "usage: kernel_writer_helper whole VYRPATH SIZE SEED | copy FROM TO\n");
        return 2;
    }
    if (rc != krn::err::Ok) {
        std::fprintf(stderr, "kernel_writer_helper: %s\n", krn::ErrorName(rc));
        return 1;
    }
    return 0;
}
