// Holds a file of a VYR machine open the way a running program holds a loaded module (read,
// deny write), until standard input ends; then prints what it reads through its handle.
//
//   holder_helper VYRPATH      prints "held" once the file is open, then the contents
#include <cstdio>
#include <string>

#include "platform/kernel/files.h"
#include "platform/kernel/machine.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: holder_helper VYRPATH\n");
        return 2;
    }
    std::string error;
    if (!krn::OpenMachine(error)) {
        std::fprintf(stderr, "holder_helper: %s\n", error.c_str());
        return 1;
    }
    krn::HFile h;
    std::uint32_t action;
    if (krn::Rc rc = krn::Open(argv[1], h, action, 0, krn::open::OpenIfExists | krn::open::FailIfNew,
                               krn::mode::ReadOnly | krn::mode::DenyWrite)) {
        std::fprintf(stderr, "holder_helper: cannot open %s: %u\n", argv[1], rc);
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    std::string data;
    char buf[4096];
    std::uint32_t n = 0;
    while (krn::Read(h, buf, sizeof buf, n) == krn::err::Ok && n > 0) data.append(buf, n);
    krn::Close(h);
    std::printf("%s", data.c_str());
    return 0;
}
