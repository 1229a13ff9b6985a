// machine.ini: parsing, formatting, the current machine and the media in removable drives.
#include "platform/kernel/machine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <unordered_set>

#include "platform/kernel/atomicfile.h"
#include "platform/kernel/resets.h"
#include "platform/kernel/visible.h"

namespace krn {

namespace {

std::string Trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return std::string(s.substr(b, e - b));
}

// A line without its comment: ';' or '#' at the start of the line, or after a blank (so that
// "C:\VYR;C:\" keeps its ';').
std::string_view WithoutComment(std::string_view line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ';' && line[i] != '#') continue;
        if (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t') return line.substr(0, i);
    }
    return line;
}

std::string Lower(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Case does not matter. Any other word answers false and leaves `out` as it was, so the caller can
// name the bad value in its own message.
bool ParseBool(std::string_view v, bool& out) {
    std::string l = Lower(v);
    if (l == "yes" || l == "true" || l == "1" || l == "on") { out = true; return true; }
    if (l == "no" || l == "false" || l == "0" || l == "off") { out = false; return true; }
    return false;
}

bool ParseU64(std::string_view v, std::uint64_t& out) {
    // Nineteen digits at most: the largest such number, 9999999999999999999, is still below 2^64
    // (about 1.8e19), so the sum below cannot overflow.
    if (v.empty() || v.size() > 19) return false;
    std::uint64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    out = n;
    return true;
}

// Dashes are dropped wherever they stand, so "1A2B-3C4D" and "1A2B3C4D" both give 0x1A2B3C4D, and
// a short "1" gives 0x00000001. More than eight digits would not fit 32 bits and is refused.
bool ParseSerial(std::string_view v, std::uint32_t& out) {
    std::string hex;
    for (char c : v)
        if (c != '-') hex += c;
    if (hex.empty() || hex.size() > 8) return false;
    std::uint32_t n = 0;
    for (char c : hex) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        n = n * 16 + static_cast<std::uint32_t>(d);
    }
    out = n;
    return true;
}

// A drive's "media =" list names media by words, and the name is written back into a section
// header: a name with a blank, a control character or a character that starts a comment or
// ends the header could not be named or read back.
bool IsMediumName(std::string_view name) {
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        // Compared as unsigned, so bytes from 0x80 up, as in a UTF-8 name, pass; where char is
        // signed they would be negative and count as control characters. An empty name passes too,
        // so the caller tests for that first.
        if (u <= ' ' || u == 0x7F || c == ';' || c == '#' || c == '[' || c == ']' || c == '=') return false;
    }
    return true;
}

// With the machine in "/m", "drives/c" becomes "/m/drives/c", while "/srv/c" stays as it is.
// Nothing here asks whether the directory exists.
std::string HostDirOf(const std::string& machineDir, const std::string& value) {
    if (!value.empty() && value[0] == '/') return value;
    return machineDir + "/" + value;
}

std::string FormatSerial(std::uint32_t s) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X-%04X", s >> 16, s & 0xFFFF);
    return buf;
}

std::string RelativeTo(const std::string& machineDir, const std::string& path) {
    // The test for '/' after the prefix keeps "/m2/c" from counting as inside "/m". The size test
    // asks for at least one character after that slash, so the result is not cut down to an empty
    // dir, which the parser refuses.
    if (path.size() > machineDir.size() + 1 && path.compare(0, machineDir.size(), machineDir) == 0 &&
        path[machineDir.size()] == '/')
        return path.substr(machineDir.size() + 1);
    return path;
}

}  // namespace

const DriveConfig* MachineConfig::Drive(char letter) const {
    // Stored letters are upper case already, so only the argument is folded. The pointer answered
    // leads into `drives` and lasts only as long as that vector is left unchanged.
    char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (const auto& d : drives)
        if (d.letter == up) return &d;
    return nullptr;
}

const MediumConfig* MachineConfig::Medium(std::string_view name) const {
    for (const auto& m : media)
        if (Lower(m.name) == Lower(name)) return &m;
    return nullptr;
}

