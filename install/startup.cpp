#include "install/startup.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "install/mainwindow.h"
#include "install/resources.h"
#include "install/runlog.h"
#include "install/state.h"
#include "install/transfer/thread.h"
#include "install/transfer/unpack.h"
#include "platform/help/help.h"
#include "platform/kernel/exitlist.h"
#include "platform/kernel/files.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/namedlock.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sysinfo.h"
#include "platform/kernel/threads.h"
#include "platform/kernel/volumes.h"

std::atomic<std::uint32_t> UnpackUtilityCopied = 0;
std::atomic<std::uint32_t> HelpLibraryCopied = 0;

namespace {

// The machine's lock of the installer, held for the life of the process.
constexpr const char* InstallerLockName = "install";
krn::HLock InstallerLock = krn::kNoLock;

constexpr std::uint32_t TransferStackSize = 32768;
constexpr int PathSize = 260;

// A message box of the start-up: title text 31, owned by the desktop, warning icon, OK, movable.
void ShowStartupError(std::uint32_t text) {
    char message[TextSize];
    char title[TextSize];
    LoadInstallText(text, message, sizeof message);
    LoadInstallText(31, title, sizeof title);
    // Every caller runs without a main frame, so the desktop has to be parent and owner.
    gx::MessageBox(gx::kDesktop, gx::kDesktop, message, title, 0,
                   gx::msgbox::Ok | gx::msgbox::IconWarning | gx::msgbox::Movable);
}

// BootDrive + name into `out` (PathSize bytes).
void BootPath(char* out, const char* name) { std::snprintf(out, PathSize, "%s%s", BootDrive, name); }

// Copies SourceDirectory + `name` to BootDrive + `target`, replacing a file already there. When
// the source is the very file of the target (the kit copied into the boot drive itself), there
// is nothing to copy and nothing to remove at exit. Answers the kernel's code; `copied` tells
// whether a copy was made.
krn::Rc CopyToBootDrive(const char* name, const char* target, std::atomic<std::uint32_t>& copied) {
    copied = 0;
    char from[PathSize];
    char to[PathSize];
    if (std::snprintf(from, sizeof from, "%s%s", SourceDirectory, name) >= PathSize)
        return krn::err::FilenameTooLong;
    BootPath(to, target);
    bool same = false;
    if (krn::SameFile(from, to, same) == krn::err::Ok && same) return krn::err::Ok;
    krn::Rc rc = krn::CopyFile(from, to, krn::copy::Replace);
    if (rc == krn::err::Ok) copied = 1;
    return rc;
}

// Makes a file normal (no read-only, hidden or system bit) and deletes it; errors are ignored.
void RemoveCopy(const char* name) {
    char path[PathSize];
    BootPath(path, name);
    // A read-only file would refuse deletion, so the attributes go first.
    krn::SetPathAttributes(path, krn::attr::Normal);
    krn::Delete(path);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Options

int IsTransferOption(const char* argument) {
    // The order of the tests keeps the reads inside the string: an empty argument fails on its
    // first character, and a lone "-" has the terminator as its second.
    if (argument == nullptr || (argument[0] != '-' && argument[0] != '/')) return 0;
    return argument[1] == 'T' || argument[1] == 't';
}

void ScanOptions(int argc, char** argv) {
    // Starts at 1 because argv[0] is the program's path: started from a host as "/tmp/install" it
    // would pass for the option T.
    for (int i = 1; i < argc; ++i)
        if (IsTransferOption(argv[i])) TransferFiles = 0;
}

// ---------------------------------------------------------------------------------------------
// Boot and source drives

int SetBootDrive() {
    std::uint32_t drive = 0;
    if (krn::MachineStats(krn::kSysBootDrive, krn::kSysBootDrive, &drive, sizeof drive) != krn::err::Ok ||
        drive < 1 || drive > 26)
        return 1;
    // Drives count from 1 for A, so 3 gives 'A' + 3 - 1, the letter C. The range check above keeps
    // the result within A to Z.
    BootDrive[0] = static_cast<char>('A' + drive - 1);
    BootDrive[1] = ':';
    BootDrive[2] = 0;
    return 0;
}

int ProgramVyrPath(const char* hostPath, char* out, int size) {
    std::string vyr;
    if (krn::HostToVyrPath(hostPath, vyr) != krn::err::Ok) vyr = "A:\\INSTALL.EXE";
    // The terminator needs a place too: with a size of 260, 259 characters fit and 260 do not.
    if (static_cast<int>(vyr.size()) >= size) return 1;
    std::memcpy(out, vyr.c_str(), vyr.size() + 1);
    return 0;
}

int SetSourceDirectory(const char* programPath) {
    char path[PathSize];
    const char* program = programPath == nullptr ? "" : programPath;
    // A null path has become "" and takes this branch as well. The casts to unsigned char are
    // needed because isalpha and toupper are undefined for negative values.
    if (!(std::isalpha(static_cast<unsigned char>(program[0])) && program[1] == ':')) {
        if (ProgramVyrPath(program, path, sizeof path)) return 1;
        program = path;
    }
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(program[0])));
    std::string directory(1, letter);
    directory += ':';
    const char* firstSlash = std::strchr(program, '\\');
    if (firstSlash != nullptr) {
        const char* lastSlash = std::strrchr(program, '\\');
        // Appends from the first backslash up to, but without, the last one. "b:\kit\install.exe"
        // gives "B:\kit"; in "A:\INSTALL.EXE" both are the same backslash, nothing is added and
        // "A:" remains.
        directory.append(firstSlash, lastSlash);
    } else {
        // "A:INSTALL.EXE": the program file is in that drive's current directory.
        std::string current;
        // The directory comes without drive and leading backslash, which are added here. An empty
        // one means the root and leaves "A:" alone.
        if (krn::QueryCurrentDir(static_cast<std::uint32_t>(letter - 'A' + 1), current) == krn::err::Ok &&
            !current.empty())
            directory += "\\" + current;
    }
    if (directory.size() >= sizeof SourceDirectory) return 1;
    std::memcpy(SourceDirectory, directory.c_str(), directory.size() + 1);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Drives

int DriveIsReady(char letter) {
    char volume[3] = {letter, ':', 0};
    krn::HFile h = krn::kNoFile;
    std::uint32_t action = 0;
    // Opens the volume itself, not a file on it. Only NotReady counts against the drive: one that
    // refuses the exclusive open because it is in use still passes, and VolumeStats in
    // EnumerateDrives then has the last word.
    krn::Rc rc = krn::Open(volume, h, action, 0, krn::open::OpenIfExists | krn::open::FailIfNew,
                           krn::mode::Volume | krn::mode::ReadOnly | krn::mode::DenyReadWrite);
    if (rc == krn::err::Ok) krn::Close(h);
    return rc != krn::err::NotReady;
}

// The cast on the first factor makes the whole product 64 bits wide. 1,000,000 units of 8 sectors
// of 512 bytes give 4,096,000,000 and are kept; 2,000,000 units give 8,192,000,000 and are capped.
std::uint32_t FreeBytesOf(std::uint32_t freeUnits, std::uint32_t sectorsPerUnit, std::uint32_t bytesPerSector) {
    // A drive with 4 GB or more free shows as the largest count rather than wrapping round to
    // a small number that would raise false space warnings.
    std::uint64_t bytes = static_cast<std::uint64_t>(freeUnits) * sectorsPerUnit * bytesPerSector;
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bytes);
}

