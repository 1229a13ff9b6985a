// The unpack utility: source files found through the kernel, each packed one checked through,
// then expanded member by member beside the targets and, once every member is good, put in
// place.
#include "tools/unpack/unpack.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_set>
#include <vector>

#include "platform/kernel/exitlist.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/search.h"
#include "platform/msgfile/msgfile.h"
#include "tools/pack/pack.h"

namespace unpack {

namespace {

using krn::Rc;
namespace kerr = krn::err;

constexpr std::size_t kReadChunk = 256 * 1024;
// A "-" line is the path and one character more, and must fit kMaxLine.
constexpr std::size_t kMaxTarget = kMaxLine - 1;

// The temporary files of the package being written (its members past the unnamed files it
// holds, or all of them on a host without unnamed files), so that the exit list can remove
// them when the utility is ended from outside (the installer ends it when the user quits).
// Those of a utility killed outright carry the kernel's temporary names, which a later write
// removes; unnamed files go with the process.
//
// Putting a member in place and the exit routine exclude each other: an unnamed file that
// replaces a target is named beside it first and then renamed over it, and a process ended
// between the two would leave that name behind, known to nobody. So the routine waits for a
// placing under way, and no placing starts once it has run.
struct TempState {
    std::mutex mutex;
    std::unordered_set<std::string> paths;   // a package may hold 100,000 of them
    bool routineAdded = false;
    bool ending = false;
};
TempState g_temp;

void RemoveTempsOnExit(std::uint32_t) {
    std::lock_guard lock(g_temp.mutex);
    g_temp.ending = true;
    for (const auto& p : g_temp.paths) krn::ForceDelete(p);
    g_temp.paths.clear();
}

// The exit routine, added once (the mutex held): from here a request to end from outside goes
// through the exit list.
void AddRoutineLocked() {
    if (g_temp.routineAdded) return;
    krn::AddExitRoutine(RemoveTempsOnExit);
    g_temp.routineAdded = true;
}

// Runs `place` (which puts one member in place) unless the utility is ending; then it waits
// here for the end that the exit list is making. The exit list is in place from the first
// placing on, so that a request to end waits for the placing under way.
template <typename Place>
Rc PlaceUnlessEnding(Place place) {
    std::unique_lock lock(g_temp.mutex);
    AddRoutineLocked();
    if (g_temp.ending) {
        lock.unlock();
        krn::ExitProcess(kerr::Interrupted);   // joins the end already under way
    }
    return place();
}

void AddTemp(const std::string& path) {
    std::lock_guard lock(g_temp.mutex);
    g_temp.paths.insert(path);
    AddRoutineLocked();
}

void ForgetTemp(const std::string& path) {
    std::lock_guard lock(g_temp.mutex);
    g_temp.paths.erase(path);
}

// An open kernel file that closes itself.
struct File {
    krn::HFile h = krn::kNoFile;
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { Close(); }
    Rc Close() {
        Rc rc = kerr::Ok;
        if (h != krn::kNoFile) rc = krn::Close(h);
        h = krn::kNoFile;
        return rc;
    }
};

std::string Join(const std::string& dir, std::string_view name) {
    std::string r = dir;
    if (r.empty() || r.back() != '\\') r += '\\';
    r += name;
    return r;
}

bool IsDirectory(const std::string& path) {
    krn::FileStatus st;
    return krn::QueryPathInfo(path, st) == kerr::Ok && (st.attributes & krn::attr::Directory);
}

// Creates `dir` and every missing level above it (the drive's root always exists), adding
// the directories it made to `created`, outermost first. A directory is made at once, and its
// parent only when that is missing too: where the parent was itself just made, every look at
// it reads it again.
Rc MakeDirs(const std::string& dir, std::vector<std::string>& created) {
    if (dir.size() <= 3) return kerr::Ok;
    Rc rc = krn::CreateDir(dir);
    if (rc == kerr::PathNotFound) {
        if (Rc up = MakeDirs(std::string(krn::PathDirectory(dir)), created)) return up;
        rc = krn::CreateDir(dir);
    }
    if (rc == kerr::Ok) created.push_back(dir);
    // There already (made by another process meanwhile, perhaps), or a file of that name.
    if (rc == kerr::AccessDenied && IsDirectory(dir)) return kerr::Ok;
    return rc;
}

// The full destination path of a member name, refused when it is too long for a "-" line.
Rc TargetPath(const std::string& dest, std::string_view name, std::string& target) {
    std::string n(name);
    std::replace(n.begin(), n.end(), '/', '\\');
    if (Rc rc = krn::FullPath(Join(dest, n), target)) return rc;
    if (target.size() > kMaxTarget) return kerr::FilenameTooLong;
    return kerr::Ok;
}

// A target may be replaced when it is no directory, not read-only and open nowhere.
Rc CheckReplaceable(const std::string& target, bool& exists) {
    krn::FileStatus st;
    exists = false;
    Rc rc = krn::QueryPathInfo(target, st);
    if (rc == kerr::FileNotFound) return kerr::Ok;
    if (rc) return rc;
    exists = true;
    if (st.attributes & (krn::attr::Directory | krn::attr::ReadOnly)) return kerr::AccessDenied;
    File f;
    std::uint32_t act = 0;
    rc = krn::Open(target, f.h, act, 0, krn::open::OpenIfExists | krn::open::FailIfNew,
                   krn::mode::ReadWrite | krn::mode::DenyReadWrite);
    return rc;
}

pack::ReadFn KernelSource(krn::HFile h) {
    return [h](std::uint8_t* p, std::size_t want, std::size_t& got) -> Rc {
        std::uint32_t n = 0;
        Rc rc = krn::Read(h, p, static_cast<std::uint32_t>(std::min<std::size_t>(want, kReadChunk)), n);
        got = n;
        return rc;
    };
}

// Seeks over `n` bytes, refusing to go past the end of the file.
pack::SkipFn KernelSkip(krn::HFile h) {
    return [h](std::uint64_t n) -> Rc {
        std::uint64_t pos = 0, size = 0;
        if (Rc rc = krn::SetPosition(h, 0, krn::Origin::Current, pos)) return rc;
        if (Rc rc = krn::QuerySize(h, size)) return rc;
        if (pos > size || n > size - pos) return pack::err::Truncated;
        return krn::SetPosition(h, static_cast<std::int64_t>(n), krn::Origin::Current, pos);
    };
}

Rc Rewind(krn::HFile h) {
    std::uint64_t pos = 0;
    return krn::SetPosition(h, 0, krn::Origin::Begin, pos);
}

// A packed file read twice, once to check it and once to write it: through its handle, or,
// when it is small, from its bytes read at once.
struct PackedInput {
    krn::HFile h = krn::kNoFile;
    const std::string* bytes = nullptr;   // the whole file, when read at once
    std::size_t pos = 0;

