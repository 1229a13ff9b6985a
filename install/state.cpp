/*
 * Defines the variables the window and transfer threads share, with the lookups and text builders
 * that work on them. Groups and drives are linked by index: a group's driveIndex selects a row of
 * DriveNames, whose letter in turn finds the DriveTable entry. Display text starts from a number
 * in InstallTexts; SizeText and ExpandTemplate supply the variable parts. The drive tables and
 * directories stay empty until start-up fills them, whereas the catalogue and texts are usable
 * from the first call.
 */
#include "install/state.h"

#include <cstdio>
#include <cstring>

#include "platform/kernel/sysinfo.h"

// Only the catalogue size is set here. EnumerateDrives later points driveIndex at the boot drive,
// and MakeGroupLabel writes the label.
GroupRecord Groups[GroupCount] = {
    {0, 0, 0, 8018000, {}, {}},
    {0, 0, 0, 7335000, {}, {}},
    {0, 0, 0, 9800000, {}, {}},
};

const char* const GroupDirectories[GroupDirectoryTotal] = {
    // Sample Programs
    "C\\SAMPLES", "SC", "REXX\\SAMPLES", "ASM\\SAMPLES", "CPLUS\\SAMPLES", "ICON", "DLL", "CARHELP",
    // Online Information
    "QA", "QADLL", "QAHELP", "BOOK", "ICON",
    // Development Tools
    "VYRBIN", "SC", "VYRHELP", "VYRLIB", "HVXC", "C\\VYRH", "CPLUS\\VYRH", "ASM\\VYRINC", "ICON", "DLL",
};

// The counts must add up to GroupDirectoryTotal (8 + 5 + 10 = 23) and follow the order of the
// blocks above, because a group's start is found by summing them.
const std::uint16_t GroupDirectoryCounts[GroupCount] = {8, 5, 10};

// Adds the counts of the groups before this one: group 2 starts at 8 + 5 = 13. A group past the
// last gives 23, one behind the final entry.
int FirstGroupDirectory(int group) {
    int first = 0;
    for (int g = 0; g < group && g < GroupCount; ++g) first += GroupDirectoryCounts[g];
    return first;
}

char DriveNames[DriveCount][2];
DriveEntry DriveTable[DriveCount];

// The comparison is exact, so the letter must be upper case. Letter 0 matches the first unused
// entry rather than giving nullptr.
DriveEntry* FindDriveEntry(char letter) {
    for (DriveEntry& e : DriveTable)
        if (e.letter == letter) return &e;
    return nullptr;
}

std::atomic<std::uint16_t> DiskCount = 1;
// Starts at 1 because ScanOptions only ever clears it.
std::atomic<std::uint32_t> TransferFiles = 1;
std::uint16_t StartupAbout = 1;
char SourceDirectory[SourceDirectorySize];
char BootDrive[3];
char TargetRoot[TargetRootSize];
std::uint32_t HardDiskSource = 0;
std::uint8_t SourceMediaType = 0;
std::int16_t TickedCount = 0;
std::uint32_t SpaceConfirmed = 0;
std::uint32_t SavedSpaceConfirmed = 0;
std::atomic<std::uint32_t> ConfigChanged = 0;
std::atomic<std::uint32_t> AbortInstall = 0;
std::atomic<std::uint32_t> Leaving = 0;
std::atomic<std::uint32_t> ErrorAnswer = 0;
std::atomic<krn::Pid> ChildProcessId = 0;
gx::Window HelpInstance;
gx::Anchor AnchorBlock{};
gx::Queue MessageQueue{};
gx::Window MainFrame{};
gx::Window MainClient{};
krn::HEv TransferEvent = 0;
std::atomic<gx::Window> TransferDialog{};

// Numbers 26 to 28 must stay consecutive and in group order, since MakeGroupLabel adds the group
// index to GroupNameText.
const gx::StringDef InstallTexts[] = {
    {26, "Sample Programs"},
    {27, "Online Information"},
    {28, "Development Tools"},
    {31, "Brenvik Installation"},
    {32, "Brenvik Installation Help"},
    {33, "Use the mouse or spacebar to select the desired components:"},
    {34, "  "},
    {35, "- Install successful on drive %s"},
    {36, "- Install failed on drive %s"},
    {37, "Do you really want to exit?"},
    {38, "There is not enough space to install the components you have selected on the %c: drive. "
         "Selected components require %s of disk space to install, you currently have %s free.  "
         "Do you wish to continue?"},
    {39, "Help Error Occurred"},
    {40, "Help Terminated Due to Error"},
    {41, "Error copying help file from the source drive."},
    {42, "Help Not Available"},
    {43, "Updating environment, please wait..."},
    {44, "Initalization failed."},
    {45, "Failed to create main window."},
    {46, "Changes have been made to your system configuration that will allow you to use the Brenvik "
         "component(s) you have installed. You must perform a shutdown for these changes to take effect."},
    {47, "Remove the diskette from drive %s.  \n  \nInsert VYR Brenvik diskette %d into drive %s."},
    {49, "Transferring %s to"},
    {50, "Please wait..."},
    {51, "An error occurred while transferring files for "},
    {52, "An error occurred while updating the CONFIG.SYS for "},
    {54, "An error occured while trying to execute the UNPACK utility for "},
    {55, "Updating desktop, please wait......."},
};
const int InstallTextCount = sizeof InstallTexts / sizeof InstallTexts[0];

