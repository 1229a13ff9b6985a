// The debug kit: two labelled diskettes and the directory source of one subdirectory per
// kernel level.
#include <algorithm>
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

// Builds the debug kit from its description text and lists the files of a machine from another.
// For the kit, the statements are parsed and checked into a DebugKitDesc. MakeFiles then turns the
// accepted file entries into contents at one level, and BuildDebugKit writes them, first for each
// diskette at the diskettes' level, then for each source directory at every listed level.
// MachineFiles stands apart: it parses its own text and hands back contents without writing
// anything. Both parts get their bytes from MakeContent and report a failure as false with a
// message, mostly with the line of the description.
constexpr const char* kKitText = "debug/KIT.txt";
constexpr std::uint64_t kUnit = 512;

struct DisketteDesc {
    unsigned number = 0;
    std::string medium, label;
};

// One "file" statement. The same entry can go to several diskettes and to the directory source,
// and its content is made anew for each. `kind` holds the kind and its arguments with the budget
// already taken out.
struct FileDesc {
    std::set<unsigned> diskettes;
    bool inSource = false;
    std::string name;
    std::vector<std::string> kind;
    std::optional<std::uint64_t> budget;
    int line = 0;
};

// One file inside a package, tied to it by the package's name without regard to case.
struct MemberDesc {
    std::string package, path;
    std::vector<std::string> kind;
    int line = 0;
};

// The checked description. Files and members keep the order of the text, which is also the order
// in which they are packed and written.
struct DebugKitDesc {
    std::vector<DisketteDesc> diskettes;
    std::string disketteLevel;
    std::vector<std::pair<std::string, NewHeader>> levels;
    std::vector<FileDesc> files;
    std::vector<MemberDesc> members;
    std::time_t date = 0;
};

bool ParseDebugKitDesc(const KitFiles& kit, DebugKitDesc& desc, std::string& error) {
    const std::string* text = kit.Find(kKitText);
    if (!text) {
        error = std::string("the kit has no ") + kKitText;
        return false;
    }
    std::vector<Statement> st;
    if (!ParseStatements(*text, kKitText, st, error)) return false;
    std::set<std::string> packages;
    for (auto& s : st) {
        const std::string& k = s.words[0];
        std::size_t n = s.words.size() - 1;
        auto fail = [&](const std::string& what) {
            // The new text is complete before it is assigned, so `what` may be `error` itself, as
            // it is after TakeBudget.
            error = Where(kKitText, s) + what;
            return false;
        };
        if (k == "date") {
            if (n != 2 || !ParseDate(s.words[1], s.words[2], desc.date)) return fail("date takes YYYY-MM-DD HH:MM:SS");
        } else if (k == "diskette") {
            // A wrong number of words gives no number at all, so the next test catches both
            // mistakes and words[1] is not read when absent.
            auto num = n == 3 ? ParseCount(s.words[1]) : std::nullopt;
            if (!num || *num < 1 || *num > 9) return fail("diskette takes a number, a medium name and a label");
            if (s.words[3].size() > 11) return fail("a volume label holds at most 11 characters");
            desc.diskettes.push_back({static_cast<unsigned>(*num), s.words[2], s.words[3]});
        } else if (k == "diskettes") {
            if (n != 1 || !ValidLevel(s.words[1])) return fail("diskettes takes a level such as 2.45");
            desc.disketteLevel = s.words[1];
        } else if (k == "level") {
            NewHeader h = NewHeader::Linear32;
            if (n != 2 || !ValidLevel(s.words[1]) || (s.words[2] != "lx" && s.words[2] != "ne"))
                return fail("level takes a level such as 2.45 and lx or ne");
            if (s.words[2] == "ne") h = NewHeader::Segmented16;
            desc.levels.emplace_back(s.words[1], h);
        } else if (k == "file") {
            if (n < 3) return fail("file takes where, a name and a kind");
            FileDesc f;
            f.line = s.line;
            std::string where = s.words[1];
            std::size_t at = 0;
            // The `<=` lets an empty piece after a trailing comma be looked at instead of dropped.
            // For "1,dir" the pieces start at 0 and 2, then `at` becomes 6, past the size of 5,
            // and the loop ends.
            while (at <= where.size()) {
                std::size_t comma = where.find(',', at);
                if (comma == std::string::npos) comma = where.size();
                std::string w = where.substr(at, comma - at);
                if (w == "dir") f.inSource = true;
                else if (auto num = ParseCount(w); num && *num >= 1 && *num <= 9) f.diskettes.insert(static_cast<unsigned>(*num));
                else return fail("where lists diskette numbers and \"dir\", not \"" + w + "\"");
                at = comma + 1;
            }
            f.name = s.words[2];
            // These files lie directly in the diskette's or level's directory, so a backslash is
            // refused. Member paths below may have one.
            if (!pack::ValidMemberName(f.name) || f.name.find('\\') != std::string::npos)
                return fail("bad file name \"" + f.name + "\"");
            f.kind.assign(s.words.begin() + 3, s.words.end());
            // Takes the budget out of `kind`, which may leave nothing; that is why the kind is
            // tested for being empty only afterwards.
            if (!TakeBudget(f.kind, f.budget, error)) return fail(error);
            if (f.kind.empty()) return fail("file takes a kind");
            if (f.kind[0] == "package") packages.insert(Upper(f.name));
            desc.files.push_back(std::move(f));
        } else if (k == "member") {
            if (n < 3) return fail("member takes a package, a path and a kind");
            if (!pack::ValidMemberName(s.words[2])) return fail("bad member path \"" + s.words[2] + "\"");
            desc.members.push_back({s.words[1], s.words[2], {s.words.begin() + 3, s.words.end()}, s.line});
        } else {
            return fail("unknown statement \"" + k + "\"");
        }
    }
    // Checked after the whole text is read, so a member may stand before the package it belongs
    // to.
    for (const auto& m : desc.members)
        if (!packages.count(Upper(m.package))) {
            error = std::string(kKitText) + ":" + std::to_string(m.line) + ": no package " + m.package;
            return false;
        }
    // A date of 0 counts as not given. A description without any files passes.
    if (desc.diskettes.empty() || desc.disketteLevel.empty() || desc.levels.empty() || !desc.date) {
        error = std::string(kKitText) + ": the date, the diskettes, their level and the levels are needed";
        return false;
    }
    return true;
}

