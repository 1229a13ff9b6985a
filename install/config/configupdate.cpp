#include "install/config/configupdate.h"

#include <cstdio>
#include <cstring>

#include "install/state.h"
#include "platform/kernel/files.h"
#include "platform/window/gx.h"

const char* const ProgRefBooks[ProgRefBookCount] = {"PRGKRN.INF", "PRGFILE.INF", "PRGPROC.INF"};
const char* const GxRefBooks[GxRefBookCount] = {"GXWIN.INF", "GXMSG.INF",  "GXCTL.INF", "GXDLG.INF",
                                                "GXMENU.INF", "GXRES.INF", "GXDRAW.INF"};
const char ProgRefBookList[] = "PRGKRN.INF+PRGFILE.INF+PRGPROC.INF";
const char GxRefBookList[] = "GXWIN.INF+GXMSG.INF+GXCTL.INF+GXDLG.INF+GXMENU.INF+GXRES.INF+GXDRAW.INF";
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

// Text 52 with the group, to the transfer dialog; the window thread answers through the error
// dialog, which sets ErrorAnswer (and AbortInstall on No) before the send returns. A report
// that nobody answers counts as No.
void ReportConfigError(int group) {
    char text[TextSize];
    LoadInstallText(52, text, sizeof text);
    ErrorAnswer = 0;
    gx::SendMsg(TransferDialog, MsgReportError, gx::MpFromPtr(text),
                gx::MpFrom2Short(static_cast<std::uint16_t>(group), 0));
    if (!ErrorAnswer) AbortInstall = 1;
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
        bool onShared = row == 2;
        if (group == 1) {
            if (Same(variable, "LIBPATH")) leaf = "DLL", onShared = true;
            if (Same(variable, "PATH")) leaf = "VYRBIN", onShared = true;
            if (Same(variable, "HELP")) leaf = "VYRHELP", onShared = true;
        }
        if (Same(variable, "LIBPATH")) onShared = true;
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

void UpdateConfiguration() {
    char config[512];
    char backup[512];
    std::snprintf(config, sizeof config, "%.2s\\CONFIG.SYS", BootDrive);
    std::snprintf(backup, sizeof backup, "%.2s\\CONFIG.ORI", BootDrive);
    krn::CopyFile(config, backup, krn::copy::Replace);   // a failed backup does not stop the update

    for (int g = 0; g < 3; ++g) {
        GroupRecord& group = Groups[g];
        if (group.selected != 1) continue;
        int first = FirstConfigRow(g);
        for (int row = first; row < first + ConfigUpdateCounts[g]; ++row) {
            if (group.failed) break;   // a failed group gets no further change
            std::snprintf(TargetRoot, sizeof TargetRoot, "%s", KitRoot);
            char value[ConfigValueSize];
            StatementKind kind = SetStatement;
            std::uint16_t merge = 1;
            if (!ComposeConfigRow(row, g, value, kind, merge)) {
                ReportConfigError(g);
                AbortInstall = 1;
                continue;
            }
            ErrorAnswer = 1;
            while (ErrorAnswer) {
                std::uint16_t rc = UpdateStatement(ConfigUpdateVariables[row], value, kind, merge);
                group.failed = rc;
                if (rc == 0) break;
                ReportConfigError(g);
            }
        }
    }
}
