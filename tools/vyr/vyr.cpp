// vyr, the machine tool.
#include "tools/vyr/vyr.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <vector>

#include "platform/kernel/atomicfile.h"
#include "platform/kernel/krn.h"
#include "platform/msgfile/msgfile.h"
#include "tools/mkkit/mkkit.h"
#include "tools/mkkit/programdir.h"
#include "tools/vyr/demo.h"

#include "tools/desk/desk_cli.h"

namespace fs = std::filesystem;

namespace vyr {

namespace {

// Printed whole to standard output when help is asked for, and to standard error with exit code 2
// when the command is missing or unknown. The run and desktop commands carry shorter texts of
// their own, so a changed option has to be changed in both places.
constexpr const char* kUsage =
    "usage: vyr COMMAND ...\n"
    "\n"
    "  vyr new DIR [--demo] [--level M.NN]\n"
    "        makes a VYR machine in DIR: boot drive C: (CONFIG.SYS, \\VYR with UNPACK.EXE, the\n"
    "        command shell, the book viewer, the desktop window and the message file, the retail\n"
    "        kernel), fixed drives D: and E:, diskette drive A:. --demo adds the developer kit's\n"
    "        diskettes as media BRVK1, BRVK2, ... (BRVK1 in A:), the debug kit's as DEBUG1 and\n"
    "        DEBUG2, the developer kit in E:\\KIT and the debug kit's directory source in E:\\DEBUG\n"
    "        and D:\\VYRDEBUG. --level gives the retail kernel's level (2.45).\n"
    "  vyr insert DIR DRIVE MEDIUM    puts MEDIUM into the removable DRIVE (A:)\n"
    "  vyr eject DIR DRIVE            takes the medium out of DRIVE\n"
    "  vyr run [--window] DIR PROGRAM [ARGS...]\n"
    "                                 runs a VYR program (A:\\INSTALL.EXE, or UNPACK found on the\n"
    "                                 machine's PATH) and ends with its code; --window shows its\n"
    "                                 windows in a window of the desktop\n"
    "  vyr shell DIR [LINE]           runs LINE in the command shell, or opens the shell\n"
    "  vyr desk DIR [...]             shows and changes the machine's desktop (vyr desk DIR --help)\n"
    "  vyr desktop DIR                opens the machine's desktop window (C:\\VYR\\DESKTOP.EXE)\n"
    "  vyr demo [--window] [DIR] [-- ARGS...]\n"
    "                                 makes the demo machine if needed (DIR, default\n"
    "                                 ~/.local/share/brenvik/demo), puts the programs that came\n"
    "                                 with vyr on it and starts A:\\INSTALL.EXE with ARGS\n"
    "\n"
    "Programs on a machine find it through VYR_MACHINE, which run and shell set. vyr takes\n"
    "the VYR programs from beside its own bin/: vyr-programs/ in a build, lib/brenvik/ when\n"
    "installed. man vyr tells more.\n";

// Labels, serial numbers and sizes of a new machine's fixed drives.
struct FixedDrive {
    // Upper case here, as the machine names its drives. NewMachine lowers it for the host
    // directory, so 'E' lives in drives/e.
    char letter;
    const char* label;
    std::uint32_t serial;
    std::uint64_t cap;
};
// The sizes are 200, 100 and 300 times 1024 * 1024. NewMachine adds the drives in this order
// behind A:, and its demo part writes into drives/d and drives/e by name, so D and E must stay in
// the table for the kits to land on a drive.
constexpr FixedDrive kFixedDrives[] = {
    {'C', "VYR_BOOT", 0x1A2B3C4D, 209715200},
    {'D', "VYR_DATA", 0x2B3C4D5E, 104857600},
    {'E', "VYR_WORK", 0x3C4D5E6F, 314572800},
};

// The build's programs a machine carries, by their VYR names.
struct SystemProgram {
    // Where the program goes on the machine; program below is its file name in the host's program
    // directory.
    const char* path;
    const char* program;
};
constexpr SystemProgram kSystemPrograms[] = {
    {"C:\\VYR\\UNPACK.EXE", "unpack"},
    {"C:\\VYR\\VYRSH.EXE", "vyrsh"},
    {"C:\\VYR\\VIEW.EXE", "view"},
    {"C:\\VYR\\DESKTOP.EXE", "desktop"},
};

// "A", "a:", "A:" -> 'A'; 0 when the text names no drive.
char DriveLetter(std::string_view s) {
    // One character, or two with a colon second, so "AB" and "" give 0. The letter test after the
    // upper-casing turns away "1:" as well.
    if (s.size() < 1 || s.size() > 2 || (s.size() == 2 && s[1] != ':')) return 0;
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return c >= 'A' && c <= 'Z' ? c : 0;
}

std::string ErrorText(krn::Rc rc) { return krn::MessageText(rc); }

// Whether the host directory `root` holds the file at the VYR path `rest` ("DIR\\F.EXE"), each
// name matched regardless of case, as the machine's file system matches it.
bool HoldsFile(const fs::path& root, std::string_view rest) {
    // Walks down one name at a time, with `at` the host directory reached so far. For "DIR\F.EXE"
    // the first turn takes "DIR" and sets from to 4; the second finds no backslash, takes "F.EXE"
    // up to the end and sets from to 10, past the size of 9, which ends the loop.
    fs::path at = root;
    std::size_t from = 0;
    while (from <= rest.size()) {
        const std::size_t end = std::min(rest.find('\\', from), rest.size());
        const std::string name(rest.substr(from, end - from));
        from = end + 1;
        // A doubled or trailing backslash gives an empty name, which stays in the same directory.
        if (name.empty()) continue;
        std::error_code ec;
        bool found = false;
        // A directory that cannot be opened gives an empty iteration through ec, so it counts as
        // not holding the name.
        for (const auto& e : fs::directory_iterator(at, ec)) {
            const std::string host = e.path().filename().string();
            if (host.size() == name.size() &&
                std::equal(host.begin(), host.end(), name.begin(), [](char a, char b) {
                    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
                })) {
                at = e.path();
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    // The last name must be a file. An empty `rest` leaves `at` on the root directory and so
    // answers false.
    return fs::is_regular_file(at);
}

// `word` as a host shell would read it back: as it is when plain, else in single quotes.
std::string ShellWord(const std::string& word) {
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/._-+,:=@%~", c) != nullptr;
    });
    if (plain) return word;
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
    // added and the quoting opened again: it's becomes 'it'\''s'. An empty word comes out as ''.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// For a program named by its path on a removable drive whose medium (or empty drive) does not
// hold it: the machine's medium that does (the drive's own media first), "" when none does or
// the medium in the drive holds it after all.
std::string MediumHolding(const krn::MachineConfig& m, std::string_view program) {
    // Needs a full path such as A:\INSTALL.EXE. A bare name like UNPACK, or A:INSTALL.EXE without
    // the backslash, gets no hint.
    if (program.size() < 3 || program[1] != ':' || program[2] != '\\') return "";
    const krn::DriveConfig* drive = m.Drive(program[0]);
    if (!drive || !drive->removable) return "";
    const std::string_view rest = program.substr(3);
    const krn::MediumConfig* in = m.Medium(krn::InsertedMedium(drive->letter));
    if (in && HoldsFile(in->hostDir, rest)) return "";
    // The order decides which medium is suggested when several hold the file. A medium of the
    // drive is listed a second time by the loop over m.media, which does no harm because the first
    // match is returned. The pointers lead into m and are used only within this call.
    std::vector<const krn::MediumConfig*> candidates;
    for (const std::string& name : drive->media)
        if (const krn::MediumConfig* med = m.Medium(name)) candidates.push_back(med);
    for (const krn::MediumConfig& med : m.media) candidates.push_back(&med);
    for (const krn::MediumConfig* med : candidates)
        if (med != in && HoldsFile(med->hostDir, rest)) return med->name;
    return "";
}

}  // namespace

// Makes the machine in `dir` the one that krn::Machine() and the kernel's path calls work on, so
// the commands call it before they touch a drive. A warning from the kernel is printed but does
// not make the call fail; the three messages below tell a file, a filled directory, and a missing
// or empty place apart.
bool OpenAt(const std::string& dir, std::string& error) {
    std::error_code ec;
    if (!fs::exists(fs::path(dir) / "machine.ini", ec)) {
        // `vyr new` makes a machine only where nothing is, so it is offered only there.
        if (fs::exists(dir, ec) && !fs::is_directory(dir, ec))
            error = dir + " is a file, not a machine directory";
        else if (fs::exists(dir, ec) && !fs::is_empty(dir, ec))
            error = dir + " is no machine: it has no machine.ini";
        else
            error = dir + " is no machine (it has no machine.ini); make one with: vyr new " + dir;
        return false;
    }
    if (!krn::OpenMachineAt(dir, error)) return false;
    if (!krn::MachineWarning().empty()) std::cerr << "vyr: " << krn::MachineWarning() << "\n";
    return true;
}

namespace {

// Writes one of a machine's files through the kernel, with its attributes.
bool PutMachineFile(const mkkit::MachineFile& f, std::string& error) {
    if (f.directory) {
        krn::Rc rc = krn::CreateDir(f.path);
        // AccessDenied is let through and the work goes on with the directory as it is. If it
        // cannot be used, the writes of the files in it report their own error.
        if (rc && rc != krn::err::AccessDenied) {
            error = "cannot make " + f.path + ": " + ErrorText(rc);
            return false;
        }
        return true;
    }
    // An executable is written straight to its host path, because WriteHostFile takes the
    // executable flag and the kernel's WriteWholeFile is given just a path and the data. The path
    // is still resolved by the kernel, so the file lands where the machine will look for it.
    if (f.content.executable) {
        krn::ResolvedPath r;
        if (krn::Rc rc = krn::ResolvePath(f.path, r)) {
            error = "cannot write " + f.path + ": " + ErrorText(rc);
            return false;
        }
        if (!mkkit::WriteHostFile(r.hostPath, f.content.data, true, 0, error)) return false;
    } else if (krn::Rc rc = krn::WriteWholeFile(f.path, f.content.data)) {
        error = "cannot write " + f.path + ": " + ErrorText(rc);
        return false;
    }
    // Set after the content, when the file is there to carry them. Zero means that nothing is set.
    if (f.attributes) {
        if (krn::Rc rc = krn::SetPathAttributes(f.path, f.attributes)) {
            error = "cannot set the attributes of " + f.path + ": " + ErrorText(rc);
            return false;
        }
    }
    return true;
}

// Reads in blocks of 64 KiB and appends them to `data`. An empty file is a success with empty
// data; after a read error `data` may hold the part read so far, so it is to be used only when the
// answer is true.
bool ReadHostFile(const std::string& path, std::string& data) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    data.clear();
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    // fread answers 0 both at the end of the file and on an error, and this tells the two apart.
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

// Builds the whole machine in a directory beside `dirIn` and moves it into place as the last step,
// so a failure on the way leaves no half-made machine under the wanted name. The order matters:
// host directories and kits first, then machine.ini, then opening the machine, and only then the
// files written through the kernel. `notes` gets what was left out without failing the call.
bool NewMachine(const std::string& dirIn, const NewOptions& options, std::vector<std::string>& notes,
                std::string& error) {
    std::error_code ec;
    // Made absolute and normal so that parent_path below gives a real directory even for a plain
    // name such as "demo".
    fs::path target = fs::absolute(dirIn, ec).lexically_normal();
    // A trailing slash survives the normalising as an empty last name: /x/demo/ has an empty
    // filename, and its parent path is /x/demo, the directory meant.
    if (target.filename().empty()) target = target.parent_path();
    if (fs::exists(target, ec) && !(fs::is_directory(target, ec) && fs::is_empty(target, ec))) {
        error = target.string() + " exists and is not an empty directory";
        return false;
    }
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        error = "cannot make " + target.parent_path().string() + ": " + ec.message();
        return false;
    }
    mkkit::KitSources src;
    src.kit = mkkit::KitFiles::Embedded();
    src.programDir = options.programDir.empty() ? mkkit::BuildProgramDirectory() : options.programDir;
    // Worked out before the staging directory is made, so an error here, with options.level among
    // what is passed in, leaves nothing to clear away but parent directories just created.
    std::vector<mkkit::MachineFile> machineFiles;
    if (!mkkit::MachineFiles(src, options.level, machineFiles, error)) return false;

    // The machine is made beside its place and renamed in at the end.
    std::string partDir;
    if (int e = krn::host::MakeDirectoryBeside(target.string(), partDir)) {
        error = "cannot make a directory beside " + target.string() + ": " + std::strerror(e);
        return false;
    }
    fs::path part = partDir;
    // Removes the staging directory on every early return below, until keep is set. The error_code
    // form is used so that a failing removal does not throw out of the destructor.
    struct Cleanup {
        fs::path p;
        bool keep = false;
        ~Cleanup() {
            std::error_code e;
            if (!keep) fs::remove_all(p, e);
        }
    } cleanup{part};

    krn::MachineConfig m;
    m.dir = part.string();
    m.bootDrive = 'C';
    m.path = "C:\\VYR;C:\\";
    // A: has to be the first drive in the list, because addMedia below reaches it as m.drives[0].
    krn::DriveConfig a;
    a.letter = 'A';
    a.removable = true;
    m.drives.push_back(a);
    for (const auto& fd : kFixedDrives) {
        krn::DriveConfig d;
        d.letter = fd.letter;
        // The lower-case names must match the "e" and "d" spelled out in the demo part, or the
        // kits would be written beside the drives instead of onto them.
        d.hostDir = (part / "drives" / std::string(1, static_cast<char>(std::tolower(fd.letter)))).string();
        d.label = fd.label;
        d.serial = fd.serial;
        d.cap = fd.cap;
        fs::create_directories(d.hostDir, ec);
        m.drives.push_back(d);
    }

    std::string firstMedium;
    // The kit builders write straight into host directories. That works at this point, before
    // there is a machine.ini to open, since the paths lie under the same drives and media
    // directories that the configuration names.
    if (options.demo) {
        mkkit::DevKitOptions dev;
        dev.disketteRoot = (part / "media").string();
        dev.fixedDiskDir = (part / "drives" / "e" / "KIT").string();
        mkkit::DevKitResult devKit;
        if (!mkkit::BuildDevKit(src, dev, devKit, error)) return false;
        mkkit::DebugKitOptions dbg;
        dbg.disketteRoot = (part / "media").string();
        dbg.sourceDirs = {(part / "drives" / "e" / "DEBUG").string(), (part / "drives" / "d" / "VYRDEBUG").string()};
        mkkit::DebugKitResult debugKit;
        if (!mkkit::BuildDebugKit(src, dbg, debugKit, error)) return false;
        // The lambda holds the counter by reference, so numbering runs on over both kits and no
        // two media share a serial: with three developer diskettes they get 0x19950001 to
        // 0x19950003 and the debug kit starts at 0x19950004.
        std::uint32_t serial = 0x19950001;
        auto addMedia = [&](const std::vector<mkkit::Diskette>& disks) {
            for (const auto& d : disks) {
                krn::MediumConfig md;
                md.name = d.medium;
                md.hostDir = d.dir;
                md.label = d.label;
                md.serial = serial++;
                md.size = d.capacity;
                m.media.push_back(md);
                m.drives[0].media.push_back(d.medium);
            }
        };
        addMedia(devKit.diskettes);
        addMedia(debugKit.diskettes);
        if (!devKit.diskettes.empty()) firstMedium = devKit.diskettes.front().medium;
        for (const auto& n : devKit.notes) notes.push_back(n);
        // Both kits may have the same thing to say, so a note already in the list is not added
        // again.
        for (const auto& n : debugKit.notes)
            if (std::find(notes.begin(), notes.end(), n) == notes.end()) notes.push_back(n);
    }

    std::string ini = krn::FormatMachineIni(m);
    if (!mkkit::WriteHostFile((part / "machine.ini").string(), ini, false, 0, error)) return false;
    if (!krn::OpenMachineAt(part.string(), error)) return false;
    if (!krn::MachineWarning().empty()) notes.push_back(krn::MachineWarning());

    // Comes before the message file and the programs, since nothing else in this function makes
    // C:\VYR for them.
    for (const auto& f : machineFiles)
        if (!PutMachineFile(f, error)) return false;
    if (krn::Rc rc = krn::WriteWholeFile(std::string("C:\\VYR\\") + krn::kSystemMessageFile, krn::msg::SystemMessageFile())) {
        error = std::string("cannot write the message file: ") + krn::ErrorName(rc);
        return false;
    }
    for (const auto& p : kSystemPrograms) {
        mkkit::MachineFile f;
        f.path = p.path;
        f.content.executable = true;
        // A program that cannot be read is a note and not a failure, so a partly finished build
        // still gives a machine. CmdShell and CmdDesktop check for their program for this reason.
        if (!ReadHostFile(src.programDir + "/" + p.program, f.content.data)) {
            notes.push_back(std::string(p.path) + " left out: the build has no program " + p.program + " (yet)");
            continue;
        }
        if (!PutMachineFile(f, error)) return false;
    }
    // Stays empty without --demo or without developer diskettes, and A: is then left empty.
    // Inserting needs the open machine with its media already in machine.ini.
    if (!firstMedium.empty()) {
        if (krn::Rc rc = krn::InsertMedium('A', firstMedium)) {
            error = "cannot put " + firstMedium + " into A:: " + ErrorText(rc);
            return false;
        }
    }

    // The target may exist as an empty directory, as the check at the top allows. A failure here
    // still removes the staged machine through cleanup.
    if (int e = krn::host::PutDirectoryInPlace(part.string(), target.string())) {
        error = "cannot put the machine in place at " + target.string() + ": " + std::strerror(e);
        return false;
    }
    cleanup.keep = true;
    return true;
}

namespace {

// Answers 2 for a wrong command line, 1 when the machine could not be made and 0 otherwise. Notes
// are printed only after success; on failure the error stands alone.
int CmdNew(const std::vector<std::string>& args) {
    std::string dir;
    NewOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A --level at the very end has no value to take, fails the later tests because it starts
        // with a dash, and is reported as unexpected. In --level=2.45 the prefix is 8 characters
        // long, so substr(8) leaves "2.45". A second directory is turned away too, since dir is
        // filled by then.
        if (args[i] == "--demo") o.demo = true;
        else if (args[i] == "--level" && i + 1 < args.size()) o.level = args[++i];
        else if (args[i].starts_with("--level=")) o.level = args[i].substr(8);
        else if (dir.empty() && !args[i].starts_with("-")) dir = args[i];
        else {
            std::cerr << "vyr new: unexpected argument \"" << args[i] << "\"\n";
            return 2;
        }
    }
    if (dir.empty()) {
        std::cerr << "usage: vyr new DIR [--demo] [--level M.NN]\n";
        return 2;
    }
    std::vector<std::string> notes;
    std::string error;
    if (!NewMachine(dir, o, notes, error)) {
        std::cerr << "vyr new: " << error << "\n";
        return 1;
    }
    for (const auto& n : notes) std::cerr << "vyr new: note: " << n << "\n";
    std::cout << "Machine " << dir << ": C: (boot), D:, E:, A: (diskettes)";
    if (o.demo) std::cout << "; the kit's diskettes are media, BRVK1 is in A:";
    std::cout << "\n";
    return 0;
}

// Serves both commands: ejecting is inserting a medium with the empty name, so it takes one
// argument fewer.
int CmdInsert(const std::vector<std::string>& args, bool eject) {
    if (args.size() != (eject ? 2u : 3u)) {
        std::cerr << (eject ? "usage: vyr eject DIR DRIVE\n" : "usage: vyr insert DIR DRIVE MEDIUM\n");
        return 2;
    }
    char letter = DriveLetter(args[1]);
    if (!letter) {
        std::cerr << "vyr: \"" << args[1] << "\" is no drive letter\n";
        return 2;
    }
    std::string error;
    if (!OpenAt(args[0], error)) {
        std::cerr << "vyr: " << error << "\n";
        return 1;
    }
    // Tested before InsertMedium so that a fixed or unknown drive gets a message naming the drive.
    const krn::DriveConfig* d = krn::Machine().Drive(letter);
    if (!d || !d->removable) {
        std::cerr << "vyr: " << letter << ": is no removable drive of this machine\n";
        return 1;
    }
    std::string medium = eject ? std::string() : args[2];
    if (krn::Rc rc = krn::InsertMedium(letter, medium)) {
        // The likely cause is a mistyped name, so the media the machine does have are listed
        // behind the message.
        if (rc == krn::err::FileNotFound) {
            std::cerr << "vyr: the machine has no medium " << krn::VisibleText(medium) << "; it has:";
            for (const auto& md : krn::Machine().media) std::cerr << " " << krn::VisibleText(md.name);
            std::cerr << "\n";
        } else {
            std::cerr << "vyr: " << ErrorText(rc) << "\n";
        }
        return 1;
    }
    return 0;
}

// An argument text that SplitArguments takes apart into `args` again.
bool ArgumentText(const std::vector<std::string>& args, std::size_t from, std::string& text, std::string& error) {
    text.clear();
    for (std::size_t i = from; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Quotes are what holds an argument with blanks together below, and there is no way here
        // to write one inside them, so such an argument is refused rather than changed.
        if (a.find('"') != std::string::npos || a.find('\0') != std::string::npos) {
            error = "an argument of a VYR program cannot hold a double quote: " + a;
            return false;
        }
        if (i > from) text += ' ';
        // The quotes keep blanks inside one argument and keep an empty one from vanishing: the
        // three arguments /d, MY DIR and an empty one become /d "MY DIR" "".
        if (a.empty() || a.find_first_of(" \t") != std::string::npos) text += '"' + a + '"';
        else text += a;
    }
    return true;
}

// Shared with the signal handler, hence volatile sig_atomic_t. It holds the program's process
// number while CmdRun waits for it, and 0 otherwise.
volatile sig_atomic_t g_child = 0;

void PassSignal(int sig) {
    // The test matters: kill with 0 would signal vyr's own process group, and with a negative
    // number another group or more.
    if (g_child > 0) ::kill(static_cast<pid_t>(g_child), sig);
}

// Takes its own copy of the arguments because --window is removed from the front, after which
// args[0] is DIR, args[1] the program and the rest its arguments. The exit code is the program's,
// 2 for a wrong command line, or 1 when it could not be started or waited for.
int CmdRun(std::vector<std::string> args) {
    constexpr const char* kRunUsage =
        "usage: vyr run [--window] DIR PROGRAM [ARGS...]\n"
        "Runs the VYR program PROGRAM (a path such as A:\\INSTALL.EXE, or a name such as UNPACK\n"
        "looked for along the machine's PATH) on the machine in DIR, and ends with its exit code.\n"
        "--window shows a windowed program in a window of the desktop (VYR_DISPLAY=window).\n";
    // Looked for only in front of DIR; later on the line the word belongs to the program.
    if (!args.empty() && args[0] == "--window") {
        ::setenv("VYR_DISPLAY", "window", 1);
        args.erase(args.begin());
    }
    // Help is meant only when it is the sole argument, so vyr run DIR PROGRAM --help hands --help
    // to the program.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kRunUsage;
        return 0;
    }
    if (args.size() < 2) {
        std::cerr << kRunUsage;
        return 2;
    }
    std::string error, text;
    if (!OpenAt(args[0], error) || !ArgumentText(args, 2, text, error)) {
        std::cerr << "vyr: " << error << "\n";
        return 1;
    }
    // The terminal's interrupt reaches the program itself; vyr waits for it to end, and hands
    // termination requests on to it.
    struct sigaction ign{}, pass{};
    ign.sa_handler = SIG_IGN;
    pass.sa_handler = PassSignal;
    sigaction(SIGINT, &ign, nullptr);
    sigaction(SIGQUIT, &ign, nullptr);
    sigaction(SIGTERM, &pass, nullptr);
    sigaction(SIGHUP, &pass, nullptr);
    // A bare name is looked for along the machine's PATH, as the command shell does.
    std::string program;
    krn::Pid pid = 0;
    krn::Rc rc = krn::FindProgram(args[1], program);
    if (rc == krn::err::Ok) rc = krn::StartProgram(program, text, krn::StartOptions{}, pid);
    if (rc) {
        std::cerr << "vyr: cannot start " << args[1] << ": " << ErrorText(rc) << "\n";
        // A medium left in the drive from an earlier session: say which one holds the program.
        if (const std::string medium = MediumHolding(krn::Machine(), args[1]); !medium.empty()) {
            // args[1][0] exists here, since MediumHolding answers a name only for a path of at
            // least three characters. With A: empty and the program on BRVK1, the line ends in:
            // insert BRVK1: vyr insert DIR A: BRVK1.
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(args[1][0])));
            const std::string in = krn::InsertedMedium(letter);
            std::cerr << "vyr: " << letter << ": " << (in.empty() ? "is empty" : "holds " + in) << "; insert "
                      << medium << ": vyr insert " << ShellWord(args[0]) << " " << letter << ": " << medium << "\n";
        }
        return 1;
    }
    g_child = pid;
    krn::ChildResult result;
    rc = krn::WaitChild(pid, result, true);
    // Cleared once the wait is over, because the system may give the number to another process and
    // a late signal must not reach that one.
    g_child = 0;
    if (rc) {
        std::cerr << "vyr: " << ErrorText(rc) << "\n";
        return 1;
    }
    // The host keeps just the low 8 bits of an exit code, so 256 would turn into 0 and look like
    // success. Larger codes are held at 255: 300 gives 255 and not 44.
    return static_cast<int>(result.exitCode > 255 ? 255 : result.exitCode);
}

