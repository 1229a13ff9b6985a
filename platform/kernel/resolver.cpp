// The one resolver: VYR paths to directory handles reached beneath a drive's root. The rule
// it keeps: the handle it answers was opened from the drive's root handle without following
// a link (OpenBeneath), in this call; a link on the way is followed only by opening the place
// it names from the root in the same way, once realpath has shown it inside the drive.
#include "platform/kernel/resolver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/kernel/contained.h"
#include "platform/kernel/curdir.h"
#include "platform/kernel/usage.h"
#include "platform/kernel/dirlistings.h"
#include "platform/kernel/hosterror.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/resets.h"

namespace krn::internal {

namespace {

std::mutex g_realMutex;
std::unordered_map<std::string, std::string> g_realRoots;   // drive directory -> its real path

std::string RealRoot(const std::string& hostRoot) {
    {
        std::lock_guard lock(g_realMutex);
        auto it = g_realRoots.find(hostRoot);
        if (it != g_realRoots.end()) return it->second;
    }
    char buf[PATH_MAX];
    std::string real = ::realpath(hostRoot.c_str(), buf) ? std::string(buf) : hostRoot;
    std::lock_guard lock(g_realMutex);
    g_realRoots[hostRoot] = real;
    return real;
}

bool Inside(const std::string& real, const std::string& root) {
    return real == root || (real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/');
}

std::string Join(const std::string& rel, const std::string& name) { return rel.empty() ? name : rel + "/" + name; }

// The place the link `rel` names, below the drive's root and without links; AccessDenied for
// a place outside the drive or a dangling link. (realpath only finds the place: the caller
// opens it beneath the root, which refuses it should the tree have changed meanwhile.)
Rc FollowLink(const std::string& hostRoot, const std::string& rel, std::string& target) {
    const std::string realRoot = RealRoot(hostRoot);
    char buf[PATH_MAX];
    if (!::realpath((hostRoot + "/" + rel).c_str(), buf)) return err::AccessDenied;
    std::string real = buf;
    if (!Inside(real, realRoot)) return err::AccessDenied;
    target = real.size() > realRoot.size() ? real.substr(realRoot.size() + 1) : std::string();
    return err::Ok;
}

// Opens `rel` beneath the root of `hostRoot` (`fresh`: through a root handle opened anew).
// ENXIO when the root does not open.
int OpenFromRoot(const std::string& hostRoot, const std::string& rel, bool fresh = false) {
    const int root = RootHandle(hostRoot, fresh);
    if (root < 0) {
        errno = ENXIO;
        return -1;
    }
    return OpenBeneath(root, rel);
}

Rc WalkError(int e) {
    if (e == ENXIO) return err::NotReady;
    if (e == ELOOP || e == EXDEV) return err::AccessDenied;
    if (e == ENOENT || e == ENOTDIR) return err::PathNotFound;
    return FromErrno(e);
}

bool IsLinkAt(int dir, const std::string& name) {
    struct stat st;
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// The walk one component at a time from the root, for the directories on the way: each name
// exactly, else in another case; a link followed inside the drive. `vyr` grows by the names
// as stored (a link keeps its own name), `rel` becomes the place reached.
// `atRoot` tells a walk that found nothing below the root itself: the root handle kept may lead
// to a directory no longer the drive's (a medium changed, the directory replaced).
Rc Walk(const std::string& hostRoot, const std::vector<std::string_view>& onTheWay, Fd& cur, std::string& rel,
        std::string& vyr, bool fresh, bool& atRoot, Links links) {
    cur = Fd(OpenFromRoot(hostRoot, "", fresh));
    if (cur.fd < 0) return err::NotReady;
    rel.clear();
    const std::string vyrStart = vyr;
    for (std::string_view comp : onTheWay) {
        atRoot = vyr == vyrStart;
        std::string name(comp);
        int next = ::openat(cur.fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT) {
            unsigned char type;
            std::string stored;
            if (!FindListed(cur.fd, name, stored, type)) return err::PathNotFound;
            name = stored;
            next = ::openat(cur.fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0 && (errno == ENOTDIR || errno == ELOOP) && IsLinkAt(cur.fd, name)) {
            if (links == Links::Refuse) return err::AccessDenied;
            std::string target;
            if (Rc rc = FollowLink(hostRoot, Join(rel, name), target)) return rc;
            next = OpenFromRoot(hostRoot, target);
            if (next < 0) return WalkError(errno);
            rel = target;
        } else if (next < 0) {
            return errno == ENOENT || errno == ENOTDIR ? err::PathNotFound : FromErrno(errno);
        } else {
            rel = Join(rel, name);
        }
        cur = Fd(next);
        if (vyr.size() > 3) vyr += '\\';
        vyr += name;
    }
    return err::Ok;
}

}  // namespace

std::string Resolved::HostPath() const {
    std::string p = hostRoot;
    if (!relDir.empty()) p += "/" + relDir;
    if (!leaf.empty()) p += "/" + leaf;
    return p;
}

namespace {

// The last step of a resolution: the name `given` in the directory `dir` (reached as `rel`,
// whose VYR path as stored is `vyrDir`).
Rc ResolveLeaf(SharedFd dir, std::string rel, std::string vyr, const std::string& given, Want want, Links links,
               Resolved& out) {
    std::string name = given;
    bool exists = false;
    ForgetLastLookup();
    if (want == Want::Object) {
        exists = ::fstatat(dir.fd, name.c_str(), &out.status, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists && errno == ENOENT && name.find_first_of("*?") == std::string::npos) {
            std::string stored;
            unsigned char type;
            if (FindListed(dir.fd, name, stored, type)) {
                name = stored;
                exists = ::fstatat(dir.fd, name.c_str(), &out.status, AT_SYMLINK_NOFOLLOW) == 0;
                if (!exists) name = given;   // gone meanwhile: a new name as given
            }
        } else if (!exists && errno == ENOTDIR) {
            return err::PathNotFound;
        }   // any other answer (a name too long for the host, say): a new name
    }
    if (vyr.size() > 3) vyr += '\\';
    vyr += name;
    out.vyrPath = std::move(vyr);

    if (exists && S_ISLNK(out.status.st_mode)) {
        if (links == Links::Refuse) return err::AccessDenied;
        // A link stands for the place it names inside the drive; that place is opened from the
        // root without links, and must be no link itself.
        std::string target;
        if (Rc rc = FollowLink(out.hostRoot, Join(rel, name), target)) return rc;
        const std::size_t slash = target.rfind('/');
        rel = slash == std::string::npos ? std::string() : target.substr(0, slash);
        name = slash == std::string::npos ? target : target.substr(slash + 1);
        Fd there(OpenFromRoot(out.hostRoot, rel));
        if (there.fd < 0) return WalkError(errno) == err::PathNotFound ? err::AccessDenied : WalkError(errno);
        dir = SharedFd(std::move(there));
        out.viaLink = true;
        if (name.empty()) {
            out.isRoot = true;
            if (::fstat(dir.fd, &out.status) != 0) return FromErrno(errno);
        } else if (::fstatat(dir.fd, name.c_str(), &out.status, AT_SYMLINK_NOFOLLOW) != 0 ||
                   S_ISLNK(out.status.st_mode)) {
            return err::AccessDenied;
        }
    }
    out.relDir = std::move(rel);
    out.leaf = std::move(name);
    out.dir = std::move(dir);
    out.exists = exists;
    return err::Ok;
}

}  // namespace

Rc Resolve(std::string_view path, Resolved& out, Want want, Links links) {
    std::string full;
    if (Rc rc = FullPath(path, full)) return rc;
    out = Resolved{};
    out.drive = full[0];
    if (Rc rc = DriveHostDir(out.drive, out.hostRoot)) return rc;

    std::vector<std::string_view> comps;
    for (std::string_view rest = std::string_view(full).substr(3); !rest.empty();) {
        std::size_t bs = rest.find('\\');
        comps.push_back(rest.substr(0, bs));
        if (bs == std::string_view::npos) break;
        rest.remove_prefix(bs + 1);
    }
    std::string vyr = full.substr(0, 3);
    if (comps.empty()) {
        // The root itself, opened afresh: a drive whose directory vanished is not ready.
        const int root = RootHandle(out.hostRoot, true);
        Fd dir(root < 0 ? -1 : OpenBeneath(root, ""));
        if (dir.fd < 0 || ::fstat(dir.fd, &out.status) != 0) return err::NotReady;
        out.dir = SharedFd(std::move(dir));
        out.vyrPath = full;
        out.isRoot = out.exists = true;
        return err::Ok;
    }
    const std::vector<std::string_view> onTheWay(comps.begin(), comps.end() - 1);
    const std::string given(comps.back());

    // The directory as spelt, with one call; the walk only where that fails.
    std::string rel;
    for (std::string_view c : onTheWay) rel = Join(rel, std::string(c));
    Fd dir(OpenFromRoot(out.hostRoot, rel));
    if (dir.fd >= 0) {
        vyr = full.substr(0, full.size() - given.size());
        if (vyr.size() > 3) vyr.pop_back();
    } else if (errno == ENXIO) {
        return err::NotReady;
    } else {
        const std::string vyrStart = vyr;
        bool atRoot = false;
        Rc rc = Walk(out.hostRoot, onTheWay, dir, rel, vyr, false, atRoot, links);
        if (rc == err::PathNotFound && atRoot) {
            vyr = vyrStart;
            rc = Walk(out.hostRoot, onTheWay, dir, rel, vyr, true, atRoot, links);
        }
        if (rc) return rc;
    }
    return ResolveLeaf(SharedFd(std::move(dir)), std::move(rel), std::move(vyr), given, want, links, out);
}

Rc ResolveNear(std::string_view path, const Resolved& near, std::string_view nearPath, Resolved& out, Links links) {
    std::string full, nearFull;
    if (Rc rc = FullPath(path, full)) return rc;
    if (near.isRoot || near.viaLink || near.dir.fd < 0 || FullPath(nearPath, nearFull) != err::Ok ||
        PathDirectory(full) != PathDirectory(nearFull) || PathName(full).empty())
        return Resolve(path, out, Want::Object, links);
    out = Resolved{};
    out.drive = near.drive;
    out.hostRoot = near.hostRoot;
    // The directory is the one `near` holds: shared, not opened again.
    const std::string given(PathName(full));
    std::string rel = near.relDir, vyr(PathDirectory(near.vyrPath));
    return ResolveLeaf(near.dir, std::move(rel), std::move(vyr), given, Want::Object, links, out);
}

int OpenResolved(const Resolved& r, int flags) {
    if (r.isRoot) return ::openat(r.dir.fd, ".", flags | O_CLOEXEC);
    return ::openat(r.dir.fd, r.leaf.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
}

Rc OpenResolvedDirectory(const Resolved& r, Fd& dirFd) {
    if (!r.exists || !S_ISDIR(r.status.st_mode)) return err::PathNotFound;
    dirFd = Fd(OpenResolved(r, O_PATH | O_DIRECTORY));
    if (dirFd.fd < 0) return errno == ELOOP || errno == ENOTDIR ? err::AccessDenied : FromErrno(errno);
    return err::Ok;
}

Rc OpenParentBeneath(const ResolvedPath& r, int& dirFd) {
    if (!r.hostRoot.empty()) DriveUsage::BeforeChange(r.drive);
    return OpenParentToRead(r, dirFd);
}

Rc OpenParentToRead(const ResolvedPath& r, int& dirFd) {
    dirFd = -1;
    if (r.hostRoot.empty()) return err::InvalidParameter;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int root = RootHandle(r.hostRoot, attempt > 0);
        if (root < 0) return err::NotReady;
        int fd = OpenBeneath(root, r.relDir);
        if (fd >= 0) {
            dirFd = fd;
            return err::Ok;
        }
        // A link met on the way, or a way out: the tree changed under the caller.
        if (errno == ELOOP || errno == EXDEV) return err::AccessDenied;
        if (errno == ENOTDIR) return err::PathNotFound;
        if (errno != ENOENT) return FromErrno(errno);
        // The root itself may have been replaced: once more from a fresh handle.
    }
    return err::PathNotFound;
}

namespace {
const bool g_resetsPathState = (AddProcessReset(&ForgetPathState), true);
}  // namespace

void ForgetPathState() {
    ForgetListings();
    ForgetRootHandles();
    std::lock_guard lock(g_realMutex);
    g_realRoots.clear();
}

}  // namespace krn::internal

namespace krn {

Rc ResolvePath(std::string_view path, ResolvedPath& out) {
    internal::Resolved r;
    if (Rc rc = internal::Resolve(path, r)) return rc;
    out = ResolvedPath{};
    out.drive = r.drive;
    out.vyrPath = r.vyrPath;
    out.hostRoot = r.hostRoot;
    out.relDir = r.relDir;
    out.leaf = r.leaf;
    out.hostPath = r.HostPath();
    out.exists = r.exists;
    out.isRoot = r.isRoot;
    out.statKnown = r.exists;
    out.status = r.status;
    return err::Ok;
}

bool StatResolved(const ResolvedPath& r, struct stat& st) {
    if (!r.exists) {
        errno = ENOENT;
        return false;
    }
    if (r.statKnown) {
        st = r.status;
        return true;
    }
    return ::stat(r.hostPath.c_str(), &st) == 0;
}

Rc SetCurrentDir(std::string_view path) {
    internal::Resolved r;
    if (Rc rc = internal::Resolve(path, r)) return rc;
    if (!r.exists || !S_ISDIR(r.status.st_mode)) return err::PathNotFound;
    internal::SetStoredCurrentDir(r.drive, r.vyrPath.substr(3));
    return err::Ok;
}

}  // namespace krn
