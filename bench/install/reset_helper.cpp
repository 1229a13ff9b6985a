// Puts a drive back as it was before an install, through the kernel as a program on the
// machine would (a change made on the host instead makes a capped drive count afresh at the
// next install): bench_install_reset MANIFEST, on the machine named by VYR_MACHINE. Each line
// of MANIFEST is one step, done in order:
//   del VYRPATH            the file is removed (read-only or not)
//   rd VYRPATH             the empty directory is removed
//   put VYRPATH HOSTFILE   the file gets HOSTFILE's contents again
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/kernel/krn.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_install_reset MANIFEST\n");
        return 2;
    }
    std::string error;
    if (!krn::OpenMachine(error)) {
        std::fprintf(stderr, "bench_install_reset: %s\n", error.c_str());
        return 2;
    }
    std::ifstream manifest(argv[1]);
    std::string line;
    int failures = 0;
    while (std::getline(manifest, line)) {
        std::istringstream words(line);
        std::string step, path, host;
        words >> step >> path;
        krn::Rc rc = krn::err::Ok;
        if (step == "del") {
            krn::SetPathAttributes(path, krn::attr::Normal);
            rc = krn::ForceDelete(path);
        } else if (step == "rd") {
            rc = krn::RemoveDir(path);
        } else if (step == "put" && (words >> host)) {
            std::ifstream in(host, std::ios::binary);
            std::stringstream data;
            data << in.rdbuf();
            rc = krn::WriteWholeFile(path, data.str());
        } else {
            rc = krn::err::InvalidParameter;
        }
        if (rc) {
            std::fprintf(stderr, "bench_install_reset: %s %s: error %u\n", step.c_str(), path.c_str(),
                         static_cast<unsigned>(rc));
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
