// DBUGUTIL: command line, banner, menu, interpreter, installation checks, kernel-level check,
// console output and log.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "kelmora/kelmora.h"
#include "platform/console/console.h"
#include "platform/kernel/files.h"
#include "platform/kernel/search.h"
#include "platform/kernel/sysinfo.h"
#include "platform/kernel/visible.h"
#include "platform/kernel/volumes.h"
#include "platform/shell/shell.h"

static const char szUtilName[] = "dbugutil";
static const char szUtilVersion[] = "2.000";
// The compiler fills in date and time when this file is compiled; DisplayCopyright shows them
// below the ones carried in Program.
static const char szUtilDate[] = __DATE__;
static const char szUtilTime[] = __TIME__;

// Run-wide state.
char uc_Driveletter = '\0';
// TRUE until a -s option is read. It decides how CheckVersion finds the debug kernel, whether
// KELM_VOLUME and KELM_VERCHK rows do anything, and whether start-up looks for a diskette drive.
BOOL fDisketteSource = TRUE;
char sz_SourceDirectory[KELM_PATHSIZE] = "";
BOOL b_VerboseOutput = FALSE;
// krn::kNoFile means that lines go to the console only. A write error in the middle of a run
// brings it back to that value.
krn::HFile fp_LogFile = krn::kNoFile;

// DisplayMenu indexes this by status code, so the order must follow the values of the KELM_ status
// codes. Each text is nine characters wide, which keeps the right border of the menu in line.
const char* const psz_status[] = {"         ", "Complete ", "Failed   ", "Aborted  "};

// Files whose hidden, system and read-only attributes are cleared before the menu.
const char* const apszResetFiles[] = {
    "\\vyrkrnl*",
    "\\vyrldr*",
    "\\vyr\\apps\\kelsym.exe",
    "\\vyr\\apps\\keltrace.exe",
    "\\vyr\\debug\\dll\\*",
    "\\vyr\\dll\\*.sym",
    nullptr,
};

// What the command line left for start-up to refuse.
static BOOL f_SourceTooLong = FALSE;
// Set while the drives are searched, but reported only after DisplayCopyright, whose screen
// clearing would wipe an earlier message.
static BOOL f_NoDisketteDrive = FALSE;

// ---------------------------------------------------------------------------------------------
// Small helpers

// Formats into a fixed buffer; answers FALSE (buffer cut, never overrun) when the result did
// not fit.
static BOOL FormatInto(char* psz_buffer, std::size_t ul_size, const char* psz_format, ...) {
    va_list args;
    va_start(args, psz_format);
    int n = std::vsnprintf(psz_buffer, ul_size, psz_format, args);
    va_end(args);
    if (n < 0) {
        psz_buffer[0] = '\0';
        return FALSE;
    }
    // vsnprintf answers the length of the whole text without its NUL. For a 10-byte buffer a
    // result of 9 fits, while a result of 10 means the last character was lost and gives FALSE.
    return static_cast<std::size_t>(n) < ul_size ? TRUE : FALSE;
}

// Prints a formatted line; file names and other long insertions are cut at the message size.
static void OutputFormatted(const char* psz_format, ...) __attribute__((format(printf, 1, 2)));
static void OutputFormatted(const char* psz_format, ...) {
    char sz_message[KELM_MESSAGESIZE];
    va_list args;
    va_start(args, psz_format);
    if (std::vsnprintf(sz_message, sizeof sz_message, psz_format, args) < 0) sz_message[0] = '\0';
    va_end(args);
    OutputLine(sz_message);
}

static char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
static BOOL IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The loop stops at the first text that ends, so the final comparison is equal only when both end
// together: "DISK" and "disk" match, "DISK" and "DISK1" do not.
static BOOL SameTextIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (UpperLetter(*a) != UpperLetter(*b)) return FALSE;
    return *a == *b ? TRUE : FALSE;
}

// Reads one key; at the end of input answers `c_atend`, so that nothing waits for ever.
static int ReadKeystroke(char c_atend) {
    // Callers pass the answer that ends their wait: 'A' aborts a prompt and 'E' leaves the menu.
    int key = krn::ReadKey();
    return key == krn::kNoKey ? static_cast<unsigned char>(c_atend) : key;
}

// Runs one command line through the command shell and waits for it.
static int RunCommand(const char* psz_command) {
    // Text still buffered here would otherwise appear after the command's own output.
    std::fflush(stdout);
    int rc = vyrsh::RunCommandLine(psz_command);
    std::fflush(stdout);
    return rc;
}

// Tests text that will be put into a command line unquoted. A blank would split it into two
// arguments, and the other refused characters have a meaning to the shell. With `f_name` the text
// must also be a single directory name, so "2_30" passes either way but "D:\KIT" passes only with
// FALSE. Empty text passes.
BOOL TextIsCommandSafe(const char* psz_text, BOOL f_name) {
    for (const char* p = psz_text; *p; ++p) {
        // Unsigned, so that characters from 0x80 up do not turn negative and fall under the
        // control character test.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || std::strchr(" &|<>\"%^", c)) return FALSE;
        if (f_name && std::strchr("\\/:*?", c)) return FALSE;
    }
    return TRUE;
}