    pack::ReadFn Read() {
        if (!bytes) return KernelSource(h);
        return [this](std::uint8_t* p, std::size_t want, std::size_t& got) -> Rc {
            got = std::min(want, bytes->size() - pos);
            std::copy_n(bytes->data() + pos, got, p);
            pos += got;
            return kerr::Ok;
        };
    }
    pack::SkipFn Skip() {
        if (!bytes) return KernelSkip(h);
        return [this](std::uint64_t n) -> Rc {
            if (n > bytes->size() - pos) return pack::err::Truncated;
            pos += static_cast<std::size_t>(n);
            return kerr::Ok;
        };
    }
    Rc Rewind() {
        pos = 0;
        return bytes ? kerr::Ok : unpack::Rewind(h);
    }
    // A reader of the whole packed file from its start: where it lies in memory, or through the
    // handle (rewound first).
    void StartReader(std::optional<pack::Reader>& r) {
        if (bytes) r.emplace(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
        else r.emplace(Read(), Skip());
    }
};

// Directories made or found during this run, so that each is looked at once; those made for
// the package being written are taken back when it is refused.
struct KnownDirs {
    std::unordered_set<std::string> dirs;
    std::vector<std::string> made;   // by the current package, outermost first
    Rc Ensure(const std::string& dir) {
        if (dirs.count(dir)) return kerr::Ok;
        if (Rc rc = MakeDirs(dir, made)) return rc;
        dirs.insert(dir);
        return kerr::Ok;
    }
    void Keep() { made.clear(); }
    void TakeBack() {
        for (auto it = made.rbegin(); it != made.rend(); ++it) {
            krn::RemoveDir(*it);
            dirs.erase(*it);
        }
        made.clear();
    }
};

// A member written in full, waiting to be put in place: an unnamed file held open, or a
// temporary file.
struct Staged {
    krn::HFile unnamed = krn::kNoFile;
    std::string temp, target;
    std::uint32_t attributes = 0;  // the final ones, read-only included
};

// Unnamed files a package holds open at most; its further members go to temporary files.
constexpr std::size_t kUnnamedAtOnce = 64;

// The members of one package: all written beside their targets first, then all put in place,
// so that a package refused on the way (damaged data, a full disk) changes nothing.
class Staging {
public:
    Staging() = default;
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    ~Staging() { Discard(); }

