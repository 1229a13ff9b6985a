// The one resolver of VYR paths. Not for programs (they see paths.h).
//
// A path becomes an open host handle of the directory that holds its object, reached from the
// drive's root handle with no link on the way, and the object's name in that directory as
// stored. Every kernel operation on a path resolves it here once and acts relative to that
// handle only (openat, unlinkat, renameat, linkat, mkdirat, fdopendir of the handle, ...):
// nothing goes back to a host path string, so no change of the host tree after the check can
// turn the operation out of the drive.
#pragma once
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/kernel/errors.h"
#include "platform/kernel/hostfd.h"
#include "platform/kernel/paths.h"

namespace krn::internal {

struct Resolved {
    char drive = 0;           // upper-case letter
    std::string vyrPath;      // the full VYR path, components as stored on disk
    std::string hostRoot;     // the drive's host directory
    std::string relDir;       // `dir` below the drive's root, without links ("" for the root)
    std::string leaf;         // the object's name in `dir` as stored, or as given when missing;
                              // "" for the drive's root itself
    SharedFd dir;             // the directory that holds the object (O_PATH); for the root, the
                              // root itself
    bool isRoot = false;
    bool viaLink = false;     // the last name was a link, and `dir` is where it leads
    bool exists = false;      // the object exists (Want::Object only)
    struct stat status {};    // its status when it exists; never that of a link
    // The host path, for what a program is told (never for acting on the object).
    std::string HostPath() const;
};

enum class Want {
    Object,      // the object itself: looked up, its status taken
    Directory,   // only the directory that would hold it; the last name is taken as given
};

// Whether a link on the way, or in the object's place, is followed to a place inside the
// drive (a lookup, a read, a program start) or refused with AccessDenied (every change: what a
// change acts on is reached without any link at all).
enum class Links { FollowInside, Refuse };

// Resolves `path`. The first try is the path as spelt: the directory opened beneath the
// root in one call, and the name looked for exactly. Only where that fails, a walk one
// component at a time from the root matches each name exactly first, then in another case
// (the directory's listing), and follows a link only to a place inside the drive (the result
// names that place). Every component but the last must exist as a directory (PathNotFound); a
// link leading out of the drive, or the tree changed that way under the walk, answers
// AccessDenied; an empty removable drive answers NotReady.
Rc Resolve(std::string_view path, Resolved& out, Want want = Want::Object, Links links = Links::FollowInside);

// Resolves `path` where its directory is spelt exactly as that of the path `near` was resolved
// from (`nearPath`, made full) and `near` named no link: the name alone is looked up, in the
// directory handle `near` holds. Otherwise as Resolve.
Rc ResolveNear(std::string_view path, const Resolved& near, std::string_view nearPath, Resolved& out,
               Links links = Links::FollowInside);

// Opens the resolved object with `flags` (O_CLOEXEC added): `leaf` in `dir` without following
// a link, or the root itself. -1 with errno.
int OpenResolved(const Resolved& r, int flags);

// The directory of an existing directory object, opened (O_PATH) as `Resolved::dir` is.
// PathNotFound when `r` is no directory.
Rc OpenResolvedDirectory(const Resolved& r, Fd& dirFd);

// Forgets the process's path state: listings, root handles, the drives' real paths.
void ForgetPathState();
// The same, by its older name (benchmarks of a cold lookup call it).
inline void InvalidatePathCache() { ForgetPathState(); }

// Opens (O_PATH) the directory that holds the object of `r` (the public lookup's answer)
// again from the drive's root, without following any link: AccessDenied when the tree no
// longer matches `r` in a way that would lead out (a link where a directory was),
// PathNotFound when a directory is gone. The caller closes `dirFd`. For a change in that
// directory, a drive with a size cap is checked for host changes first.
Rc OpenParentBeneath(const ResolvedPath& r, int& dirFd);
// The same for reading only, which a drive's usage does not concern.
Rc OpenParentToRead(const ResolvedPath& r, int& dirFd);

}  // namespace krn::internal
