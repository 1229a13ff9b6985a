// kelmora: program entry, program record, menu table and the five scripts.
#include <cstdio>
#include <cstring>

#include "kelmora/kelmora.h"

// Lays out the installer's work as tables and then hands over control. Each script is an array of
// rows, each a type with two strings, closed by a KELM_FINISH row. The menu table points at the
// scripts and stores their row counts, so the scripts must be defined before it. When
// KELMORA_LIBRARY is not defined, main stamps the build date and time into the program record,
// passes its arguments to InstallDebugVersion and turns the result into the exit code.
PROGDATA Program = {
    "kelmora",
    "KELMORA",
    "Brenvik Debug Kernel Installation Utility",
    "2.000",
    "",
    "",
};

// Field order follows EXECDATA. In KELM_SYSTEM rows the second string goes with the conversions in
// the command: "1" for %s then %c, "2" for two %c, "3" for a single %c, so a changed command needs
// its digit checked too. Row order matters: the kernel script copies vyrkrnl to vyrkrnl.rtl before
// vyrkrnld overwrites it, otherwise the retail kernel would be lost. That .rtl file also links two
// scripts, since the kernel script tests that it is absent and the restore script that it exists,
// deleting it only after copying it back.
#define ROW(type, s1, s2) {type, s1, s2}

// 1. Debugging utilities and symbol files.
const EXECDATA execdata_Utility[] = {
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_OUTPUT, "1. Installing the Debug Utilities / Symbols", ""),
    ROW(KELM_OUTPUT, "   ----------------------------------------", ""),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_SYSTEM, "attrib %c:\\vyrldr.msg  -h -s -a -r", "3"),
    ROW(KELM_EXISTS, "This is not a bootable VYR partition", "%c:\\vyrldr.msg"),
    ROW(KELM_DSPACE, "1.0", ""),
    ROW(KELM_VOLUME, "Insert 'Brenvik Debug Diskette 1' in drive %c.", "VYR DEBUG 1"),
    ROW(KELM_MAKDIR, "%c:\\vyr\\debug", ""),
    ROW(KELM_MAKDIR, "%c:\\vyr\\debug\\dll", ""),
    ROW(KELM_SYSTEM, "unpack %s\\symbols.pak     %c:", "1"),
    ROW(KELM_SYSTEM, "copy %s\\*.sys         %c:\\vyr\\debug\\dll", "1"),
    ROW(KELM_SYSTEM, "unpack %s\\utility.pak     %c:", "1"),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_OUTPUT, "Debug Utilities / Symbols Installation Complete !", ""),
    ROW(KELM_FINISH, "", ""),
};

// 2. The debug kernel.
const EXECDATA execdata_Kernel[] = {
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_OUTPUT, "2. Installing the Debug Kernel", ""),
    ROW(KELM_OUTPUT, "   ---------------------------", ""),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_ABSENT, "Debug kernel may already be installed", "%c:\\vyrkrnl.rtl"),
    ROW(KELM_DSPACE, "1.2", ""),
    ROW(KELM_VOLUME, "Insert 'Brenvik Debug Diskette 2' in drive %c.", "VYR DEBUG 2"),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_OUTPUT, "Ensuring the debug kernel and retail kernel levels match.", ""),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_VERCHK, "", ""),
    ROW(KELM_SYSTEM, "attrib %c:\\vyrkrnl* -h -s -a -r", "3"),
    ROW(KELM_SYSTEM, "attrib %c:\\vyrldr* -h -s -a -r", "3"),
    ROW(KELM_SYSTEM, "copy   %c:\\vyrkrnl %c:\\vyrkrnl.rtl", "2"),
    ROW(KELM_SYSTEM, "copy   %c:\\vyrldr %c:\\vyrldr.rtl", "2"),
    ROW(KELM_SYSTEM, "copy   %s\\vyrkrnld %c:\\vyrkrnl", "1"),
    ROW(KELM_SYSTEM, "unpack   %s\\vyrkrnl.pak  %c:", "1"),
    ROW(KELM_OUTPUT, "Retail kernel has been saved as '%c:\\vyrkrnl.rtl'", ""),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_OUTPUT, "Debug Kernel Installation Complete !", ""),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_OUTPUT, "Remember to make the following change to 'config.sys'", ""),
    ROW(KELM_OUTPUT, "(and remember to reboot after exiting from 'kelmora')", ""),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_OUTPUT, "   Make sure there is a /Cn switch at the end of the", ""),
    ROW(KELM_OUTPUT, "   GXDD.SYS line", ""),
    ROW(KELM_OUTPUT, "   (where n is the com port number for the debug output)", ""),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_ANYKEY, "", ""),
    ROW(KELM_FINISH, "", ""),
};