// Works out the longest source path for which each pattern '1' command still fits its line buffer,
// by measuring the rows of the whole menu. A longer row added to a script therefore lowers the
// limit without a change here. Answers 0 when no room is left.
ULONG MaxSourcePathLength() {
    // Longest command formed from a source-path row, without the source path itself.
    std::size_t ul_longest = 0;
    for (ULONG i = 0; i < ul_NMenuEntries; ++i) {
        const MENUDATA& entry = MasterMenu[i];
        for (ULONG row = 0; row < entry.ulNEntries; ++row) {
            const EXECDATA& r = entry.ExecDataPtr[row];
            if (r.ucType != KELM_SYSTEM || r.pszString2[0] != '1') continue;
            // "%s" gives way to the path and "%c" to one letter.
            std::size_t n = std::strlen(r.pszString1) - 2 - 1;
            // As an example, "copy %s\a %c:" has 13 characters; less 2 for "%s" and 1 for "%c" it
            // is 10, the length of the command with an empty path.
            if (n > ul_longest) ul_longest = n;
        }
    }
    // CheckVersion lengthens the path by the level after the path was checked, so the longest
    // possible level is set aside now.
    const std::size_t ul_level = KELM_VERSIONSIZE - 1;
    const std::size_t ul_room = KELM_LINESIZE - 1;
    // The comparison comes before the subtraction because the sizes are unsigned: a negative
    // difference would wrap to a huge limit.
    return ul_room > ul_longest + ul_level ? static_cast<ULONG>(ul_room - ul_longest - ul_level) : 0;
}

// ---------------------------------------------------------------------------------------------
// Console output, log and file reset

// The name of the open log, for the message that says it cannot be written.
static char sz_LogFileName[KELM_LOGNAMESIZE] = "";

// Says that the log cannot be written, in the form of the creation message, directly on the
// console; the run goes on without a log.
static void ReportLogFailure(const char* psz_logfilename, krn::Rc rc) {
    // Printed directly because the log it speaks of cannot take the line.
    std::printf("[%s]  **** Log file '%s' creation error %04u ****\n", Program.pszHeading, psz_logfilename, rc);
    std::fflush(stdout);
}

void OutputLine(const char* psz_outputstring) {
    std::string line = "[";
    line += Program.pszHeading;
    line += "]  ";
    // Lines carry host text (paths, file descriptions): control characters are made visible.
    line += krn::VisibleText(psz_outputstring);
    line += '\n';
    // The same bytes go to the console and to the log, heading and line end included.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    if (fp_LogFile != krn::kNoFile) {
        std::uint32_t written = 0;
        krn::Rc rc = krn::Write(fp_LogFile, line.data(), static_cast<std::uint32_t>(line.size()), written);
        // A short write can come with a success code; it is treated as an error so that a cut line
        // does not pass unnoticed.
        if (rc == 0 && written != line.size()) rc = krn::err::WriteFault;
        if (rc != 0) {
            // A volume that fills up during the run: said once, and later lines go to the
            // console only, as when the log could not be created.
            CloseLogFile();
            ReportLogFailure(sz_LogFileName, rc);
        }
    }
}

// Creates or replaces the log and publishes the handle only after a trial write. On failure
// `fp_LogFile` is left as it was and the run continues, so callers need no result. The sharing
// mode keeps other programs from writing to the file while it is open.
void OpenLogFile(const char* psz_logfilename) {
    errno = 0;
    krn::HFile h = krn::kNoFile;
    std::uint32_t action = 0;
    krn::Rc rc = krn::Open(psz_logfilename, h, action, krn::attr::Normal,
                           krn::open::ReplaceIfExists | krn::open::CreateIfNew,
                           krn::mode::ReadWrite | krn::mode::DenyWrite);
    if (rc == 0) {
        // An empty file can be created on a full volume: the log counts as created only when
        // it can take a line.
        std::uint32_t written = 0;
        std::uint64_t position = 0;
        rc = krn::Write(h, "\n", 1, written);
        if (rc == 0 && written != 1) rc = krn::err::WriteFault;
        // Takes the trial byte out again. Cutting the file does not move the write position, so
        // that is set back as well; otherwise the first line would start at offset 1.
        if (rc == 0) rc = krn::SetSize(h, 0);
        if (rc == 0) rc = krn::SetPosition(h, 0, krn::Origin::Begin, position);
        if (rc != 0) krn::Close(h);
    }
    if (rc != 0) {
        ReportLogFailure(psz_logfilename, rc);
        return;
    }
    // OutputLine needs the name later if a write fails; CloseLogFile does not clear it, so it is
    // still there after the log was closed.
    std::snprintf(sz_LogFileName, sizeof sz_LogFileName, "%s", psz_logfilename);
    fp_LogFile = h;
}

// May be called again or without an open log; the handle is reset so that a later OutputLine does
// not write to a closed file.
void CloseLogFile() {
    if (fp_LogFile == krn::kNoFile) return;
    krn::Close(fp_LogFile);
    fp_LogFile = krn::kNoFile;
}

