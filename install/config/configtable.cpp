// The update rows and the composition of each row's value.
#include <cstdio>
#include <cstring>

#include "install/config/configupdate.h"
#include "install/state.h"

// The kit's books in "BOOK\" (see the kit's product data); PROGREF21 opens the programming
// reference in three books, GXREF the whole library of seven with the window system first.
const char* const ProgRefBooks[ProgRefBookCount] = {"PROGREF.INF", "KRNREF.INF", "CREF.INF"};
const char* const GxRefBooks[GxRefBookCount] = {"GXREF.INF",   "QZREF.INF", "PROGREF.INF", "KRNREF.INF",
                                                "TOOLSREF.INF", "CREF.INF",  "ASMREF.INF"};
const char ProgRefBookList[] = "PROGREF.INF+KRNREF.INF+CREF.INF";
const char GxRefBookList[] = "GXREF.INF+QZREF.INF+PROGREF.INF+KRNREF.INF+TOOLSREF.INF+CREF.INF+ASMREF.INF";
const char HelpIndexValue[] = "EQMKWHLP.NDX";

const char* const ConfigUpdateVariables[ConfigRowCount] = {
    // Sample Programs
    "LIBPATH", "TMP", "HELP",
    // Online Information
    "LIBPATH", "PATH", "HELP", "BOOKSHELF", "PROGREF21", "GXREF", "HELPNDX",
    // Development Tools
    "LIBPATH", "HVXC", "HELP", "INCLUDE", "INCLUDE", "INCLUDE", "LIB", "PATH",
};

const char* const ConfigUpdateDirectories[ConfigRowCount] = {
    "DLL", "\\", "VYRHELP",
    "DLL", "VYRBIN", "VYRHELP", "BOOK", ProgRefBookList, GxRefBookList, HelpIndexValue,
    "DLL", "HVXC", "VYRHELP", "C\\VYRH", "C\\VYRH\\VDD", "ASM\\VYRINC", "VYRLIB", "VYRBIN",
};

const std::uint16_t ConfigUpdateCounts[3] = {3, 7, 8};

namespace {

bool Same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool IsWholeValue(const char* text) {
    return Same(text, ProgRefBookList) || Same(text, GxRefBookList) || Same(text, HelpIndexValue);
}

}  // namespace

int FirstConfigRow(int group) {
    int first = 0;
    for (int g = 0; g < group && g < 3; ++g) first += ConfigUpdateCounts[g];
    return first;
}

int ComposeConfigRow(int row, int group, char* value, StatementKind& kind, std::uint16_t& merge) {
    const char* variable = ConfigUpdateVariables[row];
    const char* directory = ConfigUpdateDirectories[row];
    if (std::strlen(directory) + std::strlen(TargetRoot) + 3 > ConfigValueSize) return 0;
    value[0] = 0;
    if (IsWholeValue(directory)) {
        std::snprintf(value, ConfigValueSize, "%s", directory);
        merge = 0;
    } else {
        merge = 1;
        const GroupRecord& g = Groups[group];
        char drive = g.driveIndex < DriveCount ? DriveNames[g.driveIndex][0] : 0;
        char shared = SharedDriveLetter();
        const char* root = Same(directory, "\\") ? "" : TargetRoot;
        const char* leaf = directory;
        // Group 0's HELP row, group 1's library, program and help rows and every LIBPATH row
        // name the shared drive: the directories that several groups fill.
        bool onShared = row == 2 || Same(variable, "LIBPATH");
        if (group == 1 && (Same(variable, "PATH") || Same(variable, "HELP") || Same(variable, "LIBPATH"))) {
            onShared = true;
            leaf = Same(variable, "PATH") ? "VYRBIN" : Same(variable, "HELP") ? "VYRHELP" : "DLL";
        }
        std::snprintf(value, ConfigValueSize, "%c:%s%s", onShared ? shared : drive, root, leaf);
    }
    kind = Same(variable, "LIBPATH") ? LibpathStatement : SetStatement;
    if (!Same(variable, "TMP") && !Same(variable, "PROGREF21") && !Same(variable, "GXREF") &&
        !Same(directory, HelpIndexValue)) {
        std::size_t n = std::strlen(value);
        if (n + 1 < ConfigValueSize) value[n] = ';', value[n + 1] = 0;
    }
    return 1;
}