namespace {

// Reading machine.ini is two stages: every line read into a MachineConfig (the sections and
// keys, each value checked alone), then the checks across sections (what a drive names exists,
// every drive and medium has its directory, the boot drive is there). Each step answers the
// problem it found, "" when none.

// The section the lines that follow belong to; its entry is the last drive or medium added.
enum class Section { None, Machine, Drive, Medium };

// A section header line, "[kind arg]": the section it opens, added to `m`.
std::string OpenSection(const std::string& line, MachineConfig& m, std::unordered_set<std::string>& mediumNames,
                        Section& section) {
    if (line.back() != ']') return "section header without closing ']'";
    std::string inner = Trim(std::string_view(line).substr(1, line.size() - 2));
    std::string kind = Lower(inner.substr(0, inner.find(' ')));
    std::string arg = inner.find(' ') == std::string::npos ? "" : Trim(inner.substr(inner.find(' ') + 1));
    if (kind == "machine" && arg.empty()) {
        section = Section::Machine;
    } else if (kind == "drive") {
        if (arg.size() != 1 || !std::isalpha(static_cast<unsigned char>(arg[0])))
            return "drive section needs one drive letter, as in [drive C]";
        char l = static_cast<char>(std::toupper(static_cast<unsigned char>(arg[0])));
        if (m.Drive(l)) return std::string("drive ") + l + ": is defined twice";
        m.drives.push_back(DriveConfig{});
        m.drives.back().letter = l;
        section = Section::Drive;
    } else if (kind == "medium") {
        if (arg.empty()) return "medium section needs a name, as in [medium DISK1]";
        if (!IsMediumName(arg))
            return "a medium's name is one word without control characters or ; # [ ] =, as in [medium DISK1]";
        if (!mediumNames.insert(Lower(arg)).second) return "medium " + arg + " is defined twice";
        m.media.push_back(MediumConfig{});
        m.media.back().name = arg;
        section = Section::Medium;
    } else {
        return "unknown section [" + inner + "]";
    }
    return "";
}

std::string SetMachineKey(const std::string& key, const std::string& value, MachineConfig& m) {
    if (key == "boot") {
        if (value.size() != 1 || !std::isalpha(static_cast<unsigned char>(value[0]))) return "boot must be a drive letter";
        m.bootDrive = static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
    } else if (key == "decimal") {
        if (value.size() != 1) return "decimal must be one character";
        m.decimalSeparator = value[0];
    } else if (key == "path") {
        m.path = value;
    } else if (key == "codepage") {
        std::string l = Lower(value);
        if (l != "utf-8" && l != "437") return "codepage must be utf-8 or 437";
        m.codepage = l;
    } else {
        return "unknown key '" + key + "' in [machine]";
    }
    return "";
}

std::string SetDriveKey(const std::string& key, const std::string& value, const std::string& machineDir, DriveConfig& d) {
    if (key == "dir") {
        if (value.empty()) return "dir must not be empty";
        d.hostDir = HostDirOf(machineDir, value);
    } else if (key == "label") {
        if (value.size() > 63) return "label longer than 63 characters";
        d.label = value;
    } else if (key == "serial") {
        if (!ParseSerial(value, d.serial)) return "serial must be hexadecimal, as in 1A2B-3C4D";
    } else if (key == "cap") {
        if (!ParseU64(value, d.cap)) return "cap must be a number of bytes";
    } else if (key == "removable") {
        if (!ParseBool(value, d.removable)) return "removable must be yes or no";
    } else if (key == "media") {
        std::istringstream is(value);
        std::string name;
        while (is >> name) d.media.push_back(name);
    } else {
        return "unknown key '" + key + "' in [drive]";
    }
    return "";
}

std::string SetMediumKey(const std::string& key, const std::string& value, const std::string& machineDir,
                         MediumConfig& medium) {
    if (key == "dir") {
        if (value.empty()) return "dir must not be empty";
        medium.hostDir = HostDirOf(machineDir, value);
    } else if (key == "label") {
        if (value.size() > 63) return "label longer than 63 characters";
        medium.label = value;
    } else if (key == "serial") {
        if (!ParseSerial(value, medium.serial)) return "serial must be hexadecimal, as in 1A2B-3C4D";
    } else if (key == "size") {
        if (!ParseU64(value, medium.size)) return "size must be a number of bytes";
    } else {
        return "unknown key '" + key + "' in [medium]";
    }
    return "";
}

// A "key = value" line, set in the section it belongs to.
std::string SetKey(const std::string& line, Section section, MachineConfig& m) {
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) return "expected key = value";
    std::string key = Lower(Trim(std::string_view(line).substr(0, eq)));
    std::string value = Trim(std::string_view(line).substr(eq + 1));
    switch (section) {
    case Section::None: return "key '" + key + "' outside a section";
    case Section::Machine: return SetMachineKey(key, value, m);
    case Section::Drive: return SetDriveKey(key, value, m.dir, m.drives.back());
    case Section::Medium: return SetMediumKey(key, value, m.dir, m.media.back());
    }
    return "";
}

