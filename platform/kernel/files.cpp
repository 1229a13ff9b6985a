// Files and directories on the emulated drives. The rule it keeps: each call resolves its
// paths once (resolver.h) and acts only relative to the handles the resolver answered; the
// attributes are enforced here, before the host object is changed.
#include "platform/kernel/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "platform/kernel/atomicfile.h"
#include "platform/kernel/attributes.h"
#include "platform/kernel/dirlistings.h"
#include "platform/kernel/usage.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/hosterror.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/resolver.h"
#include "platform/kernel/sharing.h"
#include "platform/kernel/targets.h"

namespace krn {

using namespace internal;



namespace {

std::mutex g_writtenMutex;
// Keyed by descriptor number, which the host reuses, so Close has to take the number out before
// the descriptor is closed. Guarded by g_writtenMutex.
std::set<int> g_written;   // kernel handles written since open: they get the archive bit

// Copies all of `in` to `out` from their current positions; answers 0 or an errno value.
int CopyData(int in, int out) {
    for (;;) {
        // Null offsets make the call use and advance both file positions. One call may copy less
        // than asked, so the loop goes on until 0 marks the end of the source.
        ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0) return 0;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        // These errors mean the host cannot copy this pair of files directly. Since the positions
        // have moved with whatever was copied already, the read loop below carries on from there
        // rather than starting again.
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
        return errno;
    }
    std::vector<char> buf(1 << 20);
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (int e = host::WriteAll(out, std::string_view(buf.data(), static_cast<std::size_t>(n)))) return e;
    }
}

Rc ResolveExisting(std::string_view path, Resolved& r, Links links = Links::FollowInside) {
    if (Rc rc = Resolve(path, r, Want::Object, links)) return rc;
    return r.exists ? err::Ok : err::FileNotFound;
}

// The attributes of a resolved object; `open` is a descriptor of it when there is one (-1).
std::uint32_t AttributesOf(const Resolved& r, int open) {
    if (r.isRoot) return attr::Directory;
    if (open >= 0) return ReadAttributesFd(open, r.status);
    return ReadAttributesAt(r.dir.fd, r.leaf.c_str(), r.status);
}

// An existing file looked at before a change: opened to read (without waiting on a FIFO's
// writer) where its owner may, for its attributes and the share marks of its openers.
Fd OpenToLook(const Resolved& r) { return Fd(OpenResolved(r, O_RDONLY | O_NONBLOCK)); }

bool SameObject(const Resolved& a, const Resolved& b) {
    return a.exists && b.exists && a.status.st_dev == b.status.st_dev && a.status.st_ino == b.status.st_ino;
}

Rc DeleteFile(std::string_view path) {
    Resolved r;
    if (Rc rc = Resolve(path, r, Want::Object, Links::Refuse)) return rc;
    if (HasWildcards(PathName(r.vyrPath))) return err::InvalidName;
    if (!r.exists) return err::FileNotFound;
    if (S_ISDIR(r.status.st_mode) || r.isRoot) return err::AccessDenied;
    DriveUsage::BeforeChange(r.drive);
    Fd fd = OpenToLook(r);
    if (AttributesOf(r, fd.fd) & attr::ReadOnly) return err::AccessDenied;
    if (fd.fd >= 0)
        if (Rc rc = CheckNotOpen(fd.fd)) return rc;
    Rc rc = DriveUsage::Change(r.drive, CountedFile{r.dir.fd, r.leaf}, [](std::uint64_t) { return 0; },
                               [&] { return ::unlinkat(r.dir.fd, r.leaf.c_str(), 0) == 0 ? 0 : errno; });
    if (rc == err::Ok) NoteNameRemoved(r.dir.fd, r.leaf);
    return rc;
}

// The attributes a file made with `attributes` keeps: the archive bit added, no directory bit.
std::uint32_t MadeWith(std::uint32_t attributes) { return (attributes & ~attr::Directory) | attr::Archive; }

// Writes the attributes of a file just made, unless they are those a file without any has.
void SetMadeAttributes(int fd, std::uint32_t attributes) {
    if (attributes != attr::Archive) WriteAttributesFd(fd, attributes, false);
}

}  // namespace

