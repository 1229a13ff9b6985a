// The built-in commands.
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/kernel/files.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/search.h"
#include "platform/kernel/visible.h"
#include "platform/kernel/volumes.h"
#include "platform/shell/internal.h"
#include "platform/shell/parse.h"

namespace vyrsh {

namespace {

using krn::Rc;
namespace err = krn::err;
namespace attr = krn::attr;

// Any argument with a leading slash counts as a switch, though "/" is also a path separator here.
// "/DIR" is therefore never taken as a path by the commands that test this first.
bool IsSwitch(std::string_view arg) { return !arg.empty() && arg.front() == '/'; }

// Tests the argument as typed, because the trailing separator is the user's sign that a directory
// is meant.
bool EndsInSeparator(std::string_view arg) { return !arg.empty() && (arg.back() == '\\' || arg.back() == '/'); }

// Whether a full VYR path names a directory (a drive's root included).
bool IsDirectory(std::string_view full) {
    std::uint32_t a = 0;
    // "C:\" is three characters with a colon second, so a root is answered by its form alone,
    // without asking the kernel. A true answer therefore does not show that the drive exists.
    if (full.size() == 3 && full[1] == ':') return true;
    // A failed query counts as "not a directory"; callers that need the reason have to ask for the
    // attributes themselves.
    return krn::QueryPathAttributes(full, a) == err::Ok && (a & attr::Directory);
}

// Keeps the first error of a command that goes on after one.
void Keep(int& result, Rc rc) {
    // Later errors are still reported by the caller, but they no longer change the result: a
    // failure on the first name and another on the third leave the first code.
    if (result == 0 && rc != err::Ok) result = static_cast<int>(rc);
}

// A file search's answer: nothing matched is told by name, other codes as they are.
int SearchFailed(Output& out, Rc rc, std::string_view name) {
    // Both codes mean an empty search, and NoFile turns them into FileNotFound, so NoMoreFiles
    // does not become a command's result.
    if (rc == err::NoMoreFiles || rc == err::FileNotFound) return NoFile(out, name);
    ReportError(out, rc, name);
    return static_cast<int>(rc);
}

// --- cls ---------------------------------------------------------------------------------

int Cls(Output& out, const CommandLine& line) {
    if (!line.args.empty()) return BadParameter(out, line.args.front());
    // With redirected output nothing is cleared and nothing is written, and the command still
    // succeeds.
    if (out.Console()) krn::ClearScreen();
    return 0;
}

// --- attrib ------------------------------------------------------------------------------

// Reads "+r", "-h", "+r+s", ... into the bits to set and to clear. Answers false for anything
// else that starts with + or -.
bool ParseAttributeFlags(std::string_view arg, std::uint32_t& set, std::uint32_t& clear) {
    // Flags come in pairs of sign and letter, so the length must be even: "+r+s" is two pairs,
    // while "+" and "+rs" are refused here.
    if (arg.size() < 2 || arg.size() % 2) return false;
    // Bits are added to what earlier arguments gave, so "+r +h" and "+r+h" end the same. When a
    // later pair is wrong, the bits of earlier pairs stay set, so the caller must drop both masks
    // on a false answer.
    for (std::size_t i = 0; i < arg.size(); i += 2) {
        std::uint32_t bit = 0;
        switch (std::tolower(static_cast<unsigned char>(arg[i + 1]))) {
        case 'r': bit = attr::ReadOnly; break;
        case 'h': bit = attr::Hidden; break;
        case 's': bit = attr::System; break;
        case 'a': bit = attr::Archive; break;
        default: return false;
        }
        if (arg[i] == '+') set |= bit;
        else if (arg[i] == '-') clear |= bit;
        else return false;
    }
    return true;
}

int Attrib(Output& out, const CommandLine& line) {
    std::uint32_t set = 0, clear = 0;
    std::vector<std::string> names;
    for (const auto& a : line.args) {
        // A leading + or - always means flags, so a file whose name starts with one has to be
        // given with a path in front of it.
        if (!a.empty() && (a.front() == '+' || a.front() == '-')) {
            if (!ParseAttributeFlags(a, set, clear)) return BadParameter(out, a);
        } else if (IsSwitch(a)) {
            return BadParameter(out, a);
        } else {
            names.push_back(a);
        }
    }
    if (set & clear) return SyntaxError(out);   // the same attribute both set and cleared
    // Without a name the command works on everything in the current directory that the mask below
    // lets through.
    if (names.empty()) names.push_back("*");

    int result = 0;
    const bool change = set || clear;
    // The four bits this command may change. Others, such as the directory bit, are masked out
    // before the new value is built and so are not handed to SetPathAttributes.
    constexpr std::uint32_t kBits = attr::ReadOnly | attr::Hidden | attr::System | attr::Archive;
    for (const auto& name : names) {
        // Hidden and system files are found too: clearing those bits is what attrib is for.
        // A name without wildcards may also be a directory.
        std::uint32_t mask = attr::Hidden | attr::System;
        if (!krn::HasWildcards(name)) mask |= attr::Directory;
        std::vector<Match> files;
        if (Rc rc = ExpandFiles(name, mask, files)) {
            // SearchFailed has already written the message; its code is only kept here, and the
            // remaining names are still handled.
            Keep(result, static_cast<Rc>(SearchFailed(out, rc, name)));
            continue;
        }
        for (const auto& f : files) {
            std::uint32_t a = f.entry.attributes;
            if (!change) {
                auto flag = [&](std::uint32_t bit, char c) { return (a & bit) ? c : ' '; };
                out.Format("%c  %c%c%c  %s\r\n", flag(attr::Archive, 'A'), flag(attr::System, 'S'), flag(attr::Hidden, 'H'),
                           flag(attr::ReadOnly, 'R'), krn::VisibleText(f.path).c_str());
                continue;
            }
            // Clearing comes first, then setting; the order does not matter, because overlapping
            // masks were refused above. With read-only and archive set, "-r +h" leaves archive and
            // hidden.
            std::uint32_t now = ((a & kBits) & ~clear) | set;
            // A file that already has the wanted bits is not written, so it cannot cause an error
            // either.
            if (now == (a & kBits)) continue;
            if (Rc rc = krn::SetPathAttributes(f.path, now)) {
                ReportError(out, rc, f.path);
                Keep(result, rc);
            }
        }
    }
    return result;
}

// --- copy --------------------------------------------------------------------------------

void CopiedLine(Output& out, unsigned count) {
    char n[16];
    // The count is right-aligned in nine columns: 3 becomes eight blanks and "3". The largest
    // 32-bit count has ten digits, which still fits the buffer with its NUL.
    std::snprintf(n, sizeof n, "%9u", count);
    Say(out, msgno::Copied, {n});
}

int Copy(Output& out, const CommandLine& line) {
    std::vector<std::string> names;
    for (const auto& a : line.args) {
        if (IsSwitch(a)) return BadParameter(out, a);
        names.push_back(a);
    }
    // One source and at most one target; all switches have been refused before this, so nothing is
    // copied on a bad command line.
    if (names.empty() || names.size() > 2) return SyntaxError(out);
    const std::string& source = names[0];
    // Without a target the files go to the current directory.
    const std::string target = names.size() > 1 ? names[1] : std::string(".");

    // Sources: normal files only, as for every file command; a directory means its files.
    std::string sourceFull;
    if (Rc rc = krn::FullPath(source, sourceFull)) {
        ReportError(out, rc, source);
        return static_cast<int>(rc);
    }
    std::string pattern = sourceFull;
    // Looks only at the last component and is decided before the pattern gets its "*", so it tells
    // whether the user typed a wildcard. The listing below depends on that.
    const bool wild = krn::HasWildcards(krn::PathName(sourceFull));
    if (!wild && IsDirectory(sourceFull)) pattern = JoinPath(sourceFull, "*");
    std::vector<Match> files;
    if (Rc rc = ExpandFiles(pattern, 0, files)) {
        // The "0 files copied" line follows the error message, as it does for a refused target.
        int r = SearchFailed(out, rc, source);
        CopiedLine(out, 0);
        return r;
    }

    // Target: a directory (existing, or named with a trailing backslash or as a drive) takes
    // the files under their own names; anything else is the name of the one file copied.
    std::string targetFull;
    if (Rc rc = krn::FullPath(target, targetFull)) {
        ReportError(out, rc, target);
        return static_cast<int>(rc);
    }
    if (krn::HasWildcards(krn::PathName(targetFull))) return BadParameter(out, target);
    const bool intoDir = IsDirectory(targetFull);
    if (!intoDir && (EndsInSeparator(target) || IsDriveName(target) || files.size() > 1)) {
        // A directory that is not there; or several files into one name, which would keep
        // only the last of them.
        std::uint32_t a = 0;
        // The target's existence picks the code: two sources into an existing plain file give
        // InvalidParameter, while "C:\NEW\" that is not there gives PathNotFound.
        Rc rc = krn::QueryPathAttributes(targetFull, a) == err::Ok ? err::InvalidParameter : err::PathNotFound;
        int r = rc == err::InvalidParameter ? BadParameter(out, target) : (ReportError(out, rc, target), static_cast<int>(rc));
        CopiedLine(out, 0);
        return r;
    }

    // Names are shown when the user could not know them all beforehand. A directory source holding
    // a single file counts as neither case and prints only the total.
    const bool list = wild || files.size() > 1;
    unsigned copied = 0;
    int result = 0;
    for (const auto& f : files) {
        // When the target is no directory, the checks above leave exactly one file here, so the
        // same destination is not used twice.
        std::string dest = intoDir ? JoinPath(targetFull, f.entry.name) : targetFull;
        if (list) out.Line(krn::VisibleText(f.path));
        bool same = false;
        // This must come before the copy, which opens with Replace and would otherwise be asked to
        // overwrite its own source. When the comparison itself fails, for instance because the
        // destination is not there yet, the copy goes ahead and reports its own error.
        if (krn::SameFile(f.path, dest, same) == err::Ok && same) {
            Say(out, msgno::OntoItself);
            result = static_cast<int>(err::AccessDenied);
            break;
        }
        if (Rc rc = krn::CopyFile(f.path, dest, krn::copy::Replace)) {
            ReportError(out, rc, dest);
            // Unlike del and attrib, copy stops at the first failure. The count printed afterwards
            // covers the files finished before it.
            result = static_cast<int>(rc);
            break;
        }
        ++copied;
    }
    CopiedLine(out, copied);
    return result;
}

// --- del ---------------------------------------------------------------------------------

// Whether a name's last component matches every file ("*", "*.*").
bool MatchesAll(std::string_view full) {
    // Only these two spellings count. "C:\DIR\*.*" leads to the question in del, "C:\DIR\*.TXT"
    // does not.
    std::string_view n = krn::PathName(full);
    return n == "*" || n == "*.*";
}

// Asks whether all files of a directory go; the question goes to the console even when the
// output is redirected, and the answer is one key.
bool ConfirmDeleteAll(std::string_view pattern) {
    // A separate Output on standard output, marked as console, carries the question; the command's
    // own output object is not touched.
    Output console(krn::kStdOut, true);
    console.Write(MessageLine(msgno::DeleteAll, {krn::PathDirectory(pattern)}));
    console.Write(" ");
    int key = krn::ReadKey();
    // The key is echoed here, and only if it is printable ASCII (0x20 to 0x7E), so that control
    // and special keys put nothing on the screen.
    if (key != krn::kNoKey && key >= 0x20 && key < 0x7F) console.Write(std::string(1, static_cast<char>(key)));
    console.Line();
    // Everything but Y counts as no, including the answer that no key was available.
    return key == 'y' || key == 'Y';
}

// The files that an argument of del or type names. A directory named on its own is refused
// rather than emptied or listed. Reports its own error and answers it; 0 when files were found.
Rc NamedFiles(Output& out, const std::string& name, std::string& full, std::vector<Match>& files) {
    Rc rc = krn::FullPath(name, full);
    // A wildcard in the last component skips the directory test: "DIR" alone is refused with
    // AccessDenied, "DIR\*" goes on to the search.
    if (rc == err::Ok && !krn::HasWildcards(krn::PathName(full)) && IsDirectory(full)) rc = err::AccessDenied;
    if (rc) {
        ReportError(out, rc, name);
        return rc;
    }
    if (Rc s = ExpandFiles(full, 0, files)) return static_cast<Rc>(SearchFailed(out, s, name));
    return err::Ok;
}

// All arguments are read before the first file goes, so "/q" works in any position and a wrong
// switch stops the command with nothing deleted. After that, each name and file is tried even when
// an earlier one failed.
int Del(Output& out, const CommandLine& line) {
    std::vector<std::string> names;
    bool quiet = false;
    for (const auto& a : line.args) {
        if (krn::SameName(a, "/q")) quiet = true;
        else if (IsSwitch(a)) return BadParameter(out, a);
        else names.push_back(a);
    }
    if (names.empty()) return SyntaxError(out);
    int result = 0;
    for (const auto& name : names) {
        std::string full;
        std::vector<Match> files;
        if (Rc rc = NamedFiles(out, name, full, files)) {
            Keep(result, rc);
            continue;
        }
        // The tests run left to right, so the question appears only when it is needed. front()
        // relies on NamedFiles answering 0 only with at least one match; its path supplies the
        // directory for the question. A "no" skips this name alone and is not an error.
        if (!quiet && MatchesAll(full) && !ConfirmDeleteAll(files.front().path)) continue;
        for (const auto& f : files) {
            if (Rc d = krn::Delete(f.path)) {
                ReportError(out, d, f.path);
                Keep(result, d);
            }
        }
    }
    return result;
}

// --- md ----------------------------------------------------------------------------------

int Md(Output& out, const CommandLine& line) {
    if (line.args.empty()) return SyntaxError(out);
    int result = 0;
    for (const auto& name : line.args) {
        if (IsSwitch(name)) return BadParameter(out, name);
        if (Rc rc = krn::CreateDir(name)) {
            std::uint32_t a = 0;
            // CreateDir's code does not have to tell that the name is taken, so the name is looked
            // up after a failure and the clearer message chosen. A wrong drive skips the lookup.
            // The kept result is CreateDir's code in both cases.
            if (rc != err::InvalidDrive && krn::QueryPathAttributes(name, a) == err::Ok) Say(out, msgno::Exists, {name});
            else ReportError(out, rc, name);
            Keep(result, rc);
        }
    }
    return result;
}

// --- dir ---------------------------------------------------------------------------------

void VolumeLines(Output& out, char drive, const std::string& label, std::uint32_t serial) {
    // The insertion texts are strings, so the drive letter needs a NUL behind it.
    const char d[2] = {drive, 0};
    if (label.empty()) Say(out, msgno::NoLabel, {d});
    else Say(out, msgno::VolumeLabel, {d, label});
    char sn[16];
    // Upper and lower 16 bits as two groups of four hex digits, zeros kept: 0x1A2B003C prints as
    // "1A2B-003C".
    std::snprintf(sn, sizeof sn, "%04X-%04X", static_cast<unsigned>(serial >> 16), static_cast<unsigned>(serial & 0xFFFF));
    Say(out, msgno::Serial, {sn});
}

// Works in three steps: turn the name into a search pattern, print the volume heading unless bare,
// then list and count the matches. An error ends this listing only; Dir goes on with its next
// name.
int ListDirectory(Output& out, std::string_view name, bool all, bool bare) {
    std::string full;
    const std::string arg = name.empty() ? std::string(".") : std::string(name);
    if (Rc rc = krn::FullPath(arg, full)) {
        ReportError(out, rc, arg);
        return static_cast<int>(rc);
    }
    krn::ResolvedPath r;
    // Resolving the path first reports a bad one under the name the user typed, before any heading
    // is printed, and tells whether it is a root.
    if (Rc rc = krn::ResolvePath(full, r)) {
        ReportError(out, rc, arg);
        return static_cast<int>(rc);
    }
    std::string pattern = full;
    // A directory becomes a search for its contents; a plain name or a wildcard pattern is
    // searched as it is.
    if (!krn::HasWildcards(krn::PathName(full)) && (r.isRoot || IsDirectory(full))) pattern = JoinPath(full, "*");
    else if (EndsInSeparator(arg)) {
        // Reached when the name has a trailing separator but is not a directory, so a file is not
        // listed under a directory's spelling.
        ReportError(out, err::PathNotFound, arg);
        return static_cast<int>(err::PathNotFound);
    }
    const char drive = full[0];

    if (!bare) {
        std::string label;
        std::uint32_t serial = 0;
        if (Rc rc = krn::QueryVolumeLabel(drive, label, serial)) {
            ReportError(out, rc, arg);
            return static_cast<int>(rc);
        }
        VolumeLines(out, drive, label, serial);
        out.Line();
        // The pattern, not the typed name, is used here: for a directory it already ends in "*",
        // so its directory part is the directory being listed.
        Say(out, msgno::DirectoryOf, {krn::PathDirectory(pattern)});
        out.Line();
    }

    std::uint32_t mask = attr::Directory | (all ? attr::Hidden | attr::System : 0);
    std::vector<Match> entries;
    // The heading is already out when nothing matches, so the error appears below it and the
    // totals are left out.
    if (Rc rc = ExpandFiles(pattern, mask, entries)) return SearchFailed(out, rc, arg);
    unsigned fileCount = 0, dirCount = 0;
    std::uint64_t bytes = 0;
    for (const auto& m : entries) {
        const krn::FindEntry& e = m.entry;
        const bool isDir = e.attributes & attr::Directory;
        if (isDir) ++dirCount;
        else {
            ++fileCount;
            bytes += e.size;
        }
        // Names come from the host, and a diskette can carry any bytes in them.
        const std::string shown = krn::VisibleText(e.name);
        if (bare) {
            out.Line(shown);
            continue;
        }
        // The date word packs the year since 1980 in the top seven bits, then four bits of month
        // and five of day. 0x2862 gives 20, 3 and 2, shown as 2000-03-02.
        unsigned year = 1980u + (e.dosDate >> 9), month = (e.dosDate >> 5) & 15u, day = e.dosDate & 31u;
        // Five bits of hour, six of minute; the low five bits hold the seconds and are not shown.
        // 0x6F20 gives 13:57.
        unsigned hour = e.dosTime >> 11, minute = (e.dosTime >> 5) & 63u;
        if (isDir)
            out.Format("%04u-%02u-%02u  %02u:%02u    <DIR>         %s\r\n", year, month, day, hour, minute, shown.c_str());
        else
            out.Format("%04u-%02u-%02u  %02u:%02u  %15llu  %s\r\n", year, month, day, hour, minute,
                       static_cast<unsigned long long>(e.size), shown.c_str());
    }
    if (!bare) {
        std::uint64_t freeBytes = 0;
        krn::QueryFreeBytes(drive, freeBytes);
        char n1[32], n2[32], n3[32], n4[32];
        // Counts are padded to ten columns and byte totals to fifteen, so the two closing lines
        // line up with each other. The buffers hold the longest 64-bit number, twenty digits, and
        // its NUL.
        std::snprintf(n1, sizeof n1, "%10u", fileCount);
        std::snprintf(n2, sizeof n2, "%15llu", static_cast<unsigned long long>(bytes));
        std::snprintf(n3, sizeof n3, "%10u", dirCount);
        std::snprintf(n4, sizeof n4, "%15llu", static_cast<unsigned long long>(freeBytes));
        Say(out, msgno::FilesBytes, {n1, n2});
        Say(out, msgno::DirsFree, {n3, n4});
    }
    return 0;
}

int Dir(Output& out, const CommandLine& line) {
    bool all = false, bare = false;
    std::vector<std::string> names;
    for (const auto& a : line.args) {
        if (krn::SameName(a, "/a")) all = true;
        else if (krn::SameName(a, "/b")) bare = true;
        else if (IsSwitch(a)) return BadParameter(out, a);
        else names.push_back(a);
    }
    // An empty name stands for the current directory, so the loop below runs once without a
    // special case.
    if (names.empty()) names.emplace_back();
    int result = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // A blank line separates listings but does not precede the first; bare output stays free
        // of it so that it holds names only.
        if (i && !bare) out.Line();
        Keep(result, static_cast<Rc>(ListDirectory(out, names[i], all, bare)));
    }
    return result;
}

// --- type --------------------------------------------------------------------------------

Rc TypeFile(Output& out, const std::string& path) {
    krn::HFile h = krn::kNoFile;
    std::uint32_t action = 0;
    // FailIfNew keeps a missing file from being created, and DenyNone lets other programs go on
    // using the file while it is shown.
    if (Rc rc = krn::Open(path, h, action, 0, krn::open::OpenIfExists | krn::open::FailIfNew,
                          krn::mode::ReadOnly | krn::mode::DenyNone))
        return rc;
    std::vector<char> buffer(64 * 1024);
    Rc result = err::Ok;
    for (;;) {
        std::uint32_t got = 0;
        // Nothing may return from inside this loop: every way out is a break, so that the handle
        // is closed below.
        if (Rc rc = krn::Read(h, buffer.data(), static_cast<std::uint32_t>(buffer.size()), got)) {
            result = rc;
            break;
        }
        // A successful read of zero bytes is the end of the file; an empty file ends here on the
        // first pass.
        if (got == 0) break;
        out.Write(std::string_view(buffer.data(), got));
        // Output drops everything after its first write error, so reading on would be useless. The
        // result stays 0, because the fault lies with the output and not with this file; the error
        // remains in out.Error().
        if (out.Error()) break;
    }
    krn::Close(h);
    return result;
}

int Type(Output& out, const CommandLine& line) {
    if (line.args.empty()) return SyntaxError(out);
    int result = 0;
    for (const auto& name : line.args) {
        // Switches are tested name by name, so files before a wrong one have already been shown.
        if (IsSwitch(name)) return BadParameter(out, name);
        std::string full;
        std::vector<Match> files;
        if (Rc rc = NamedFiles(out, name, full, files)) {
            Keep(result, rc);
            continue;
        }
        for (const auto& f : files) {
            if (Rc t = TypeFile(out, f.path)) {
                ReportError(out, t, f.path);
                Keep(result, t);
            }
        }
    }
    return result;
}

// --- cd ----------------------------------------------------------------------------------

int Cd(Output& out, const CommandLine& line) {
    if (line.args.size() > 1) return BadParameter(out, line.args[1]);
    std::string arg = line.args.empty() ? std::string() : line.args[0];
    if (arg.empty() || IsDriveName(arg)) {
        // Shows the current directory of the current drive or of the drive named.
        std::uint32_t drive = 0, map = 0;
        if (Rc rc = krn::QueryCurrentDisk(drive, map)) {
            ReportError(out, rc);
            return static_cast<int>(rc);
        }
        // Drives are numbered from 1 for A: "c:" gives 'C' - 'A' + 1 = 3, and the output line
        // below turns 3 back into 'C'.
        if (!arg.empty()) drive = static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(arg[0])) - 'A' + 1);
        std::string dir;
        if (Rc rc = krn::QueryCurrentDir(drive, dir)) {
            ReportError(out, rc, arg);
            return static_cast<int>(rc);
        }
        // The kernel's directory text comes without drive and leading backslash, which are added
        // here; at the root it is empty and "C:\" remains.
        out.Format("%c:\\%s\r\n", static_cast<char>('A' + drive - 1), krn::VisibleText(dir).c_str());
        return 0;
    }
    if (IsSwitch(arg)) return BadParameter(out, arg);
    if (Rc rc = krn::SetCurrentDir(arg)) {
        // The argument can only mean a directory, so a missing one is reported as a path and not
        // as a file. The changed code is also the command's result.
        if (rc == err::FileNotFound) rc = err::PathNotFound;
        ReportError(out, rc, arg);
        return static_cast<int>(rc);
    }
    return 0;
}

