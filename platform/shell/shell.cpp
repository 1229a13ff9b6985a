// Running one command line: redirection, built-in commands, drive changes and programs.
#include "platform/shell/shell.h"

#include <cstdio>
#include <thread>

#include "platform/kernel/files.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/process.h"
#include "platform/kernel/visible.h"
#include "platform/shell/internal.h"
#include "platform/shell/parse.h"

namespace vyrsh {

namespace {

using krn::Rc;
namespace err = krn::err;

// Longest line the interactive shell reads; the rest of a longer one is refused with it.
constexpr std::size_t kMaxLine = 8192;

// The redirection's file, closed when the command is done.
struct OpenedFile {
    krn::HFile handle = krn::kNoFile;
    ~OpenedFile() {
        if (handle != krn::kNoFile) krn::Close(handle);
    }
};

Rc OpenRedirection(const CommandLine& cl, OpenedFile& file) {
    const bool append = cl.redirect == Redirect::Append;
    std::uint32_t action = 0;
    std::uint32_t flags = krn::open::CreateIfNew | (append ? krn::open::OpenIfExists : krn::open::ReplaceIfExists);
    if (Rc rc = krn::Open(cl.target, file.handle, action, krn::attr::Normal, flags,
                          krn::mode::WriteOnly | krn::mode::DenyWrite)) {
        file.handle = krn::kNoFile;
        return rc;
    }
    if (append) {
        std::uint64_t pos = 0;
        if (Rc rc = krn::SetPosition(file.handle, 0, krn::Origin::End, pos)) return rc;
    }
    return err::Ok;
}

// "C:" alone makes C: the current drive, once it is known to be ready.
int ChangeDrive(Output& out, std::string_view drive) {
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
    std::string root{letter, ':', '\\'};
    krn::ResolvedPath r;
    Rc rc = krn::ResolvePath(root, r);
    if (rc == err::Ok) rc = krn::SetDefaultDisk(static_cast<std::uint32_t>(letter - 'A' + 1));
    if (rc) {
        ReportError(out, rc, drive);
        return static_cast<int>(rc);
    }
    return 0;
}

// Reads a pipe to its end and drops what it reads: the output of a program sent to nul.
void Drain(krn::HFile readEnd) {
    char buffer[16 * 1024];
    for (;;) {
        std::uint32_t got = 0;
        if (krn::Read(readEnd, buffer, sizeof buffer, got) != err::Ok || got == 0) break;
    }
    krn::Close(readEnd);
}

constexpr int kMaxScriptDepth = 16;

bool EndsWithNoCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && krn::SameName(text.substr(text.size() - end.size()), end);
}

// A command script: its lines run one after the other as command lines; the last one's result
// is the script's. A script that opens with a "/*" comment is written for the REXX
// interpreter, which this machine does not have: it is refused in one line.
int RunScript(Output& out, const std::string& script) {
    std::string text;
    if (Rc rc = krn::ReadWholeFile(script, text)) {
        ReportError(out, rc, script);
        return static_cast<int>(rc);
    }
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text.compare(first, 2, "/*") == 0) {
        out.Line(krn::VisibleText(krn::PathName(script)) +
                 " is a REXX script, and this machine has no REXX interpreter to run it, so it cannot run here.");
        return 1;
    }
    // A script that runs itself, or scripts that run each other, end at a fixed depth.
    static thread_local int depth = 0;
    if (depth >= kMaxScriptDepth) {
        out.Line(krn::VisibleText(krn::PathName(script)) + ": scripts nested too deeply.");
        return 1;
    }
    ++depth;
    int result = 0;
    std::size_t at = 0;
    while (at < text.size() && !State().exitRequested) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        result = RunCommandLine(line);
    }
    --depth;
    return result;
}