const char* FindInstallText(std::uint32_t number) {
    for (const gx::StringDef& s : InstallTexts)
        if (s.id == number) return s.text;
    return nullptr;
}

int LoadInstallText(std::uint32_t number, char* buffer, int size) {
    if (size <= 0) return 0;
    buffer[0] = 0;
    const char* text = FindInstallText(number);
    if (text == nullptr) return 0;
    int n = std::snprintf(buffer, static_cast<std::size_t>(size), "%s", text);
    // snprintf reports the length the whole text would have had, so a cut text is answered as size
    // - 1, the characters really stored.
    return n < size ? n : size - 1;
}

char* SizeText(char* buffer, std::uint32_t bytes, int parenthesized) {
    // Every count is shown raised to the next tenth of a megabyte. The count is taken as
    // unsigned, so that the free space of a large drive (up to 4,294,967,295 bytes) reads right.
    std::uint32_t megabytes = bytes / 1000000;
    std::uint32_t rest = bytes % 1000000;
    std::uint32_t digit;
    // A remainder in the last tenth carries into the megabytes, as a digit of 10 would not fit:
    // 7,950,000 becomes 8.0.
    if (rest >= 900000) {
        ++megabytes;
        digit = 0;
    } else {
        // Exact tenths go up too: 9,800,000 shows as 9.9, and 0 as 0.1.
        digit = rest / 100000 + 1;
    }
    char separator = krn::DecimalSeparator();
    if (separator == 0) separator = '.';
    std::snprintf(buffer, SizeTextSize, parenthesized ? "(%u%c%uMB)" : "%u%c%uMB", megabytes, separator, digit);
    return buffer;
}

void MakeGroupLabel(int group) {
    if (group < 0 || group >= GroupCount) return;
    GroupRecord& g = Groups[group];
    char size[SizeTextSize];
    std::memset(g.label, 0, sizeof g.label);
    std::snprintf(g.label, sizeof g.label, "%s%s%s", FindInstallText(GroupNameText + static_cast<std::uint32_t>(group)),
                  FindInstallText(34), SizeText(size, g.requiredBytes, 1));
}

// Later groups overwrite earlier ones, so with group 0 on C and group 2 on D the answer is D.
char SharedDriveLetter() {
    char letter = 0;
    for (const GroupRecord& g : Groups)
        if (g.selected && g.driveIndex < DriveCount) letter = DriveNames[g.driveIndex][0];
    return letter;
}

char* ExpandTemplate(char* out, int size, const char* pattern, std::uint32_t number1, std::uint32_t number2,
                     const char* text1, const char* text2) {
    if (out == nullptr || size <= 0) return out;
    int n = 0;
    // Surplus characters are dropped here, which keeps n at size - 1 or less and leaves room for
    // the closing NUL.
    auto put = [&](char c) {
        if (n < size - 1) out[n++] = c;
    };
    auto putText = [&](const char* t) {
        for (; t != nullptr && *t; ++t) put(*t);
    };
    // Texts and numbers are counted separately, so text 47 takes text1, number1, then text2.
    bool textUsed = false, numberUsed = false;
    for (const char* p = pattern == nullptr ? "" : pattern; *p; ++p) {
        if (*p != '%') {
            put(*p);
            continue;
        }
        const char kind = *++p;
        // Stops here because the loop's own step would move past the terminator.
        if (kind == 0) break;
        if (kind == 's') {
            putText(textUsed ? text2 : text1);
            textUsed = true;
        } else if (kind == 'c' || kind == 'd') {
            const std::uint16_t value = static_cast<std::uint16_t>(numberUsed ? number2 : number1);
            numberUsed = true;
            if (kind == 'c') {
                put(static_cast<char>(value));
            } else {
                // A 16-bit value has at most five digits, so eight bytes are enough.
                char digits[8];
                std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(value));
                putText(digits);
            }
        }
    }
    out[n] = 0;
    return out;
}
