// The installer's run log: the texts of its lines (plain functions), and the one writer that
// both threads go through. The writer holds a lock from the time stamp to the end of the
// line's write, so lines are whole and in the order of their calls; each line is one write of
// the kernel's (no buffer of ours), so what was logged is on the drive when the process dies.
#include "install/runlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "install/state.h"
#include "platform/kernel/files.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/volumes.h"
#include "platform/msgfile/msgfile.h"

namespace runlog {

namespace {

// Quotes already inside the text are kept as they are, so the result is for reading and not for
// parsing back.
std::string Q(std::string_view text) { return "\"" + std::string(text) + "\""; }
std::string Drive(char letter) { return std::string(1, letter) + ":"; }
// Brings its own leading blank, so a caller appends it directly; an empty path adds nothing, not
// even a stray blank.
std::string Host(std::string_view hostPath) { return hostPath.empty() ? "" : " (host " + std::string(hostPath) + ")"; }

}  // namespace

// Builds the line as stamp, cleaned text and CR LF. Nothing in the text can break the line in two,
// since line breaks are control characters and become blanks before the real line end is added.
std::string StampedLine(std::time_t seconds, int milliseconds, std::string_view text) {
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[40];
    // The date and time take 19 characters; `n` is where the milliseconds are then added, in the
    // rest of the 40 bytes.
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    // The remainder keeps the field at three digits: 7 gives ".007 ". The closing blank separates
    // stamp and text.
    std::snprintf(stamp + n, sizeof stamp - n, ".%03d ", milliseconds % 1000);
    std::string line = stamp;
    for (char c : text) {
        // The unsigned value matters: as a signed char, a byte of 0x80 or above would be negative,
        // compare below 0x20 and be blanked. So such bytes of accented letters pass unchanged.
        const unsigned char u = static_cast<unsigned char>(c);
        line += u < 0x20 || u == 0x7F ? ' ' : c;
    }
    while (line.size() > std::strlen(stamp) && line.back() == ' ') line.pop_back();
    // The cut of trailing blanks stops at the stamp's length, so an empty text still gives a line
    // with its whole stamp.
    return line + "\r\n";
}

std::string HostLogPath(const char* stateHome, const char* home) {
    // A relative state directory is to be ignored, as if it were unset.
    if (stateHome != nullptr && stateHome[0] == '/') return std::string(stateHome) + "/brenvik/install.log";
    // HOME is only tested for being set and not empty; unlike the state directory it may be
    // relative here.
    if (home != nullptr && home[0] != 0) return std::string(home) + "/.local/state/brenvik/install.log";
    return "";
}

std::string SystemError(std::uint32_t code, std::string_view messageText) {
    char number[16];
    // The remainder holds the number to four digits: 5 gives "SYS0005", and 10005 would give the
    // same.
    std::snprintf(number, sizeof number, "SYS%04u", static_cast<unsigned>(code % 10000));
    std::string text(messageText);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
    // Tested after the cut, so a message of nothing but blanks and line ends also gives the number
    // alone.
    if (text.empty()) return number;
    // A message text that already starts with its own number does not get it twice.
    if (!text.starts_with(number)) text = std::string(number) + ": " + text;
    return text;
}

std::string InstallBegins(std::string_view source, bool diskettes, std::string_view bootDrive, bool transferFiles) {
    return "install begins: source " + std::string(source) + (diskettes ? " (diskettes)" : " (fixed disk)") +
           ", boot drive " + std::string(bootDrive) +
           (transferFiles ? ", files transferred" : ", files not transferred (option T)");
}

std::string GroupChosen(std::string_view group, char drive) { return "group " + Q(group) + " to drive " + Drive(drive); }

std::string SpaceShort(char drive, std::string_view required, std::string_view available, bool goOn) {
    return "drive " + Drive(drive) + " needs " + std::string(required) + ", " + std::string(available) +
           " free: warned, answered " + (goOn ? "Yes" : "No");
}

std::string DisketteAsked(unsigned number, std::string_view label, char drive, std::string_view inDrive) {
    return "diskette " + std::to_string(number) + " " + Q(label) + " asked for in " + Drive(drive) + ", which holds " +
           (inDrive.empty() ? std::string("no diskette") : Q(inDrive));
}

std::string DisketteSeen(unsigned number, std::string_view label, char drive) {
    return "diskette " + std::to_string(number) + " " + Q(label) + " seen in " + Drive(drive);
}

std::string PassBegins(unsigned pass, unsigned passes) {
    return "pass " + std::to_string(pass) + " of " + std::to_string(passes);
}

std::string UtilityRun(std::string_view program, std::string_view arguments) {
    return "utility run: " + std::string(program) + " " + std::string(arguments);
}

std::string UtilityNotStarted(std::string_view program, std::string_view error) {
    return "utility not started: " + std::string(program) + ": " + std::string(error);
}

std::string UtilityEnded(std::string_view program, int exitCode) {
    return "utility ended: " + std::string(program) + ", exit code " + std::to_string(exitCode);
}

std::string UtilitySays(std::string_view line) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return "utility says: " + std::string(line);
}