// Every line of `text` read into `m`; `lineNo` is the number of the line last read.
std::string ReadMachineLines(std::string_view text, MachineConfig& m, int& lineNo) {
    Section section = Section::None;
    std::unordered_set<std::string> mediumNames;   // in lower case: a long list is checked in linear time
    lineNo = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view raw = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        std::string line = Trim(WithoutComment(Trim(raw)));
        if (line.empty()) continue;
        std::string problem = line[0] == '[' ? OpenSection(line, m, mediumNames, section) : SetKey(line, section, m);
        if (!problem.empty()) return problem;
    }
    return "";
}

// The checks across sections, on the machine as read.
std::string CheckMachine(const MachineConfig& m) {
    std::unordered_set<std::string> mediumNames;   // in lower case, as the names are matched
    for (const auto& md : m.media) mediumNames.insert(Lower(md.name));
    for (const auto& d : m.drives) {
        if (!d.removable && d.hostDir.empty()) return "drive " + std::string(1, d.letter) + ": has no dir";
        for (const auto& name : d.media)
            if (!mediumNames.count(Lower(name)))
                return "drive " + std::string(1, d.letter) + ": names unknown medium " + name;
    }
    for (const auto& md : m.media)
        if (md.hostDir.empty()) return "medium " + md.name + " has no dir";
    if (!m.Drive(m.bootDrive)) return "boot drive " + std::string(1, m.bootDrive) + ": is not defined";
    return "";
}

}  // namespace

bool ParseMachineIni(std::string_view text, const std::string& machineDir, const std::string& fileName,
                     MachineConfig& out, std::string& error) {
    MachineConfig m;
    m.dir = machineDir;
    int lineNo = 0;
    if (std::string problem = ReadMachineLines(text, m, lineNo); !problem.empty()) {
        error = fileName + ":" + std::to_string(lineNo) + ": " + problem;
        return false;
    }
    if (std::string problem = CheckMachine(m); !problem.empty()) {
        error = fileName + ": " + problem;
        return false;
    }
    std::sort(m.drives.begin(), m.drives.end(), [](const DriveConfig& a, const DriveConfig& b) { return a.letter < b.letter; });
    out = std::move(m);
    return true;
}

namespace {
// A value after its key's "=": one blank between, except before a value that begins with ';' or
// '#', which would then read as a comment.
std::string AfterEquals(std::string_view value) {
    // For a decimal separator of ';' this writes "decimal =;". The character before the ';' is
    // then '=' and not a blank, so WithoutComment leaves it in place.
    if (!value.empty() && (value[0] == ';' || value[0] == '#')) return std::string(value);
    return " " + std::string(value);
}
}  // namespace

std::string FormatMachineIni(const MachineConfig& m) {
    std::ostringstream o;
    o << "; VYR machine\n[machine]\nboot = " << m.bootDrive << "\ndecimal =" << AfterEquals(std::string(1, m.decimalSeparator))
      << "\npath =" << AfterEquals(m.path) << "\ncodepage = " << m.codepage << "\n";
    for (const auto& d : m.drives) {
        o << "\n[drive " << d.letter << "]\n";
        if (d.removable) {
            o << "removable = yes\n";
            if (!d.media.empty()) {
                o << "media =";
                for (const auto& n : d.media) o << ' ' << n;
                o << '\n';
            }
        } else {
            // Directories inside the machine directory are written relative to it, so they still
            // resolve after the whole directory is moved; others stay absolute.
            o << "dir =" << AfterEquals(RelativeTo(m.dir, d.hostDir)) << "\n";
            if (!d.label.empty()) o << "label =" << AfterEquals(d.label) << "\n";
            o << "serial = " << FormatSerial(d.serial) << "\n";
            if (d.cap) o << "cap = " << d.cap << "\n";
        }
    }
    for (const auto& md : m.media) {
        o << "\n[medium " << md.name << "]\ndir =" << AfterEquals(RelativeTo(m.dir, md.hostDir)) << "\n";
        if (!md.label.empty()) o << "label =" << AfterEquals(md.label) << "\n";
        o << "serial = " << FormatSerial(md.serial) << "\n";
        if (md.size) o << "size = " << md.size << "\n";
    }
    return o.str();
}

namespace {

// Reads a file of the machine directory: opened without following a link and without waiting
// (a FIFO put in its place must not hang a program), a regular file of at most `most` bytes.
// Answers 0, or an errno value with `error` naming the file and what is wrong.
int ReadMachineFile(const std::string& path, std::size_t most, std::string& text, std::string& error) {
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        error = path + (e == ELOOP ? ": is a link, which a machine file may not be"
                                   : ": cannot be read: " + std::string(std::strerror(e)));
        return e;
    }
    struct stat st;
    int e = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (!e && !S_ISREG(st.st_mode)) {
        error = path + ": is not a regular file";
        e = EINVAL;
    }
    char buf[65536];
    while (!e) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            e = errno;
            error = path + ": cannot be read: " + std::strerror(e);
        }
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        if (text.size() > most) {
            error = path + ": is larger than " + std::to_string(most) + " bytes";
            e = EFBIG;
        }
    }
    ::close(fd);
    return e;
}

