// The kernel's numeric result codes. Every krn operation answers one of these; 0 is success.
#pragma once
#include <cstdint>

namespace krn {

using Rc = std::uint32_t;

namespace err {
// Success must stay zero: callers throughout the kernel write "if (Rc rc = ...) return rc;", which
// treats a nonzero value as a failure to pass on.
inline constexpr Rc Ok = 0;
inline constexpr Rc InvalidFunction = 1;
inline constexpr Rc FileNotFound = 2;
inline constexpr Rc PathNotFound = 3;
inline constexpr Rc TooManyOpenFiles = 4;
// FromErrno folds several host errors into this one, among them EEXIST, ENOTEMPTY and EISDIR, so
// it does not always mean a lack of permission.
inline constexpr Rc AccessDenied = 5;
inline constexpr Rc InvalidHandle = 6;
inline constexpr Rc NotEnoughMemory = 8;
inline constexpr Rc InvalidAccess = 12;
inline constexpr Rc InvalidDrive = 15;
inline constexpr Rc CurrentDirectory = 16;   // the current directory cannot be removed
inline constexpr Rc NotSameDevice = 17;
inline constexpr Rc NoMoreFiles = 18;
inline constexpr Rc WriteProtect = 19;
inline constexpr Rc NotReady = 21;
inline constexpr Rc Crc = 23;
// SetPosition gives this when the host refuses the resulting offset, for instance one before the
// start of the file.
inline constexpr Rc Seek = 25;
inline constexpr Rc WriteFault = 29;
inline constexpr Rc ReadFault = 30;
inline constexpr Rc GeneralFailure = 31;
inline constexpr Rc SharingViolation = 32;
inline constexpr Rc LockViolation = 33;
inline constexpr Rc HandleEof = 38;
inline constexpr Rc FileExists = 80;
inline constexpr Rc CannotMake = 82;
inline constexpr Rc InvalidParameter = 87;
inline constexpr Rc Interrupted = 95;
inline constexpr Rc TooManySemaphores = 100;
inline constexpr Rc BrokenPipe = 109;
// Open gives this when the file exists and the caller asked to fail in that case.
inline constexpr Rc OpenFailed = 110;
inline constexpr Rc BufferOverflow = 111;
inline constexpr Rc DiskFull = 112;
inline constexpr Rc InvalidName = 123;
inline constexpr Rc InvalidLevel = 124;
inline constexpr Rc NoChildProcess = 128;
inline constexpr Rc ChildNotComplete = 129;
inline constexpr Rc DirectoryNotEmpty = 145;
inline constexpr Rc BadPathname = 161;
inline constexpr Rc BadExeFormat = 193;
inline constexpr Rc FilenameTooLong = 206;
inline constexpr Rc InvalidProcessId = 303;
inline constexpr Rc AlreadyPosted = 299;
inline constexpr Rc AlreadyReset = 300;
inline constexpr Rc Timeout = 640;
// Equal to InvalidHandle, so the two cannot be told apart by value and cannot both be case labels
// in one switch.
inline constexpr Rc InvalidHandleSem = 6;
}  // namespace err

// A short English name of a code, for diagnostics and tests ("sharing violation").
const char* ErrorName(Rc rc);

}  // namespace krn