    void Add(Staged s) { staged_.push_back(std::move(s)); }
    // Unnamed files are the first members of a package: one may be held while fewer are staged.
    bool MayHoldAnother() const { return staged_.size() < kUnnamedAtOnce; }

    // Puts every member in place, each in one step, so that each target is the old file or
    // the new one. Answers the number put in place through `placed`. `made` holds the
    // directories this package made.
    Rc Commit(const std::vector<std::string>& made, std::uint32_t& placed) {
        placed = 0;
        // Checked once more for all of them first: a target opened since is found before any
        // of the others moves. A single member needs no such pass: the move itself refuses a
        // target that is open, read-only or a directory; nor does a target in a directory the
        // package made, which held nothing before it (placing answers for it, as for one).
        const std::unordered_set<std::string> fresh(made.begin(), made.end());
        for (const auto& s : staged_) {
            if (staged_.size() == 1) break;
            if (fresh.count(std::string(krn::PathDirectory(s.target)))) continue;
            bool exists = false;
            if (Rc rc = CheckReplaceable(s.target, exists)) return rc;
        }
        // The members placed leave the list at once when the loop ends, whatever its end:
        // one at a time from the front would cost the square of a large package's size.
        struct Forget {
            std::vector<Staged>& staged;
            std::uint32_t& placed;
            ~Forget() { staged.erase(staged.begin(), staged.begin() + placed); }
        } forget{staged_, placed};
        for (auto& s : staged_) {
            // Replace: the target may also be an earlier member of the same name.
            Rc rc = PlaceUnlessEnding([&] {
                if (s.unnamed != krn::kNoFile) return krn::PlaceUnnamed(s.unnamed, s.target, krn::move::Replace);
                Rc moved = krn::Move(s.temp, s.target, krn::move::Replace);
                if (moved == kerr::Ok) g_temp.paths.erase(s.temp);   // under the lock already
                return moved;
            });
            if (rc) return rc;
            ++placed;
            if (s.unnamed != krn::kNoFile) {
                Rc closed = krn::Close(s.unnamed);
                s.unnamed = krn::kNoFile;
                if (closed) return closed;
            }
            if (s.attributes & krn::attr::ReadOnly) krn::SetPathAttributes(s.target, s.attributes);
        }
        return kerr::Ok;
    }