// The desktop window on the machine, as `vyr run DIR C:\VYR\DESKTOP.EXE` runs it.
int CmdDesktop(const std::vector<std::string>& args) {
    constexpr const char* kDesktopUsage =
        "usage: vyr desktop DIR\n"
        "Opens the desktop window of the machine in DIR (C:\\VYR\\DESKTOP.EXE) in the terminal, or\n"
        "headless with VYR_DISPLAY=headless or VYR_SCENARIO=FILE, and ends with its exit code.\n";
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kDesktopUsage;
        return 0;
    }
    if (args.size() != 1) {
        std::cerr << kDesktopUsage;
        return 2;
    }
    std::string error;
    if (!OpenAt(args[0], error)) {
        std::cerr << "vyr: " << error << "\n";
        return 1;
    }
    const std::string program = std::string(1, krn::Machine().bootDrive) + ":\\VYR\\DESKTOP.EXE";
    std::string host;
    // Asked beforehand so that the user is told how to get the program, where CmdRun would only
    // say that it cannot be started.
    if (krn::ProgramHostPath(program, host) != krn::err::Ok) {
        std::cerr << "vyr: the machine has no desktop window " << program
                  << " (a machine made before it was built): make a new machine with vyr new\n";
        return 1;
    }
    // CmdRun opens the machine again from args[0] and does the waiting, the signals and the exit
    // code.
    return CmdRun({args[0], program});
}