namespace {

// "X:" opens the drive itself; only its readiness matters.
Rc OpenVolume(std::string_view path, HFile& h, std::uint32_t& actionTaken) {
    if (path.size() < 2 || path[1] != ':' || (path.size() > 2 && !(path.size() == 3 && path[2] == '\\')))
        return err::InvalidParameter;
    std::string host;
    if (Rc rc = DriveHostDir(path[0], host)) return rc;
    int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return err::NotReady;
    HandleInfo info;
    info.isVolume = true;
    info.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    RegisterHandle(fd, info);
    h = fd;
    actionTaken = action::Existed;
    return err::Ok;
}

// Opens the existing file `r` names, emptying it first when `openFlags` say so; answers its
// descriptor in `fd` and what was done in `actionTaken`.
Rc OpenExisting(const Resolved& r, std::uint32_t attributes, std::uint32_t openFlags, std::uint32_t access,
                std::uint32_t share, int& fd, std::uint32_t& actionTaken) {
    bool writes = access != mode::ReadOnly;
    if (S_ISDIR(r.status.st_mode)) return err::AccessDenied;
    std::uint32_t existsAction = openFlags & open::kIfExistsMask;
    if (existsAction == open::FailIfExists) return err::OpenFailed;
    if (existsAction != open::OpenIfExists && existsAction != open::ReplaceIfExists) return err::InvalidParameter;
    bool replace = existsAction == open::ReplaceIfExists;
    if (replace && !writes) return err::AccessDenied;
    if (writes) DriveUsage::BeforeChange(r.drive);
    int opened = OpenResolved(r, writes ? O_RDWR : O_RDONLY);
    if (opened < 0 && writes && errno == EACCES) opened = OpenResolved(r, O_WRONLY);
    if (opened < 0) return FromErrno(errno);
    Fd guard(opened);
    // The read-only attribute matters only to a writer (asked only then: a call saved on
    // every open to read).
    if (writes && (ReadAttributesFd(opened, r.status) & attr::ReadOnly)) return err::AccessDenied;
    if (Rc rc = AcquireShare(opened, access, share)) return rc;
    if (replace) {
        // Replacing a file open elsewhere for reading or writing is a sharing violation
        // only when its holder denies writing; AcquireShare has checked that.
        if (Rc rc = DriveUsage::Change(r.drive, CountedFile{-1, "", opened}, [](std::uint64_t) { return 0; },
                                       [&] { return ::ftruncate(opened, 0) == 0 ? 0 : errno; }))
            return rc;
        WriteAttributesFd(opened, MadeWith(attributes), false);
        actionTaken = action::Replaced;
    } else {
        actionTaken = action::Existed;
    }
    fd = guard.release();
    return err::Ok;
}

// Makes the file `r` names, which does not exist, when `openFlags` say so.
Rc CreateNew(const Resolved& r, std::uint32_t attributes, std::uint32_t openFlags, std::uint32_t access,
             std::uint32_t share, int& fd, std::uint32_t& actionTaken) {
    if ((openFlags & open::kIfNewMask) != open::CreateIfNew) return err::FileNotFound;
    if (HasWildcards(PathName(r.vyrPath))) return err::InvalidName;
    if (Rc rc = RefuseTemporaryName(r.leaf)) return rc;
    if (access == mode::ReadOnly) return err::AccessDenied;
    DriveUsage::BeforeChange(r.drive);
    int made = ::openat(r.dir.fd, r.leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (made < 0) return FromErrno(errno);
    Fd guard(made);
    NoteNameAdded(r.dir.fd, r.leaf, DT_REG);
    if (Rc rc = AcquireShare(made, access, share)) return rc;
    SetMadeAttributes(made, MadeWith(attributes));
    actionTaken = action::Created;
    fd = guard.release();
    return err::Ok;
}

}  // namespace

Rc Open(std::string_view path, HFile& h, std::uint32_t& actionTaken, std::uint32_t attributes,
        std::uint32_t openFlags, std::uint32_t openMode) {
    h = kNoFile;
    actionTaken = 0;
    std::uint32_t access = openMode & mode::kAccessMask;
    std::uint32_t share = openMode & mode::kShareMask;
    if (access != mode::ReadOnly && access != mode::WriteOnly && access != mode::ReadWrite) return err::InvalidAccess;
    if (share == 0) share = mode::DenyNone;
    if (openMode & mode::Volume) return OpenVolume(path, h, actionTaken);

    // A change reaches its file without any link; a read may follow one inside the drive.
    bool writes = access != mode::ReadOnly;
    Resolved r;
    if (Rc rc = Resolve(path, r, Want::Object, writes ? Links::Refuse : Links::FollowInside)) return rc;
    if (r.isRoot) return err::AccessDenied;
    int fd = -1;
    if (Rc rc = r.exists ? OpenExisting(r, attributes, openFlags, access, share, fd, actionTaken)
                         : CreateNew(r, attributes, openFlags, access, share, fd, actionTaken))
        return rc;
    HandleInfo info;
    info.kernelFile = true;
    info.drive = r.drive;
    info.access = access;
    info.archiveSet = actionTaken != action::Existed;
    RegisterHandle(fd, info);
    h = fd;
    return err::Ok;
}

// Handles without a record, such as descriptors opened elsewhere, go straight to the host read.
// Success with actual at 0 means end of file when length was not 0.
Rc Read(HFile h, void* buffer, std::uint32_t length, std::uint32_t& actual) {
    actual = 0;
    HandleInfo info;
    if (LookupHandle(h, info)) {
        if (info.isVolume) return err::AccessDenied;
        // The descriptor may itself permit reading, since Open prefers O_RDWR, so the refusal has
        // to be made here.
        if (info.kernelFile && info.access == mode::WriteOnly) return err::AccessDenied;
    }
    for (;;) {
        ssize_t n = ::read(h, buffer, length);
        if (n >= 0) {
            actual = static_cast<std::uint32_t>(n);
            return err::Ok;
        }
        if (errno == EINTR) continue;
        return FromErrno(errno);
    }
}

Rc Write(HFile h, const void* buffer, std::uint32_t length, std::uint32_t& actual) {
    actual = 0;
    HandleInfo info;
    if (LookupHandle(h, info)) {
        if (info.isVolume) return err::AccessDenied;
        if (info.kernelFile) {
            if (info.access == mode::ReadOnly) return err::AccessDenied;
            struct stat st;
            if (::fstat(h, &st) != 0) return FromErrno(errno);
            off_t pos = ::lseek(h, 0, SEEK_CUR);
            std::uint64_t end = static_cast<std::uint64_t>(pos < 0 ? 0 : pos) + length;
            std::uint64_t growth = end > static_cast<std::uint64_t>(st.st_size) ? end - static_cast<std::uint64_t>(st.st_size) : 0;
            auto write = [&]() -> int {
                if (int e = host::WriteAll(h, std::string_view(static_cast<const char*>(buffer), length))) {
                    // Take back a partial write, so that nothing half-written stays.
                    if (::ftruncate(h, st.st_size) == 0) ::lseek(h, pos, SEEK_SET);
                    return e;
                }
                return 0;
            };
            if (info.unnamed) {
                if (Rc rc = DriveUsage::ReserveUnplaced(info.drive, growth)) return rc;
                if (int e = write()) {
                    DriveUsage::ReleaseUnplaced(info.drive, growth);
                    return FromErrno(e);
                }
            } else if (Rc rc = DriveUsage::Change(info.drive, CountedFile{-1, "", h},
                                                  [&](std::uint64_t before) { return std::max(before, end); }, write)) {
                return rc;
            }
            bool first;
            {
                std::lock_guard lock(g_writtenMutex);
                first = g_written.insert(h).second;
            }
            if (first && !info.archiveSet) {
                std::uint32_t a = ReadAttributesFd(h, st);
                if (!(a & attr::Archive)) WriteAttributesFd(h, a | attr::Archive);
            }
            actual = length;
            return err::Ok;
        }
    }
    const char* p = static_cast<const char*>(buffer);
    std::uint32_t done = 0;
    while (done < length) {
        ssize_t w = ::write(h, p + done, length - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            actual = done;
            return FromErrno(errno);
        }
        done += static_cast<std::uint32_t>(w);
    }
    actual = done;
    return err::Ok;
}

// A result before the start of the file, such as distance -10 from Begin, makes lseek fail with
// EINVAL and becomes err::Seek. On failure position is left untouched. Moving past the end is
// permitted and does not itself change the size.
Rc SetPosition(HFile h, std::int64_t distance, Origin origin, std::uint64_t& position) {
    int whence = origin == Origin::Begin ? SEEK_SET : origin == Origin::Current ? SEEK_CUR : SEEK_END;
    off_t p = ::lseek(h, distance, whence);
    if (p < 0) return errno == EINVAL ? err::Seek : FromErrno(errno);
    position = static_cast<std::uint64_t>(p);
    return err::Ok;
}

Rc QuerySize(HFile h, std::uint64_t& size) {
    struct stat st;
    if (::fstat(h, &st) != 0) return FromErrno(errno);
    size = static_cast<std::uint64_t>(st.st_size);
    return err::Ok;
}

Rc SetSize(HFile h, std::uint64_t size) {
    HandleInfo info;
    struct stat st;
    if (::fstat(h, &st) != 0) return FromErrno(errno);
    const std::uint64_t old = static_cast<std::uint64_t>(st.st_size);
    auto truncate = [&] { return ::ftruncate(h, static_cast<off_t>(size)) == 0 ? 0 : errno; };
    if (!LookupHandle(h, info) || !info.kernelFile) return FromErrno(truncate());
    if (info.access == mode::ReadOnly) return err::AccessDenied;
    if (!info.unnamed) return DriveUsage::Change(info.drive, CountedFile{-1, "", h}, [&](std::uint64_t) { return size; }, truncate);
    if (size > old)
        if (Rc rc = DriveUsage::ReserveUnplaced(info.drive, size - old)) return rc;
    if (int e = truncate()) {
        if (size > old) DriveUsage::ReleaseUnplaced(info.drive, size - old);
        return FromErrno(e);
    }
    if (size < old) DriveUsage::ReleaseUnplaced(info.drive, old - size);
    return err::Ok;
}

Rc Close(HFile h) {
    if (h < 0) return err::InvalidHandle;
    HandleInfo info;
    if (LookupHandle(h, info) && info.unnamed) {
        // A file with no name goes with its handle, and what it took with it.
        struct stat st;
        if (::fstat(h, &st) == 0) DriveUsage::ReleaseUnplaced(info.drive, static_cast<std::uint64_t>(st.st_size));
    }
    ForgetHandle(h);
    {
        std::lock_guard lock(g_writtenMutex);
        g_written.erase(h);
    }
    if (::close(h) != 0 && errno != EINTR) return err::InvalidHandle;
    return err::Ok;
}


namespace {
// The copy behind CopyFile. With `overHolders` an existing target that is open elsewhere is
// replaced all the same: the new contents are renamed into place, and the holders keep the
// file they opened (module replacement).
Rc CopyOver(std::string_view source, std::string_view target, std::uint32_t flags, bool overHolders) {
    Resolved rs, rt;
    if (Rc rc = ResolveExisting(source, rs)) return rc;
    if (S_ISDIR(rs.status.st_mode) || rs.isRoot) return err::AccessDenied;
    if (Rc rc = Resolve(target, rt, Want::Object, Links::Refuse)) return rc;
    if (rt.isRoot) return err::AccessDenied;
    if (HasWildcards(PathName(rt.vyrPath))) return err::InvalidName;
    if (Rc rc = RefuseTemporaryName(rt.leaf)) return rc;
    if (SameObject(rs, rt)) return err::AccessDenied;

    // The source is read through the one open of what the resolver found.
    Fd in(OpenResolved(rs, O_RDONLY));
    if (in.fd < 0) return FromErrno(errno);
    struct stat ss;
    if (::fstat(in.fd, &ss) != 0) return FromErrno(errno);
    if (!S_ISREG(ss.st_mode)) return err::AccessDenied;
    if (Rc rc = AcquireShare(in.fd, mode::ReadOnly, mode::DenyNone)) return rc;
    std::uint32_t attrs = ReadAttributesFd(in.fd, ss);

    if (rt.exists) {
        if (S_ISDIR(rt.status.st_mode)) return err::AccessDenied;
        if (!(flags & copy::Replace)) return err::AccessDenied;
        Fd t = OpenToLook(rt);
        if (AttributesOf(rt, t.fd) & attr::ReadOnly) return err::AccessDenied;
        if (t.fd >= 0 && !overHolders)
            if (Rc rc = CheckNotOpen(t.fd)) return rc;
    }
    DriveUsage::BeforeChange(rt.drive);
    const std::uint64_t newSize = static_cast<std::uint64_t>(ss.st_size);

    // The new file is made and renamed in the target's directory handle, so a directory
    // swapped for a link meanwhile cannot take the write out of the drive. Counted under the
    // drive's lock with the file replaced as it is at that moment, whoever else replaces it.
    Rc rc = DriveUsage::Change(rt.drive, CountedFile{rt.dir.fd, rt.leaf}, [&](std::uint64_t) { return newSize; }, [&] {
        return host::ReplaceFileAt(
        rt.dir.fd, rt.leaf,
        [&](int out) {
            if (int c = CopyData(in.fd, out)) return c;
            SetMadeAttributes(out, MadeWith(attrs));
            // Programs stay runnable: the copy keeps the source's permission bits.
            ::fchmod(out, ss.st_mode & 07777);
            struct timespec times[2] = {ss.st_atim, ss.st_mtim};
            ::futimens(out, times);
            return 0;
        },
        rt.exists ? host::Flush::Now : host::Flush::NothingReplaced);
    });
    if (rc == err::Ok) NoteNameAdded(rt.dir.fd, rt.leaf, DT_REG);
    return rc;
}
}  // namespace

Rc CopyFile(std::string_view source, std::string_view target, std::uint32_t flags) {
    return CopyOver(source, target, flags, false);
}

Rc Delete(std::string_view path) { return DeleteFile(path); }
// Has the same effect as Delete: the read-only and open-elsewhere refusals apply here too.
Rc ForceDelete(std::string_view path) { return DeleteFile(path); }


namespace {

// `retried`: the target's name was found taken after it was looked up as free.
Rc MoveOnce(std::string_view from, std::string_view to, std::uint32_t flags, bool retried) {
    Resolved rf, rt;
    if (Rc rc = ResolveExisting(from, rf, Links::Refuse)) return rc;
    if (rf.isRoot) return err::AccessDenied;
    // A rename within one directory spelt alike opens that directory once.
    if (Rc rc = ResolveNear(to, rf, from, rt, Links::Refuse)) return rc;
    if (rf.drive != rt.drive) return err::NotSameDevice;
    if (HasWildcards(PathName(rt.vyrPath))) return err::InvalidName;
    if (Rc rc = RefuseTemporaryName(rt.leaf)) return rc;
    const bool isDir = S_ISDIR(rf.status.st_mode);
    // A rename that only changes the case of the name keeps the same object.
    const bool sameObject = SameObject(rf, rt) && rt.relDir == rf.relDir && SameName(rt.leaf, rf.leaf);
    std::uint64_t replacedSize = 0;
    if (rt.exists && !sameObject) {
        if (isDir) return err::AccessDenied;
        if (Rc rc = CheckReplaceableTarget(rt, flags, replacedSize)) return rc;
    }
    // A kernel temporary is put in place without the test for other openers (five calls a
    // file): it is hidden from searches, made under a fresh name, and its maker's handle takes
    // no share marks, so only a program that guessed its name could have it open.
    if (!isDir && !host::IsTempName(rf.leaf)) {
        Fd fd = OpenToLook(rf);
        if (fd.fd >= 0)
            if (Rc rc = CheckNotOpen(fd.fd)) return rc;
    }
    DriveUsage::BeforeChange(rf.drive);
    // A case-only rename keeps the object's directory and takes the new name as given.
    const std::string destName = sameObject ? std::string(PathName(to)) : rt.leaf;
    auto rename = [&] { return ::renameat(rf.dir.fd, rf.leaf.c_str(), rt.dir.fd, destName.c_str()) == 0 ? 0 : errno; };
    // A file moved to a name that is free changes no count: it is moved first, refusing to
    // replace, and the record is taken only for a name taken meanwhile (looked at afresh).
    bool placed = false;
    if (!isDir && !sameObject && !rt.exists) {
        if (::renameat2(rf.dir.fd, rf.leaf.c_str(), rt.dir.fd, destName.c_str(), RENAME_NOREPLACE) == 0) placed = true;
        else if (errno == EEXIST && !retried) return MoveOnce(from, to, flags, true);
        else if (errno != EINVAL && errno != ENOSYS) return FromErrno(errno);
    }
    // A file moved over another: the one replaced leaves the count, as it is at that moment.
    const Rc rc = placed ? err::Ok
                  : isDir || sameObject ? FromErrno(rename())
                                      : DriveUsage::Change(rt.drive, CountedFile{rt.dir.fd, destName}, {}, rename,
                                                           Bytes::MovedWithin);
    if (rc != err::Ok) return rc;
    // (A kernel temporary is never listed for a lookup: no program can spell its name.)
    if (!host::IsTempName(rf.leaf)) NoteNameRemoved(rf.dir.fd, rf.leaf);
    NoteNameAdded(rt.dir.fd, destName, isDir ? DT_DIR : DT_REG);
    return err::Ok;
}

}  // namespace

Rc Move(std::string_view from, std::string_view to, std::uint32_t flags) { return MoveOnce(from, to, flags, false); }

Rc SetFileTime(HFile h, std::time_t modified) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT tells the host to leave the access time alone; only the modification time is set,
    // with whole-second precision.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = modified;
    times[1].tv_nsec = 0;
    if (::futimens(h, times) != 0) return FromErrno(errno);
    return err::Ok;
}