std::string FileLine(FileEvent event, std::string_view vyrPath, std::string_view hostPath, std::string_view from,
                     std::string_view error) {
    // The refusal is the starting value, which is why its case below only leaves the switch.
    const char* verb = "refused ";
    switch (event) {
    case FileEvent::Reading: verb = "reading "; break;
    case FileEvent::Writing: verb = "writing "; break;
    case FileEvent::Placed: verb = "placed "; break;
    case FileEvent::Copied: verb = "copied "; break;
    case FileEvent::Moved: verb = "moved "; break;
    case FileEvent::Refused: break;
    }
    // The parts always come in the order verb, path, host, origin, error, for example "refused
    // C:\X (host /h/X) from A:\Y: SYS0005: ...".
    std::string line = verb + std::string(vyrPath) + Host(hostPath);
    if (!from.empty()) line += " from " + std::string(from);
    // The error is used for a refusal only; with another event it is dropped without notice.
    if (event == FileEvent::Refused) line += ": " + std::string(error);
    return line;
}

std::string RetryThrough(std::string_view temporary, std::string_view target) {
    return "retry through " + std::string(temporary) + " into " + std::string(target);
}

// Folds the dialog's text onto one line: each run of blanks and control characters becomes one
// blank, and none stays at either end. "Cannot write\r\n\r\nTry again?" becomes "Cannot write Try
// again?".
std::string ErrorAnswered(std::string_view errorText, bool yes) {
    std::string text;
    bool blank = false;
    for (char c : errorText) {
        // Compared unsigned, so that bytes from 0x80 up count as text and not as blanks.
        const bool space = static_cast<unsigned char>(c) <= ' ';
        // `blank` tells whether the previous character was a space; only the first of a run adds
        // one, and none is added before the first word.
        if (space && !blank && !text.empty()) text += ' ';
        if (!space) text += c;
        blank = space;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return "error dialog " + Q(text) + " answered " + (yes ? "Yes: try again" : "No: give up");
}

std::string ConfigStatement(std::string_view statement, bool hadBefore, std::string_view before, bool hasAfter,
                            std::string_view after, std::string_view error) {
    const std::string head = "CONFIG.SYS " + std::string(statement);
    // An error wins over the values: with one given, before and after are not looked at.
    if (!error.empty()) return head + " not updated: " + std::string(error);
    // Presence is compared as well as text, so a statement going from missing to present but empty
    // counts as a change: from none to "".
    if (hadBefore == hasAfter && before == after) return head + " unchanged: " + (hadBefore ? Q(before) : "none");
    return head + " changed from " + (hadBefore ? Q(before) : std::string("none")) + " to " +
           (hasAfter ? Q(after) : std::string("none"));
}

std::string ConfigBackup(std::string_view from, std::string_view to, std::string_view error) {
    if (!error.empty()) return std::string(from) + " not backed up to " + std::string(to) + ": " + std::string(error);
    return std::string(from) + " backed up to " + std::string(to);
}

std::string DesktopObject(DesktopEvent event, std::string_view what, std::string_view title, std::string_view id) {
    std::string verb;
    switch (event) {
    case DesktopEvent::Made: verb = "made"; break;
    case DesktopEvent::Replaced: verb = "replaced"; break;
    case DesktopEvent::Kept: verb = "kept (already there)"; break;
    case DesktopEvent::Removed: verb = "removed"; break;
    case DesktopEvent::Registered: verb = "registered"; break;
    case DesktopEvent::Failed: verb = "not made"; break;
    }
    std::string line = "desktop " + std::string(what) + " " + verb + ": " + Q(title);
    if (!id.empty()) line += " " + std::string(id);
    return line;
}

std::string GroupOutcome(std::string_view group, char drive, std::uint32_t code, std::string_view error) {
    const std::string head = "outcome " + Q(group) + " on " + Drive(drive) + ": ";
    // The code alone decides success; an error text passed with code 0 is ignored. A nonzero code
    // without a text gives a plain "failed".
    if (code == 0) return head + "installed";
    return head + "failed" + (error.empty() ? std::string() : ", " + std::string(error));
}

std::string InstallEnds(bool aborted) { return aborted ? "install ends, stopped early" : "install ends"; }

std::string AnotherInstaller(std::string_view machineDir) {
    return "another installer is running on the machine " + std::string(machineDir) + ": this one ends, changing nothing";
}

std::string StartupFailed(std::string_view what) { return "start-up failed: " + std::string(what); }

std::string ProgramEnds(bool bySignal) { return bySignal ? "installer ended by a signal" : "installer ends"; }

}  // namespace runlog

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// The writer's state; every field is used under `logMutex` only.
std::mutex logMutex;
// Set by RunLogOnBootDrive and not cleared by closing the log, so it also tells LogProgramEnds
// that an install has begun.
bool bootDriveChosen = false;
krn::HFile driveLog = krn::kNoFile;   // the boot drive's log
int hostLog = -1;                      // the host's log
// Set before the opens are tried and cleared by CloseLocked, so closing the log is what allows a
// new try.
bool openTried = false;                // failed opens are not tried again for each line