// --- vol ---------------------------------------------------------------------------------

int Vol(Output& out, const CommandLine& line) {
    std::vector<char> drives;
    for (const auto& a : line.args) {
        // The length is tested before each character is read. "c:", "C:\" and "C:/" pass;
        // "C:\DIR", switches and labels are refused before any drive is queried.
        if (a.size() >= 2 && a[1] == ':' && std::isalpha(static_cast<unsigned char>(a[0])) &&
            (a.size() == 2 || (a.size() == 3 && (a[2] == '\\' || a[2] == '/'))))
            drives.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(a[0]))));
        else
            return BadParameter(out, a);
    }
    // Without arguments the current drive is shown; the kernel's number 1 stands for A.
    if (drives.empty()) {
        std::uint32_t drive = 0, map = 0;
        if (Rc rc = krn::QueryCurrentDisk(drive, map)) {
            ReportError(out, rc);
            return static_cast<int>(rc);
        }
        drives.push_back(static_cast<char>('A' + drive - 1));
    }
    int result = 0;
    for (char d : drives) {
        std::string label;
        std::uint32_t serial = 0;
        const std::string drive{d, ':'};
        if (Rc rc = krn::QueryVolumeLabel(d, label, serial)) {
            ReportError(out, rc, drive);
            Keep(result, rc);
            continue;
        }
        VolumeLines(out, d, label, serial);
    }
    return result;
}