Rc CreateDir(std::string_view path) {
    Resolved r;
    if (Rc rc = Resolve(path, r, Want::Object, Links::Refuse)) return rc;
    if (r.exists || r.isRoot) return err::AccessDenied;
    if (HasWildcards(PathName(r.vyrPath))) return err::InvalidName;
    if (Rc rc = RefuseTemporaryName(r.leaf)) return rc;
    DriveUsage::BeforeChange(r.drive);
    if (::mkdirat(r.dir.fd, r.leaf.c_str(), 0777) != 0) return FromErrno(errno);
    NoteNameAdded(r.dir.fd, r.leaf, DT_DIR);
    return err::Ok;
}

Rc RemoveDir(std::string_view path) {
    Resolved r;
    if (Rc rc = Resolve(path, r, Want::Object, Links::Refuse)) return rc;
    if (r.isRoot) return err::AccessDenied;
    if (!r.exists || !S_ISDIR(r.status.st_mode)) return err::PathNotFound;
    std::string cur;
    if (QueryCurrentDir(static_cast<std::uint32_t>(r.drive - 'A' + 1), cur) == err::Ok && !cur.empty() &&
        SameName(r.vyrPath.substr(3), cur))
        return err::CurrentDirectory;
    DriveUsage::BeforeChange(r.drive);
    if (::unlinkat(r.dir.fd, r.leaf.c_str(), AT_REMOVEDIR) != 0) return FromErrno(errno);
    NoteNameRemoved(r.dir.fd, r.leaf);
    return err::Ok;
}

