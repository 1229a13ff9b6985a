// Directory listings kept between processes, so that a process new to a directory finds a name
// that differs only in case without reading the whole directory. Not for programs.
//
// An index is a file in the machine directory's "cache" folder, named for the directory's
// device and inode, that holds the directory's names and the time stamp they were read at. It
// is written only from a listing read well after the directory's last change, so that any
// later change moves the directory's time stamp; it is used only while that stamp is exactly
// the one recorded. A directory with a name that holds a control character gets none.
#pragma once
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/listings.h"

namespace krn::internal {

// Where the indexes of the open machine live ("" keeps none).
void UseListingIndexDir(const std::string& dir);

// An index's text, kept in the buffer it was read into.
class IndexText {
public:
    std::string_view View() const { return {data_.get(), size_}; }
    bool Empty() const { return size_ == 0; }
    void Clear() {
        data_.reset();
        size_ = 0;
    }

private:
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    std::unique_ptr<char, Free> data_;
    std::size_t size_ = 0;
    friend bool ReadKeptFile(const std::string& path, std::string_view start, IndexText& text);
};

// The files of the cache folder, each a header (`start` and the length of what follows it)
// and a body: the path of the one named `name` ("" when the machine keeps none), a whole
// file's text, and a file written whole under a temporary name and renamed into place.
std::string KeptFilePath(std::string_view name);
bool ReadKeptFile(const std::string& path, std::string_view start, IndexText& text);
void WriteKeptFile(const std::string& path, std::string_view start, std::string_view body);

// A directory's identity and time stamp as kept files hold them, "DEV INO SEC NSEC " (device
// and inode in hex): a kept file is trusted only while this text is the directory's now.
std::string StampText(const struct stat& st);

// A stored name a kept file may answer: a single component of plain characters.
bool UsableStoredName(std::string_view name);

// The index of the directory whose status is `st`, when it holds for exactly that status.
bool ReadListingIndex(const struct stat& st, IndexText& text);

// Stores the names of the directory whose status is `st` (read from it at that status).
void WriteListingIndex(const struct stat& st, const std::vector<ListedName>& names);

// Looks `name` up in an index's text: the exact name first, then one that differs only in case.
bool FindInListingIndex(std::string_view text, std::string_view name, ListedName& found);

// Every name of an index's text.
std::vector<ListedName> NamesOfListingIndex(std::string_view text);

}  // namespace krn::internal
