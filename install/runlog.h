// The installer's run log: one line a step of an install, so that what an error dialog does
// not say (which file, where on the host) can be found afterwards. The log is
// BootDrive\BRENVK21\INSTALL.LOG once an install has begun; lines of a run that has no drive
// yet (a start-up that fails, a second installer refused) go to the host's
// $XDG_STATE_HOME/brenvik/install.log (~/.local/state/brenvik/ when unset). Each line is
// "YYYY-MM-DD HH:MM:SS.mmm TEXT" and CR LF, appended with one write of its own as the step
// happens: a killed install leaves its log up to its last step.
//
// What a line says is decided by the plain functions of the first half (tested alone); the
// second half writes. The window thread and the transfer thread both log: each line is whole
// and the lines keep the order of their calls.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace runlog {

// ---------------------------------------------------------------------------------------------
// The texts of the lines (without time stamp and line end)

inline constexpr const char* LogName = "INSTALL.LOG";   // in the kit's root on the boot drive

// The whole line: time stamp (local time, milliseconds), text with every control character
// made a blank (a CR LF of an error text, a name with a line break in it), CR LF.
std::string StampedLine(std::time_t seconds, int milliseconds, std::string_view text);

// The host file of a run without a drive, from XDG_STATE_HOME and HOME (either may be null or
// empty; a relative XDG_STATE_HOME is not used); "" when neither gives a directory.
std::string HostLogPath(const char* stateHome, const char* home);

// A system message as one line: "SYS0005: Access is denied." for `code` and its text, its
// trailing blanks and line ends cut; the number alone when there is no text.
std::string SystemError(std::uint32_t code, std::string_view messageText);

std::string InstallBegins(std::string_view source, bool diskettes, std::string_view bootDrive, bool transferFiles);
std::string GroupChosen(std::string_view group, char drive);
std::string SpaceShort(char drive, std::string_view required, std::string_view available, bool goOn);
// A diskette asked for: its number, label and drive, and what the drive holds now ("" empty).
std::string DisketteAsked(unsigned number, std::string_view label, char drive, std::string_view inDrive);
std::string DisketteSeen(unsigned number, std::string_view label, char drive);
std::string PassBegins(unsigned pass, unsigned passes);
// The utility's run: program and arguments; its start failing; its end with its exit code.
std::string UtilityRun(std::string_view program, std::string_view arguments);
std::string UtilityNotStarted(std::string_view program, std::string_view error);
std::string UtilityEnded(std::string_view program, int exitCode);
// A line of the utility's own: its count of files written, or its error line.
std::string UtilitySays(std::string_view line);

// What happened to one file: the VYR path, the host file behind it, the file it came from
// when that is not the utility's output (empty otherwise), the system's error when refused.
enum class FileEvent { Reading, Writing, Placed, Refused, Copied, Moved };
std::string FileLine(FileEvent event, std::string_view vyrPath, std::string_view hostPath, std::string_view from,
                     std::string_view error);

std::string RetryThrough(std::string_view temporary, std::string_view target);
// The error dialog: its text (on one line) and the answer.
std::string ErrorAnswered(std::string_view errorText, bool yes);

// A CONFIG.SYS statement ("SET HELP", "LIBPATH") before and after its update; `hadBefore`
// false when there was none. Answers the line of a change, "unchanged" when none, or the
// failure with the system's error.
std::string ConfigStatement(std::string_view statement, bool hadBefore, std::string_view before, bool hasAfter,
                            std::string_view after, std::string_view error);
std::string ConfigBackup(std::string_view from, std::string_view to, std::string_view error);

enum class DesktopEvent { Made, Replaced, Kept, Removed, Registered, Failed };
std::string DesktopObject(DesktopEvent event, std::string_view what, std::string_view title, std::string_view id);

// The outcome of a group: installed on its drive, or failed with the error (code 0: no error
// text, "failed").
std::string GroupOutcome(std::string_view group, char drive, std::uint32_t code, std::string_view error);
std::string InstallEnds(bool aborted);
std::string AnotherInstaller(std::string_view machineDir);
std::string StartupFailed(std::string_view what);
std::string ProgramEnds(bool bySignal);

}  // namespace runlog

// ---------------------------------------------------------------------------------------------
// Writing

// Appends one line to the log (opened on the first line). Failures to write are not reported:
// the log never stops an install.
void RunLog(std::string_view text);

// From here on lines go to BootDrive\BRENVK21\INSTALL.LOG (the directory made when missing,
// unless option T keeps files from being transferred); until then, and when that file cannot
// be opened, to the host's file.
void RunLogOnBootDrive();

// Logs the end of the program when an install began in it (a run without one leaves no log).
void LogProgramEnds(bool bySignal);
// Closes the log (at the end of the process); a later line opens it again.
void CloseRunLog();

// Logs a file event for `vyrPath` (from `from`), finding the host file behind it and the text
// of `code`; a nonzero code makes any event a refusal.
void LogFile(runlog::FileEvent event, std::string_view vyrPath, std::uint32_t code = 0, std::string_view from = {});
// The system's error of `code` as one line, from the machine's message file.
std::string SystemErrorText(std::uint32_t code);
// The beginning of an install: source, boot drive, and each ticked group with its drive.
void LogInstallBegins();
// The end of an install: the outcome of each ticked group, then the end line.
void LogInstallEnds();
// The label now in a removable drive ("" when empty or unreadable).
std::string LabelInDrive(char letter);