Rc QueryPathInfo(std::string_view path, FileStatus& status) {
    Resolved r;
    if (Rc rc = ResolveExisting(path, r)) return rc;
    status.attributes = AttributesOf(r, -1);
    status.size = S_ISDIR(r.status.st_mode) ? 0 : static_cast<std::uint64_t>(r.status.st_size);
    status.modified = r.status.st_mtime;
    return err::Ok;
}

Rc QueryPathAttributes(std::string_view path, std::uint32_t& attributes) {
    FileStatus s;
    if (Rc rc = QueryPathInfo(path, s)) return rc;
    attributes = s.attributes;
    return err::Ok;
}

Rc SameFile(std::string_view a, std::string_view b, bool& same) {
    same = false;
    Resolved ra, rb;
    if (Rc rc = ResolveExisting(a, ra)) return rc;
    if (Rc rc = ResolveExisting(b, rb)) return rc;
    same = SameObject(ra, rb);
    return err::Ok;
}

Rc SetPathAttributes(std::string_view path, std::uint32_t attributes) {
    Resolved r;
    if (Rc rc = ResolveExisting(path, r, Links::Refuse)) return rc;
    if (r.isRoot) return err::AccessDenied;
    // On the object opened through its directory's handle; one its owner may not read is
    // reached through the handle without following a link.
    Fd fd = OpenToLook(r);
    const std::uint32_t a = attributes & ~attr::Directory;
    const bool ok = fd.fd >= 0 ? WriteAttributesFd(fd.fd, a) : WriteAttributesAt(r.dir.fd, r.leaf.c_str(), a, r.status);
    return ok ? err::Ok : FromErrno(errno);
}

