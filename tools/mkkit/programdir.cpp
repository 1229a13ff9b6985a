/*
 * Finds the program folder from the running executable's own path: two levels up, then into the
 * build's program folder.
 */
#include "tools/mkkit/programdir.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace mkkit {

std::string BuildProgramDirectory() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return BRENVIK_PROGRAM_FOLDER;
    return (self.parent_path().parent_path() / BRENVIK_PROGRAM_FOLDER).string();
}

}  // namespace mkkit