// Replaces vyr with the shell by execv, so on success the shell's exit code is the command's own
// and nothing after the call runs. LINE is a single argument: a line of several words has to be
// quoted in the host shell, or the count exceeds two and the usage is shown.
int CmdShell(const std::vector<std::string>& args) {
    if (args.empty() || args.size() > 2) {
        std::cerr << "usage: vyr shell DIR [LINE]\n";
        return 2;
    }
    std::string error;
    if (!OpenAt(args[0], error)) {
        std::cerr << "vyr: " << error << "\n";
        return 1;
    }
    const std::string shellName = "C:\\VYR\\VYRSH.EXE";
    std::string host;
    if (krn::ProgramHostPath(shellName, host) != krn::err::Ok) {
        host = mkkit::BuildProgramDirectory() + "/vyrsh";   // a machine made before the shell was built
        if (::access(host.c_str(), X_OK) != 0) {
            std::cerr << "vyr: the machine has no command shell " << shellName << " and the build has none either\n";
            return 1;
        }
    }
    // execv passes the environment on, and this is how the shell learns which machine it is on and
    // that it starts in the root of the boot drive.
    std::string machineDir = krn::Machine().dir;
    std::string bootRoot = std::string(1, krn::Machine().bootDrive) + ":\\";
    ::setenv("VYR_MACHINE", machineDir.c_str(), 1);
    ::setenv("VYR_CWD", bootRoot.c_str(), 1);
    // The first argument is the shell's VYR name, even when the file executed is the build's copy.
    std::vector<std::string> argv = {shellName};
    if (args.size() == 2) {
        argv.push_back("/c");
        argv.push_back(args[1]);
    }
    // The pointers lead into the strings of argv, which must not be changed or grown from here on.
    // execv needs the null pointer at the end.
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    ::execv(host.c_str(), cargv.data());
    std::cerr << "vyr: cannot start the command shell " << host << ": " << std::strerror(errno) << "\n";
    return 1;
}

}  // namespace

