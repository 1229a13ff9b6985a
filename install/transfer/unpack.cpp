#include "install/transfer/unpack.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "install/runlog.h"
#include "install/state.h"
#include "install/transfer/makepath.h"
#include "install/transfer/report.h"
#include "platform/kernel/files.h"
#include "platform/kernel/process.h"
#include "platform/kernel/search.h"

char LastProgressLine[UnpackLineSize];

namespace {

// Held while the transfer thread checks Leaving, starts the utility and records its id, and
// while a leaving path reads the id.
std::mutex StartLock;

constexpr int PathSize = 260;
constexpr int ArgBlockSize = 520;
constexpr std::uint32_t FileLine = 260;
constexpr std::uint32_t TargetLine = 270;
constexpr std::uint32_t WaitLine = 280;
constexpr const char* BackupName = "FILE.BAK";

// The argument block: program name, NUL, pattern, blank, destination, NUL, NUL. Answers its
// size, 0 when it does not fit.
int BuildArgBlock(char* block, const char* pattern, const char* destination) {
    const int n = std::snprintf(block, ArgBlockSize, "%s\\bkxfer%c%s %s%c", BootDrive, 0, pattern, destination, 0);
    if (n < 0 || n + 1 >= ArgBlockSize) return 0;
    block[n] = 0;
    return n + 1;
}

void ReportStartFailure(int group, krn::Rc rc) {
    char text[TextSize];
    LoadInstallText(54, text, sizeof text);
    SendGroupError(text, group, static_cast<std::uint16_t>(rc));
}

void ReportTransferError(int group, std::uint16_t code) {
    char text[TextSize];
    LoadInstallText(51, text, sizeof text);
    SendGroupError(text, group, code);
}

// Puts one fresh copy in place of `file`: moved, else copied, it replaces it in one step (the old file is
// not deleted first, so a copy that fails or a process ended in between never leaves the
// target without either version); a file in use is replaced by the kernel's module
// replacement, its old contents saved as the backup and then deleted. Answers 0, or the code
// of the failure.
krn::Rc PutInPlace(const char* fresh, const char* file, const char* backup) {
    // Moved within the drive, the copy takes no room of its own: a drive that had just room
    // for the retry's files does not need room for a second copy of one.
    if (krn::Move(fresh, file, krn::move::Replace) == krn::err::Ok) return krn::err::Ok;
    const krn::Rc copied = krn::CopyFile(fresh, file, krn::copy::Replace);
    if (copied == krn::err::Ok) {
        krn::ForceDelete(fresh);
        return krn::err::Ok;
    }
    // The replacement is for a file in use; when it fails as well, the copy's failure is the
    // one to report (the replacement answers "file not found" for a file not there yet).
    if (krn::ReplaceModule(file, fresh, backup) != krn::err::Ok) return copied;
    krn::ForceDelete(backup);
    krn::ForceDelete(fresh);
    return krn::err::Ok;
}

// The names of the files in directory `dir` (none when it does not exist).
std::set<std::string> FilesIn(const char* dir) {
    char pattern[PathSize];
    std::set<std::string> names;
    if (std::snprintf(pattern, sizeof pattern, "%s\\*", dir) >= PathSize) return names;
    krn::HDir search = -1;
    krn::FindEntry found;
    if (krn::FindFirst(pattern, krn::attr::Hidden | krn::attr::System | krn::attr::ReadOnly, search, found) ==
        krn::err::Ok) {
        do names.insert(found.name);
        while (krn::FindNext(search, found) == krn::err::Ok);
        krn::FindClose(search);
    }
    return names;
}

// Deletes the files in `dir` that are not among `before`: what the failed attempts of this
// unpack step left there. A file that was there before the step is never touched.
void RemoveLeftovers(const char* dir, const std::set<std::string>& before) {
    char path[PathSize];
    for (const std::string& name : FilesIn(dir)) {
        if (before.count(name) || std::snprintf(path, sizeof path, "%s\\%s", dir, name.c_str()) >= PathSize) continue;
        krn::SetPathAttributes(path, 0);
        krn::ForceDelete(path);
    }
}

// After a retry through the temporary directory: every file the run wrote there goes to the
// target directory, not only the one that failed, and the emptied temporary directory is
// removed; files that were in the temporary directory before the step (`before`) stay where
// they are. Answers 0, or the code of the first file that could not be put in place (the
// files that could not stay in the temporary directory).
krn::Rc PutTemporaryFilesInPlace(const char* temporary, const char* target, const std::set<std::string>& before) {
    char fresh[PathSize], file[PathSize], backup[PathSize];
    std::snprintf(backup, sizeof backup, "%s\\%s", temporary, BackupName);
    krn::ForceDelete(backup);
    krn::Rc result = krn::err::Ok;
    for (const std::string& name : FilesIn(temporary)) {
        if (before.count(name)) continue;
        if (std::snprintf(fresh, sizeof fresh, "%s\\%s", temporary, name.c_str()) >= PathSize ||
            std::snprintf(file, sizeof file, "%s\\%s", target, name.c_str()) >= PathSize)
            continue;
        const krn::Rc rc = PutInPlace(fresh, file, backup);
        LogFile(runlog::FileEvent::Placed, file, rc, fresh);
        if (rc != krn::err::Ok && result == krn::err::Ok) result = rc;
    }
    krn::RemoveDir(temporary);
    return result;
}

// Shows a progress line: the file in line 260, the target and "Please wait..." below it. The
// two lower lines change only with the run, so they are set once per run (`first`): each
// change is a round trip to the window thread.
void ShowProgress(const char* fileName, const char* target, bool first) {
    char pattern[TextSize], text[TextSize];
    LoadInstallText(49, pattern, sizeof pattern);
    ExpandTemplate(text, sizeof text, pattern, 0, 0, fileName, fileName);
    gx::SetItemText(TransferDialog, FileLine, text);
    if (!first) return;
    gx::SetItemText(TransferDialog, TargetLine, target);
    LoadInstallText(50, text, sizeof text);
    gx::SetItemText(TransferDialog, WaitLine, text);
}

}  // namespace

