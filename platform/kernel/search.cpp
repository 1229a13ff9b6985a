// Directory searches with attribute filters. The rule it keeps: a directory is listed
// through the handle the resolver opened (fdopendir), and each entry is looked at through it.
#include "platform/kernel/search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

#include "platform/kernel/atomicfile.h"
#include "platform/kernel/attributes.h"
#include "platform/kernel/files.h"
#include "platform/kernel/hosterror.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/resolver.h"

namespace krn {

namespace {

// A search is a snapshot: FindFirst reads the whole directory into `entries`, so later host
// changes do not alter what FindNext hands out. `next` is the index of the entry to hand out next.
struct Search {
    std::vector<FindEntry> entries;
    std::size_t next = 0;
};

// Guards `g_searches` and `g_nextHandle`. FindFirst takes it only once its list is complete, so a
// slow directory does not hold up other searches.
std::mutex g_mutex;
std::map<HDir, Search> g_searches;
HDir g_nextHandle = 1;

// Packs local time into two 16-bit words: year since 1980, month and day; hour, minute and
// two-second units. 2024-03-15 14:30:45 gives 44<<9 | 3<<5 | 15 = 0x586F and 14<<11 | 30<<5 | 22 =
// 0x73D6. The year has seven bits, so it is clamped to 1980..2107; month and day stay as they are.
void FillDosTime(FindEntry& e) {
    struct tm t {};
    localtime_r(&e.modified, &t);
    int year = t.tm_year + 1900 - 1980;
    if (year < 0) year = 0;
    if (year > 127) year = 127;
    e.dosDate = static_cast<std::uint16_t>((year << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    e.dosTime = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

bool Upper(const FindEntry& a, const FindEntry& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
}

}  // namespace

Rc FindFirst(std::string_view pattern, std::uint32_t attributes, HDir& handle, FindEntry& entry) {
    handle = -1;
    std::string full;
    if (Rc rc = FullPath(pattern, full)) return rc;
    std::string dir(PathDirectory(full));
    std::string name(PathName(full));
    if (name.empty()) return err::NoMoreFiles;
    if (HasWildcards(dir)) return err::PathNotFound;
    internal::Resolved rd;
    // What is missing here is the directory to search, not a file, hence the changed code.
    if (Rc rc = internal::Resolve(dir, rd)) return rc == err::FileNotFound ? err::PathNotFound : rc;
    if (!rd.exists || !S_ISDIR(rd.status.st_mode)) return err::PathNotFound;
    const struct stat dst = rd.status;
    DIR* d = nullptr;
    {
        internal::Fd listed(internal::OpenResolved(rd, O_RDONLY | O_DIRECTORY));
        if (listed.fd < 0) return errno == ELOOP ? err::AccessDenied : internal::FromErrno(errno);
        d = ::fdopendir(listed.fd);
        if (!d) return internal::FromErrno(errno);
        // From here the DIR owns the descriptor and closedir closes it; without the release it
        // would be closed twice. On the earlier returns `listed` still closes it.
        listed.release();
    }

    Search s;
    const std::uint32_t special = attr::Hidden | attr::System | attr::Directory;
    while (dirent* de = ::readdir(d)) {
        const char* n = de->d_name;
        if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
        if (host::IsTempName(n)) continue;   // the kernel's own temporary files
        if (!MatchWildcard(name, n)) continue;
        struct stat st;
        // An entry removed since readdir returned it is skipped, and the search goes on.
        if (::fstatat(::dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        FindEntry e;
        if (S_ISLNK(st.st_mode)) {
            // Links are followed only when they stay on the drive.
            internal::Resolved rl;
            // A root path such as "C:\" already ends in its separator; a longer one such as
            // "C:\DIR" needs one added.
            std::string vyr = rd.vyrPath + (rd.vyrPath.size() > 3 ? "\\" : "") + n;
            if (internal::Resolve(vyr, rl) != err::Ok || !rl.exists) continue;
            // Type, size and time now come from the link's target, while the entry keeps the
            // link's own name.
            st = rl.status;
            if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
            e.attributes = rl.isRoot ? attr::Directory : internal::ReadAttributesAt(rl.dir.fd, rl.leaf.c_str(), st);
        } else {
            if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
            e.attributes = internal::ReadAttributesAt(::dirfd(d), n, st);
        }
        e.name = n;
        // Drops an entry with any special bit the caller did not ask for: a hidden directory needs
        // both Hidden and Directory in the mask.
        if ((e.attributes & special) & ~attributes) continue;
        e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
        e.modified = st.st_mtime;
        FillDosTime(e);
        s.entries.push_back(std::move(e));
    }
    ::closedir(d);
    std::sort(s.entries.begin(), s.entries.end(), Upper);
    // Below the root, a search that asks for directories finds the entries for the directory
    // itself and its parent first, as programs walking a tree expect.
    if (!rd.isRoot && (attributes & attr::Directory)) {
        std::vector<FindEntry> dots;
        for (const char* n : {".", ".."}) {
            if (!MatchWildcard(name, n)) continue;
            FindEntry e;
            e.name = n;
            e.attributes = attr::Directory;
            e.modified = dst.st_mtime;
            FillDosTime(e);
            dots.push_back(std::move(e));
        }
        // Inserted after the sort, since names starting with "!" or "#" would otherwise come
        // before the dots.
        s.entries.insert(s.entries.begin(), dots.begin(), dots.end());
    }
    if (s.entries.empty()) return err::NoMoreFiles;
    entry = s.entries[0];
    s.next = 1;
    std::lock_guard lock(g_mutex);
    handle = g_nextHandle++;
    g_searches.emplace(handle, std::move(s));
    return err::Ok;
}

// Reaching the end keeps the search: further calls answer NoMoreFiles again until FindClose
// removes it.
Rc FindNext(HDir handle, FindEntry& entry) {
    std::lock_guard lock(g_mutex);
    auto it = g_searches.find(handle);
    if (it == g_searches.end()) return err::InvalidHandle;
    if (it->second.next >= it->second.entries.size()) return err::NoMoreFiles;
    entry = it->second.entries[it->second.next++];
    return err::Ok;
}

Rc FindClose(HDir handle) {
    std::lock_guard lock(g_mutex);
    return g_searches.erase(handle) ? err::Ok : err::InvalidHandle;
}

}  // namespace krn