Rc ReplaceModule(std::string_view module, std::string_view newModule, std::string_view backup) {
    Resolved rm, rn, rb;
    if (Rc rc = ResolveExisting(module, rm)) return rc;
    if (Rc rc = ResolveExisting(newModule, rn)) return rc;
    if (S_ISDIR(rm.status.st_mode) || S_ISDIR(rn.status.st_mode)) return err::AccessDenied;
    if (AttributesOf(rm, -1) & attr::ReadOnly) return err::AccessDenied;
    if (Rc rc = Resolve(backup, rb)) return rc;
    if (rb.drive != rm.drive) return err::NotSameDevice;
    if (rb.exists)
        if (Rc rc = DeleteFile(rb.vyrPath)) return rc;
    // The backup is a copy of the old contents that nobody holds, so that it can be deleted
    // once the replacement has succeeded. The new contents are then renamed over the module's
    // name; its holders keep the file they opened, with the old contents, as a loaded module.
    if (Rc rc = CopyOver(rm.vyrPath, rb.vyrPath, 0, false)) return rc;
    Rc rc = CopyOver(rn.vyrPath, rm.vyrPath, copy::Replace, true);
    if (rc != err::Ok) (void)DeleteFile(backup);
    return rc;
}

// data keeps its old contents if the open fails. If a read fails later, it holds what was read up
// to then, and the handle is closed in both cases.
Rc ReadWholeFile(std::string_view path, std::string& data) {
    HFile h;
    std::uint32_t act;
    if (Rc rc = Open(path, h, act, 0, open::OpenIfExists | open::FailIfNew, mode::ReadOnly | mode::DenyNone)) return rc;
    data.clear();
    char buf[65536];
    Rc result = err::Ok;
    for (;;) {
        std::uint32_t n = 0;
        if ((result = Read(h, buf, sizeof buf, n)) != err::Ok || n == 0) break;
        data.append(buf, n);
    }
    Close(h);
    return result;
}

