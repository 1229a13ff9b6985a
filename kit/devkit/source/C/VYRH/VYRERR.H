/* VYRERR.H - the kernel's result codes.
 *
 * Every kernel call answers a KrnResult: KRN_OK, or the reason it failed.  The message
 * file QMS001.MSG holds a text for each code under the same number.
 */
#ifndef VYRERR_H
#define VYRERR_H

typedef enum KrnResult {
    KRN_OK                  = 0,
    KRN_BAD_FUNCTION        = 1,
    KRN_FILE_NOT_FOUND      = 2,
    KRN_PATH_NOT_FOUND      = 3,    /* a directory of the path does not exist */
    KRN_TOO_MANY_OPEN_FILES = 4,
    KRN_ACCESS_DENIED       = 5,    /* also: the directory to create exists */
    KRN_BAD_HANDLE          = 6,
    KRN_OUT_OF_MEMORY       = 8,
    KRN_BAD_DRIVE           = 15,
    KRN_NO_MORE_FILES       = 18,   /* a search has nothing more to give */
    KRN_WRITE_PROTECTED     = 19,
    KRN_NOT_READY           = 21,   /* no diskette in the drive */
    KRN_SHARING_VIOLATION   = 32,   /* another program has the file open */
    KRN_END_OF_FILE         = 38,
    KRN_FILE_EXISTS         = 80,
    KRN_BAD_PARAMETER       = 87,
    KRN_BUFFER_TOO_SMALL    = 111,
    KRN_DISK_FULL           = 112,
    KRN_BAD_NAME            = 123,
    KRN_DIRECTORY_NOT_EMPTY = 145,
    KRN_NAME_TOO_LONG       = 206,
    KRN_TIMED_OUT           = 640
} KrnResult;

#endif