// 3. The debug window system.
const EXECDATA execdata_GX[] = {
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_OUTPUT, "3. Installing the Debug Version of GX", ""),
    ROW(KELM_OUTPUT, "   ----------------------------------", ""),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_EXISTS, "You must install the utility / symbol files before debug GX", "%c:\\vyr\\debug\\dll\\gxdd.sys"),
    ROW(KELM_DSPACE, "1.2", ""),
    ROW(KELM_VOLUME, "Insert 'Brenvik Debug Diskette 1'in drive %c.", "VYR DEBUG 1"),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_SYSTEM, "unpack %s\\debuggx.pak   %c:", "1"),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_OUTPUT, "Debug GX Installation Complete !", ""),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_OUTPUT, "Remember to make the following changes to 'config.sys'", ""),
    ROW(KELM_OUTPUT, "(and remember to reboot after exiting from 'kelmora')", ""),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_OUTPUT, "1. Add '%c:\\vyr\\debug\\dll;' at the beginning of the", ""),
    ROW(KELM_OUTPUT, "   LIBPATH statement.", ""),
    ROW(KELM_OUTPUT, "2. Alter the 'GXDD.SYS' to read:", ""),
    ROW(KELM_OUTPUT, "      'device=%c:\\vyr\\DEBUG\\DLL\\gxdd.sys /Cn'", ""),
    ROW(KELM_OUTPUT, "   (where n is the com port number for the debug output)", ""),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_ANYKEY, "", ""),
    ROW(KELM_FINISH, "", ""),
};

// 4. Back to the retail kernel.
const EXECDATA execdata_RevertK[] = {
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_OUTPUT, "4. Restoring the Retail Kernel", ""),
    ROW(KELM_OUTPUT, "   ---------------------------", ""),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_EXISTS, "Retail version is already active (or not available)", "%c:\\vyrkrnl.rtl"),
    ROW(KELM_SYSTEM, "attrib %c:\\vyrkrnl*    -h -s -a -r", "3"),
    ROW(KELM_SYSTEM, "copy   %c:\\vyrkrnl.rtl %c:\\vyrkrnl", "2"),
    ROW(KELM_SYSTEM, "del    %c:\\vyrkrnl.rtl", "3"),
    ROW(KELM_SYSTEM, "attrib %c:\\vyrldr*    -h -s -a -r", "3"),
    ROW(KELM_SYSTEM, "copy   %c:\\vyrldr.rtl %c:\\vyrldr", "2"),
    ROW(KELM_SYSTEM, "del    %c:\\vyrldr.rtl", "3"),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_OUTPUT, "Retail Kernel Restoration Complete !", ""),
    ROW(KELM_FINISH, "", ""),
};

// 5. Back to the retail window system: only the configuration changes to make by hand.
const EXECDATA execdata_RevertP[] = {
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_OUTPUT, "5. Restoring the Retail Version of GX", ""),
    ROW(KELM_OUTPUT, "   ----------------------------------", ""),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_EXISTS, "Debug  version of GX is not currently active", "%c:\\vyr\\debug\\dll\\gxwin.dll"),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_OUTPUT, "Make the following changes to your 'config.sys' file", ""),
    ROW(KELM_OUTPUT, "then reboot :", ""),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_OUTPUT, "(a) Remember to direct the GXDD.SYS line back to the", ""),
    ROW(KELM_OUTPUT, "    %c:\\vyr directory !", ""),
    ROW(KELM_OUTPUT, "           i.e. 'device=%c:\\VYR\\gxdd.sys /Cn'", ""),
    ROW(KELM_OUTPUT, "   (where n is the debug terminal com port number)", ""),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_OUTPUT, "(b) Remove %c:\\vyr\\debug\\dll;' from the beginning", ""),
    ROW(KELM_OUTPUT, "    of the LIBPATH statement.", ""),
    ROW(KELM_OUTPUT, "", ""),
    ROW(KELM_ANYKEY, "", ""),
    ROW(KELM_FINISH, "", ""),
};

#undef ROW