constexpr std::size_t kMostMachineIni = 1 << 20;

std::mutex g_machineMutex;

// The drives' caps and the media's sizes as machine.ini holds them now: a cap changed while a
// program runs is seen at its next write or free-space query. Read again only when the file's
// identity, size or change time moved.
struct Limits {
    bool known = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    std::uint64_t cap[26] = {};
    std::vector<std::pair<std::string, std::uint64_t>> mediumSizes;   // by name in lower case
};
std::mutex g_limitsMutex;
Limits g_limits;

void ForgetLimits() {
    std::lock_guard lock(g_limitsMutex);
    g_limits.known = false;
}

void TakeLimits(const MachineConfig& m, Limits& l) {
    for (auto& c : l.cap) c = 0;
    for (const auto& d : m.drives) l.cap[d.letter - 'A'] = d.cap;
    l.mediumSizes.clear();
    for (const auto& md : m.media) l.mediumSizes.emplace_back(Lower(md.name), md.size);
}

// Warns once per process about a machine file that is refused.
void WarnOnce(const std::string& what) {
    // Used at exit too (the drives' records are settled then): never destroyed.
    static auto& mutex = *new std::mutex;
    static auto& said = *new std::unordered_set<std::string>;
    std::lock_guard lock(mutex);
    if (said.insert(what).second) std::fprintf(stderr, "%s: %s\n", RunningProgramName().c_str(), VisibleText(what).c_str());
}
MachineConfig g_machine;
bool g_machineOpen = false;
std::string g_warning;

bool LoadMachine(const std::string& dirIn, std::string& error) {
    std::string dir = dirIn;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    char resolved[4096];
    if (::realpath(dir.c_str(), resolved)) dir = resolved;
    std::string file = dir + "/machine.ini";
    std::string text;
    if (ReadMachineFile(file, kMostMachineIni, text, error)) {
        error = VisibleText(error);
        return false;
    }
    MachineConfig m;
    if (!ParseMachineIni(text, dir, file, m, error)) {
        // The message quotes the file's own bytes, which reach a terminal.
        error = VisibleText(error);
        return false;
    }
    // Check once whether the host file system keeps extended attributes.
    std::string warning;
    const DriveConfig* boot = m.Drive(m.bootDrive);
    if (boot && !boot->hostDir.empty()) {
        ::mkdir(boot->hostDir.c_str(), 0777);
        std::string probe = boot->hostDir;
        if (::getxattr(probe.c_str(), "user.DOSATTRIB", nullptr, 0) < 0 && errno == ENOTSUP)
            warning = "the host file system of " + probe +
                      " keeps no extended attributes: file attributes (read-only, hidden, system) are not kept";
    }
    g_machine = std::move(m);
    g_machineOpen = true;
    ForgetLimits();
    g_warning = VisibleText(warning);
    if (!g_warning.empty()) std::fprintf(stderr, "%s: %s\n", RunningProgramName().c_str(), g_warning.c_str());
    internal::ResetProcessState();
    return true;
}

}  // namespace

bool OpenMachine(std::string& error) {
    std::lock_guard lock(g_machineMutex);
    // Once a machine is open, neither a changed VYR_MACHINE nor an edited machine.ini is looked at
    // again here.
    if (g_machineOpen) return true;
    const char* env = std::getenv("VYR_MACHINE");
    if (!env || !*env) {
        error = "VYR_MACHINE is not set: it names the machine directory (use 'vyr run DIR PROGRAM')";
        return false;
    }
    return LoadMachine(env, error);
}

bool OpenMachineAt(const std::string& dir, std::string& error) {
    std::lock_guard lock(g_machineMutex);
    // Loads even when a machine is already open, unlike OpenMachine. The resolved directory then
    // goes into the environment, so a child process started in another working directory finds the
    // same machine.
    if (!LoadMachine(dir, error)) return false;
    ::setenv("VYR_MACHINE", g_machine.dir.c_str(), 1);
    return true;
}