std::string DriveLogPath() { return std::string(BootDrive) + KitRoot + runlog::LogName; }

void OpenDriveLog() {
    std::string dir = std::string(BootDrive) + KitRoot;
    // Cuts the separator that ends KitRoot, since the directory is made by its plain name;
    // DriveLogPath needs it to join the file name.
    dir.pop_back();
    // An install that transfers no files (option T) makes no directory of the kit, not even
    // for its log: without one the log goes to the host.
    if (TransferFiles) krn::CreateDir(dir);   // there already, or made; a failure shows in the open
    std::uint32_t action = 0;
    krn::HFile h = krn::kNoFile;
    // An existing log is opened and kept, so a later install adds to it. DenyWrite keeps other
    // writers out while the handle is open but lets readers in. On failure `driveLog` stays
    // kNoFile, which sends RunLog to the host's log.
    if (krn::Open(DriveLogPath(), h, action, 0, krn::open::OpenIfExists | krn::open::CreateIfNew,
                  krn::mode::WriteOnly | krn::mode::DenyWrite) == krn::err::Ok)
        driveLog = h;
}

// Leaves `hostLog` at -1 on failure, and RunLog then drops its lines. The search for separators
// starts at 1 to skip the root, and the mkdir results are ignored because most of the directories
// normally exist; a real failure shows in the open.
void OpenHostLog() {
    const std::string path = runlog::HostLogPath(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    if (path.empty()) return;
    // The directories above it, private as the state directory should be.
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        ::mkdir(path.substr(0, at).c_str(), 0700);
    // O_APPEND puts each write at the end even when several processes share the file. O_NOFOLLOW
    // refuses a symbolic link as the last name, and O_NONBLOCK keeps the open from hanging on a
    // pipe that has no reader.
    hostLog = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    struct stat st {};
    // Only a regular file is accepted; a pipe or device that did open is closed again.
    if (hostLog >= 0 && (::fstat(hostLog, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(hostLog);
        hostLog = -1;
    }
}

// The caller must hold `logMutex`. Locking it here would deadlock, as the mutex is not recursive.
void CloseLocked() {
    if (driveLog != krn::kNoFile) krn::Close(driveLog);
    if (hostLog >= 0) ::close(hostLog);
    driveLog = krn::kNoFile;
    hostLog = -1;
    openTried = false;
}

}  // namespace

// Callers build `text` before the lock is taken, so lookups of messages or paths do not hold up
// the other thread. The time is read under the lock, which keeps the stamps in the order of the
// lines.
void RunLog(std::string_view text) {
    std::lock_guard lk(logMutex);
    if (!openTried) {
        openTried = true;
        if (bootDriveChosen && BootDrive[0] != 0) OpenDriveLog();
        // The host's log is opened only when there is no drive log, so a line goes to one of the
        // two and not to both.
        if (driveLog == krn::kNoFile) OpenHostLog();
    }
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Nanoseconds divided by a million give 0 to 999: 45,600,000 becomes 45.
    const std::string line = runlog::StampedLine(now.tv_sec, static_cast<int>(now.tv_nsec / 1000000), text);
    if (driveLog != krn::kNoFile) {
        std::uint64_t position = 0;
        std::uint32_t written = 0;
        // A newly opened handle stands at the start of the file, so without this move an older log
        // would be overwritten. The lock keeps move and write together.
        krn::SetPosition(driveLog, 0, krn::Origin::End, position);
        krn::Write(driveLog, line.data(), static_cast<std::uint32_t>(line.size()), written);
    } else if (hostLog >= 0) {
        (void)!::write(hostLog, line.data(), line.size());
    }
}

// Opens nothing itself: it closes the host's log, and the next line opens the new one. If the
// drive log is already open it stays so; if its open failed before, a further call has it tried
// again.
void RunLogOnBootDrive() {
    std::lock_guard lk(logMutex);
    if (bootDriveChosen && driveLog != krn::kNoFile) return;
    bootDriveChosen = true;
    CloseLocked();
}

void CloseRunLog() {
    std::lock_guard lk(logMutex);
    CloseLocked();
}

std::string SystemErrorText(std::uint32_t code) {
    krn::Rc got = krn::err::Ok;
    const std::string text = krn::MessageText(code, {}, krn::kSystemMessageFile, &got);
    // When the lookup fails, whatever text came back is dropped and the number stands alone.
    return runlog::SystemError(code, got == krn::err::Ok ? text : "");
}

void LogFile(runlog::FileEvent event, std::string_view vyrPath, std::uint32_t code, std::string_view from) {
    krn::ResolvedPath resolved;
    std::string host;
    // A path that cannot be resolved is still logged, only without its host part.
    if (krn::ResolvePath(vyrPath, resolved) == krn::err::Ok) host = resolved.hostPath;
    if (code != 0) event = runlog::FileEvent::Refused;   // a failed step is a refusal, whatever it was
    RunLog(runlog::FileLine(event, vyrPath, host, from, code != 0 ? SystemErrorText(code) : ""));
}

void LogProgramEnds(bool bySignal) {
    {
        // The inner block frees the lock before RunLog takes it again; holding it across the call
        // would deadlock.
        std::lock_guard lk(logMutex);
        if (!bootDriveChosen) return;   // no install began: nothing to close
    }
    RunLog(runlog::ProgramEnds(bySignal));
}

void LogInstallBegins() {
    // Must come before the first line, so that the whole install is logged on the boot drive.
    RunLogOnBootDrive();
    RunLog(runlog::InstallBegins(SourceDirectory, !HardDiskSource, BootDrive, TransferFiles != 0));
    for (int g = 0; g < GroupCount; ++g) {
        if (Groups[g].selected != 1) continue;
        // The index is checked before DriveNames is read; a group without a valid drive is shown
        // as "?:".
        const char drive = Groups[g].driveIndex < DriveCount ? DriveNames[Groups[g].driveIndex][0] : '?';
        // The group names have consecutive text numbers, so group g is found at GroupNameText + g.
        RunLog(runlog::GroupChosen(FindInstallText(GroupNameText + static_cast<std::uint32_t>(g)), drive));
    }
}

void LogInstallEnds() {
    for (int g = 0; g < GroupCount; ++g) {
        const GroupRecord& group = Groups[g];
        if (group.selected != 1) continue;
        const char drive = group.driveIndex < DriveCount ? DriveNames[group.driveIndex][0] : '?';
        const std::uint32_t code = group.failed;
        // 0 is logged as installed and 1 as failed without a text; only larger values are looked
        // up as system errors.
        RunLog(runlog::GroupOutcome(FindInstallText(GroupNameText + static_cast<std::uint32_t>(g)), drive, code,
                                    code > 1 ? SystemErrorText(code) : ""));
    }
    RunLog(runlog::InstallEnds(AbortInstall != 0));
}

std::string LabelInDrive(char letter) {
    // Keeps the drive number below within 1 to 26; lower-case letters are refused too.
    if (letter < 'A' || letter > 'Z') return "";
    krn::FsVolumeLabel info{};
    // With popups off, an empty drive comes back as an error code instead of a system popup. They
    // are turned on again before the result is tested, so that no return leaves them off.
    krn::SetErrorPopups(false);
    const krn::Rc rc = krn::VolumeStats(static_cast<std::uint32_t>(letter - 'A' + 1), krn::kFsVolumeLabel, &info, sizeof info);
    krn::SetErrorPopups(true);
    if (rc != krn::err::Ok) return "";
    // Holds a reported length that would not fit to one less than the field's size, so nothing is
    // read beyond `label`.
    const std::size_t length = info.labelLength < sizeof info.label ? info.labelLength : sizeof info.label - 1;
    return std::string(info.label, length);
}
