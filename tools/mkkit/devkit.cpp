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
    std::optional<std::uint64_t> budget;
    int line = 0;
};

struct GeneratedFile {
    std::string path;
    std::vector<std::string> kind;
    std::optional<std::uint64_t> budget;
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
        std::size_t n = s.words.size() - 1;
        auto fail = [&](const std::string& what) {
            error = Where(kKitText, s) + what;
            return false;
        };
        if (k == "label" || k == "medium") {
            if (n != 1) return fail(k + " takes one text");
            (k == "label" ? desc.label : desc.medium) = s.words[1];
        } else if (k == "capacity" || k == "small" || k == "unit") {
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
            if (!TakeBudget(f.kind, f.budget, error)) return fail(error);
            if (f.kind.empty()) return fail("first takes a kind");
            if (!pack::ValidMemberName(f.name) || f.name.find('\\') != std::string::npos)
                return fail("bad file name \"" + f.name + "\"");
            desc.first.push_back(std::move(f));
        } else if (k == "file") {
            if (n < 2) return fail("file takes a path and a kind");
            GeneratedFile f;
            f.path = s.words[1];
            f.kind.assign(s.words.begin() + 2, s.words.end());
            f.line = s.line;
            // A program's budget is the room kept for it (a book's is its own argument).
            if (f.kind[0] == "program" && !TakeBudget(f.kind, f.budget, error)) return fail(error);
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

struct KitFile {
    std::string path;       // from the diskette's root
    std::string data;       // as written on the diskette (packed for group files)
    bool executable = false;
    std::size_t dir = 0;    // index into the directory order (group files)
    std::uint64_t room = 0; // the room planned for it when it has a budget, else 0: its size
};

// The group directories in the order the diskettes are filled: the groups' lists taken in
// turn (first directory of each group, then the second of each, ...), each directory once.
struct DirectoryOrder {
    std::vector<std::string> order;
    std::map<std::string, std::size_t> index;   // upper-case name -> position in order

    // The group directory a kit path lies in (the longest that matches), or npos.
    std::size_t Of(const std::string& path) const {
        std::string u = Upper(path);
        std::size_t best = std::string::npos, bestLen = 0;
        for (const auto& [d, i] : index)
            if (u.size() > d.size() && u.starts_with(d) && u[d.size()] == '\\' && d.size() > bestLen) {
                best = i;
                bestLen = d.size();
            }
        return best;
    }
    // Whether the installer walks a directory (upper case): a group directory or one below.
    bool Walked(const std::string& upperDir) const { return index.count(upperDir) || Of(upperDir) != std::string::npos; }
};

DirectoryOrder FillOrder(const std::vector<std::vector<std::string>>& groupDirs) {
    DirectoryOrder dirs;
    for (std::size_t pos = 0;; ++pos) {
        bool any = false;
        for (const auto& list : groupDirs) {
            if (pos >= list.size()) continue;
            any = true;
            if (dirs.index.emplace(Upper(list[pos]), dirs.order.size()).second) dirs.order.push_back(list[pos]);
        }
        if (!any) break;
    }
    return dirs;
}

// Everything the developer kit is, decided before a file is written: the kit's description,
// its directories, the packed group files and the files of diskette 1, and both diskette
// sets planned.
struct DevKitPlan {
    DevKitDesc desc;
    DirectoryOrder dirs;
    std::vector<KitFile> files;          // the group files, packed, in the order they are filled
    std::vector<KitFile> first;          // the files of diskette 1 present, in their order
    std::vector<PlanFile> fixedPlan;     // diskette 1's files with the room kept, missing ones too
    std::size_t diskNumAt = std::string::npos;   // DISK.NUM's place in `first`
    std::vector<PlannedDiskette> large, small;
    std::set<std::string> seen;          // every kit path (upper case), to refuse doubles

    // The file at index i of a planned diskette: diskette 1's fixed files first (nullptr when
    // left out), then the group files.
    const KitFile* FileAt(std::size_t i) const {
        if (i >= fixedPlan.size()) return &files[i - fixedPlan.size()];
        for (const auto& f : first)
            if (f.path == fixedPlan[i].path) return &f;
        return nullptr;
    }
    // The paths of the group files on a planned diskette.
    std::vector<std::string> GroupPathsOn(const PlannedDiskette& d) const {
        std::vector<std::string> paths;
        for (std::size_t i : d.files)
            if (i >= fixedPlan.size()) paths.push_back(files[i - fixedPlan.size()].path);
        return paths;
    }
};

// Every group file, as written on the kit: the sources below devkit/source (texts with CR LF)
// and the files the kit builder makes.
bool CollectGroupSources(const KitSources& src, const DevKitDesc& desc, const ContentContext& ctx,
                         std::vector<KitFile>& out, std::string& error) {
    const std::string prefix = "devkit/source/";
    for (const auto& p : src.kit.Below("devkit/source")) {
        std::string path = p.substr(prefix.size());
        std::replace(path.begin(), path.end(), '/', '\\');
        const std::string& data = *src.kit.Find(p);
        out.push_back({path, IsTextName(path) ? WithCrLf(data) : data});
    }
    for (const auto& g : desc.files) {
        Content c;
        if (!MakeContent(g.kind, g.path, ctx, c, error)) {
            error = std::string(kKitText) + ":" + std::to_string(g.line) + ": " + error;
            return false;
        }
        out.push_back({g.path, std::move(c.data), false, 0, g.budget.value_or(0)});
    }
    return true;
}

// Checks each group file's path, places it in its directory and packs it alone under its own
// name; then refuses empty directories and sorts the files into the order they are filled.
bool PackGroupFiles(std::vector<KitFile> raw, DevKitPlan& plan, std::string& error) {
    for (auto& r : raw) {
        if (!pack::ValidMemberName(r.path) || r.path.size() > kMaxKitPath) {
            error = "bad kit path \"" + r.path + "\"";
            return false;
        }
        if (!plan.seen.insert(Upper(r.path)).second) {
            error = "the kit holds " + r.path + " twice";
            return false;
        }
        std::size_t d = plan.dirs.Of(r.path);
        if (d == std::string::npos) {
            error = r.path + " lies in none of the groups' source directories";
            return false;
        }
        pack::Member m;
        m.name = r.path.substr(r.path.rfind('\\') + 1);
        m.time = static_cast<std::uint32_t>(plan.desc.date);
        m.data = std::move(r.data);
        KitFile f;
        f.path = r.path;
        f.dir = d;
        f.room = r.room;
        if (pack::Rc rc = pack::Pack(std::span<const pack::Member>(&m, 1), f.data)) {
            error = "cannot pack " + r.path + ": code " + std::to_string(rc);
            return false;
        }
        plan.files.push_back(std::move(f));
    }
    std::vector<bool> dirUsed(plan.dirs.order.size(), false);
    for (const auto& f : plan.files) dirUsed[f.dir] = true;
    for (std::size_t i = 0; i < plan.dirs.order.size(); ++i)
        if (!dirUsed[i]) {
            error = "the source directory " + plan.dirs.order[i] + " holds no file";
            return false;
        }
    std::stable_sort(plan.files.begin(), plan.files.end(), [](const KitFile& a, const KitFile& b) {
        if (a.dir != b.dir) return a.dir < b.dir;
        return Upper(a.path) < Upper(b.path);
    });
    return true;
}

// The files of diskette 1, with the room each is planned at. A program the build has not
// made (or a help library not made yet) is left out with a note, its room kept. DISK.NUM is
// written once the counts are known.
bool GatherFirstDiskette(const ContentContext& ctx, DevKitPlan& plan, std::vector<std::string>& notes,
                         std::string& error) {
    for (const auto& f : plan.desc.first) {
        if (!plan.seen.insert(Upper(f.name)).second) {
            error = std::string(kKitText) + ":" + std::to_string(f.line) + ": the kit holds " + f.name + " twice";
            return false;
        }
        KitFile k;
        k.path = f.name;
        if (f.kind[0] == "disknum") {
            plan.diskNumAt = plan.first.size();
        } else {
            Content c;
            if (!MakeContent(f.kind, f.name, ctx, c, error)) {
                error = std::string(kKitText) + ":" + std::to_string(f.line) + ": " + error;
                return false;
            }
            if (c.missing) {
                notes.push_back(f.name + " left out: " +
                                (f.kind[0] == "program" ? "the build has no program " + f.kind[1] + " (yet)"
                                                        : std::string("no help library has been made (yet)")));
                plan.fixedPlan.push_back({f.name, f.budget.value_or(0)});
                continue;
            }
            k.data = std::move(c.data);
            k.executable = c.executable;
        }
        plan.fixedPlan.push_back({f.name, f.budget.value_or(std::max<std::uint64_t>(k.data.size(), 16))});
        plan.first.push_back(std::move(k));
    }
    if (plan.diskNumAt == std::string::npos) {
        error = std::string(kKitText) + ": diskette 1 needs DISK.NUM (kind disknum)";
        return false;
    }
    return true;
}

// Plans both diskette sets and writes their counts into DISK.NUM.
bool PlanBothSets(DevKitPlan& plan, DevKitResult& result, std::string& error) {
    std::vector<PlanFile> groupFiles;
    for (const auto& f : plan.files) groupFiles.push_back({f.path, f.room ? f.room : f.data.size()});
    if (!PlanDiskettes(plan.fixedPlan, groupFiles, plan.desc.capacity, plan.desc.unit, plan.large, error)) return false;
    if (!PlanDiskettes(plan.fixedPlan, groupFiles, plan.desc.small, plan.desc.unit, plan.small, error)) return false;
    result.count = static_cast<unsigned>(plan.large.size());
    result.smallCount = static_cast<unsigned>(plan.small.size());
    result.diskNum = std::to_string(result.smallCount) + " " + std::to_string(result.count) + "\r\n";
    plan.first[plan.diskNumAt].data = result.diskNum;
    return true;
}

// The diskettes (numbered from 1) of `set` that hold files of each group.
std::vector<std::vector<unsigned>> GroupDiskettes(const DevKitPlan& plan, const std::vector<PlannedDiskette>& set) {
    const auto& groupDirs = plan.desc.groupDirs;
    std::vector<std::vector<unsigned>> out(groupDirs.size());
    for (std::size_t n = 0; n < set.size(); ++n) {
        std::set<std::size_t> dirs;
        for (std::size_t i : set[n].files)
            if (i >= plan.fixedPlan.size()) dirs.insert(plan.files[i - plan.fixedPlan.size()].dir);
        for (std::size_t g = 0; g < groupDirs.size(); ++g) {
            bool holds = false;
            for (const auto& d : groupDirs[g]) holds = holds || dirs.count(plan.dirs.index.at(Upper(d)));
            if (holds) out[g].push_back(static_cast<unsigned>(n + 1));
        }
    }
    return out;
}

// Refuses a kit the installer could not install: every diskette of both sets, and the
// fixed-disk copy, must suit its walk, and every group must span diskettes.
bool CheckInstallable(const DevKitPlan& plan, const std::vector<std::vector<unsigned>>& groupDiskettes,
                      std::string& error) {
    auto walked = [&](const std::string& upperDir) { return plan.dirs.Walked(upperDir); };
    for (const auto* set : {&plan.large, &plan.small})
        for (std::size_t n = 0; n < set->size(); ++n) {
            std::string where = "diskette " + std::to_string(n + 1) + (set == &plan.small ? " of the smaller set" : "");
            if (!CheckWalkOrder(plan.GroupPathsOn((*set)[n]), walked, where, error)) return false;
        }
    std::vector<std::string> paths;
    for (const auto& f : plan.files) paths.push_back(f.path);
    if (!CheckWalkOrder(paths, walked, "the fixed-disk copy", error)) return false;
    for (std::size_t g = 0; g < groupDiskettes.size(); ++g)
        if (groupDiskettes[g].size() < 2) {
            error = "the group \"" + plan.desc.groupNames[g] + "\" lies on " +
                    (groupDiskettes[g].empty() ? std::string("no diskette") : "one diskette only") +
                    "; every group must span diskettes";
            return false;
        }
    return true;
}

// Diskette n of the set chosen: its names, room and files; the host directory it goes to
// when the diskettes are written.
Diskette DescribeDiskette(const DevKitPlan& plan, const PlannedDiskette& planned, unsigned number,
                          std::uint64_t capacity, const std::string& disketteRoot) {
    Diskette d;
    d.number = number;
    d.medium = plan.desc.medium + std::to_string(number);
    d.label = plan.desc.label + std::to_string(number);
    d.capacity = capacity;
    d.planned = planned.used;
    if (!disketteRoot.empty()) d.dir = disketteRoot + "/" + Lower(d.medium);
    for (std::size_t i : planned.files)
        if (const KitFile* f = plan.FileAt(i)) d.files.push_back(f->path);
    return d;
}

// Writes a described diskette's files into its directory, which exists even when empty, with
// the kit's date on its directories.
bool WriteDiskette(const DevKitPlan& plan, const PlannedDiskette& planned, const Diskette& d, std::string& error) {
    for (std::size_t i : planned.files)
        if (const KitFile* f = plan.FileAt(i))
            if (!WriteHostFile(HostPath(d.dir, f->path), f->data, f->executable, plan.desc.date, error)) return false;
    if (d.files.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(d.dir, ec);
    }
    StampDirectories(d.dir, plan.desc.date);
    return true;
}

// The whole kit in one directory: diskette 1's files and every group file.
bool WriteFixedDiskCopy(const DevKitPlan& plan, const std::string& dir, std::string& error) {
    for (const auto& f : plan.first)
        if (!WriteHostFile(HostPath(dir, f.path), f.data, f.executable, plan.desc.date, error)) return false;
    for (const auto& f : plan.files)
        if (!WriteHostFile(HostPath(dir, f.path), f.data, false, plan.desc.date, error)) return false;
    StampDirectories(dir, plan.desc.date);
    return true;
}

}  // namespace

bool BuildDevKit(const KitSources& src, const DevKitOptions& options, DevKitResult& result, std::string& error) {
    result = DevKitResult{};
    DevKitPlan plan;
    if (!ParseDevKitDesc(src.kit, plan.desc, error)) return false;
    result.groups = plan.desc.groupNames;
    result.groupDirs = plan.desc.groupDirs;
    result.date = plan.desc.date;
    result.smallCapacity = plan.desc.small;
    plan.dirs = FillOrder(plan.desc.groupDirs);

    ContentContext ctx;
    ctx.kit = &src.kit;
    ctx.folder = "devkit";
    ctx.programDir = src.programDir;
    std::vector<KitFile> raw;
    if (!CollectGroupSources(src, plan.desc, ctx, raw, error) || !PackGroupFiles(std::move(raw), plan, error) ||
        !GatherFirstDiskette(ctx, plan, result.notes, error) || !PlanBothSets(plan, result, error))
        return false;

    const std::vector<PlannedDiskette>& chosen = options.smallDiskettes ? plan.small : plan.large;
    const std::uint64_t capacity = options.smallDiskettes ? plan.desc.small : plan.desc.capacity;
    result.groupDiskettes = GroupDiskettes(plan, chosen);
    if (!CheckInstallable(plan, result.groupDiskettes, error)) return false;

    for (std::size_t n = 0; n < chosen.size(); ++n) {
        Diskette d = DescribeDiskette(plan, chosen[n], static_cast<unsigned>(n + 1), capacity, options.disketteRoot);
        if (!d.dir.empty() && !WriteDiskette(plan, chosen[n], d, error)) return false;
        result.diskettes.push_back(std::move(d));
    }
    if (!options.fixedDiskDir.empty() && !WriteFixedDiskCopy(plan, options.fixedDiskDir, error)) return false;
    return true;
}

}  // namespace mkkit
