// kelmora: the debug kernel installer. Records, tables and operations shared by its modules:
// KELMORA (entry, program record, menu table, scripts), VERCHECK (descriptions and revisions
// of executable files) and DBUGUTIL (command line, banner, menu loop, interpreter, checks,
// level check, output and log).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/kernel/files.h"

typedef std::uint32_t ULONG;
typedef std::uint8_t UCHAR;
typedef std::int16_t SHORT;
typedef std::uint16_t USHORT;
typedef std::uint32_t BOOL;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Buffer sizes.
inline constexpr std::size_t KELM_PATHSIZE = 260;      // paths, including the NUL
inline constexpr std::size_t KELM_LINESIZE = 128;      // a formatted message or command line
inline constexpr std::size_t KELM_LOGNAMESIZE = 64;    // the log-file name
inline constexpr std::size_t KELM_VERSIONSIZE = 10;    // a version text, at most 9 characters
inline constexpr std::size_t KELM_MESSAGESIZE = 256;   // an error message naming a file
inline constexpr std::size_t KELM_DESCRSIZE = 1024;    // a module description

// Script results, also the menu's status values.
inline constexpr ULONG KELM_NONE = 0;
inline constexpr ULONG KELM_COMPLETE = 1;
inline constexpr ULONG KELM_FAILED = 2;
inline constexpr ULONG KELM_ABORTED = 3;

// Script row types.
inline constexpr UCHAR KELM_FINISH = 0;
inline constexpr UCHAR KELM_SYSTEM = 1;
inline constexpr UCHAR KELM_OUTPUT = 2;
inline constexpr UCHAR KELM_PROMPT = 3;
inline constexpr UCHAR KELM_ANYKEY = 4;
inline constexpr UCHAR KELM_VOLUME = 5;
inline constexpr UCHAR KELM_BOOTDR = 6;
inline constexpr UCHAR KELM_EXISTS = 7;
inline constexpr UCHAR KELM_ABSENT = 8;
inline constexpr UCHAR KELM_MAKDIR = 9;
inline constexpr UCHAR KELM_DSPACE = 10;
inline constexpr UCHAR KELM_VERCHK = 11;

#pragma pack(push, 1)

// The program's identity.
struct PROGDATA {
    const char* pszName;
    const char* pszHeading;
    const char* pszTitle;
    const char* pszVersion;
    char szCompileDate[16];
    char szCompileTime[16];
};

// One script row.
struct EXECDATA {
    UCHAR ucType;
    const char* pszString1;
    const char* pszString2;
};
typedef const EXECDATA* EXECDATAPTR;

// One menu entry.
struct MENUDATA {
    char szTitle[32];
    ULONG ulStatus;
    EXECDATAPTR ExecDataPtr;
    ULONG ulNEntries;
    SHORT sOpposite;
    ULONG ulDividerFollows;
};

// Kernel answers: volume label (level 2), system information, allocation (level 1).
struct FSINFODATA {
    ULONG ulVolumeSerialNumber;
    UCHAR ucVolumeLabelLength;
    char szVolumeLabelName[64];
};
struct SYSINFODATA {
    ULONG ulBootDrive;
    ULONG ulPadding[15];
};
struct FSALLOCDATA {
    ULONG ulFileSystemID;
    ULONG ulSectorsPerUnit;
    ULONG ulAllocationUnits;
    ULONG ulUnitsAvailable;
    USHORT usBytesPerSector;
};

#pragma pack(pop)
static_assert(sizeof(FSINFODATA) == 69);
static_assert(sizeof(SYSINFODATA) == 64);
static_assert(sizeof(FSALLOCDATA) == 18);

// KELMORA: the program record, the menu table and the scripts.
extern PROGDATA Program;
extern MENUDATA MasterMenu[];
extern const ULONG ul_NMenuEntries;
extern const EXECDATA execdata_Utility[];
extern const EXECDATA execdata_Kernel[];
extern const EXECDATA execdata_GX[];
extern const EXECDATA execdata_RevertK[];
extern const EXECDATA execdata_RevertP[];

// Run-wide state (DBUGUTIL).
extern char uc_Driveletter;
extern BOOL fDisketteSource;
extern char sz_SourceDirectory[KELM_PATHSIZE];
extern BOOL b_VerboseOutput;
extern krn::HFile fp_LogFile;
extern const char* const psz_status[];
extern const char* const apszResetFiles[];

// Program frame and menu.
ULONG InstallDebugVersion(int argc, char* argv[], char* envp[]);
BOOL InterpretCommandLine(int argc, char* argv[], char* envp[], char* psz_logfilename);
void DisplayCopyright();
void DisplayMenu(char uc_driveletter);
ULONG SummaryResult();   // the run's result from the menu statuses: 0, 1 or 2

// Scripts and interpreter.
ULONG InterpretExecData(char uc_driveletter, EXECDATAPTR execdataptr, ULONG ul_nentries);

// Installation checks.
BOOL VerifyVolumeLabel(const char* psz_diskname);
BOOL VerifyBootPartition(char uc_driveletter);
BOOL VerifyFileExists(const char* psz_filename);
ULONG DetermineAvailableDiskSpace(char uc_driveletter);

// Kernel version matching (VERCHECK reads; DBUGUTIL decides).
ULONG GetDescription(char* pszDescrBuf, const char* pszFile);
BOOL GetVerFromDescr(char* pszDescr, ULONG* pulMaj, ULONG* pulMin, char** ppszVendor);
BOOL GetRevision(char* pszRev, const char* pszFile);
ULONG GetVersion(const char* pszFileName, char* pszVersion);
BOOL CheckVersion();

// Console output, log and file reset.
void OutputLine(const char* psz_outputstring);
void OpenLogFile(const char* psz_logfilename);
void CloseLogFile();
void ResetFiles();

// Safety of outside text that goes into command lines: TRUE when `psz_text` holds none of the
// characters the command shell gives a meaning of its own (redirection, pipes, quotes,
// variables, blanks and control characters); with `f_name` also none that a single directory
// name cannot hold (separators and wildcards).
BOOL TextIsCommandSafe(const char* psz_text, BOOL f_name);

// The longest source path (with its trailing backslash) for which every command of the
// scripts still fits the command line, a level subdirectory of up to 9 characters included.
ULONG MaxSourcePathLength();
