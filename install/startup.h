// The life of the installer process: the command line, the connection to the window system,
// the start-up work every other part takes for granted (the transfer thread, the exit
// confirmation, the group labels, the exit routine, the window class, the boot and source
// drives, the drive tables, the copies of the unpack utility and the help library on the boot
// drive, the help instance), the invisible main frame and the message loop; and the two ways
// the process ends: the confirmation every quit request passes and the exit routine.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/window/gx.h"

// Files placed on the boot drive for the life of the process (behind BootDrive).
inline constexpr const char* UnpackUtilityName = "\\BKXFER.EXE";
inline constexpr const char* HelpLibraryName = "\\BKINSTAL.HLP";
inline constexpr const char* BootHelpLibrary = "\\VYR\\HELP\\BKINSTAL.HLP";

// The window class of the main window's client.
inline constexpr const char* MainWindowClass = "BKInstWindow";

// The source medium classes (SourceMediaType) and their bounds in bytes.
inline constexpr std::uint32_t FullDisketteBytes = 1457664;
inline constexpr std::uint32_t LargestDisketteBytes = 13118976;

// What a second installer on the machine says before it ends; the installer's own words.
inline constexpr const char* AnotherInstallerText =
    "Another Brenvik installer is already running on this machine. Finish or leave that "
    "installation first, then start the installer again.";

// Takes the machine's installer lock, once the window system is up. When another installer
// holds it, says so (a message box, or a line on standard error when the box cannot be shown)
// and answers 1: the program then ends and changes nothing. Answers 0 otherwise.
int TakeInstallerLock();

// The program: scans the options, starts up, runs the message loop. Answers the exit code:
// 0 after a normal end of the loop, 1 when start-up fails.
int InstallMain(int argc, char** argv);

// Whether an argument is the option T ("-T", "/t", "-Tx": only the second character counts).
int IsTransferOption(const char* argument);
// Clears TransferFiles when any argument is the option T; every other argument is ignored.
void ScanOptions(int argc, char** argv);

// Start-up work; 0 for success. A failing step ends it at once; earlier steps stay done.
int InitializeInstaller(const char* programPath);

// BootDrive from the kernel's system information ("C:"); 0 for success.
int SetBootDrive();
// SourceDirectory from the program's full path: "A:" for a program file in the root, else "A:"
// and the directory without a trailing backslash; the drive letter upper case. A path without a
// drive letter (started from the host) is first turned into the program's VYR path. Answers
// nonzero when the directory does not fit SourceDirectory.
int SetSourceDirectory(const char* programPath);
// The VYR path of a program started from the host: the drive whose directory (or inserted
// medium) holds the host file, and its path below that; "A:\INSTALL.EXE" when no drive does.
// Writes at most `size` - 1 characters; answers 0, or nonzero when the result does not fit.
int ProgramVyrPath(const char* hostPath, char* out, int size);

// Fills DriveTable and DriveNames with the usable drives C: to Z:, points every group at the
// boot drive and classifies the source medium. Answers nonzero when the drive map cannot be read.
int EnumerateDrives();
// A drive is ready unless opening it for direct access answers "not ready".
int DriveIsReady(char letter);
// Size class of a source medium of `totalBytes`: sets SourceMediaType and HardDiskSource.
void ClassifySourceMedium(std::uint64_t totalBytes);
// Free bytes of a drive from its allocation figures, capped at the largest 32-bit count.
std::uint32_t FreeBytesOf(std::uint32_t freeUnits, std::uint32_t sectorsPerUnit, std::uint32_t bytesPerSector);

// Copies the unpack utility from the source to the boot drive; 0 for success.
int CopyUnpackUtility();
// Copies the help library to the boot drive and creates the help instance; failures are shown
// and leave the program without help.
void CreateInstance();

// The input hook of the main queue: every quit request asks for confirmation. Answers 1 to
// swallow the message, 0 to let it through; on Yes it ends the process.
int INPUTHOOK(gx::Anchor anchor, gx::Message* message, std::uint32_t flags);

// The exit routine: restart notice when a group was installed, removal of the copies, teardown
// of the windows. Registered with the kernel's exit list; runs once however the process ends.
// Ended by a signal, it ends the running unpack utility and waits for no key: the notice is
// then a line on standard error.
void InstallExitRoutine(std::uint32_t reason);

// Whether the start-up made each copy on the boot drive (so that the exit routine removes it).
// Set by the window thread once BootDrive is set, read by the exit routine, which may run on
// the exit list's thread: seeing a flag set, that thread sees BootDrive as well.
extern std::atomic<std::uint32_t> UnpackUtilityCopied;
extern std::atomic<std::uint32_t> HelpLibraryCopied;
