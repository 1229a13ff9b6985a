// Where the build keeps the VYR programs (install, unpack, kelmora, vyrsh, gxdemo) that the
// kit builder and the machine tool put on diskettes and machines.
#pragma once
#include <string>

namespace mkkit {

// The build's folder of VYR programs, beside the folder of host tools that holds the running
// program (build/bin/vyr -> build/vyr-programs).
std::string BuildProgramDirectory();

}  // namespace mkkit
