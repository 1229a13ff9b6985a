// Replacing host files and directories in one step. The new contents go to a temporary beside
// the target, are flushed to disk and renamed over the target, and the directory is flushed;
// so a reader, or a writer ended at any moment, finds the old file or the new one, never a
// part of one. The kernel's file operations use it once they have resolved a VYR path; the
// host tools (compilers, packer, kit builder, machine tool) use it directly, which is why it
// needs nothing else of the kernel.
//
// Temporaries are named ".~vyr<pid>.<n>". A writer ended before its rename leaves its
// temporary; the next replacement in that directory removes every temporary whose writer no
// longer runs. The kernel's searches never show these names.
#pragma once
#include <sys/types.h>

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace krn::host {

inline constexpr std::string_view kTempPrefix = ".~vyr";

// Writes the new file's contents to `fd` (the temporary, open for writing) and sets what else
// the file needs: permission bits, times, extended attributes. Answers 0 or an errno value.
using FillFn = std::function<int(int fd)>;

// When a replacement reaches the disk. `Later` is only for the files of a tree that is put in
// place as a whole by PutDirectoryInPlace, which flushes the tree once. `NothingReplaced` is
// for a file made where there was none: a crash then can cost only the new file, as with any
// file just made, so it is not flushed.
enum class Flush { Now, Later, NothingReplaced };

// Replaces the host file `path`, or makes it: `fill` writes a unique temporary beside it, which
// is flushed, renamed over `path`, and the directory flushed. Answers 0 or an errno value; on
// failure the temporary is removed and a file at `path` is as it was.
int ReplaceFile(const std::string& path, const FillFn& fill, Flush flush = Flush::Now);

// The same for the file `name` in the directory open as `dirFd` (an O_PATH handle will do):
// the temporary, the rename and the flush all stay in that directory, however the path that
// led to it changes meanwhile.
int ReplaceFileAt(int dirFd, const std::string& name, const FillFn& fill, Flush flush = Flush::Now);

// How ReplaceFile with contents makes the new file.
struct FileLook {
    mode_t mode = 0;            // permission bits; 0: those of the file replaced, else 0666 less the umask
    std::time_t modified = 0;   // modification (and access) time; 0: now
};

// Replaces the host file `path` by `data` (see above).
int ReplaceFile(const std::string& path, std::string_view data, const FileLook& look = {}, Flush flush = Flush::Now);

// Writes all of `data` to `fd`; answers 0 or an errno value.
int WriteAll(int fd, std::string_view data);

// A tree that must appear whole or not at all (a machine, a kit) is built in an empty
// temporary directory beside `target`, made here (the parent of `target` must exist).
int MakeDirectoryBeside(const std::string& target, std::string& tempDir);

// Flushes the tree at `tempDir` to disk and renames it to `target`, which must be missing or an
// empty directory, then flushes the parent. Answers 0 or an errno value; on failure the tree
// is removed and `target` is as it was.
int PutDirectoryInPlace(const std::string& tempDir, const std::string& target);

// A fresh temporary name beside `path` (in its directory), after removing the temporaries of
// ended writers there.
std::string TempBeside(const std::string& path);

// A fresh temporary name in `dir`, without the clean-up (for a writer that has cleaned the
// directory already).
std::string NewTempName(const std::string& dir);

// A fresh temporary name alone, for a writer working relative to a directory handle. A name
// can be taken only by a temporary left under this process id by an ended process: a writer
// whose create or link answers EEXIST takes the next one.
std::string NewTempLeaf();

// Removes the temporaries in `dir` whose writer no longer runs: files and whole trees.
void RemoveStaleTemps(const std::string& dir);
// The same in the directory open as `dirFd` (any kind of handle).
void RemoveStaleTempsAt(int dirFd);

// Whether a directory entry's name is one of these temporaries: exactly ".~vyr<pid>.<n>", pid
// and n decimal without leading zeros, and no other name.
bool IsTempName(std::string_view name);

}  // namespace krn::host
