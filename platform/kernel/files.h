// Files and directories. Handles are small integers; 0, 1 and 2 are standard input, output and
// error. Attributes are enforced here, before the host file is touched.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/kernel/errors.h"
#include "platform/kernel/filemodes.h"

namespace krn {

enum class Origin : std::uint32_t { Begin = 0, Current = 1, End = 2 };

// Opens or creates a file. `attributes` apply to a created file (archive is always added).
Rc Open(std::string_view path, HFile& h, std::uint32_t& actionTaken, std::uint32_t attributes,
        std::uint32_t openFlags, std::uint32_t openMode);
Rc Read(HFile h, void* buffer, std::uint32_t length, std::uint32_t& actual);
// A write that would pass the drive's size cap writes nothing and answers DiskFull (112).
Rc Write(HFile h, const void* buffer, std::uint32_t length, std::uint32_t& actual);
Rc SetPosition(HFile h, std::int64_t distance, Origin origin, std::uint64_t& position);
Rc QuerySize(HFile h, std::uint64_t& size);
Rc SetSize(HFile h, std::uint64_t size);
Rc Close(HFile h);

// Copies a file. Without CopyReplace an existing target answers AccessDenied. The target gets
// the source's attributes and time; a failed copy leaves no partial target behind.
Rc CopyFile(std::string_view source, std::string_view target, std::uint32_t flags);

// Deletes a file. Delete keeps a recoverable copy where the machine has a recovery area;
// ForceDelete never does. Read-only files answer AccessDenied; files open anywhere answer
// SharingViolation.
Rc Delete(std::string_view path);
Rc ForceDelete(std::string_view path);
// Renames or moves a file or directory within one drive. With move::Replace an existing
// target file is replaced in one step (never when it is read-only or open anywhere).
Rc Move(std::string_view from, std::string_view to, std::uint32_t flags = 0);

// Sets the modification time of an open file.
Rc SetFileTime(HFile h, std::time_t modified);

Rc CreateDir(std::string_view path);
Rc RemoveDir(std::string_view path);   // AccessDenied when not empty, CurrentDirectory when current

struct FileStatus {
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    std::time_t modified = 0;
};
Rc QueryPathInfo(std::string_view path, FileStatus& status);
Rc QueryPathAttributes(std::string_view path, std::uint32_t& attributes);
// Whether two paths name one object (the same file under two spellings, or two links to it):
// both resolved as a lookup resolves them, and compared by the host object each leads to, never
// by the names. Answers the error of a path that names nothing (FileNotFound, PathNotFound, ...),
// with `same` false.
Rc SameFile(std::string_view a, std::string_view b, bool& same);
// Sets read-only, hidden, system and archive (the directory bit is ignored).
Rc SetPathAttributes(std::string_view path, std::uint32_t attributes);

// Module replacement: puts `newModule` in place of `module`, which may be in use (open with
// deny-write). The old contents are saved as `backup` first; the module's holders keep the old
// contents, and the backup is held by nobody, so it can be deleted at once.
Rc ReplaceModule(std::string_view module, std::string_view newModule, std::string_view backup);

// Creates a new, empty file beside `target` (which need not exist) under a name the kernel
// keeps for its own temporary files: searches never list it, programs cannot create such a
// name themselves, and a later write in its directory removes it once its writer has ended
// (killed in the middle, say). `path` receives its VYR path, for Move and ForceDelete. The file
// is open write-only and deny-read-write, with `attributes` (archive added).
Rc CreateTemporary(std::string_view target, std::uint32_t attributes, HFile& h, std::string& path);

// Creates a file with no name in the directory of `target` (which need not exist), for a
// program that writes files before it puts them in place: nobody can see or open it until
// PlaceUnnamed names it, and it vanishes with its handle when that is closed unplaced, also
// when its writer is killed. The file is open write-only, with `attributes` (archive added).
// On a drive with a size cap it counts against the cap from its first write. Answers
// InvalidFunction on a host that makes none; the caller then uses CreateTemporary.
Rc CreateUnnamed(std::string_view target, std::uint32_t attributes, HFile& h);

// Gives the unnamed file of `h` the name `target`, on the drive it was made on. A target that
// exists is replaced in one step with move::Replace, and refused as Move refuses it otherwise
// (AccessDenied without Replace, for a directory or a read-only file; SharingViolation when it
// is open). The handle stays open and refers to the named file; close it afterwards.
Rc PlaceUnnamed(HFile h, std::string_view target, std::uint32_t flags);

// Convenience for the platform and tests: whole-file read and atomic whole-file write
// (written beside the target and renamed into place, keeping the target's attributes).
Rc ReadWholeFile(std::string_view path, std::string& data);
Rc WriteWholeFile(std::string_view path, std::string_view data);

}  // namespace krn