// Works only on a real array whose size is known here. Given a pointer it would still compile but
// divide the pointer's size by the row's: with 8-byte pointers a packed row takes 17 bytes, so the
// 16-row script gives 272 / 17 = 16, while a pointer would give 8 / 17 = 0. The count includes the
// KELM_FINISH row.
#define NROWS(script) static_cast<ULONG>(sizeof(script) / sizeof((script)[0]))

// The fifth value of an entry is the zero-based index of the entry that undoes it, or -1 for none.
// The links run both ways: entry 1 (debug kernel) names 3 and entry 3 names 1, and 2 and 4 pair
// likewise. Inserting or moving an entry therefore means renumbering these links. Titles must fit
// 31 characters plus the NUL. The array is not const because the status, KELM_NONE at the start,
// is part of each entry.
MENUDATA MasterMenu[] = {
    {"Install utilities / symbols", KELM_NONE, execdata_Utility, NROWS(execdata_Utility), -1, 0},
    {"Install debug  kernel", KELM_NONE, execdata_Kernel, NROWS(execdata_Kernel), 3, 0},
    {"Install debug  GX", KELM_NONE, execdata_GX, NROWS(execdata_GX), 4, 2},
    {"Restore retail kernel", KELM_NONE, execdata_RevertK, NROWS(execdata_RevertK), 1, 0},
    {"Restore retail GX", KELM_NONE, execdata_RevertP, NROWS(execdata_RevertP), 2, 0},
};
// The header declares MasterMenu without a size, so other modules cannot apply sizeof to it and
// need this count. The header's extern declaration also gives this const external linkage, which a
// const at namespace scope would otherwise lack.
const ULONG ul_NMenuEntries = NROWS(MasterMenu);

// These checks pin the row counts, closing row included, so a row added or dropped by accident
// stops the build. A deliberate change has to update the number here; the menu's own counts follow
// by themselves through NROWS.
static_assert(sizeof(execdata_Utility) / sizeof(EXECDATA) == 16);
static_assert(sizeof(execdata_Kernel) / sizeof(EXECDATA) == 30);
static_assert(sizeof(execdata_GX) / sizeof(EXECDATA) == 23);
static_assert(sizeof(execdata_RevertK) / sizeof(EXECDATA) == 14);
static_assert(sizeof(execdata_RevertP) / sizeof(EXECDATA) == 19);
// A sixth entry would fail here, a reminder to check the opposite indices as well, which the
// compiler cannot verify.
static_assert(sizeof(MasterMenu) / sizeof(MENUDATA) == 5);

#ifndef KELMORA_LIBRARY
// Printed with fputs, so a percent sign added to this text would need no doubling. The options and
// exit codes are written out by hand and must be kept in step with the code that implements them.
static const char kHostUsage[] =
    "usage: kelmora DRIVE [-v] [-sPATH]\n"
    "\n"
    "The debug kernel installer, a VYR program: start it on a machine with\n"
    "  vyr run DIR 'A:\\KELMORA.EXE' c\n"
    "  DRIVE    the install drive (the boot drive, c)\n"
    "  -v       shows every command before it runs\n"
    "  -sPATH   takes the files from the directory PATH (one subdirectory per kernel level)\n"
    "           instead of the debug diskettes\n"
    "Exit code: 0 something installed, 1 nothing done, 2 an error, 3 the kernel levels differ.\n";

// Leaving main out under KELMORA_LIBRARY lets another program link these tables and supply its own
// entry point.
int main(int argc, char* argv[], char* envp[]) {
    // The count is tested first, so argv[1] is read only when it exists. Help is recognised only
    // as the sole argument: "kelmora c -h" has argc 3 and goes on to InstallDebugVersion.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kHostUsage, stdout);
        return 0;
    }
    // Must come before InstallDebugVersion, since both stamp fields start out empty. __DATE__ has
    // 11 characters, so with its NUL it takes 12 of the 16 bytes. The stamp tells when this source
    // was compiled, so rebuilding only other modules leaves it unchanged.
    std::snprintf(Program.szCompileDate, sizeof Program.szCompileDate, "%s", __DATE__);
    // __TIME__ has the form hh:mm:ss, 9 bytes with the NUL.
    std::snprintf(Program.szCompileTime, sizeof Program.szCompileTime, "%s", __TIME__);
    // The cast keeps the documented codes 0 to 3 unchanged.
    return static_cast<int>(InstallDebugVersion(argc, argv, envp));
}
#endif