// --- exit --------------------------------------------------------------------------------

int Exit(Output& out, const CommandLine& line) {
    int code = 0;
    if (line.args.size() > 1) return BadParameter(out, line.args[1]);
    if (!line.args.empty()) {
        const std::string& a = line.args[0];
        // At most nine digits, so the largest value is 999999999. That fits an int and keeps stoi
        // from throwing; signs and blanks are refused as well.
        if (a.empty() || a.size() > 9 || !std::all_of(a.begin(), a.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return BadParameter(out, a);
        code = std::stoi(a);
    }
    // Nothing ends here: the request and its code are left in the shared shell state for the shell
    // to act on. A refused argument returns earlier and leaves that state unchanged.
    State().exitRequested = true;
    State().exitCode = code;
    return code;
}

// The fixed table of built-in commands.
constexpr Builtin kBuiltins[] = {
    {"attrib", Attrib}, {"cd", Cd},   {"chdir", Cd},  {"cls", Cls},   {"copy", Copy}, {"del", Del},
    {"dir", Dir},       {"exit", Exit}, {"md", Md},   {"mkdir", Md},  {"type", Type}, {"vol", Vol},
};

}  // namespace

// The answer points into the constant table, so it stays valid for the whole run and must not be
// freed. Aliases such as "cd" and "chdir" are separate entries with the same function.
const Builtin* FindBuiltin(std::string_view name) {
    for (const auto& b : kBuiltins)
        if (krn::SameName(name, b.name)) return &b;
    return nullptr;
}

}  // namespace vyrsh