// Needs uc_Driveletter, which InterpretCommandLine sets. The results of the attrib commands are
// not looked at, and a command that would not fit its buffer is skipped.
void ResetFiles() {
    for (const char* const* ppsz = apszResetFiles; *ppsz; ++ppsz) {
        char sz_command[KELM_LINESIZE];
        if (!FormatInto(sz_command, sizeof sz_command, "attrib %c:%s -h -s -r>nul", uc_Driveletter, *ppsz)) continue;
        RunCommand(sz_command);
    }
}

// ---------------------------------------------------------------------------------------------
// Installation checks

BOOL VerifyVolumeLabel(const char* psz_diskname) {
    // The kernel counts drives from 1, so 'A' gives 1 and 'B' gives 2. The letter must be upper
    // case; FindDisketteDrive stores it that way.
    ULONG ul_drive = static_cast<ULONG>(static_cast<unsigned char>(sz_SourceDirectory[0]) - 'A' + 1);
    FSINFODATA info{};
    krn::Rc rc = krn::VolumeStats(ul_drive, krn::kFsVolumeLabel, &info, sizeof info);
    if (rc != 0) {
        OutputFormatted("'KrnVolumeStats' error: return code %u", rc);
        return FALSE;
    }
    // Ends the label within its field before it is compared as a string.
    info.szVolumeLabelName[sizeof info.szVolumeLabelName - 1] = '\0';
    if (SameTextIgnoringCase(info.szVolumeLabelName, psz_diskname)) return TRUE;
    OutputLine("");
    OutputLine("Incorrect diskette");
    OutputLine("");
    return FALSE;
}

// TRUE means that the given drive is the one the machine was started from, which is the case a
// KELM_BOOTDR row refuses. The drive letter may be in either case.
BOOL VerifyBootPartition(char uc_driveletter) {
    ULONG ul_drive = static_cast<ULONG>(UpperLetter(uc_driveletter) - 'A' + 1);
    SYSINFODATA info{};
    krn::Rc rc = krn::MachineStats(krn::kSysBootDrive, krn::kSysBootDrive, &info, sizeof info);
    if (rc != 0) {
        OutputFormatted("'KrnMachineStats' error: return code %u", rc);
        return FALSE;
    }
    return info.ulBootDrive == ul_drive ? TRUE : FALSE;
}

// Any search failure counts as absent, be it a missing file, a missing path or a drive that is not
// ready. The name may hold wildcards, as only the first match matters. The search handle is closed
// before answering.
BOOL VerifyFileExists(const char* psz_filename) {
    krn::HDir h = 0;
    krn::FindEntry entry;
    if (krn::FindFirst(psz_filename, krn::attr::Normal, h, entry) != 0) return FALSE;
    krn::FindClose(h);
    return TRUE;
}

// Free bytes are sectors per unit times free units times bytes per sector. A failed query is
// reported and answers 0, so a KELM_DSPACE row that needs space then fails.
ULONG DetermineAvailableDiskSpace(char uc_driveletter) {
    ULONG ul_drive = static_cast<ULONG>(UpperLetter(uc_driveletter) - 'A' + 1);
    FSALLOCDATA alloc{};
    krn::Rc rc = krn::VolumeStats(ul_drive, krn::kFsAllocation, &alloc, sizeof alloc);
    if (rc != 0) {
        OutputFormatted("'KrnVolumeStats' error: return code %u", rc);
        return 0;
    }
    // Held at the largest 32-bit count on drives with 4 GiB or more free.
    std::uint64_t ull_free = static_cast<std::uint64_t>(alloc.ulSectorsPerUnit) * alloc.ulUnitsAvailable;
    // Testing the sector count first keeps the next product within 64 bits. With 8 sectors per
    // unit and 1,200,000 free units there are 9,600,000 sectors; at 512 bytes that is
    // 4,915,200,000, which is held at 0xFFFFFFFF.
    if (ull_free > 0xFFFFFFFFull) return 0xFFFFFFFF;
    ull_free *= alloc.usBytesPerSector;
    return ull_free > 0xFFFFFFFFull ? 0xFFFFFFFF : static_cast<ULONG>(ull_free);
}

// ---------------------------------------------------------------------------------------------
// Kernel version matching

static void OutputWithEmptyLine(const char* psz_format, const char* psz_file) __attribute__((format(printf, 1, 0)));
static void OutputWithEmptyLine(const char* psz_format, const char* psz_file) {
    char sz_message[KELM_MESSAGESIZE];
    std::snprintf(sz_message, sizeof sz_message, psz_format, psz_file);
    OutputLine(sz_message);
    OutputLine("");
}

