// Where the VYR programs (install, unpack, kelmora, vyrsh, gxdemo, beep) stand that the kit
// builder and the machine tool put on diskettes and machines: found from the running host
// tool's own place, in the build tree's layout or in the installed one, never from the
// current directory or the environment.
#pragma once
#include <string>
#include <vector>

namespace mkkit {

// The folders a host tool at `self` (its executable's path) takes its VYR programs from, in
// the order they are looked at: the build tree's (build/bin/vyr -> build/vyr-programs), then
// the installed layout's (/usr/bin/vyr -> /usr/lib/brenvik).
std::vector<std::string> ProgramDirectoryCandidates(const std::string& self);

// The first of the candidates for `self` that is a directory; the build tree's when none is
// (what is missing is then reported as not built).
std::string ProgramDirectoryFor(const std::string& self);

// ProgramDirectoryFor the running program.
std::string BuildProgramDirectory();

}  // namespace mkkit
