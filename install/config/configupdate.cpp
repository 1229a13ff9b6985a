// The configuration update of an install, with its error reports to the transfer dialog.
#include <cstdio>
#include <cstring>
#include <string>

#include "install/config/configupdate.h"
#include "install/runlog.h"
#include "install/state.h"
#include "platform/kernel/files.h"
#include "platform/window/gx.h"

namespace {

// Text 52 with the group, to the transfer dialog; the window thread answers through the error
// dialog, which sets ErrorAnswer (and AbortInstall on No) before the send returns. A report
// that nobody answers counts as No.
void ReportConfigError(int group) {
    char text[TextSize];
    LoadInstallText(52, text, sizeof text);
    ErrorAnswer = 0;
    gx::Send(TransferDialog, MsgReportError, gx::PointerParam(text),
                gx::MakeParam(static_cast<std::uint16_t>(group), 0));
    if (!ErrorAnswer) AbortInstall = 1;
}

// UpdateStatement, with the statement as it was and as it is now in the run log.
std::uint16_t UpdateAndLog(const char* name, const char* value, StatementKind kind, std::uint16_t merge) {
    char before[ConfigLineSize] = {}, after[ConfigLineSize] = {};
    const bool had = FindStatement(name, before, kind) == 1;
    const std::uint16_t rc = UpdateStatement(name, value, kind, merge);
    const bool has = FindStatement(name, after, kind) == 1;
    const std::string statement = (kind == SetStatement ? "SET " : "") + std::string(name);
    RunLog(runlog::ConfigStatement(statement, had, before, has, after, rc != 0 ? SystemErrorText(rc) : ""));
    return rc;
}

}  // namespace

void UpdateConfiguration() {
    char config[512];
    char backup[512];
    std::snprintf(config, sizeof config, "%.2s\\CONFIG.SYS", BootDrive);
    std::snprintf(backup, sizeof backup, "%.2s\\CONFIG.ORI", BootDrive);
    const krn::Rc backedUp = krn::CopyFile(config, backup, krn::copy::Replace);   // a failure does not stop the update
    RunLog(runlog::ConfigBackup(config, backup, backedUp != krn::err::Ok ? SystemErrorText(backedUp) : ""));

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
                std::uint16_t rc = UpdateAndLog(ConfigUpdateVariables[row], value, kind, merge);
                group.failed = rc;
                if (rc == 0) break;
                ReportConfigError(g);
            }
        }
    }
}
