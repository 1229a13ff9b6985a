// Short names of the kernel's result codes, for diagnostics and tests. The rule it keeps:
// every code has a name of its own, and a code without one reads as "unknown error".
#include "platform/kernel/errors.h"

namespace krn {

namespace {

// Both members are plain values and the names are string literals, so a row owns nothing and needs
// no cleanup.
struct ErrorText {
    Rc code;
    const char* name;
};

// Built at compile time and never changed, so it can be read from any thread without a lock and
// before other static objects are constructed. The order of the rows carries no meaning while the
// codes differ; if two rows shared a code, the upper one would hide the lower. A new code needs
// its own row here to be told apart in diagnostics.
constexpr ErrorText kErrorNames[] = {
    {err::Ok, "no error"},
    {err::InvalidFunction, "invalid function"},
    {err::FileNotFound, "file not found"},
    {err::PathNotFound, "path not found"},
    {err::TooManyOpenFiles, "too many open files"},
    {err::AccessDenied, "access denied"},
    {err::InvalidHandle, "invalid handle"},
    {err::NotEnoughMemory, "not enough memory"},
    {err::InvalidAccess, "invalid access"},
    {err::InvalidDrive, "invalid drive"},
    {err::CurrentDirectory, "current directory cannot be removed"},
    {err::NotSameDevice, "not same device"},
    {err::NoMoreFiles, "no more files"},
    {err::WriteProtect, "write protected"},
    {err::NotReady, "not ready"},
    {err::Crc, "data error (CRC)"},
    {err::Seek, "seek error"},
    {err::WriteFault, "write fault"},
    {err::ReadFault, "read fault"},
    {err::GeneralFailure, "general failure"},
    {err::SharingViolation, "sharing violation"},
    {err::LockViolation, "lock violation"},
    {err::HandleEof, "end of file"},
    {err::FileExists, "file exists"},
    {err::CannotMake, "cannot make"},
    {err::InvalidParameter, "invalid parameter"},
    {err::Interrupted, "interrupted"},
    {err::TooManySemaphores, "too many semaphores"},
    {err::BrokenPipe, "broken pipe"},
    {err::OpenFailed, "open failed"},
    {err::BufferOverflow, "buffer overflow"},
    {err::DiskFull, "disk full"},
    {err::InvalidName, "invalid name"},
    {err::InvalidLevel, "invalid level"},
    {err::NoChildProcess, "no child process"},
    {err::ChildNotComplete, "child not complete"},
    {err::DirectoryNotEmpty, "directory not empty"},
    {err::BadPathname, "bad path name"},
    {err::BadExeFormat, "bad executable format"},
    {err::FilenameTooLong, "file name too long"},
    {err::AlreadyPosted, "already posted"},
    {err::AlreadyReset, "already reset"},
    {err::InvalidProcessId, "invalid process id"},
    {err::Timeout, "timeout"},
};

}  // namespace

// Compares the rows from the top and stops at the first match; err::Timeout, in the last row, is
// found after all the others. The pointer returned is never null, stays valid until the program
// ends and must not be freed.
const char* ErrorName(Rc rc) {
    for (const auto& e : kErrorNames)
        if (e.code == rc) return e.name;
    // Reached for any value that matches no row, so callers can print the result without testing
    // it.
    return "unknown error";
}

}  // namespace krn
