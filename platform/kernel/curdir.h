// The process's current directories as the resolver sets them. Not for programs.
#pragma once
#include <string>

namespace krn::internal {

// Makes `dir` (below the root, as stored, without a leading "\\") the current directory of
// `drive`, an upper-case letter.
void SetStoredCurrentDir(char drive, std::string dir);

}  // namespace krn::internal
