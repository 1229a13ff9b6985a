// The developer kit: numbered diskettes and the fixed-disk copy.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "tools/mkkit/internal.h"
#include "tools/mkkit/kittext.h"
#include "tools/mkkit/mkkit.h"
#include "tools/mkkit/plan.h"
#include "tools/pack/pack.h"

namespace mkkit {

using namespace detail;

namespace {

// Builds the kit described by devkit/KIT.txt and fills a DevKitResult, writing host files only
// where the options name a directory. ParseDevKitDesc reads the description; BuildDevKit then
// gathers the group files, packs each one by itself, sorts them, and plans them behind the fixed
// files of diskette 1 for two capacities. Planning must come before DISK.NUM gets its text,
// because that text is the two diskette counts. CheckWalkOrder tests the planned layouts before
// anything is written. Plan indexes tie the stages together: the fixed files come first, then the
// sorted group files.
constexpr const char* kKitText = "devkit/KIT.txt";
// Longest path from a group directory on: "X:\BRENVK21\" and the path must stay within 259
// characters on the target.
constexpr std::size_t kMaxKitPath = 259 - 12;

// Sources whose names say they are text get CR LF line ends on the kit; others are taken as
// they are.
bool IsTextName(std::string_view name) {
    // Matched against the end of the last path component in upper case, so "src\main.c" counts as
    // text. The length test in the loop wants at least one character before the ending: a file
    // named just ".C" is not text.
    static constexpr const char* kText[] = {".C", ".H", ".RC", ".DEF", ".CPP", ".HPP", ".ASM", ".INC",
                                            ".CMD", ".TXT", ".ASC", ".HVX", ".ME", ".DOC"};
    std::string u = Upper(name);
    std::size_t slash = u.rfind('\\');
    std::string base = slash == std::string::npos ? u : u.substr(slash + 1);
    if (base == "MAKEFILE") return true;
    for (const char* e : kText)
        if (base.size() > std::strlen(e) && base.ends_with(e)) return true;
    return false;
}

// One "first" statement: a file in the root of diskette 1. `kind` holds the kind word and its
// arguments with any budget already taken off, and `line` serves the error messages.
struct FirstFile {
    std::string name;
    std::vector<std::string> kind;
    // Bytes to reserve in the plan in place of the real size; without it the size of the content
    // counts.
    std::optional<std::uint64_t> budget;
    int line = 0;
};

struct GeneratedFile {
    std::string path;
    std::vector<std::string> kind;
    int line = 0;
};

// groupNames and groupDirs run in parallel: index g means the same group in both. A zero in
// capacity, small or unit means that the statement has not been seen.
struct DevKitDesc {
    std::string label, medium;
    std::uint64_t capacity = 0, small = 0, unit = 0;
    std::time_t date = 0;
    std::vector<std::string> groupNames;
    std::vector<std::vector<std::string>> groupDirs;
    std::vector<FirstFile> first;
    std::vector<GeneratedFile> files;
};

// Takes the statements in any order and checks completeness only at the end. A repeated label,
// medium, size or date replaces the earlier one, while group, first and file statements add up in
// the order written. On failure `desc` may be partly filled.
bool ParseDevKitDesc(const KitFiles& kit, DevKitDesc& desc, std::string& error) {
    const std::string* text = kit.Find(kKitText);
    if (!text) {
        error = std::string("the kit has no ") + kKitText;
        return false;
    }
    std::vector<Statement> st;
    if (!ParseStatements(*text, kKitText, st, error)) return false;
    bool haveDate = false;
    for (auto& s : st) {
        const std::string& k = s.words[0];
        // Counts the words after the keyword. A statement must have at least one word, or words[0]
        // would not exist and n would wrap around.
        std::size_t n = s.words.size() - 1;
        auto fail = [&](const std::string& what) {
            error = Where(kKitText, s) + what;
            return false;
        };
        if (k == "label" || k == "medium") {
            if (n != 1) return fail(k + " takes one text");
            (k == "label" ? desc.label : desc.medium) = s.words[1];
        } else if (k == "capacity" || k == "small" || k == "unit") {
            // Zero is refused here because the completeness check below reads zero as "not given".
            auto v = n == 1 ? ParseCount(s.words[1]) : std::nullopt;
            if (!v || *v == 0) return fail(k + " takes a byte count");
            (k == "capacity" ? desc.capacity : k == "small" ? desc.small : desc.unit) = *v;
        } else if (k == "date") {
            if (n != 2 || !ParseDate(s.words[1], s.words[2], desc.date)) return fail("date takes YYYY-MM-DD HH:MM:SS");
            haveDate = true;
        } else if (k == "group") {
            if (n < 2) return fail("group takes a name and its directories");
            desc.groupNames.push_back(s.words[1]);
            desc.groupDirs.emplace_back(s.words.begin() + 2, s.words.end());
            for (const auto& d : desc.groupDirs.back())
                if (!pack::ValidMemberName(d)) return fail("bad directory name \"" + d + "\"");
        } else if (k == "first") {
            if (n < 2) return fail("first takes a name and a kind");
            FirstFile f;
            f.name = s.words[1];
            f.kind.assign(s.words.begin() + 2, s.words.end());
            f.line = s.line;
            // `fail` gets `error` itself as its text. That works because the joined string is
            // complete before it is assigned back to `error`.
            if (!TakeBudget(f.kind, f.budget, error)) return fail(error);
            // Needed again after TakeBudget: "first A.TXT budget 100" passes the word count above
            // but leaves no kind, and BuildDevKit reads kind[0] without a check.
            if (f.kind.empty()) return fail("first takes a kind");
            // A backslash is refused because these files go straight into the root of the
            // diskette.
            if (!pack::ValidMemberName(f.name) || f.name.find('\\') != std::string::npos)
                return fail("bad file name \"" + f.name + "\"");
            desc.first.push_back(std::move(f));
        } else if (k == "file") {
            // The path is not checked here; BuildDevKit checks it together with the paths of the
            // sources.
            if (n < 2) return fail("file takes a path and a kind");
            GeneratedFile f;
            f.path = s.words[1];
            f.kind.assign(s.words.begin() + 2, s.words.end());
            f.line = s.line;
            desc.files.push_back(std::move(f));
        } else {
            return fail("unknown statement \"" + k + "\"");
        }
    }
    if (desc.label.empty() || desc.medium.empty() || !desc.capacity || !desc.small || !desc.unit || !haveDate ||
        desc.groupNames.empty()) {
        error = std::string(kKitText) + ": label, medium, capacity, small, unit, date and the groups are needed";
        return false;
    }
    if (desc.small >= desc.capacity) {
        error = std::string(kKitText) + ": the smaller diskettes must be smaller than the capacity";
        return false;
    }
    return true;
}

// The installer walks a source directory by a search of it: when the first entry the search
// answers (names in upper-case order) is a file, it unpacks the directory's own files and never
// looks at its subdirectories. So in every walked directory holding subdirectories, one of them
// must come first. `walked` tells whether a directory (upper case, "\\" separated) is walked.
template <typename Walked>
bool CheckWalkOrder(const std::vector<std::string>& paths, const Walked& walked, const std::string& where,
                    std::string& error) {
    struct Children {
        std::string first;   // the least child name, upper case
        bool firstIsDir = false;
        bool anyDir = false;
        std::string firstName;   // as written
    };
    // Keyed by the upper-case parent path, so spellings that differ only in case fall into one
    // directory.
    std::map<std::string, Children> dirs;
    for (const auto& path : paths) {
        // Visits each component with its parent. "SRC\LIB\A.C" gives SRC with no parent, then
        // directory LIB in "SRC" (start 4), then file A.C in "SRC\LIB" (start 8). The root has an
        // empty parent and is not checked.
        for (std::size_t start = 0;;) {
            const std::size_t slash = path.find('\\', start);
            const bool isDir = slash != std::string::npos;
            std::string parent = start ? Upper(path.substr(0, start - 1)) : std::string();
            std::string name = path.substr(start, isDir ? slash - start : std::string::npos);
            if (!parent.empty() && walked(parent)) {
                Children& c = dirs[parent];
                std::string u = Upper(name);
                // Keeps the least name seen so far. Where a file and a directory share the same
                // upper-case name, the directory wins.
                if (c.first.empty() || u < c.first || (u == c.first && isDir)) {
                    c.first = u;
                    c.firstIsDir = isDir;
                    c.firstName = name;
                }
                c.anyDir = c.anyDir || isDir;
            }
            if (!isDir) break;
            start = slash + 1;
        }
    }
    // A directory with files only passes. With the subdirectory APP beside MAKEFILE it passes too,
    // as APP sorts first; with ALPHA.TXT added it fails, as that file sorts before APP.
    for (const auto& [dir, c] : dirs)
        if (c.anyDir && !c.firstIsDir) {
            error = where + ": in " + dir + " the file " + c.firstName +
                    " comes before every subdirectory, so the installer's walk would pass the subdirectories over";
            return false;
        }
    return true;
}

// Also used for the files of diskette 1, whose data is not packed here and whose `dir` stays 0
// without meaning.
struct KitFile {
    std::string path;       // from the diskette's root
    std::string data;       // as written on the diskette (packed for group files)
    bool executable = false;
    std::size_t dir = 0;    // index into the directory order (group files)
};

}  // namespace

// Clears `result` first and fills it as it goes, so after a failure it may be partly filled. The
// planning and layout checks come before the host writes, so a kit that fails them leaves no files
// from this function; a failed write can leave earlier files behind.
bool BuildDevKit(const KitSources& src, const DevKitOptions& options, DevKitResult& result, std::string& error) {
    result = DevKitResult{};
    DevKitDesc desc;
    if (!ParseDevKitDesc(src.kit, desc, error)) return false;
    result.groups = desc.groupNames;
    result.groupDirs = desc.groupDirs;
    result.date = desc.date;
    result.smallCapacity = desc.small;

    // The directories in the order the diskettes are filled: the groups' lists taken in turn
    // (first directory of each group, then the second of each, ...), each directory once.
    std::vector<std::string> order;
    std::map<std::string, std::size_t> dirIndex;   // upper-case name -> position in order
    // With the groups {X, Y} and {X, Z} the first turn adds X once and the second adds Y and Z,
    // giving X, Y, Z. The loop ends at the first position past the end of every list.
    for (std::size_t pos = 0;; ++pos) {
        bool any = false;
        for (const auto& dirs : desc.groupDirs) {
            if (pos >= dirs.size()) continue;
            any = true;
            std::string u = Upper(dirs[pos]);
            // The index is the size of `order` before the push, so it is the place the name then
            // takes. For a repeated directory emplace inserts nothing and the first position
            // stands.
            if (dirIndex.emplace(u, order.size()).second) order.push_back(dirs[pos]);
        }
        if (!any) break;
    }
    // The group directory a kit path lies in (the longest that matches), or npos.
    auto DirOf = [&](const std::string& path) {
        // The backslash test keeps "SRC" from claiming "SRCX\A.C". When both "SRC" and "SRC\LIB"
        // are listed, "SRC\LIB\A.C" belongs to the longer one. A path equal to a listed directory
        // does not lie in that directory.
        std::string u = Upper(path);
        std::size_t best = std::string::npos, bestLen = 0;
        for (const auto& [d, i] : dirIndex)
            if (u.size() > d.size() && u.starts_with(d) && u[d.size()] == '\\' && d.size() > bestLen) {
                best = i;
                bestLen = d.size();
            }
        return best;
    };

    // Borrows the kit by pointer and serves both the "file" and the "first" statements.
    ContentContext ctx;
    ctx.kit = &src.kit;
    ctx.folder = "devkit";
    ctx.programDir = src.programDir;

    // The group files: the sources below devkit/source, and the files the kit builder makes.
    struct Raw {
        std::string path;
        std::string data;
    };
    std::vector<Raw> raw;
    const std::string prefix = "devkit/source/";
    for (const auto& p : src.kit.Below("devkit/source")) {
        std::string path = p.substr(prefix.size());
        std::replace(path.begin(), path.end(), '/', '\\');
        // Find cannot answer null here, as the path was just listed from the same kit.
        const std::string& data = *src.kit.Find(p);
        raw.push_back({path, IsTextName(path) ? WithCrLf(data) : data});
    }
    for (const auto& g : desc.files) {
        Content c;
        if (!MakeContent(g.kind, g.path, ctx, c, error)) {
            error = std::string(kKitText) + ":" + std::to_string(g.line) + ": " + error;
            return false;
        }
        raw.push_back({g.path, std::move(c.data)});
    }

    std::vector<KitFile> files;
    // Upper-case names taken so far, so "a.c" and "A.C" count as the same file. This also catches
    // a source that a "file" statement makes again.
    std::set<std::string> seen;
    for (auto& r : raw) {
        // kMaxKitPath comes to 247: a path of 247 characters passes and one of 248 is refused.
        if (!pack::ValidMemberName(r.path) || r.path.size() > kMaxKitPath) {
            error = "bad kit path \"" + r.path + "\"";
            return false;
        }
        if (!seen.insert(Upper(r.path)).second) {
            error = "the kit holds " + r.path + " twice";
            return false;
        }
        std::size_t d = DirOf(r.path);
        if (d == std::string::npos) {
            error = r.path + " lies in none of the groups' source directories";
            return false;
        }
        // There is always a backslash to find, since DirOf has matched a directory followed by
        // one.
        std::size_t slash = r.path.rfind('\\');
        pack::Member m;
        m.name = r.path.substr(slash + 1);
        // The cast loses nothing: ParseDate admits only the years 1980 to 2099, whose seconds
        // since 1970 fit in 32 unsigned bits.
        m.time = static_cast<std::uint32_t>(desc.date);
        m.data = std::move(r.data);
        KitFile f;
        f.path = r.path;
        f.dir = d;
        std::string packed;
        // One pack per file with a single member, named without its directory. Any code other than
        // zero is a failure.
        if (pack::Rc rc = pack::Pack(std::span<const pack::Member>(&m, 1), packed)) {
            error = "cannot pack " + r.path + ": code " + std::to_string(rc);
            return false;
        }
        f.data = std::move(packed);
        files.push_back(std::move(f));
    }
    // A file counts only for the longest directory that matches it. If "SRC" and "SRC\LIB" are
    // both listed and all files lie below SRC\LIB, SRC is reported as holding none.
    std::vector<bool> dirUsed(order.size(), false);
    for (const auto& f : files) dirUsed[f.dir] = true;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (!dirUsed[i]) {
            error = "the source directory " + order[i] + " holds no file";
            return false;
        }
    // Directory order first, then upper-case path. The paths are unique in upper case, so the
    // order does not depend on how the files were gathered. It must not change after this, because
    // the plans refer to files by position.
    std::stable_sort(files.begin(), files.end(), [](const KitFile& a, const KitFile& b) {
        if (a.dir != b.dir) return a.dir < b.dir;
        return Upper(a.path) < Upper(b.path);
    });

    // The files of diskette 1. DISK.NUM is written once the counts are known.
    std::vector<KitFile> first;
    // Has an entry for each "first" statement, including files left out, while `first` holds only
    // the files present. The two can therefore differ in length.
    std::vector<PlanFile> fixedPlan;
    std::size_t diskNumAt = std::string::npos;
    for (const auto& f : desc.first) {
        if (!seen.insert(Upper(f.name)).second) {
            error = std::string(kKitText) + ":" + std::to_string(f.line) + ": the kit holds " + f.name + " twice";
            return false;
        }
        KitFile k;
        k.path = f.name;
        // Its data stays empty for now; only its place in `first` is remembered.
        if (f.kind[0] == "disknum") {
            diskNumAt = first.size();
        } else {
            Content c;
            if (!MakeContent(f.kind, f.name, ctx, c, error)) {
                error = std::string(kKitText) + ":" + std::to_string(f.line) + ": " + error;
                return false;
            }
            // Missing content is a note, not an error. The file still enters the plan with its
            // budget, or with 0 bytes if it has none.
            if (c.missing) {
                result.notes.push_back(f.name + " left out: " +
                                       (f.kind[0] == "program" ? "the build has no program " + f.kind[1] + " (yet)"
                                                               : std::string("no help library has been made (yet)")));
                fixedPlan.push_back({f.name, f.budget.value_or(0)});
                continue;
            }
            k.data = std::move(c.data);
            k.executable = c.executable;
        }
        // The floor of 16 bytes covers DISK.NUM, which is still empty here. Its text is two
        // counts, a space and CR LF, so it fits while the counts have at most 13 digits together:
        // "12 7" with its line end takes 6 bytes.
        fixedPlan.push_back({f.name, f.budget.value_or(std::max<std::uint64_t>(k.data.size(), 16))});
        first.push_back(std::move(k));
    }
    if (diskNumAt == std::string::npos) {
        error = std::string(kKitText) + ": diskette 1 needs DISK.NUM (kind disknum)";
        return false;
    }

    std::vector<PlanFile> plan;
    // Group file i gets the plan index fixedPlan.size() + i. With 3 fixed files, plan index 5 is
    // files[2].
    for (const auto& f : files) plan.push_back({f.path, f.data.size()});
    std::vector<PlannedDiskette> large, small;
    // Both sets are planned whichever one is asked for, because DISK.NUM names both counts.
    if (!PlanDiskettes(fixedPlan, plan, desc.capacity, desc.unit, large, error)) return false;
    if (!PlanDiskettes(fixedPlan, plan, desc.small, desc.unit, small, error)) return false;
    result.count = static_cast<unsigned>(large.size());
    result.smallCount = static_cast<unsigned>(small.size());
    // The count of the smaller diskettes comes first, then that of the large ones.
    result.diskNum = std::to_string(result.smallCount) + " " + std::to_string(result.count) + "\r\n";
    first[diskNumAt].data = result.diskNum;

    const std::vector<PlannedDiskette>& chosen = options.smallDiskettes ? small : large;
    const std::uint64_t capacity = options.smallDiskettes ? desc.small : desc.capacity;

    // Which diskettes hold each group's files.
    result.groupDiskettes.assign(desc.groupDirs.size(), {});
    // Gathers the directories found on each diskette, then credits the diskette to each group
    // listing one of them. A directory shared by two groups counts for both. The numbers start at
    // 1 and rise.
    for (std::size_t n = 0; n < chosen.size(); ++n) {
        std::set<std::size_t> dirs;
        for (std::size_t i : chosen[n].files)
            if (i >= fixedPlan.size()) dirs.insert(files[i - fixedPlan.size()].dir);
        for (std::size_t g = 0; g < desc.groupDirs.size(); ++g) {
            bool holds = false;
            // The lookup by [] adds no entry, since each group directory was put into dirIndex
            // above.
            for (const auto& d : desc.groupDirs[g]) holds = holds || dirs.count(dirIndex[Upper(d)]);
            if (holds) result.groupDiskettes[g].push_back(static_cast<unsigned>(n + 1));
        }
    }
    // Every diskette of both sets, and the fixed-disk copy, must suit the installer's walk.
    auto walked = [&](const std::string& upperDir) {
        return dirIndex.count(upperDir) || DirOf(upperDir) != std::string::npos;
    };
    // Each diskette is checked alone, because a split can change which entry comes first. SRC with
    // APP, MAKEFILE and ZLIB passes as a whole, but a diskette holding only its MAKEFILE and ZLIB
    // fails.
    for (const auto* set : {&large, &small})
        for (std::size_t n = 0; n < set->size(); ++n) {
            std::vector<std::string> paths;
            for (std::size_t i : (*set)[n].files)
                if (i >= fixedPlan.size()) paths.push_back(files[i - fixedPlan.size()].path);
            std::string where = "diskette " + std::to_string(n + 1) + (set == &small ? " of the smaller set" : "");
            if (!CheckWalkOrder(paths, walked, where, error)) return false;
        }
    {
        std::vector<std::string> paths;
        for (const auto& f : files) paths.push_back(f.path);
        if (!CheckWalkOrder(paths, walked, "the fixed-disk copy", error)) return false;
    }
    // Looks at the chosen set only, so a kit may pass with one diskette size and fail with the
    // other.
    for (std::size_t g = 0; g < desc.groupDirs.size(); ++g)
        if (result.groupDiskettes[g].size() < 2) {
            error = "the group \"" + desc.groupNames[g] + "\" lies on " +
                    (result.groupDiskettes[g].empty() ? std::string("no diskette") : "one diskette only") +
                    "; every group must span diskettes";
            return false;
        }

    // The fixed files present, by their index in the plan.
    std::vector<const KitFile*> fixedFiles(fixedPlan.size(), nullptr);
    // `first` keeps the plan's order with gaps, so one pass pairs them: for the plan A, B, C with
    // B left out, `first` is A, C and the result is A, null, C.
    for (std::size_t i = 0, k = 0; i < fixedPlan.size(); ++i)
        if (k < first.size() && first[k].path == fixedPlan[i].path) fixedFiles[i] = &first[k++];

    // Turns a plan index into its file; null means a fixed file that was left out.
    auto fileAt = [&](std::size_t i) -> const KitFile* {
        return i < fixedPlan.size() ? fixedFiles[i] : &files[i - fixedPlan.size()];
    };

    for (std::size_t n = 0; n < chosen.size(); ++n) {
        Diskette d;
        d.number = static_cast<unsigned>(n + 1);
        d.medium = desc.medium + std::to_string(d.number);
        d.label = desc.label + std::to_string(d.number);
        d.capacity = capacity;
        d.planned = chosen[n].used;
        // An empty `dir` means that this diskette is only described in the result and not written.
        if (!options.disketteRoot.empty()) d.dir = options.disketteRoot + "/" + Lower(d.medium);
        for (std::size_t i : chosen[n].files) {
            const KitFile* f = fileAt(i);
            if (!f) continue;
            d.files.push_back(f->path);
            if (!d.dir.empty() && !WriteHostFile(HostPath(d.dir, f->path), f->data, f->executable, desc.date, error))
                return false;
        }
        // WriteHostFile makes directories as it goes, so a diskette without files needs its
        // directory made here.
        if (!d.dir.empty() && d.files.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(d.dir, ec);
        }
        // Must follow the last write of the diskette, since adding a file renews the time of its
        // directory.
        if (!d.dir.empty()) StampDirectories(d.dir, desc.date);
        result.diskettes.push_back(std::move(d));
    }

    // Holds each file present once, whatever the diskette split; group files stay packed here too.
    if (!options.fixedDiskDir.empty()) {
        for (const auto& f : first)
            if (!WriteHostFile(HostPath(options.fixedDiskDir, f.path), f.data, f.executable, desc.date, error))
                return false;
        for (const auto& f : files)
            if (!WriteHostFile(HostPath(options.fixedDiskDir, f.path), f.data, false, desc.date, error)) return false;
        StampDirectories(options.fixedDiskDir, desc.date);
    }
    return true;
}

}  // namespace mkkit
