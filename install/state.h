// The installer's process-wide state: the component catalogue, each group's choices and
// outcome, the usable drives, the flags and handles the window thread and the transfer thread
// share, and the numbered texts of the string table.
//
// Everything here is statically allocated and lives as long as the process. Nothing is
// locked; the flags and codes more than one thread reads or writes are atomic (the exit list
// runs the exit routine of a signal on a thread of its own, which reads ConfigChanged, Leaving
// and ChildProcessId). The window thread writes DiskCount, TargetRoot and AbortInstall before
// it opens a transfer pass's dialog and reads the groups' `failed` only after the last dialog has closed;
// during a pass the transfer thread writes `failed`, ChildProcessId, TargetRoot and perhaps
// AbortInstall, and the error dialog (window thread, while the transfer thread waits in its
// send) may write ErrorAnswer and AbortInstall.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/kernel/process.h"
#include "platform/kernel/threads.h"
#include "platform/window/gx.h"
#include "platform/window/resources.h"

// ---------------------------------------------------------------------------------------------
// Component groups

inline constexpr int GroupCount = 3;
inline constexpr int LabelSize = 260;

struct GroupRecord {
    std::uint32_t driveIndex;      // index into DriveNames of the group's target drive
    std::atomic<std::uint16_t> selected;   // 1 while the group is ticked for installation
    std::atomic<std::uint16_t> failed;     // code of the failing step of the current install, 0 if none
    std::uint32_t requiredBytes;   // bytes the group needs on its drive (catalogue value)
    gx::Window checkBox;             // the group's check box in the main window
    char label[LabelSize];         // name, two blanks, size in parentheses
};

extern GroupRecord Groups[GroupCount];

// Text numbers of the group names: GroupNameText + group index.
inline constexpr std::uint32_t GroupNameText = 26;

// Source directories of the groups, relative to a diskette's SourceDirectory, in the order the
// source walk visits them; group g owns GroupDirectoryCounts[g] entries starting behind those
// of the groups before it.
inline constexpr int GroupDirectoryTotal = 23;
extern const char* const GroupDirectories[GroupDirectoryTotal];
extern const std::uint16_t GroupDirectoryCounts[GroupCount];
// Index in GroupDirectories of group g's first directory.
int FirstGroupDirectory(int group);

// ---------------------------------------------------------------------------------------------
// Drives

inline constexpr int DriveCount = 26;

// One-letter texts of the usable drives ("C", "D", ...), in ascending order from the front;
// the first empty entry ends the list.
extern char DriveNames[DriveCount][2];

struct DriveEntry {
    char letter;                   // the drive letter, 0 when no usable drive has it
    std::uint32_t freeBytes;       // free bytes, measured once at start-up
    std::uint32_t requiredBytes;   // bytes the ticked groups need here (last free-space check)
};

// Entry i stands for drive "A" + i; A: and B: always stay empty.
extern DriveEntry DriveTable[DriveCount];

// The entry of a drive letter: the first entry from A: on whose letter matches; nullptr when
// none does.
DriveEntry* FindDriveEntry(char letter);

// ---------------------------------------------------------------------------------------------
// Process-wide variables

inline constexpr int SourceDirectorySize = 256;
inline constexpr int TargetRootSize = 260;

extern std::atomic<std::uint16_t> DiskCount;            // transfer passes of the install under way
extern std::atomic<std::uint32_t> TransferFiles;        // a pass copies the groups' files (option T clears it)
extern std::uint16_t StartupAbout;          // the product-information box is still to be dismissed
extern char SourceDirectory[SourceDirectorySize];   // "A:" or "A:\DIR" (no trailing backslash)
extern char BootDrive[3];                   // "C:"
extern char TargetRoot[TargetRootSize];     // "\BRENVK21\"
extern std::uint32_t HardDiskSource;        // running from a fixed disk: one pass, no prompts
extern std::uint8_t SourceMediaType;        // 0 full diskette, 1 smaller diskette, 5 larger
extern std::int16_t TickedCount;            // number of ticked groups
extern std::uint32_t SpaceConfirmed;        // the free-space check passed for this selection
extern std::uint32_t SavedSpaceConfirmed;   // SpaceConfirmed before the last single click
extern std::atomic<std::uint32_t> ConfigChanged;        // a group was installed successfully in this run
extern std::atomic<std::uint32_t> AbortInstall;         // stop the install: no further diskettes
extern std::atomic<std::uint32_t> ErrorAnswer;          // answer of the last error dialog: 1 Yes, 0 No
extern std::atomic<krn::Pid> ChildProcessId;            // the running unpack utility, 0 when none
extern std::atomic<std::uint32_t> Leaving;              // the user confirmed leaving: the transfer starts nothing more
extern gx::Window HelpInstance;              // the help manager instance, null when none
extern gx::Anchor AnchorBlock;                 // the window thread's anchor
extern gx::Queue MessageQueue;                // the window thread's message queue
extern gx::Window MainFrame;
extern gx::Window MainClient;
extern krn::HEv TransferEvent;              // posted once per pass by the transfer dialog
extern std::atomic<gx::Window> TransferDialog;          // the transfer-status dialog of the current pass

// The root of the kit on every target drive.
inline constexpr const char* KitRoot = "\\BRENVK21\\";

// Private window messages, one above the start of the range the window system leaves to
// programs.
inline constexpr gx::MessageId MsgCreateControls = gx::msg::User + 1;   // 0x1001
inline constexpr gx::MessageId MsgPassDone = gx::msg::User + 2;         // 0x1002
inline constexpr gx::MessageId MsgReportError = gx::msg::User + 3;      // 0x1003

// ---------------------------------------------------------------------------------------------
// Numbered texts

inline constexpr int TextSize = 512;   // every text is loaded into a buffer of this size

// The string table, in ascending order of number; the program's resources are built from it.
extern const gx::StringDef InstallTexts[];
extern const int InstallTextCount;

// The text with the number, or nullptr.
const char* FindInstallText(std::uint32_t number);
// Copies a text into `buffer` (cut to size - 1 characters); answers its length, 0 when there
// is no such text (the buffer is then empty).
int LoadInstallText(std::uint32_t number, char* buffer, int size);

// ---------------------------------------------------------------------------------------------
// Shared helpers

// Fills a message text: the first "%s" takes text1, every later one text2; the first "%c" or
// "%d" takes number1 (as a character or in decimal), every later one number2; numbers are
// taken as 16-bit unsigned values. A "%" before any other character drops both; a "%" at the
// end ends the text. At most size - 1 characters are written, then a NUL. Answers `out`.
char* ExpandTemplate(char* out, int size, const char* pattern, std::uint32_t number1, std::uint32_t number2,
                     const char* text1, const char* text2);

inline constexpr int SizeTextSize = 11;   // the longest size text, "(4295.0MB)", and its zero

// Writes a byte count as megabytes of 1,000,000 bytes with one decimal, raised to the next
// tenth, with the country's decimal separator: 8,018,000 gives "8.1MB", "(8.1MB)" with
// `parenthesized`. `buffer` holds SizeTextSize bytes; answers it.
char* SizeText(char* buffer, std::uint32_t bytes, int parenthesized);

// Builds group g's label from its name, two blanks and the parenthesized size.
void MakeGroupLabel(int group);

// The drive letter of the highest-numbered ticked group; 0 when no group is ticked.
char SharedDriveLetter();