std::string RunningProgramName() {
    // argv[0]: a host path (build/vyr-programs/install) or a VYR one (A:\INSTALL.EXE).
    std::string_view name = program_invocation_name;
    if (std::size_t cut = name.find_last_of("/\\:"); cut != std::string_view::npos) name.remove_prefix(cut + 1);
    std::string lower = Lower(name);
    // The length must exceed four, so a program named just ".exe" keeps its name instead of ending
    // up empty.
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0) lower.resize(lower.size() - 4);
    return lower.empty() ? std::string("vyr") : lower;
}

const MachineConfig& Machine() {
    {
        // The lock is released before OpenMachine is called, because that takes it again. If
        // another thread opens the machine in between, OpenMachine finds it open and succeeds.
        std::lock_guard lock(g_machineMutex);
        if (g_machineOpen) return g_machine;
    }
    std::string error;
    if (!OpenMachine(error)) {
        std::fprintf(stderr, "%s: %s\n", RunningProgramName().c_str(), error.c_str());
        // Ends at once with status 3, without running destructors or exit handlers.
        std::_Exit(3);
    }
    return g_machine;
}

const std::string& MachineWarning() { return g_warning; }

namespace {
std::string InsertedFile(char letter) {
    return Machine().dir + "/inserted/" + std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
}
}  // namespace

std::string InsertedMedium(char letter) {
    std::string text, error;
    if (int e = ReadMachineFile(InsertedFile(letter), 4096, text, error)) {
        // No file: no medium. Anything else is refused, and the drive taken as empty.
        if (e != ENOENT) WarnOnce(error + ": the drive is taken as empty");
        return "";
    }
    return Trim(std::string_view(text).substr(0, text.find('\n')));
}

std::uint64_t DriveLimitNow(char letter) {
    const MachineConfig& m = Machine();
    const DriveConfig* d = m.Drive(letter);
    if (!d) return 0;
    const std::string medium = d->removable ? InsertedMedium(d->letter) : std::string();
    if (d->removable && medium.empty()) return 0;
    std::lock_guard lock(g_limitsMutex);
    Limits& l = g_limits;
    const std::string file = m.dir + "/machine.ini";
    struct stat st;
    if (::fstatat(AT_FDCWD, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        (!l.known || st.st_dev != l.dev || st.st_ino != l.ino || st.st_size != l.size ||
         st.st_mtim.tv_sec != l.mtime.tv_sec || st.st_mtim.tv_nsec != l.mtime.tv_nsec)) {
        if (!l.known) TakeLimits(m, l);
        std::string text, error;
        MachineConfig now;
        if (!ReadMachineFile(file, kMostMachineIni, text, error) && ParseMachineIni(text, m.dir, file, now, error))
            TakeLimits(now, l);
        else if (l.known)
            WarnOnce(error + ": the caps read before are kept");
        l.known = true;
        l.dev = st.st_dev;
        l.ino = st.st_ino;
        l.size = st.st_size;
        l.mtime = st.st_mtim;
    } else if (!l.known) {
        TakeLimits(m, l);
        l.known = true;
    }
    if (!d->removable) return l.cap[d->letter - 'A'];
    const std::string lower = Lower(medium);
    for (const auto& [name, size] : l.mediumSizes)
        if (name == lower) return size;
    return 0;
}

Rc InsertMedium(char letter, std::string_view medium) {
    const MachineConfig& m = Machine();
    const DriveConfig* d = m.Drive(letter);
    if (!d || !d->removable) return err::InvalidDrive;
    std::string name;
    if (!medium.empty()) {
        const MediumConfig* md = m.Medium(medium);
        if (!md) return err::FileNotFound;
        // The spelling from machine.ini is stored, whatever case the caller used. For an eject the
        // name stays empty and the file holds just a newline, which InsertedMedium reads back as
        // "".
        name = md->name;
    }
    ::mkdir((m.dir + "/inserted").c_str(), 0777);
    // Replaced in one step, so a reader never sees a half-written name.
    if (host::ReplaceFile(InsertedFile(letter), name + "\n") != 0) return err::WriteFault;
    return err::Ok;
}

Rc DriveHostDir(char letter, std::string& hostDir) {
    const MachineConfig& m = Machine();
    const DriveConfig* d = m.Drive(letter);
    if (!d) return err::InvalidDrive;
    if (!d->removable) {
        hostDir = d->hostDir;
        return err::Ok;
    }
    std::string name = InsertedMedium(d->letter);
    if (name.empty()) return err::NotReady;
    const MediumConfig* md = m.Medium(name);
    // The inserted name is kept apart from machine.ini and may no longer have a section there; the
    // drive then counts as empty. `hostDir` is left alone on each failure.
    if (!md) return err::NotReady;
    hostDir = md->hostDir;
    return err::Ok;
}

}  // namespace krn
