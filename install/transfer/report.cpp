/*
 * Turns a failed transfer step into a question and carries the answer back through shared
 * variables. SendGroupError runs in the transfer thread and blocks in a send; the dialog's window
 * procedure then calls ReportGroupError, which builds the text and runs the error dialog. The
 * buttons set RetryRequested or AbortInstall before the dialog closes, so both are settled when
 * the send returns.
 */
#include "install/transfer/report.h"

#include <cstdio>
#include <cstring>

#include "install/mainwindow.h"
#include "install/resources.h"
#include "install/runlog.h"
#include "install/state.h"
#include "platform/msgfile/msgfile.h"

std::atomic<std::uint32_t> RetryRequested = 0;
char ErrorText[ErrorTextSize];

namespace {

constexpr std::uint32_t MessageLine = 290;
constexpr std::uint16_t YesButton = 310;
constexpr std::uint16_t NoButton = 320;

// Adds at the current end and cuts what does not fit, so `out` must already be terminated.
void Append(char* out, int size, const char* text) {
    const std::size_t used = std::strlen(out);
    if (static_cast<int>(used) >= size - 1) return;
    std::snprintf(out + used, static_cast<std::size_t>(size) - used, "%s", text);
}

}  // namespace

void BuildErrorText(char* out, int size, const char* text, int group, std::uint16_t code) {
    if (size <= 0) return;
    out[0] = 0;
    Append(out, size, text);
    // The search for the parenthesis starts after `text`, so one inside the message itself does
    // not cut it.
    const std::size_t textLength = std::strlen(out);
    if (group >= 0 && group < GroupCount) Append(out, size, Groups[group].label);
    // The label is the name, two blanks and the size in parentheses: cut it back to the name.
    if (char* open = std::strchr(out + textLength, '(')) {
        // Text 34 gives the width of the gap: if it is two characters long, "Tools  (90 KB)" is
        // cut to "Tools".
        const std::size_t joint = std::strlen(FindInstallText(34));
        char* end = open - out >= static_cast<std::ptrdiff_t>(joint) ? open - joint : out;
        *end = 0;
    }
    if (code == 0) {
        Append(out, size, ".\r\n");
        return;
    }
    Append(out, size, ":\r\n");
    const std::size_t used = std::strlen(out);
    if (static_cast<int>(used) >= size - 1) return;
    std::uint32_t length = 0;
    krn::GetMessage(nullptr, 0, out + used, static_cast<std::uint32_t>(size) - static_cast<std::uint32_t>(used), code,
                    krn::kSystemMessageFile, length);
    // A message that would leave no room for the terminator is dropped whole: with size 1024 and
    // 40 bytes used, a length of 983 is kept, while 984 ends the text after the colon and line
    // break.
    out[used + (used + length < static_cast<std::size_t>(size) ? length : 0)] = 0;
}

void ReportGroupError(const char* text, int group, std::uint16_t code) {
    BuildErrorText(ErrorText, sizeof ErrorText, text, group, code);
    gx::Alarm(gx::alarm::Error);
    // Any result other than 1 counts as No, including a dialog that could not be run.
    ErrorAnswer = gx::ShowDialog(gx::kDesktop, TransferDialog, REPORTERRORWNDPROC, nullptr, ErrorDialog, ErrorText) == 1 ? 1 : 0;
    RunLog(runlog::ErrorAnswered(ErrorText, ErrorAnswer == 1));
}

void SendGroupError(const char* text, int group, std::uint16_t code) {
    // Without a dialog to answer, the report counts as No: the step is given up, never retried
    // without end.
    ErrorAnswer = 0;
    // The caller's text may sit on its stack; the pointer stays good because the send returns only
    // after the message is handled.
    gx::Send(TransferDialog, MsgReportError, gx::PointerParam(text),
                gx::MakeParam(static_cast<std::uint16_t>(group), code));
    // Covers the case where no button was pressed, so that AbortInstall is set there too.
    if (!ErrorAnswer) AbortInstall = 1;
}

gx::Reply REPORTERRORWNDPROC(gx::Window dialog, gx::MessageId msg, gx::Param param1, gx::Param param2) {
    switch (msg) {
    case gx::msg::InitDialog:
        PlaceDialog(dialog);
        SetUpDialogFrame(dialog);
        gx::SetItemText(dialog, MessageLine, gx::PointerFromParam<const char>(param2));
        return 0;
    case gx::msg::Command:
        switch (gx::Low16(param1)) {
        case YesButton:
            RetryRequested = 1;
            gx::DismissDialog(dialog, 1);
            break;
        case NoButton:
            AbortInstall = 1;
            gx::DismissDialog(dialog, 0);
            break;
        default:
            break;   // Esc and a system close leave the question open
        }
        return 0;
    default:
        return gx::DefaultDialogProc(dialog, msg, param1, param2);
    }
}