// The diskettes' level need not be among the listed levels; it then gets the 32-bit header.
NewHeader HeaderOf(const DebugKitDesc& desc, const std::string& level) {
    for (const auto& [l, h] : desc.levels)
        if (l == level) return h;
    return NewHeader::Linear32;
}

struct Made {
    std::string name;
    Content content;
    // The budget if the entry has one, else the size of the data. It serves the capacity check
    // alone and does not change what is written.
    std::uint64_t room = 0;   // what the file takes on a diskette
};

// The files of the kit at one level, those `want` accepts.
template <class Want>
bool MakeFiles(const KitSources& src, const DebugKitDesc& desc, const std::string& level, Want want,
               std::vector<Made>& out, std::vector<std::string>& notes, std::string& error) {
    ContentContext ctx;
    ctx.kit = &src.kit;
    ctx.folder = "debug";
    ctx.programDir = src.programDir;
    ctx.level = level;
    ctx.kernelHeader = HeaderOf(desc, level);
    // `out` starts afresh on each call, but `notes` is only added to, so a caller can collect
    // notes over several calls.
    out.clear();
    for (const auto& f : desc.files) {
        if (!want(f)) continue;
        Made m;
        m.name = f.name;
        // A package is made here and not by MakeContent, because its bytes depend on the member
        // statements. Each member is made at the same level as the package.
        if (f.kind[0] == "package") {
            std::vector<pack::Member> members;
            for (const auto& ms : desc.members) {
                if (Upper(ms.package) != Upper(f.name)) continue;
                Content c;
                if (!MakeContent(ms.kind, ms.path, ctx, c, error)) {
                    error = std::string(kKitText) + ":" + std::to_string(ms.line) + ": " + error;
                    return false;
                }
                pack::Member pm;
                pm.name = ms.path;
                // Members carry the kit's date, not the time of the run, so the package comes out
                // the same each time.
                pm.time = static_cast<std::uint32_t>(desc.date);
                pm.data = std::move(c.data);
                members.push_back(std::move(pm));
            }
            // Any code other than 0 is a failure.
            if (pack::Rc rc = pack::Pack(members, m.content.data)) {
                error = "cannot pack " + f.name + ": code " + std::to_string(rc);
                return false;
            }
        } else if (!MakeContent(f.kind, f.name, ctx, m.content, error)) {
            error = std::string(kKitText) + ":" + std::to_string(f.line) + ": " + error;
            return false;
        }
        // A file not yet built is no error: the kit is made without it and the note says so. For
        // "program NAME" the last word of the kind is the name.
        if (m.content.missing) {
            notes.push_back(f.name + " left out: the build has no program " + f.kind.back() + " (yet)");
            continue;
        }
        m.room = f.budget.value_or(m.content.data.size());
        out.push_back(std::move(m));
    }
    return true;
}

}  // namespace