    void Discard() {
        for (const auto& s : staged_) {
            if (s.unnamed != krn::kNoFile) {
                krn::Close(s.unnamed);   // an unnamed file goes with its handle
                continue;
            }
            krn::ForceDelete(s.temp);
            ForgetTemp(s.temp);
        }
        staged_.clear();
    }

private:
    std::vector<Staged> staged_;
};

// Writes one member of `reader` to a temporary file beside `target`.
Rc StageMember(pack::Reader& reader, const pack::MemberInfo& m, const std::string& target, KnownDirs& known,
               Staging& staging) {
    if (Rc rc = known.Ensure(std::string(krn::PathDirectory(target)))) return rc;
    Staged s;
    s.target = target;
    // A target that cannot be replaced is found before a large member is written. A small one
    // is written first and refused when it is put in place: the early look at a directory being
    // filled costs more than the write.
    bool exists = false;
    if (m.size >= kReadChunk)
        if (Rc rc = CheckReplaceable(target, exists)) return rc;
    // The temporary file gets the final attributes, but stays writable and deletable until it
    // is in place.
    s.attributes = (m.attributes & pack::kAttributeMask) | krn::attr::Archive;
    File f;
    const std::uint32_t writable = s.attributes & ~krn::attr::ReadOnly;
    Rc made = staging.MayHoldAnother() ? krn::CreateUnnamed(target, writable, f.h) : kerr::InvalidFunction;
    const bool unnamed = made == kerr::Ok;
    if (made == kerr::InvalidFunction) {
        if (Rc rc = krn::CreateTemporary(target, writable, f.h, s.temp)) return rc;
        AddTemp(s.temp);
    } else if (made) {
        return made;
    }
    auto discard = [&](Rc rc) {
        f.Close();
        if (!unnamed) {
            krn::ForceDelete(s.temp);
            ForgetTemp(s.temp);
        }
        return rc;
    };
    Rc rc = reader.Extract([&f](const std::uint8_t* p, std::size_t n) -> Rc {
        while (n) {
            std::uint32_t k = static_cast<std::uint32_t>(std::min<std::size_t>(n, 1u << 30));
            std::uint32_t actual = 0;
            if (Rc w = krn::Write(f.h, p, k, actual)) return w;
            if (actual != k) return kerr::WriteFault;
            p += k;
            n -= k;
        }
        return kerr::Ok;
    });
    if (rc) return discard(rc);
    // The unpacked file keeps the time it was packed with.
    if (m.time) krn::SetFileTime(f.h, static_cast<std::time_t>(m.time));
    if (unnamed) {
        // Held open until it is put in place: the handle is all there is of it.
        s.unnamed = f.h;
        f.h = krn::kNoFile;
    } else if (Rc c = f.Close()) {
        return discard(c);
    }
    staging.Add(std::move(s));
    return kerr::Ok;
}

// Checks a packed file through without writing: headers, names, target paths, lengths.
Rc ScanPacked(PackedInput& in, const std::string& dest) {
    std::optional<pack::Reader> reader;
    in.StartReader(reader);
    pack::Reader& r = *reader;
    if (Rc rc = r.Open()) return rc;
    for (std::uint32_t i = 0; i < r.Count(); ++i) {
        pack::MemberInfo m;
        if (Rc rc = r.Next(m)) return rc;
        std::string target;
        if (Rc rc = TargetPath(dest, m.name, target)) return rc;
        if (Rc rc = r.SkipUnchecked()) return rc;
    }
    return r.Finish();
}

Rc WritePackage(PackedInput& in, const std::string& dest, const LineFn& out, Totals& totals, KnownDirs& known) {
    std::optional<pack::Reader> reader;
    in.StartReader(reader);
    pack::Reader& r = *reader;
    if (Rc rc = r.Open()) return rc;
    Staging staging;
    for (std::uint32_t i = 0; i < r.Count(); ++i) {
        pack::MemberInfo m;
        if (Rc rc = r.Next(m)) return rc;
        std::string target;
        if (Rc rc = TargetPath(dest, m.name, target)) return rc;
        out("-" + target);
        if (Rc rc = StageMember(r, m, target, known, staging)) return rc;
    }
    if (Rc rc = r.Finish()) return rc;
    std::uint32_t placed = 0;
    Rc rc = staging.Commit(known.made, placed);
    totals.files += placed;
    return rc;
}

Rc UnpackPacked(PackedInput& in, const std::string& dest, const LineFn& out, Totals& totals, KnownDirs& known) {
    if (Rc rc = ScanPacked(in, dest)) return rc;
    if (Rc rc = in.Rewind()) return rc;
    Rc rc = WritePackage(in, dest, out, totals, known);
    if (rc) known.TakeBack();
    else known.Keep();
    return rc;
}

// Whether a path can stand in an output line: a control character (a carriage return above
// all) in a file name would end the line early, and the rest would read as another line.
bool FitsALine(std::string_view path) {
    return std::none_of(path.begin(), path.end(), [](char c) {
        unsigned char u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

Rc UnpackOne(const std::string& source, const std::string& dest, const LineFn& out, Totals& totals, KnownDirs& known) {
    out(source);
    File f;
    std::uint32_t act = 0;
    if (Rc rc = krn::Open(source, f.h, act, 0, krn::open::OpenIfExists | krn::open::FailIfNew,
                          krn::mode::ReadOnly | krn::mode::DenyWrite))
        return rc;
    // A file of one read's size is read at once: the check and the write then read memory.
    std::uint64_t size = 0;
    if (Rc rc = krn::QuerySize(f.h, size)) return rc;
    // Kept from file to file: its memory is the host's already, and a run of small files
    // reads them all into the same place.
    static thread_local std::string bytes;
    bytes.clear();
    PackedInput in;
    in.h = f.h;
    if (size < kReadChunk) {
        bytes.resize(static_cast<std::size_t>(size) + 1);   // one byte more tells a file grown since
        std::size_t got = 0;
        std::uint32_t n = 0;
        // Done once the size just measured is read and the read fell short: no call is needed
        // to see the end.
        bool shortRead = false;
        do {
            const std::uint32_t want = static_cast<std::uint32_t>(bytes.size() - got);
            if (Rc rc = krn::Read(f.h, bytes.data() + got, want, n)) return rc;
            got += n;
            shortRead = n < want;
        } while (n != 0 && got < bytes.size() && !(shortRead && got == size));
        if (got < bytes.size()) {
            bytes.resize(got);
            in.bytes = &bytes;
        } else if (Rc rc = Rewind(f.h)) {   // grown meanwhile: read through the handle
            return rc;
        }
    }
    std::uint8_t head[sizeof pack::kSignature];
    std::size_t got = 0;
    const pack::ReadFn read = in.Read();
    for (std::size_t n = 1; n != 0 && got < sizeof head; got += n)
        if (Rc rc = read(head + got, sizeof head - got, n)) return rc;
    if (pack::IsPacked(std::span<const std::uint8_t>(head, got))) {
        if (Rc rc = in.Rewind()) return rc;
        return UnpackPacked(in, dest, out, totals, known);
    }
    // Not packed: copied unchanged, under its own name.
    f.Close();
    std::string target;
    if (Rc rc = TargetPath(dest, krn::PathName(source), target)) return rc;
    out("-" + target);
    krn::FileStatus st;
    if (krn::QueryPathInfo(target, st) == kerr::Ok && (st.attributes & krn::attr::Directory)) return kerr::AccessDenied;
    if (Rc rc = krn::CopyFile(source, target, krn::copy::Replace)) return rc;
    ++totals.files;
    return kerr::Ok;
}

// Names in the order of their upper-case letters (ASCII, as the utility's locale has it).
bool NameLess(const std::string& a, const std::string& b) {
    auto up = [](char c) { return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return up(x) < up(y); });
}

// The source files a pattern names: every file (hidden and system ones too) that matches the
// last component, or the one file named, or every file of a directory named.
Rc SourceFiles(const std::string& full, std::vector<std::string>& files) {
    files.clear();
    std::string pattern = full;
    if (!krn::HasWildcards(krn::PathName(full))) {
        krn::FileStatus st;
        if (Rc rc = krn::QueryPathInfo(full, st)) return rc;
        if (!(st.attributes & krn::attr::Directory)) {
            files.push_back(full);
            return kerr::Ok;
        }
        pattern = Join(full, "*");
    }
    std::string dir(krn::PathDirectory(pattern));
    krn::HDir hd = -1;
    krn::FindEntry e;
    Rc rc = krn::FindFirst(pattern, krn::attr::Hidden | krn::attr::System, hd, e);
    if (rc == kerr::NoMoreFiles) return kerr::FileNotFound;
    if (rc) return rc;
    do {
        if (!(e.attributes & krn::attr::Directory)) files.push_back(Join(dir, e.name));
    } while (krn::FindNext(hd, e) == kerr::Ok);
    krn::FindClose(hd);
    if (files.empty()) return kerr::FileNotFound;
    std::sort(files.begin(), files.end(), NameLess);
    return kerr::Ok;
}

std::string Cut(std::string s) {
    if (s.size() > kMaxLine) s.resize(kMaxLine);
    return s;
}

}  // namespace

Rc Unpack(std::string_view source, std::string_view destination, const LineFn& out, Totals& totals) {
    totals = Totals{};
    std::string src, dest;
    if (Rc rc = krn::FullPath(source, src)) return rc;
    std::string d(destination);
    // A bare drive names its root: the packages hold paths from the root.
    if (d.size() == 2 && d[1] == ':') d += '\\';
    if (Rc rc = krn::FullPath(d, dest)) return rc;
    if (dest.size() > 3 && dest.back() == '\\') dest.pop_back();
    if (!FitsALine(dest)) return kerr::InvalidName;
    std::vector<std::string> files;
    if (Rc rc = SourceFiles(src, files)) return rc;
    // Refused before anything is written: the files' names go into the output lines.
    for (const auto& f : files)
        if (!FitsALine(f)) return kerr::InvalidName;
    KnownDirs known;
    if (Rc rc = known.Ensure(dest)) return rc;
    known.Keep();
    for (const auto& f : files)
        if (Rc rc = UnpackOne(f, dest, out, totals, known)) return rc;
    return kerr::Ok;
}

std::string ErrorLine(Rc rc) {
    Rc got = kerr::Ok;
    std::string text = krn::MessageText(rc, {}, krn::kSystemMessageFile, &got);
    char number[16];
    std::snprintf(number, sizeof number, "SYS%04u: ", static_cast<unsigned>(rc % 10000));
    // An error message comes with its prefix; anything else gets the number put in front.
    if (got != kerr::Ok || !text.starts_with(number)) text = number + text;
    return Cut(std::move(text));
}

std::string EndLine(const Totals& totals) {
    return " " + std::to_string(totals.files) + " file(s) written.";
}

int Main(int argc, const char* const* argv, const LineFn& out) {
    if (argc == 1 && (std::string_view(argv[0]) == "/?" || std::string_view(argv[0]) == "-?" ||
                      std::string_view(argv[0]) == "--help")) {
        out("unpack SOURCE DESTINATION");
        out("  SOURCE       a file, a directory, or a pattern such as A:\\SAMPLES\\*");
        out("  DESTINATION  a directory, or a drive (C: is the root of C:)");
        out("Packed files are expanded, other files are copied unchanged.");
        return 0;
    }
    constexpr Rc kUsage = 1906;
    Rc rc = kUsage;
    Totals totals;
    if (argc == 2) rc = Unpack(argv[0], argv[1], out, totals);
    if (rc) {
        out(ErrorLine(rc));
        return rc < 256 ? static_cast<int>(rc) : 1;
    }
    out(EndLine(totals));
    return 0;
}

}  // namespace unpack
