// VYR paths: "X:\DIR\FILE", case-insensitive and case-preserving, mapped onto host paths.
#pragma once
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/kernel/errors.h"

namespace krn {

inline constexpr std::size_t kMaxPath = 260;  // including the terminating NUL: 259 characters

struct ResolvedPath {
    char drive = 0;          // upper-case letter
    std::string vyrPath;     // full VYR path, "C:\DIR\File.txt", components as stored on disk
    std::string hostPath;    // host path; the last component may not exist yet
    std::string hostRoot;    // the drive's host directory
    std::string relDir;      // the directory that holds the object, relative to hostRoot and
                             // without symbolic links ("" for the root itself)
    std::string leaf;        // the object's name in that directory ("" for the root)
    bool exists = false;     // the host object at hostPath exists
    bool isRoot = false;     // the path is the drive's root
    // The object's status, when the lookup already had it from the host (an object that is no
    // link, found by its exact name): it spares the stat most callers make next.
    bool statKnown = false;
    struct stat status {};
    // The same for the directory that holds the object (not the drive's root).
    bool dirStatusKnown = false;
    struct stat dirStatus {};
};

// The status of an existing resolved object, following a link as stat does: the one the
// lookup saw, or asked now. Answers false (errno set) when there is none.
bool StatResolved(const ResolvedPath& r, struct stat& st);

// Makes `path` full against the current drive and directory: drive letter, "\" separators
// ("/" accepted), "." removed and ".." clamped at the root. Answers FilenameTooLong (206) for
// a result over 259 characters, InvalidName for characters a name cannot hold, InvalidDrive
// for a drive the machine lacks.
Rc FullPath(std::string_view path, std::string& full);

// Resolves `path` to its host path. Every component but the last must exist as a directory
// (else PathNotFound); each is matched exactly first, then case-insensitively (the exact name
// costs one host lookup whatever the directory's size). The result never lies outside the
// drive's host directory, also not through a symbolic link (AccessDenied): a link is followed
// only to a place inside the drive, and the result names that place. Changes other processes
// made to the directories are seen at once. An empty removable drive answers NotReady.
Rc ResolvePath(std::string_view path, ResolvedPath& out);

// Case-insensitive wildcard match: '*' any run of characters (dots included), '?' one character.
bool MatchWildcard(std::string_view pattern, std::string_view name);
bool HasWildcards(std::string_view name);

// Case-insensitive equality of two names (ASCII).
bool SameName(std::string_view a, std::string_view b);

// Current drive (1 = A:) and the map of drives present (bit 0 = A:).
Rc QueryCurrentDisk(std::uint32_t& drive, std::uint32_t& driveMap);
Rc SetDefaultDisk(std::uint32_t drive);
// Current directory of a drive (0 = current drive), without drive and leading "\" ("" at root).
Rc QueryCurrentDir(std::uint32_t drive, std::string& dir);
Rc SetCurrentDir(std::string_view path);

// The VYR path of a host file that lies on one of the machine's drives (a fixed drive's
// directory or the medium now in a removable drive), for a program that must find its own
// VYR path from its host file. FileNotFound when it lies on no drive.
Rc HostToVyrPath(std::string_view hostPath, std::string& vyrPath);

// Splits "C:\A\B.TXT" into "C:\A" and "B.TXT"; the directory of a root file keeps its "\".
std::string_view PathDirectory(std::string_view path);
std::string_view PathName(std::string_view path);

}  // namespace krn