// Chooses the command by the first word and answers its exit code; a missing or unknown word gives
// 2.
int Main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    std::string cmd = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (cmd == "--help" || cmd == "-h" || cmd == "help") {
        std::cout << kUsage;
        return 0;
    }
    // Anywhere on the line, --help shows the general usage for the other commands. The four named
    // here are left out because they see to it themselves or, like run, may have to pass the word
    // to a program.
    for (const auto& a : args)
        if ((a == "--help" || a == "-h") && cmd != "run" && cmd != "demo" && cmd != "desk" && cmd != "desktop") {
            std::cout << kUsage;
            return 0;
        }
    if (cmd == "new") return CmdNew(args);
    if (cmd == "insert") return CmdInsert(args, false);
    if (cmd == "eject") return CmdInsert(args, true);
    if (cmd == "run") return CmdRun(args);
    if (cmd == "shell") return CmdShell(args);
    if (cmd == "desktop") return CmdDesktop(args);
    // DemoCommand expects the command word as its argv[0], so only the program name is dropped.
    if (cmd == "demo") return DemoCommand(argc - 1, argv + 1);
    if (cmd == "desk") {
        std::string error;
        const bool help = !args.empty() && (args[0] == "--help" || args[0] == "-h");
        // The machine is opened before the desk code runs, so a wrong directory is reported in the
        // same words as elsewhere. With no arguments or with a leading --help there is nothing to
        // open, and DeskCommand deals with it.
        if (!args.empty() && !help && !OpenAt(args[0], error)) {
            std::cerr << "vyr desk: " << error << "\n";
            return 1;
        }
        // Unlike DemoCommand, this one is given the arguments without the command word, so its
        // argv[0] is DIR.
        return qz::DeskCommand(argc - 2, argv + 2);
    }
    std::cerr << "vyr: unknown command \"" << cmd << "\"\n\n" << kUsage;
    return 2;
}

}  // namespace vyr
