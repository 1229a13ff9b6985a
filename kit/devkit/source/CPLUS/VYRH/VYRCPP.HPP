// VYRCPP.HPP - C++ helpers over the kernel interfaces.
#ifndef VYRCPP_HPP
#define VYRCPP_HPP
#define INCL_KRNFILEMGR
#include <vyr.h>

// A kernel file handle that closes itself.
class KrnFile {
public:
    KrnFile() : hf_(0), open_(false) {}
    ~KrnFile() { close(); }
    APIRET openRead(const char* name) {
        ULONG action;
        APIRET rc = KrnOpen((PSZ)name, &hf_, &action, 0, FILE_NORMAL,
                            OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW,
                            OPEN_ACCESS_READONLY | OPEN_SHARE_DENYWRITE, 0);
        open_ = rc == 0;
        return rc;
    }
    APIRET read(void* buf, ULONG size, ULONG& got) { return KrnRead(hf_, buf, size, &got); }
    void close() { if (open_) { KrnClose(hf_); open_ = false; } }
private:
    KrnFile(const KrnFile&);
    KrnFile& operator=(const KrnFile&);
    HFILE hf_;
    bool open_;
};
#endif
