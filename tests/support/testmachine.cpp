// A throw-away VYR machine for tests.
#include "tests/support/testmachine.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace brv::test {

namespace {
// The cast comes first because toupper is undefined for negative values. Drive letters are stored
// in upper case, so methods that look up a letter convert it before comparing.
char Up(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Medium directories are named in lower case, so "DISK1" and "disk1" lead to the same one.
std::string Lower(std::string_view s) {
    std::string r(s);
    for (auto& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}
}  // namespace

TestMachine::TestMachine() : TestMachine(fs::temp_directory_path().string()) {}

std::string TestMachine::MemoryParent() {
    std::error_code ec;
    // Existing is not enough: the directory must also be writable by this process, or the
    // temporary directory is used.
    if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path().string();
}

TestMachine::TestMachine(const std::string& parent) {
    std::string tmpl = (fs::path(parent) / "vyrtest-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so it needs a writable buffer that ends in a zero byte.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back(0);
    if (!::mkdtemp(buf.data())) throw std::runtime_error("cannot make a temporary machine directory");
    root_ = buf.data();
    config_.dir = root_;
    config_.bootDrive = 'C';
    config_.path = "C:\\VYR;C:\\";
    Removable('A');
    Drive('C', "VYR_BOOT");
    Drive('D', "DATA_D");
    Drive('E', "DATA_E");
}

TestMachine::~TestMachine() {
    const char* keep = std::getenv("BRENVIK_KEEP_MACHINES");
    // Only the first character counts: "1" keeps the directory, "0" or an empty value does not.
    if (keep && *keep == '1') return;
    // Attributes live in extended attributes, not in host permissions, so a plain recursive
    // removal works also for read-only files.
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root_, ec);
}

// A letter already present is changed in place and keeps its host directory, so files in it
// survive a new label or cap. Like the other settings, a change made after Open() reaches
// machine.ini only through another Open().
TestMachine& TestMachine::Drive(char letter, std::string_view label, std::uint64_t cap) {
    char l = Up(letter);
    krn::DriveConfig* d = nullptr;
    for (auto& x : config_.drives)
        if (x.letter == l) d = &x;
    if (!d) {
        config_.drives.push_back(krn::DriveConfig{});
        d = &config_.drives.back();
        d->letter = l;
    }
    d->removable = false;
    d->hostDir = root_ + "/drives/" + std::string(1, static_cast<char>(std::tolower(l)));
    d->label = std::string(label);
    // The serial follows from the letter and so is the same in each run: 'C' is 0x43, which gives
    // 0x1043.
    d->serial = 0x1000u + static_cast<std::uint32_t>(l);
    d->cap = cap;
    fs::create_directories(d->hostDir);
    return *this;
}

TestMachine& TestMachine::NoDrive(char letter) {
    char l = Up(letter);
    std::erase_if(config_.drives, [l](const krn::DriveConfig& d) { return d.letter == l; });
    return *this;
}

// Replaces a drive of the same letter, fixed or removable. The new entry starts with no media and
// gets them from later Medium() calls, so declare the drive first.
TestMachine& TestMachine::Removable(char letter) {
    char l = Up(letter);
    NoDrive(l);
    krn::DriveConfig d;
    d.letter = l;
    d.removable = true;
    config_.drives.push_back(d);
    return *this;
}

TestMachine& TestMachine::Boot(char letter) {
    config_.bootDrive = Up(letter);
    return *this;
}

TestMachine& TestMachine::Decimal(char separator) {
    config_.decimalSeparator = separator;
    return *this;
}

TestMachine& TestMachine::Path(std::string_view systemPath) {
    config_.path = std::string(systemPath);
    return *this;
}

TestMachine& TestMachine::CodePage(std::string_view codepage) {
    config_.codepage = std::string(codepage);
    return *this;
}

TestMachine& TestMachine::Medium(std::string_view name, std::string_view label, std::uint64_t size) {
    krn::MediumConfig m;
    m.name = std::string(name);
    m.hostDir = MediumDir(name);
    m.label = std::string(label);
    // Counted before the medium is added: the first gets 0x2000, the second 0x2001.
    m.serial = 0x2000u + static_cast<std::uint32_t>(config_.media.size());
    m.size = size ? size : 1457664;
    fs::create_directories(m.hostDir);
    config_.media.push_back(m);
    for (auto& d : config_.drives)
        if (d.removable) d.media.push_back(m.name);
    return *this;
}

TestMachine& TestMachine::Insert(char letter, std::string_view medium) {
    fs::create_directories(root_ + "/inserted");
    // Opening truncates the file, so the new medium replaces the old one. An empty name leaves a
    // bare line end, which Host() reads as no medium.
    std::ofstream(root_ + "/inserted/" + std::string(1, Up(letter))) << medium << "\n";
    return *this;
}

std::string TestMachine::MediumDir(std::string_view medium) const { return root_ + "/media/" + Lower(medium); }

std::string TestMachine::Host(std::string_view vyrPathIn) const {
    std::string vyr(vyrPathIn);
    std::string base;
    std::size_t colon = vyr.find(':');
    if (colon == std::string::npos) throw std::runtime_error("test path needs a drive: " + vyr);
    std::string head = vyr.substr(0, colon);
    std::string rest = vyr.substr(colon + 1);
    // More than one character before the colon names a medium, whether inserted or not:
    // "DISK1:\\X" becomes ROOT/media/disk1/X.
    if (head.size() > 1) {
        base = MediumDir(head);
    } else {
        char l = Up(head[0]);
        const krn::DriveConfig* d = nullptr;
        for (const auto& x : config_.drives)
            if (x.letter == l) d = &x;
        if (!d) throw std::runtime_error("test machine has no drive " + head);
        if (d->removable) {
            std::ifstream in(root_ + "/inserted/" + std::string(1, l));
            std::string name;
            // A drive that never had a medium has no such file; the name then stays empty, just as
            // after an eject.
            std::getline(in, name);
            if (name.empty()) throw std::runtime_error("no medium in drive " + head);
            base = MediumDir(name);
        } else {
            base = d->hostDir;
        }
    }
    for (auto& c : rest)
        if (c == '\\') c = '/';
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    // A bare "C:" or "C:\\" gives the drive's directory itself, without a trailing slash.
    return rest.empty() ? base : base + "/" + rest;
}

TestMachine& TestMachine::File(std::string_view vyrPath, std::string_view content, std::uint32_t attributes) {
    std::string host = Host(vyrPath);
    fs::create_directories(fs::path(host).parent_path());
    {
        std::ofstream out(host, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    // Zero writes no attribute at all. Otherwise the value is stored as hexadecimal text without
    // its zero byte, so 3 becomes "0x3".
    if (attributes) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", attributes);
        ::setxattr(host.c_str(), "user.DOSATTRIB", text, std::strlen(text), 0);
    }
    return *this;
}

TestMachine& TestMachine::Dir(std::string_view vyrPath) {
    fs::create_directories(Host(vyrPath));
    return *this;
}

TestMachine& TestMachine::Open() {
    {
        // The inner block closes the stream, so the whole text is written out before the machine
        // is opened from it.
        std::ofstream out(root_ + "/machine.ini", std::ios::trunc);
        out << krn::FormatMachineIni(config_);
    }
    std::string error;
    if (!krn::OpenMachineAt(root_, error)) throw std::runtime_error("test machine does not open: " + error);
    return *this;
}

std::string TestMachine::Slurp(const std::string& hostPath) {
    std::ifstream in(hostPath, std::ios::binary);
    std::stringstream ss;
    // A missing file inserts nothing, which leaves the result empty.
    ss << in.rdbuf();
    return ss.str();
}

bool TestMachine::Exists(const std::string& hostPath) { return fs::exists(hostPath); }

std::string BuildProgram(std::string_view name) {
    fs::path build;
    if (const char* dir = std::getenv("BRENVIK_BUILD"); dir && *dir) {
        build = dir;
    } else {
        // Test programs live in build/tests/, benchmarks in build/bench/.
        std::error_code ec;
        // Going up twice drops the program's name and its folder: build/tests/x gives build.
        build = fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path();
    }
    std::error_code ec;
    for (const char* folder : {"bin", BRENVIK_PROGRAM_FOLDER, BRENVIK_HELPER_FOLDER}) {
        fs::path p = build / folder / std::string(name);
        if (fs::exists(p, ec)) return p.string();
    }
    // With no match the bin path is still returned, so the caller's own use of it fails.
    return (build / "bin" / std::string(name)).string();
}

}  // namespace brv::test
