// Host errors as kernel codes. The rule it keeps: one table for every kernel call, so that a
// host error reads the same whichever call met it.
#include "platform/kernel/hosterror.h"

#include <cerrno>

namespace krn {

namespace internal {
Rc FromErrno(int e) {
    switch (e) {
    case 0: return err::Ok;
    case ENOENT: return err::FileNotFound;
    case ENOTDIR: return err::PathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return err::AccessDenied;
    case EEXIST: return err::AccessDenied;
    case ENOTEMPTY: return err::AccessDenied;
    case EMFILE:
    case ENFILE: return err::TooManyOpenFiles;
    case EBADF: return err::InvalidHandle;
    case ENOMEM: return err::NotEnoughMemory;
    case ENOSPC:
    case EDQUOT: return err::DiskFull;
    case ENAMETOOLONG: return err::FilenameTooLong;
    case EXDEV: return err::NotSameDevice;
    case EPIPE: return err::BrokenPipe;
    case EINVAL: return err::InvalidParameter;
    case EBUSY:
    case ETXTBSY: return err::SharingViolation;
    case EIO: return err::GeneralFailure;
    default: return err::GeneralFailure;
    }
}
}  // namespace internal

}  // namespace krn