bool StartUnlessLeaving(const std::function<krn::Rc(krn::Pid& pid)>& start, krn::Rc& rc, krn::Pid& pid) {
    std::lock_guard lock(StartLock);
    if (Leaving) return false;
    pid = 0;
    rc = start(pid);
    if (rc == krn::err::Ok) ChildProcessId = pid;
    return true;
}

void LeaveAndEndUtility() {
    // Set before the lock is taken: a start that has not yet looked sees it; one under way
    // holds the lock until its id is recorded.
    Leaving = 1;
    krn::Pid child = 0;
    {
        std::lock_guard lock(StartLock);
        child = ChildProcessId;
    }
    if (child != 0) krn::KillProcess(child);
}

void TemporaryDirectoryOf(const char* target, char* out) {
    std::snprintf(out, PathSize, "%s", target);
    const std::size_t n = std::strlen(out);
    if (n > 0) out[n - 1] = '_';
}

bool ReadUnpackOutput(std::int32_t pipe, const char* target, int group) {
    GroupRecord& g = Groups[group];
    UnpackLineReader reader;
    bool progress = false;
    char buffer[512];
    for (;;) {
        std::uint32_t got = 0;
        if (krn::Read(pipe, buffer, sizeof buffer, got) != krn::err::Ok || got == 0) {
            // The utility ended (or the pipe failed) without its end line or an error line:
            // an error of the group, never a wait without end.
            const krn::Pid child = ChildProcessId;
            if (child != 0) krn::KillProcess(child);
            g.failed = OutputEndedCode;
            LogFile(runlog::FileEvent::Refused, progress ? LastProgressLine + 1 : target, OutputEndedCode);
            // A utility ended because the user is leaving is no error to ask about.
            if (!Leaving) ReportTransferError(group, OutputEndedCode);
            return progress;
        }
        for (std::uint32_t i = 0; i < got; ++i) {
            if (!reader.Take(buffer[i])) continue;
            char* line = reader.line;
            switch (ClassifyUnpackLine(line)) {
            case UnpackLine::Progress: {
                char* name = ProgressFileName(line);
                ShowProgress(name != nullptr ? name : line + 1, target, !progress);
                std::snprintf(LastProgressLine, sizeof LastProgressLine, "%s", line);
                LogFile(runlog::FileEvent::Writing, LastProgressLine + 1);
                progress = true;
                break;
            }
            case UnpackLine::End:
                RunLog(runlog::UtilitySays(line));
                return progress;
            case UnpackLine::Information:
                LogFile(runlog::FileEvent::Reading, line);   // the source file the utility opens
                break;
            case UnpackLine::Error: {
                const krn::Pid child = ChildProcessId;
                if (child != 0) krn::KillProcess(child);
                line[7] = 0;   // three letters and four digits
                const std::uint16_t code = UnpackErrorNumber(line);
                g.failed = code;
                LogFile(runlog::FileEvent::Refused, progress ? LastProgressLine + 1 : target, code);
                ReportTransferError(group, code);
                return progress;
            }
            }
        }
    }
}