// Fills `pszVersion`, which must hold KELM_VERSIONSIZE bytes, with a level such as "2.30" and
// answers 0. The level comes from the description field, or from GetRevision when the description
// cannot be read. On each failure the reason is printed and `pszVersion` is left empty.
ULONG GetVersion(const char* pszFileName, char* pszVersion) {
    char szDescr[KELM_DESCRSIZE];
    ULONG rc = GetDescription(szDescr, pszFileName);
    if (rc == krn::err::FileNotFound || rc == krn::err::PathNotFound || rc == krn::err::OpenFailed) {
        OutputWithEmptyLine("Error: File %s does not exist.", pszFileName);
        pszVersion[0] = '\0';
        return rc;
    }
    if (rc != 0) {
        // The file is there but gave no description, so GetRevision is tried before giving up.
        if (GetRevision(pszVersion, pszFileName)) return 0;
        OutputWithEmptyLine("Error: %s does not contain a description field.", pszFileName);
        pszVersion[0] = '\0';
        return 1;
    }
    ULONG ulMaj = 0, ulMin = 0;
    char* pszVendor = nullptr;
    // A version that does not fit its 9 characters is refused rather than cut, so that two
    // different levels never look alike.
    if (GetVerFromDescr(szDescr, &ulMaj, &ulMin, &pszVendor) &&
        FormatInto(pszVersion, KELM_VERSIONSIZE, "%u.%d", ulMaj, static_cast<int>(ulMin)))
        return 0;
    // Reached both when no version was recognised and when its text was too long for the buffer.
    OutputWithEmptyLine("Error: %s does not contain a valid version in its description field.", pszFileName);
    pszVersion[0] = '\0';
    return 1;
}