void ClassifySourceMedium(std::uint64_t totalBytes) {
    // Measured in 64 bits: a large fixed disk must not wrap round into a diskette's size.
    if (totalBytes > LargestDisketteBytes) {
        HardDiskSource = 1;
        SourceMediaType = 5;
    } else if (totalBytes < FullDisketteBytes) {
        SourceMediaType = 1;
    } else if (totalBytes > FullDisketteBytes) {
        SourceMediaType = 5;
    } else {
        SourceMediaType = 0;
    }
}

int EnumerateDrives() {
    // With popups off, an empty drive answers an error code instead of interrupting the start-up.
    // They are turned on again just before the only return, so no early return may be added in
    // between.
    krn::SetErrorPopups(false);
    std::uint32_t current = 0, map = 0;
    const bool mapRead = krn::QueryCurrentDisk(current, map) == krn::err::Ok;
    if (mapRead) {
        std::uint32_t names = 0;
        // Bit i of the map stands for the letter 'A' + i. Starting at 2 keeps A: and B: out of the
        // targets: a map of 13 has A, C and D, and only C and D are tried.
        for (int i = 2; i < DriveCount; ++i) {
            if (!(map & (1u << i))) continue;
            char letter = static_cast<char>('A' + i);
            if (!DriveIsReady(letter)) continue;
            krn::FsAllocation a{};
            if (krn::VolumeStats(static_cast<std::uint32_t>(i + 1), krn::kFsAllocation, &a, sizeof a) != krn::err::Ok)
                continue;
            // DriveTable is indexed by letter, DriveNames is packed. With C and E usable, entries
            // 2 and 4 are filled here, but rows 0 and 1 there.
            DriveTable[i].letter = letter;
            DriveTable[i].freeBytes = FreeBytesOf(a.unitsAvailable, a.sectorsPerUnit, a.bytesPerSector);
            // driveIndex counts rows of DriveNames, so the groups take `names` before it is raised
            // for the next drive.
            if (letter == BootDrive[0])
                for (GroupRecord& g : Groups) g.driveIndex = names;
            DriveNames[names][0] = letter;
            DriveNames[names][1] = 0;
            ++names;
        }
    }

    krn::FsAllocation source{};
    char letter = SourceDirectory[0];
    std::uint32_t drive = letter >= 'A' && letter <= 'Z' ? static_cast<std::uint32_t>(letter - 'A' + 1) : 0;
    if (drive == 0 || krn::VolumeStats(drive, krn::kFsAllocation, &source, sizeof source) != krn::err::Ok) {
        HardDiskSource = 0;
        SourceMediaType = 0;
    } else {
        // Takes all units of the medium, not the free ones, since the class depends on its
        // capacity and not on how full it is.
        ClassifySourceMedium(static_cast<std::uint64_t>(source.allocationUnits) * source.sectorsPerUnit *
                             source.bytesPerSector);
    }
    krn::SetErrorPopups(true);
    // An unreadable source is no failure; it has been classed as type 0 above.
    return mapRead ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Start-up

int CopyUnpackUtility() {
    // The name begins with a backslash and SourceDirectory ends without one, so the two join
    // directly: "A:\KIT" and "\BKXFER.EXE".
    return CopyToBootDrive(UnpackUtilityName, UnpackUtilityName, UnpackUtilityCopied) == krn::err::Ok ? 0 : 1;
}

int InitializeInstaller(const char* programPath) {
    // The event comes before the thread, so it exists whenever the thread starts to run.
    if (krn::CreateEventSem(TransferEvent, false) != krn::err::Ok) return 1;
    krn::Tid thread = 0;
    if (krn::CreateThread(TransferThreadEntry, nullptr, TransferStackSize, thread) != krn::err::Ok) return 1;
    if (!gx::AddHook(AnchorBlock, MessageQueue, gx::hook::Input, INPUTHOOK)) return 1;
    for (int g = 0; g < GroupCount; ++g) MakeGroupLabel(g);
    // Registered before anything is copied to the boot drive, so that no copy is left behind when
    // a later step fails.
    if (krn::AddExitRoutine(InstallExitRoutine) != krn::err::Ok) return 1;
    if (!gx::RegisterWindowClass(AnchorBlock, MainWindowClass, MAINWNDPROC, gx::classstyle::SizeRedraw, 0)) return 1;
    // EnumerateDrives reads the letters of both BootDrive and SourceDirectory, and the copy needs
    // both paths, so these two steps must come first.
    if (SetBootDrive()) return 1;
    if (SetSourceDirectory(programPath)) return 1;
    if (EnumerateDrives()) return 1;
    return CopyUnpackUtility();
}

void CreateInstance() {
    // The help manager may keep the texts of the record: they live as long as the process.
    static char library[PathSize];
    static char title[TextSize];
    BootPath(library, BootHelpLibrary);
    if (CopyToBootDrive(HelpLibraryName, BootHelpLibrary, HelpLibraryCopied) != krn::err::Ok) {
        ShowStartupError(41);
        return;
    }
    LoadInstallText(32, title, sizeof title);
    help::InstanceInit init{};
    init.tutorial = nullptr;
    init.helpTable = InstallHelpTable;
    init.helpTableModule = nullptr;
    init.menuModule = nullptr;
    init.keyTable = 0;
    init.menuBar = 0;
    init.title = title;
    init.showPanelNumbers = 0;
    init.library = library;
    gx::Window instance = help::CreateInstance(AnchorBlock, &init);
    // The help manager can answer a window and still report an error. That window is destroyed
    // here, because HelpInstance never receives it and nobody else could release it.
    if (!instance || init.result != 0) {
        ShowStartupError(42);
        if (instance) help::DestroyInstance(instance);
        return;
    }
    HelpInstance = instance;
}

int TakeInstallerLock() {
    const krn::Rc rc = krn::TakeNamedLock(InstallerLockName, InstallerLock);
    // A lock that cannot be had for another reason (a machine directory that cannot be
    // written) stops no install: only another installer does.
    if (rc != krn::err::LockViolation) return 0;
    RunLog(runlog::AnotherInstaller(krn::Machine().dir));
    char title[TextSize];
    LoadInstallText(31, title, sizeof title);
    if (gx::MessageBox(gx::kDesktop, gx::kDesktop, AnotherInstallerText, title, 0,
                       gx::msgbox::Ok | gx::msgbox::IconWarning | gx::msgbox::Movable) == gx::answer::Error)
        std::fprintf(stderr, "%s: %s\n", krn::RunningProgramName().c_str(), AnotherInstallerText);
    return 1;
}

namespace {

std::atomic<bool> RestartNoticeToStandardError{false};

// Registered before the window system starts its display, so that it runs after the display
// has given the terminal back: the restart notice of a run ended by a signal, as a line.
void RestartNoticeAfterSignal(std::uint32_t) {
    if (!RestartNoticeToStandardError) return;
    char text[TextSize];
    LoadInstallText(46, text, sizeof text);
    std::fprintf(stderr, "%s\n", text);
}

}  // namespace

int InstallMain(int argc, char** argv) {
    krn::InitExitList();
    krn::AddExitRoutine(RestartNoticeAfterSignal);
    ScanOptions(argc, argv);
    RegisterInstallResources();

    AnchorBlock = gx::Initialize();
    if (!AnchorBlock) {
        gx::Alarm(gx::alarm::Error);
        return 1;
    }
    MessageQueue = gx::CreateQueue(AnchorBlock, 0);
    if (!MessageQueue) {
        gx::Alarm(gx::alarm::Error);
        gx::Terminate(AnchorBlock);
        AnchorBlock = {};
        return 1;
    }
    // Before anything of the machine is touched: a second installer would take the first's
    // copy of the unpack utility away, and their files and desktop objects would mix.
    if (TakeInstallerLock()) return 1;
    if (InitializeInstaller(argc > 0 ? argv[0] : nullptr)) {
        RunLog(runlog::StartupFailed(FindInstallText(44)));
        ShowStartupError(44);
        return 1;
    }
    CreateInstance();

    char title[TextSize];
    LoadInstallText(31, title, sizeof title);
    std::uint32_t flags = gx::frameflag::TitleBar | gx::frameflag::SystemMenu | gx::frameflag::Menu | gx::frameflag::SizeBorder |
                          gx::frameflag::MinMax | gx::frameflag::ShellPosition | gx::frameflag::Icon | gx::frameflag::KeyTable;
    MainFrame = gx::CreateFrame(gx::kDesktop, 0, &flags, MainWindowClass, title, 0, nullptr,
                                    MainResources, &MainClient);
    if (!MainFrame) {
        RunLog(runlog::StartupFailed(FindInstallText(45)));
        ShowStartupError(45);
        return 1;
    }
    gx::TaskInfo entry{};
    entry.window = MainFrame;
    std::snprintf(entry.title, sizeof entry.title, "%s", title);
    entry.visible = 1;
    gx::AddTask(&entry);
    if (HelpInstance) help::AssociateInstance(HelpInstance, MainFrame);

    gx::Message message;
    while (gx::NextMessage(AnchorBlock, &message)) gx::Dispatch(AnchorBlock, &message);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Ending

int INPUTHOOK(gx::Anchor, gx::Message* message, std::uint32_t) {
    if (message == nullptr || message->id != gx::msg::Quit) return 0;
    char text[TextSize];
    char title[TextSize];
    LoadInstallText(37, text, sizeof text);
    LoadInstallText(31, title, sizeof title);
    std::uint32_t answer = gx::MessageBox(gx::kDesktop, MainFrame, text, title, ExitBox,
                                          gx::msgbox::YesNo | gx::msgbox::IconQuestion | gx::msgbox::Movable);
    if (answer != gx::answer::Yes) return 1;
    // From here the transfer thread starts no further utility and no further step of the pass,
    // while the process ends; a utility it has started, or is starting, is ended too.
    LeaveAndEndUtility();
    if (HelpInstance) {
        help::DestroyInstance(HelpInstance);
        HelpInstance = {};
    }
    krn::ExitProcess(0);
}

void InstallExitRoutine(std::uint32_t reason) {
    // A signal (a closed terminal, Ctrl+C, kill) asks the process to end now: no notice waits
    // for a key nobody may press, and a running unpack utility ends with the installer, which
    // starts nothing more. The notice goes to standard error once the screen is given back.
    const bool signalled = reason == krn::exitreason::Signal;
    if (signalled) {
        LeaveAndEndUtility();
        RestartNoticeToStandardError = ConfigChanged != 0;
    }
    // The routine may run on a thread without a queue; it then gets one of its own for the
    // notice.
    gx::Anchor anchor{};
    gx::Queue queue{};
    if (!signalled && ConfigChanged && AnchorBlock && !gx::CurrentQueue()) {
        anchor = gx::Initialize();
        if (anchor) queue = gx::CreateQueue(anchor, 0);
    }
    if (!signalled && ConfigChanged && AnchorBlock) {
        char text[TextSize];
        char title[TextSize];
        LoadInstallText(46, text, sizeof text);
        LoadInstallText(31, title, sizeof title);
        gx::MessageBox(gx::kDesktop, MainFrame, text, title, RestartBox,
                       gx::msgbox::Ok | gx::msgbox::IconInformation | gx::msgbox::Movable);
    }
    if (queue) gx::DestroyQueue(queue);
    if (anchor) gx::Terminate(anchor);

    if (HelpLibraryCopied.exchange(0)) RemoveCopy(BootHelpLibrary);
    if (UnpackUtilityCopied.exchange(0)) RemoveCopy(UnpackUtilityName);
    LogProgramEnds(signalled);
    CloseRunLog();

    // The window thread's frame, queue and anchor are its own: on the exit list's thread they
    // stay (the display gives the screen back in its own exit routine, and the process ends
    // when the routines have run).
    if (signalled) return;
    if (MainFrame) gx::DestroyWindow(MainFrame);
    MainFrame = MainClient = {};
    if (MessageQueue) gx::DestroyQueue(MessageQueue);
    MessageQueue = {};
    if (AnchorBlock) gx::Terminate(AnchorBlock);
    AnchorBlock = {};
}