Rc WriteWholeFile(std::string_view path, std::string_view data) {
    Resolved r;
    if (Rc rc = Resolve(path, r, Want::Object, Links::Refuse)) return rc;
    if (r.isRoot) return err::AccessDenied;
    if (HasWildcards(PathName(r.vyrPath))) return err::InvalidName;
    if (Rc rc = RefuseTemporaryName(r.leaf)) return rc;
    std::uint32_t attrs = attr::Archive;
    mode_t perms = 0;
    if (r.exists) {
        if (S_ISDIR(r.status.st_mode)) return err::AccessDenied;
        Fd fd = OpenToLook(r);
        attrs = AttributesOf(r, fd.fd) | attr::Archive;
        if (attrs & attr::ReadOnly) return err::AccessDenied;
        if (fd.fd >= 0)
            if (Rc rc = CheckWritable(fd.fd)) return rc;
        perms = r.status.st_mode & 07777;
    }
    DriveUsage::BeforeChange(r.drive);
    Rc rc = DriveUsage::Change(r.drive, CountedFile{r.dir.fd, r.leaf}, [&](std::uint64_t) { return data.size(); }, [&] {
        return host::ReplaceFileAt(r.dir.fd, r.leaf, [&](int out) {
            if (perms) ::fchmod(out, perms);
            if (int w = host::WriteAll(out, data)) return w;
            SetMadeAttributes(out, attrs & ~attr::Directory);
            return 0;
        });
    });
    if (rc == err::Ok) NoteNameAdded(r.dir.fd, r.leaf, DT_REG);
    return rc;
}

}  // namespace krn