// Compares the level of the installed kernel with the debug files. With diskettes both kernels are
// read and their levels compared. With a source path the retail level selects a subdirectory, and
// the debug kernel only has to exist there. That branch lengthens sz_SourceDirectory, so it must
// run just once in a run.
BOOL CheckVersion() {
    char sz_RetailKernel[KELM_PATHSIZE];
    char sz_DebugKernel[KELM_PATHSIZE];
    char sz_RetailVersion[KELM_VERSIONSIZE];
    char sz_DebugVersion[KELM_VERSIONSIZE];

    std::snprintf(sz_RetailKernel, sizeof sz_RetailKernel, "%c:\\VYRKRNL", uc_Driveletter);
    if (GetVersion(sz_RetailKernel, sz_RetailVersion) != 0) {
        OutputFormatted("Could not extract retail kernel level from %s", sz_RetailKernel);
        return FALSE;
    }

    if (fDisketteSource) {
        // The path is only "A:" or "B:", so the name follows without a backslash.
        std::snprintf(sz_DebugKernel, sizeof sz_DebugKernel, "%sVYRKRNLD", sz_SourceDirectory);
        if (GetVersion(sz_DebugKernel, sz_DebugVersion) != 0) {
            OutputFormatted("Could not extract debug kernel level from %s", sz_DebugKernel);
            return FALSE;
        }
        // The levels are compared as text, so "2.3" and "2.30" count as different.
        if (std::strcmp(sz_RetailVersion, sz_DebugVersion) != 0) {
            OutputLine("Retail and debug kernel are not at the same levels.");
            return FALSE;
        }
    } else {
        for (char* p = sz_RetailVersion; *p; ++p)
            if (*p == '.') *p = '_';
        // The level names a subdirectory of the source and goes into every later command: a
        // level text read from the file that a directory name or a command line cannot hold
        // is refused.
        if (!TextIsCommandSafe(sz_RetailVersion, TRUE)) {
            OutputFormatted("The level of %s cannot name a source subdirectory", sz_RetailKernel);
            return FALSE;
        }
        // The path still ends in the backslash that InterpretCommandLine saw to, so the level can
        // follow directly.
        std::size_t ul_length = std::strlen(sz_SourceDirectory);
        std::size_t ul_level = std::strlen(sz_RetailVersion);
        if (ul_length + ul_level >= sizeof sz_SourceDirectory) {
            OutputFormatted("No debug files to match the version of %s", sz_RetailKernel);
            return FALSE;
        }
        // Copies the NUL too. From here on the path ends without a backslash, which is why the
        // next format supplies one. The level stays in the path even if the debug kernel is then
        // not found; InstallDebugVersion ends the run in that case.
        std::memcpy(sz_SourceDirectory + ul_length, sz_RetailVersion, ul_level + 1);
        if (!FormatInto(sz_DebugKernel, sizeof sz_DebugKernel, "%s\\VYRKRNLD", sz_SourceDirectory) ||
            !VerifyFileExists(sz_DebugKernel)) {
            OutputFormatted("No debug files to match the version of %s", sz_RetailKernel);
            if (b_VerboseOutput) OutputFormatted("Couldn't find %s", sz_DebugKernel);
            return FALSE;
        }
    }
    if (b_VerboseOutput) OutputFormatted("Matching Version: %s", sz_RetailKernel);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Scripts and interpreter

// Reads keys until one is C or A (either case); answers TRUE for C. At the end of input the
// answer is A.
static BOOL AskContinue(const char* psz_prompt) {
    // Any other key prints the prompt again. At the end of input the key reads as 'A', which ends
    // the loop.
    for (;;) {
        OutputLine(psz_prompt);
        int key = ReadKeystroke('A');
        if (key == 'c' || key == 'C') return TRUE;
        if (key == 'a' || key == 'A') return FALSE;
    }
}

static void OutputTooLong(const char* psz_what) {
    OutputFormatted("Error: %s longer than %u characters, step refused", psz_what,
                    static_cast<unsigned>(KELM_LINESIZE - 1));
}

// Runs one menu entry's script row by row and answers the status the menu shows for it. The row
// type decides what the two strings mean: a format and its argument pattern, a message and a file
// name, or a message and a volume label. A check that does not pass ends the script at once; what
// earlier rows did is not undone.
ULONG InterpretExecData(char uc_driveletter, EXECDATAPTR execdataptr, ULONG ul_nentries) {
    if (!execdataptr) {
        OutputLine("Internal error: Execdataptr passed as NULL");
        return KELM_FAILED;
    }
    char sz_outputline[KELM_LINESIZE];
    char sz_directory[KELM_LINESIZE];
    char sz_filename[KELM_PATHSIZE];

    for (ULONG ul_row = 0; ul_row < ul_nentries; ++ul_row) {
        const EXECDATA& row = execdataptr[ul_row];
        switch (row.ucType) {
        case KELM_FINISH:
            return KELM_COMPLETE;

        case KELM_SYSTEM: {
            BOOL f_fits = FALSE;
            switch (row.pszString2[0]) {
            case '1':
                // The pattern character must agree with the placeholders in the row's text: '1'
                // supplies the source path and then the drive letter, '2' the letter twice, '3'
                // the letter once. A text with other placeholders would read arguments that were
                // not passed.
                f_fits = FormatInto(sz_outputline, sizeof sz_outputline, row.pszString1, sz_SourceDirectory, uc_driveletter);
                break;
            case '2':
                f_fits = FormatInto(sz_outputline, sizeof sz_outputline, row.pszString1, uc_driveletter, uc_driveletter);
                break;
            case '3':
                f_fits = FormatInto(sz_outputline, sizeof sz_outputline, row.pszString1, uc_driveletter);
                break;
            default:
                OutputFormatted("Internal error: argument pattern '%s' not known, command not run", row.pszString2);
                return KELM_FAILED;
            }
            // A cut command could act on a different file or directory than the one meant, so it
            // is refused as a whole.
            if (!f_fits) {
                OutputTooLong("Command line");
                return KELM_FAILED;
            }
            if (b_VerboseOutput) OutputLine(sz_outputline);
            errno = 0;
            int rc = RunCommand(sz_outputline);
            // errno was cleared before the command, so the value shown does not stem from an
            // earlier call. A nonzero code is only reported and the script goes on with the next
            // row.
            if (rc != 0) OutputFormatted("Return code: %d (error %d)", rc, errno);
            break;
        }

        case KELM_OUTPUT:
            // The letter is passed twice so that a message may name the drive once, twice or not
            // at all; unused arguments are ignored.
            if (!FormatInto(sz_outputline, sizeof sz_outputline, row.pszString1, uc_driveletter, uc_driveletter)) {
                OutputTooLong("Message");
                return KELM_FAILED;
            }
            OutputLine(sz_outputline);
            break;

        case KELM_PROMPT:
            if (!AskContinue(row.pszString1)) return KELM_ABORTED;
            break;

        case KELM_ANYKEY:
            OutputLine("Press any key to continue");
            ReadKeystroke(' ');
            break;

        case KELM_VOLUME:
            // There is no diskette to change when the files come from a source path; the break
            // leaves the switch and goes on to the next row.
            if (!fDisketteSource) break;
            for (;;) {
                if (!FormatInto(sz_outputline, sizeof sz_outputline, row.pszString1, sz_SourceDirectory[0])) {
                    OutputTooLong("Message");
                    return KELM_FAILED;
                }
                OutputLine(sz_outputline);
                if (!AskContinue("Type C to continue, or A to abort:")) return KELM_ABORTED;
                // This break leaves the asking loop. With a wrong label the request is shown
                // again, until the right diskette is in or the user aborts.
                if (VerifyVolumeLabel(row.pszString2)) break;
            }
            break;

        case KELM_BOOTDR:
            // The script must not go on for the drive the machine was started from, so a match is
            // the failing case.
            if (VerifyBootPartition(uc_driveletter)) {
                OutputLine("");
                OutputLine(row.pszString1);
                OutputLine(row.pszString2);
                OutputLine("");
                return KELM_FAILED;
            }
            break;

        case KELM_EXISTS:
        case KELM_ABSENT: {
            if (!FormatInto(sz_filename, sizeof sz_filename, row.pszString2, uc_driveletter)) {
                OutputTooLong("File name");
                return KELM_FAILED;
            }
            BOOL f_exists = VerifyFileExists(sz_filename);
            // The two row types share the search and differ in which result stops the script:
            // KELM_EXISTS fails when the file is missing, KELM_ABSENT when it is found.
            if (row.ucType == KELM_EXISTS ? !f_exists : f_exists) {
                OutputLine("");
                OutputLine(row.pszString1);
                OutputLine("");
                return KELM_FAILED;
            }
            break;
        }

        case KELM_MAKDIR: {
            if (!FormatInto(sz_directory, sizeof sz_directory, row.pszString1, uc_driveletter)) {
                OutputTooLong("Directory name");
                return KELM_FAILED;
            }
            krn::FileStatus status;
            // An existing directory is left alone, which spares the user the error that md would
            // print when a script is run a second time.
            if (krn::QueryPathInfo(sz_directory, status) == 0 && (status.attributes & krn::attr::Directory)) break;
            // The three characters of "md " can make the command too long even though the
            // directory name itself fitted.
            if (!FormatInto(sz_outputline, sizeof sz_outputline, "md %s", sz_directory)) {
                OutputTooLong("Command line");
                return KELM_FAILED;
            }
            if (b_VerboseOutput) OutputLine(sz_outputline);
            RunCommand(sz_outputline);
            break;
        }

        case KELM_DSPACE: {
            float f_megabytes = 0.0f;
            // Text that is not a number asks for 0 bytes, and the check then passes.
            if (std::sscanf(row.pszString1, "%f", &f_megabytes) != 1) f_megabytes = 0.0f;
            double d_bytes = static_cast<double>(f_megabytes) * 1024.0 * 1024.0;
            // The need is held at the same top value as the free space. A row of "1.5" needs
            // 1,572,864 bytes; a row of "4096" would need 4,294,967,296 and is held at 0xFFFFFFFF,
            // which a drive with 4 GiB free still meets. Converting a larger value to ULONG
            // directly would be undefined.
            ULONG ul_needed = d_bytes <= 0.0 ? 0 : d_bytes >= 4294967295.0 ? 0xFFFFFFFF : static_cast<ULONG>(d_bytes);
            ULONG ul_free = DetermineAvailableDiskSpace(uc_driveletter);
            if (ul_free < ul_needed) {
                OutputLine("");
                OutputLine("Insufficient disk space ...");
                OutputFormatted("        Space available: %9u bytes", ul_free);
                OutputFormatted("        Space required : %9.1f Mb.", static_cast<double>(f_megabytes));
                return KELM_FAILED;
            }
            break;
        }

        case KELM_VERCHK:
            // With a source path the check was made before the menu, and a second CheckVersion
            // would append the level to the path again. A mismatch here counts as aborted, not as
            // failed.
            if (fDisketteSource && !CheckVersion()) return KELM_ABORTED;
            break;

        default:
            // A row of unknown type is reported and passed over; it does not stop the script.
            OutputFormatted("KELM_?????? - type %d", row.ucType);
            break;
        }
    }
    // Running out of rows counts as complete, just like a KELM_FINISH row.
    return KELM_COMPLETE;
}

// ---------------------------------------------------------------------------------------------
// Program frame and menu

// The menu frame, in the console's encoding: UTF-8, or the single bytes of code page 437 on a
// machine that selects it.
static const char* const apszFrameChars[][2] = {
    {"╔", "\xC9"}, {"╗", "\xBB"}, {"╚", "\xC8"}, {"╝", "\xBC"}, {"═", "\xCD"}, {"║", "\xBA"}, {"╤", "\xD1"},
    {"╧", "\xCF"}, {"╪", "\xD8"}, {"╠", "\xCC"}, {"╣", "\xB9"}, {"╟", "\xC7"}, {"╢", "\xB6"}, {"─", "\xC4"},
    {"│", "\xB3"}, {"┼", "\xC5"}, {"├", "\xC3"}, {"┤", "\xB4"}, {"┴", "\xC1"},
};

// Sends a frame line to OutputLine, after turning its UTF-8 frame characters into single bytes
// when the console uses code page 437. Each table entry is a complete character, so none is the
// beginning of another and the order of the table does not matter.
static void OutputFrameLine(const char* psz_line) {
    if (!krn::CodePage437()) {
        OutputLine(psz_line);
        return;
    }
    std::string converted;
    for (const char* p = psz_line; *p;) {
        bool replaced = false;
        for (const auto& pair : apszFrameChars) {
            std::size_t n = std::strlen(pair[0]);
            if (std::strncmp(p, pair[0], n) == 0) {
                converted += pair[1];
                p += n;
                replaced = true;
                break;
            }
        }
        // Whatever is not in the table, such as titles, digits and blanks, is copied byte by byte.
        if (!replaced) converted += *p++;
    }
    OutputLine(converted.c_str());
}

static const char sz_MenuPrologue1[] = "  ╔════════╤═══════════════════════════════╤═══════╤═══════════╗";
static const char sz_MenuPrologue2[] = "  ║ Option │           Description         │ Drive │  Status   ║";
static const char sz_MenuPrologue3[] = "  ╠════════╪═══════════════════════════════╪═══════╪═══════════╣";
// The widths match the frame lines above and below. The title is padded to 29 characters but not
// cut, so a longer one pushes the right border out.
static const char sz_MenuRow[] = "  ║   %2d   │ %-29s │   %c:  │ %s ║";
static const char sz_MenuDashDivider[] = "  ║        ├───────────────────────────────┤       │           ║";
static const char sz_MenuSolidDivider[] = "  ╟────────┼───────────────────────────────┼───────┼───────────╢";
static const char sz_MenuEpilogue1[] = "  ╟────────┼───────────────────────────────┴───────┴───────────╢";
static const char sz_MenuEpilogue2[] = "  ║    E   │  Exit                                             ║";
static const char sz_MenuEpilogue3[] = "  ╚════════╧═══════════════════════════════════════════════════╝";

// Clears the screen first, so anything printed earlier that the user must still see has to be
// repeated or held back until after this call.
void DisplayCopyright() {
    RunCommand("cls");
    OutputFormatted("VYR %s", Program.pszTitle);
    OutputFormatted("   %-8s: Version %s %s %s", Program.pszName, Program.pszVersion, Program.szCompileDate,
                    Program.szCompileTime);
    OutputFormatted("   %-8s: Version %s %s %s", szUtilName, szUtilVersion, szUtilDate, szUtilTime);
    OutputLine("");
    OutputFormatted("   {%s}        D E B U G   I N S T A L L       {v %s}", Program.pszName, Program.pszVersion);
}

void DisplayMenu(char uc_driveletter) {
    OutputLine("");
    OutputFrameLine(sz_MenuPrologue1);
    OutputFrameLine(sz_MenuPrologue2);
    OutputFrameLine(sz_MenuPrologue3);
    for (ULONG i = 0; i < ul_NMenuEntries; ++i) {
        const MENUDATA& entry = MasterMenu[i];
        // Keeps the index within psz_status if an entry carries a status code above KELM_ABORTED.
        ULONG ul_status = entry.ulStatus <= KELM_ABORTED ? entry.ulStatus : KELM_NONE;
        char sz_row[KELM_MESSAGESIZE];
        // The number shown is the index plus 1, and InstallDebugVersion turns the key back the
        // same way. One key makes the choice, so digits can reach nine entries.
        std::snprintf(sz_row, sizeof sz_row, sz_MenuRow, static_cast<int>(i + 1), entry.szTitle, uc_driveletter,
                      psz_status[ul_status]);
        OutputFrameLine(sz_row);
        if (entry.ulDividerFollows == 1) OutputFrameLine(sz_MenuDashDivider);
        else if (entry.ulDividerFollows == 2) OutputFrameLine(sz_MenuSolidDivider);
    }
    OutputFrameLine(sz_MenuEpilogue1);
    OutputFrameLine(sz_MenuEpilogue2);
    OutputFrameLine(sz_MenuEpilogue3);
    OutputLine("");
    OutputLine("Please input your selection:");
}

// Reads options and drive letter in any order and answers whether a letter was given. The first
// argument that starts with a letter supplies it and opens the log; later ones are ignored, as are
// unknown options. `psz_logfilename` must hold KELM_LOGNAMESIZE bytes and stays unchanged without
// a drive letter.
BOOL InterpretCommandLine(int argc, char* argv[], char* /*envp*/[], char* psz_logfilename) {
    BOOL f_drive = FALSE;
    f_SourceTooLong = FALSE;
    for (int i = 1; i < argc; ++i) {
        const char* psz_arg = argv[i];
        if (psz_arg[0] == '-' || psz_arg[0] == '/') {
            switch (psz_arg[1]) {
            case 'v':
            case 'V':
                b_VerboseOutput = TRUE;
                break;
            case 's':
            case 'S': {
                fDisketteSource = FALSE;
                const char* psz_path = psz_arg + 2;
                std::size_t ul_length = std::strlen(psz_path);
                BOOL f_slash = ul_length > 0 && psz_path[ul_length - 1] == '\\';
                // Room is needed for the path, a backslash if it has none, and the NUL. A path
                // that already ends in a backslash may thus be one character longer.
                if (ul_length + (f_slash ? 0 : 1) >= sizeof sz_SourceDirectory) {
                    f_SourceTooLong = TRUE;   // refused at start-up
                    sz_SourceDirectory[0] = '\0';
                    break;
                }
                // A later -s replaces an earlier one, including one that was too long. A bare -s
                // stores just a backslash.
                f_SourceTooLong = FALSE;
                std::memcpy(sz_SourceDirectory, psz_path, ul_length + 1);
                if (!f_slash) std::strcat(sz_SourceDirectory, "\\");
                break;
            }
            default:
                break;
            }
        } else if (!f_drive && IsLetter(psz_arg[0])) {
            uc_Driveletter = psz_arg[0];
            std::snprintf(psz_logfilename, KELM_LOGNAMESIZE, "%c:\\%s.log", uc_Driveletter, Program.pszName);
            OpenLogFile(psz_logfilename);
            f_drive = TRUE;
        }
    }
    if (!f_drive) {
        const char* h = Program.pszHeading;
        std::printf("[%s]   {%s}        D E B U G   I N S T A L L       {v %s}\n", h, Program.pszName, Program.pszVersion);
        std::printf("[%s]\n", h);
        std::printf("[%s]  Error:  Drive letter not supplied ...\n", h);
        std::printf("[%s]\n", h);
        std::printf("[%s]       Usage:      %s    x\n", h, Program.pszName);
        std::printf("[%s]\n", h);
        std::printf("[%s}  (where  x is the install drive letter)\n", h);
        std::fflush(stdout);
    }
    // Written after the loop so that the line reaches the log even when -v stands before the drive
    // letter.
    if (b_VerboseOutput) OutputLine("Verbose output mode selected");
    return f_drive;
}

// One failed entry outweighs everything else and gives 2; otherwise one completed entry is enough
// for 0, and 1 means that nothing was completed. An entry run twice counts with its last status.
// Complete plus Aborted gives 0, Complete plus Failed gives 2.
ULONG SummaryResult() {
    ULONG ul_result = 1;
    for (ULONG i = 0; i < ul_NMenuEntries; ++i) {
        if (MasterMenu[i].ulStatus == KELM_FAILED) return 2;
        if (MasterMenu[i].ulStatus == KELM_COMPLETE) ul_result = 0;
    }
    return ul_result;
}

// Finds the diskette drive that holds KELMORA.DOC; the source path becomes "A:" or "B:".
static void FindDisketteDrive() {
    // Probing a drive without a diskette would otherwise bring up the system's error popup. The
    // setting is restored at the end, which all three branches reach.
    krn::SetErrorPopups(false);
    f_NoDisketteDrive = FALSE;
    sz_SourceDirectory[1] = ':';
    sz_SourceDirectory[2] = '\0';
    if (VerifyFileExists("A:\\KELMORA.DOC")) {
        sz_SourceDirectory[0] = 'A';
    } else if (VerifyFileExists("B:\\KELMORA.DOC")) {
        sz_SourceDirectory[0] = 'B';
    } else {
        // Neither drive holds the first diskette now: the diskette steps ask for it in A:.
        sz_SourceDirectory[0] = 'A';
        f_NoDisketteDrive = TRUE;
    }
    krn::SetErrorPopups(true);
}

// Refuses a source path that the scripts' commands could not carry safely. Answers TRUE when
// the run may go on.
static BOOL CheckSourcePath() {
    // The path "A:" or "B:" is built by FindDisketteDrive and needs no check.
    if (fDisketteSource) return TRUE;
    ULONG ul_max = MaxSourcePathLength();
    // A path too long for its buffer was not stored, so its length reads as 0 and the flag has to
    // be tested as well.
    if (f_SourceTooLong || std::strlen(sz_SourceDirectory) > ul_max) {
        OutputFormatted("Error: The source path given with -s is too long (at most %u characters).", ul_max);
        return FALSE;
    }
    // FALSE because a path may hold backslashes and a colon.
    if (!TextIsCommandSafe(sz_SourceDirectory, FALSE)) {
        OutputFormatted("Error: The source path '%s' contains a blank or one of the characters", sz_SourceDirectory);
        OutputLine("       & | < > \" % ^ that the command shell treats specially; it is not used.");
        return FALSE;
    }
    return TRUE;
}

// Runs the whole program: command line, source check, version check, menu loop and summary.
// Answers 0 when a step was completed and none failed, 1 when none was completed or failed, 2 for
// a failed step or a refused command line, and 3 when no matching debug kernel is found on a
// source path. The source path must be checked before CheckVersion extends it and before a command
// uses it.
ULONG InstallDebugVersion(int argc, char* argv[], char* envp[]) {
    char psz_logfilename[KELM_LOGNAMESIZE] = "";
    // Without a drive letter no log was opened, so there is none to close here.
    if (!InterpretCommandLine(argc, argv, envp, psz_logfilename)) return 2;
    if (!CheckSourcePath()) {
        CloseLogFile();
        return 2;
    }
    if (fDisketteSource) FindDisketteDrive();
    DisplayCopyright();
    if (f_NoDisketteDrive) {
        OutputLine("");
        OutputLine("Warning: KELMORA.DOC was found in neither drive A: nor B:.");
        OutputLine("         Insert the debug diskettes in drive A: when asked for them.");
    }
    // With a source path the level must be in the path before the first script runs. With
    // diskettes this waits for a KELM_VERCHK row.
    if (!fDisketteSource && !CheckVersion()) {
        CloseLogFile();
        return 3;
    }
    ResetFiles();

    for (;;) {
        DisplayMenu(uc_Driveletter);
        int key = 0;
        for (;;) {
            key = ReadKeystroke('E');
            if (key == 'E' || key == 'e') break;
            // '1' gives index 0. Keys below '1' wrap to large values, '0' to 255 for example, so
            // the one comparison refuses them along with digits past the last entry.
            UCHAR uc_index = static_cast<UCHAR>(key - '1');
            if (uc_index < ul_NMenuEntries) break;
            OutputLine("Invalid option, please make another selection:");
            OutputLine("");
        }
        if (key == 'E' || key == 'e') break;
        MENUDATA& entry = MasterMenu[static_cast<UCHAR>(key - '1')];
        entry.ulStatus = InterpretExecData(uc_Driveletter, entry.ExecDataPtr, entry.ulNEntries);
        // Completing an entry blanks the status of the one it undoes, so the menu and
        // SummaryResult no longer count that one. A negative `sOpposite` means there is none, and
        // the upper bound keeps the index inside MasterMenu.
        if (entry.ulStatus == KELM_COMPLETE && entry.sOpposite >= 0 &&
            static_cast<ULONG>(entry.sOpposite) < ul_NMenuEntries)
            MasterMenu[entry.sOpposite].ulStatus = KELM_NONE;
    }

    ULONG ul_result = SummaryResult();
    OutputLine("");
    if (ul_result == 0) {
        // With a source path the attributes are cleared once more, now on the files as the
        // completed steps left them.
        if (!fDisketteSource) ResetFiles();
        OutputLine("Installation successful !");
    } else if (ul_result == 1) {
        OutputLine("Installation aborted by user.");
    } else {
        OutputLine("Installation errors occurred.");
        OutputFormatted("Please check the log file '%s'.", psz_logfilename);
    }
    OutputLine("");
    OutputLine("*** Remember to make any necessary 'config.sys' changes ***");
    // Comes last so that the closing lines are still written to the log.
    CloseLogFile();
    return ul_result;
}
