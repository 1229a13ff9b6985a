// Runs the machine's unpack utility (C:\VYR\UNPACK.EXE) from a benchmark that has opened a
// machine, its output read to the end and dropped.
#pragma once
#include <cstdint>
#include <string>

#include "platform/kernel/krn.h"

namespace brv::bench {

// Answers true when the utility ended well.
inline bool RunUnpack(const std::string& args) {
    krn::HFile rd, wr;
    if (krn::CreatePipe(rd, wr, 0)) return false;
    krn::StartOptions o;
    o.stdOut = o.stdErr = wr;
    krn::Pid pid;
    krn::Rc rc = krn::StartProgram("C:\\VYR\\UNPACK.EXE", args, o, pid);
    krn::Close(wr);
    if (rc) {
        krn::Close(rd);
        return false;
    }
    char buf[4096];
    std::uint32_t n = 0;
    while (krn::Read(rd, buf, sizeof buf, n) == 0 && n) {
    }
    krn::Close(rd);
    krn::ChildResult r;
    krn::WaitChild(pid, r);
    return r.exitCode == 0;
}

}  // namespace brv::bench