int RunProgram(Output& out, const CommandLine& cl, krn::HFile stdOut) {
    std::string program;
    if (Rc rc = krn::FindProgram(cl.verb, program)) {
        Say(out, msgno::NotCommand, {cl.verb});
        return static_cast<int>(rc);
    }
    if (EndsWithNoCase(program, ".CMD")) return RunScript(out, program);
    krn::StartOptions options;
    std::thread drain;
    krn::HFile writeEnd = krn::kNoFile;
    if (cl.redirect == Redirect::Discard) {
        krn::HFile readEnd = krn::kNoFile;
        if (Rc rc = krn::CreatePipe(readEnd, writeEnd, 0)) {
            ReportError(out, rc);
            return static_cast<int>(rc);
        }
        drain = std::thread(Drain, readEnd);
        options.stdOut = writeEnd;
    } else {
        options.stdOut = stdOut;
    }
    krn::Pid pid = 0;
    Rc rc = krn::StartProgram(program, cl.argText, options, pid);
    // Only the child holds the pipe's write end now, so the drain ends when the child does.
    if (writeEnd != krn::kNoFile) krn::Close(writeEnd);
    int result = 0;
    if (rc) {
        result = static_cast<int>(rc);
    } else {
        krn::ChildResult child;
        rc = krn::WaitChild(pid, child, true);
        result = rc ? static_cast<int>(rc) : static_cast<int>(child.exitCode);
    }
    if (drain.joinable()) drain.join();
    if (rc) ReportError(out, rc, program);
    return result;
}

}  // namespace

int RunCommandLine(std::string_view line) {
    // Whatever the caller has buffered goes out before anything this line writes.
    std::fflush(stdout);
    std::fflush(stderr);

    State().exitRequested = false;
    Output console(krn::kStdOut, true);
    CommandLine cl;
    if (ParseCommandLine(line, cl) != err::Ok) return SyntaxError(console);

    OpenedFile file;
    Output out = console;
    if (cl.redirect == Redirect::Discard) {
        out = Output::Discard();
    } else if (cl.redirect != Redirect::None) {
        if (Rc rc = OpenRedirection(cl, file)) {
            ReportError(console, rc, cl.target);
            return static_cast<int>(rc);
        }
        out = Output(file.handle, false);
    }

    int result = 0;
    if (cl.verb.empty()) {
        if (!cl.args.empty()) {
            Say(out, msgno::NotCommand, {"\"\""});
            result = static_cast<int>(err::FileNotFound);
        }
    } else if (IsDriveName(cl.verb)) {
        if (!cl.args.empty()) {
            result = BadParameter(out, cl.args.front());
        } else {
            result = ChangeDrive(out, cl.verb);
        }
    } else if (const Builtin* b = FindBuiltin(cl.verb)) {
        result = b->function(out, cl);
    } else {
        result = RunProgram(out, cl, cl.redirect == Redirect::None ? krn::kNoFile : file.handle);
    }

    // Output that could not be written (a full disk behind ">file") fails the command.
    if (out.Error() != err::Ok) {
        ReportError(console, out.Error(), cl.target);
        if (result == 0) result = static_cast<int>(out.Error());
    }
    return result;
}

std::string Prompt() {
    std::uint32_t drive = 0, map = 0;
    std::string dir;
    if (krn::QueryCurrentDisk(drive, map) != err::Ok || krn::QueryCurrentDir(0, dir) != err::Ok) return ">";
    std::string p;
    p += static_cast<char>('A' + drive - 1);
    p += ":\\";
    p += krn::VisibleText(dir);
    p += '>';
    return p;
}

bool ExitRequested() { return State().exitRequested; }
int ExitCode() { return State().exitCode; }

int RunInteractive() {
    int last = 0;
    Output console(krn::kStdOut, true);
    while (!ExitRequested()) {
        console.Write(Prompt());
        // One byte at a time, so that input after this line stays for the programs it starts.
        std::string line;
        bool ended = false, overlong = false;
        for (;;) {
            char c = 0;
            std::uint32_t got = 0;
            if (krn::Read(krn::kStdIn, &c, 1, got) != err::Ok || got == 0) {
                ended = true;
                break;
            }
            if (c == '\n') break;
            if (line.size() < kMaxLine) line += c;
            else overlong = true;
        }
        if (ended && line.empty()) {
            console.Line();
            break;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (overlong) {
            SyntaxError(console);
            last = static_cast<int>(err::InvalidParameter);
        } else {
            last = RunCommandLine(line);
        }
        if (ended) break;
    }
    return ExitRequested() ? ExitCode() : last;
}

}  // namespace vyrsh