bool BuildDebugKit(const KitSources& src, const DebugKitOptions& options, DebugKitResult& result, std::string& error) {
    // Cleared first, so nothing from an earlier call is left. After a failure it can hold the
    // diskettes done so far, and their files stay on the host.
    result = DebugKitResult{};
    DebugKitDesc desc;
    if (!ParseDebugKitDesc(src.kit, desc, error)) return false;
    result.disketteLevel = desc.disketteLevel;
    for (const auto& [l, h] : desc.levels) result.levels.push_back(l);

    const std::time_t date = desc.date;
    for (const auto& ds : desc.diskettes) {
        std::vector<Made> made;
        // Collected for each diskette and merged below, so a file left out of two diskettes is
        // noted once.
        std::vector<std::string> notes;
        if (!MakeFiles(src, desc, desc.disketteLevel, [&](const FileDesc& f) { return f.diskettes.count(ds.number) > 0; },
                       made, notes, error))
            return false;
        Diskette d;
        d.number = ds.number;
        d.medium = ds.medium;
        d.label = ds.label;
        d.capacity = kDisketteBytes;
        // Space is counted in units of 512 bytes for each file, not as the plain sum of the sizes.
        for (const auto& m : made) d.planned += RoundToUnits(m.room, kUnit);
        // Tested before the first write, so a diskette that is too full leaves none of its own
        // files behind.
        if (d.planned > d.capacity) {
            error = "the files of debug diskette " + std::to_string(ds.number) + " do not fit a diskette";
            return false;
        }
        // Without a root `dir` stays empty: the diskette is planned and its files are listed, but
        // nothing is written.
        if (!options.disketteRoot.empty()) d.dir = options.disketteRoot + "/" + Lower(d.medium);
        for (const auto& m : made) {
            d.files.push_back(m.name);
            if (!d.dir.empty() &&
                !WriteHostFile(HostPath(d.dir, m.name), m.content.data, m.content.executable, date, error))
                return false;
        }
        // Must follow the last write, since creating a file changes the time of its directory.
        if (!d.dir.empty()) StampDirectories(d.dir, date);
        for (auto& n : notes)
            if (std::find(result.notes.begin(), result.notes.end(), n) == result.notes.end()) result.notes.push_back(n);
        result.diskettes.push_back(std::move(d));
    }

    for (const auto& root : options.sourceDirs) {
        // Every level gets its own subdirectory with the full set of "dir" files. No capacity is
        // checked here, as budgets matter for diskettes only.
        for (const auto& [level, header] : desc.levels) {
            std::vector<Made> made;
            if (!MakeFiles(src, desc, level, [](const FileDesc& f) { return f.inSource; }, made, result.notes, error))
                return false;
            std::string dir = root + "/" + LevelDirectory(level);
            for (const auto& m : made)
                if (!WriteHostFile(HostPath(dir, m.name), m.content.data, m.content.executable, date, error)) return false;
        }
        // Done once all levels are written, because each new subdirectory touches the time of the
        // root.
        StampDirectories(root, date);
    }
    return true;
}

// Fills `out` in the order of the text. An entry is either a directory, with no content, or a file
// with its attributes and content. On failure `out` may hold the entries before the bad line.
bool MachineFiles(const KitSources& src, std::string_view level, std::vector<MachineFile>& out, std::string& error) {
    constexpr const char* kMachineText = "machine/KIT.txt";
    out.clear();
    if (!ValidLevel(level)) {
        error = "bad kernel level \"" + std::string(level) + "\" (MAJOR.MINOR, such as 2.45)";
        return false;
    }
    const std::string* text = src.kit.Find(kMachineText);
    if (!text) {
        error = std::string("the kit has no ") + kMachineText;
        return false;
    }
    std::vector<Statement> st;
    if (!ParseStatements(*text, kMachineText, st, error)) return false;
    // The kernel header is not set and keeps its default, Linear32, whatever the level.
    ContentContext ctx;
    ctx.kit = &src.kit;
    ctx.folder = "machine";
    ctx.programDir = src.programDir;
    ctx.level = std::string(level);
    for (const auto& s : st) {
        auto fail = [&](const std::string& what) {
            error = Where(kMachineText, s) + what;
            return false;
        };
        // Makes sure that words[1], the path, can be read for both statements.
        if (s.words.size() < 2) return fail("a statement takes a path");
        MachineFile f;
        f.path = s.words[1];
        if (s.words[0] == "dir") {
            if (s.words.size() != 2) return fail("dir takes a path");
            f.directory = true;
            out.push_back(std::move(f));
            continue;
        }
        if (s.words[0] != "file") return fail("unknown statement \"" + s.words[0] + "\"");
        // The kind starts at word 2, or at word 3 when an attribute word such as "+rh" stands
        // before it.
        std::size_t kindAt = 2;
        if (s.words.size() > 2 && s.words[2].starts_with("+")) {
            for (char c : s.words[2].substr(1)) {
                switch (c) {
                // The bits are those of DOS file attributes: read-only, hidden, system and
                // archive. "+rhs" gives 0x07, and a lone "+" sets none.
                case 'r': f.attributes |= 0x01; break;
                case 'h': f.attributes |= 0x02; break;
                case 's': f.attributes |= 0x04; break;
                case 'a': f.attributes |= 0x20; break;
                default: return fail(std::string("unknown attribute letter ") + c);
                }
            }
            kindAt = 3;
        }
        // May be empty when the statement ends early; MakeContent then refuses it with its own
        // message.
        std::vector<std::string> kind(s.words.begin() + static_cast<std::ptrdiff_t>(kindAt), s.words.end());
        // Without a backslash rfind gives npos, and adding 1 wraps it to 0, so the whole path is
        // the name. As the name is the seed, moving a file to another directory keeps its made-up
        // bytes.
        std::string name = f.path.substr(f.path.rfind('\\') + 1);
        if (!MakeContent(kind, name, ctx, f.content, error)) return fail(error);
        // A program that is not built is still listed, with content.missing set, so the caller has
        // to look at that flag.
        out.push_back(std::move(f));
    }
    return true;
}

}  // namespace mkkit
