// Directory search: first / next / close, with attribute filters.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/kernel/errors.h"

namespace krn {

using HDir = std::int32_t;

// One entry found: the stored name, its attributes, size and modification time.
struct FindEntry {
    std::string name;
    std::uint32_t attributes = 0;
    std::uint64_t size = 0;
    std::time_t modified = 0;
    std::uint16_t dosDate = 0;   // packed date and time of `modified`, local time
    std::uint16_t dosTime = 0;
};

// Starts a search for `pattern` ("C:\DIR\*.C"; wildcards only in the last component).
// `attributes` says which special entries may match: entries carrying hidden, system or
// directory bits match only when those bits are in the mask; normal, read-only and archived
// files always match. Entries are in name order; below a drive's root, a search whose mask has
// the directory bit first finds "." and ".." (when the pattern matches them). NoMoreFiles (18)
// when nothing matches, PathNotFound when the directory is missing.
Rc FindFirst(std::string_view pattern, std::uint32_t attributes, HDir& handle, FindEntry& entry);
Rc FindNext(HDir handle, FindEntry& entry);
Rc FindClose(HDir handle);

}  // namespace krn
