// VYRCPP.HPP - C++ helpers over the kernel (header only).
#ifndef VYRCPP_HPP
#define VYRCPP_HPP
#include <vyrkrn.h>

// A file opened for reading that closes itself.
class KrnReader {
public:
    KrnReader() : file_(0) {}
    ~KrnReader() { close(); }
    KrnResult open(const char* path) {
        close();
        return KrnOpenFile(path, KRN_OPEN_READ, &file_);
    }
    // Reads up to size bytes; got is 0 at the end of the file.
    KrnResult read(void* buffer, VyrUInt32 size, VyrUInt32& got) {
        return KrnReadFile(file_, buffer, size, &got);
    }
    void close() {
        if (file_) KrnCloseFile(file_);
        file_ = 0;
    }
private:
    KrnReader(const KrnReader&);
    KrnReader& operator=(const KrnReader&);
    KrnFile file_;
};

// A search of a directory that ends itself; next() answers false after the last name.
class KrnDirectoryWalk {
public:
    explicit KrnDirectoryWalk(const char* pattern, bool directories = false)
        : search_(0), first_(KrnFindFirst(pattern, directories, &search_, &found_) == KRN_OK) {}
    ~KrnDirectoryWalk() { if (search_) KrnFindClose(search_); }
    bool next() {
        if (first_) { first_ = false; return true; }
        return search_ && KrnFindNext(search_, &found_) == KRN_OK;
    }
    const KrnFoundFile& found() const { return found_; }
private:
    KrnDirectoryWalk(const KrnDirectoryWalk&);
    KrnDirectoryWalk& operator=(const KrnDirectoryWalk&);
    KrnSearch search_;
    KrnFoundFile found_;
    bool first_;
};
#endif
