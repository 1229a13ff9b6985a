// The module search path of a started program: the directories of the LIBPATH statement of
// the boot drive's \CONFIG.SYS, in order, where the host's loader of the child looks for the
// modules (shared libraries) a program links. The statement is read afresh at every start.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace krn {

// The directories the LIBPATH statement of a CONFIG.SYS text names, in order: the last
// statement counts (as the system reads the file), entries are separated by ";", blanks
// around them and empty entries are dropped. No statement: none.
std::vector<std::string> LibpathDirectories(std::string_view configSys);

// The host directories of the machine's LIBPATH that exist as directories, joined for the
// host's loader ("" when there are none or CONFIG.SYS cannot be read). An entry without a
// drive (".") is taken below `currentDir`, the started program's current VYR directory.
std::string ModuleSearchPath(const std::string& currentDir);

}  // namespace krn