void RunUnpack(const char* pattern, const char* target, int group) {
    GroupRecord& g = Groups[group];
    MakePath(target);
    RetryRequested = 0;
    char block[ArgBlockSize];
    int blockSize = BuildArgBlock(block, pattern, target);
    char program[PathSize];
    std::snprintf(program, sizeof program, "%s\\bkxfer.exe", BootDrive);
    char temporary[PathSize] = {};
    bool throughTemporary = false;   // this attempt unpacks into the temporary directory
    bool progressRead = false;       // the previous attempt read a progress line
    // What was there before the step: the retries remove only what the step's own failed
    // attempts left, so that the room they took is there again for the retry.
    const std::set<std::string> targetBefore = FilesIn(target);
    std::set<std::string> temporaryBefore;
    bool temporaryExisted = false;
    ErrorAnswer = 1;
    g.failed = 1;
    while (ErrorAnswer != 0 && g.failed != 0 && !Leaving) {
        if (RetryRequested == 1) {
            RetryRequested = 0;
            if (progressRead && !throughTemporary) {
                throughTemporary = true;
                TemporaryDirectoryOf(target, temporary);
                krn::FileStatus status;
                temporaryExisted = krn::QueryPathInfo(temporary, status) == krn::err::Ok;
                temporaryBefore = FilesIn(temporary);
                // The files the failed attempt wrote into the target that were not there
                // before come again through the temporary directory.
                RemoveLeftovers(target, targetBefore);
                MakePath(temporary);
                blockSize = BuildArgBlock(block, pattern, temporary);
                RunLog(runlog::RetryThrough(temporary, target));
            } else if (throughTemporary) {
                RemoveLeftovers(temporary, temporaryBefore);
            }
        }
        if (blockSize == 0) {
            g.failed = static_cast<std::uint16_t>(krn::err::FilenameTooLong);
            ReportStartFailure(group, krn::err::FilenameTooLong);
            continue;
        }
        krn::HFile readEnd = krn::kNoFile, writeEnd = krn::kNoFile;
        krn::Rc rc = krn::CreatePipe(readEnd, writeEnd, 0);
        krn::Pid pid = 0;
        if (rc == krn::err::Ok) {
            krn::StartOptions options;
            options.stdOut = writeEnd;
            options.stdErr = writeEnd;
            const bool tried = StartUnlessLeaving(
                [&](krn::Pid& started) {
                    RunLog(runlog::UtilityRun(program, block + std::strlen(block) + 1));
                    return krn::StartProgramBlock(program, block, static_cast<std::size_t>(blockSize), options,
                                                  started);
                },
                rc, pid);
            // Only the utility holds the write end from here on, so its end shows as the end
            // of the data.
            krn::Close(writeEnd);
            if (!tried) {
                krn::Close(readEnd);
                break;   // the user is leaving: the group stays failed
            }
        }
        g.failed = static_cast<std::uint16_t>(rc);
        if (rc != krn::err::Ok) {
            if (readEnd != krn::kNoFile) krn::Close(readEnd);
            RunLog(runlog::UtilityNotStarted(program, SystemErrorText(rc)));
            ReportStartFailure(group, rc);
            continue;
        }
        progressRead = ReadUnpackOutput(readEnd, target, group) || progressRead;
        krn::ChildResult result;
        krn::WaitChild(pid, result);
        RunLog(runlog::UtilityEnded(program, static_cast<int>(result.exitCode)));
        ChildProcessId = 0;
        krn::Close(readEnd);
        if (throughTemporary && g.failed == 0) {
            const krn::Rc placed = PutTemporaryFilesInPlace(temporary, target, temporaryBefore);
            if (placed != krn::err::Ok) {
                // A file that cannot be put in place is not installed: the run counts as
                // failed, and Yes tries the retry again.
                g.failed = static_cast<std::uint16_t>(placed);
                ReportTransferError(group, static_cast<std::uint16_t>(placed));
            }
        }
    }
    ChildProcessId = 0;
    if (throughTemporary && g.failed != 0) {
        // Given up (No, or the user leaving): the retry's files do not stay on the drive.
        RemoveLeftovers(temporary, temporaryBefore);
        if (!temporaryExisted) krn::RemoveDir(temporary);
    }
}
