// Directory listings kept between processes (see listindex.h).
//
// The file: a header "vyr-listing 1 DEV INO SEC NSEC", then a line for every name, in the order
// of the folded names: the name folded to lower case, a tab, its type (a dirent type number),
// a tab, the name as stored. A lookup finds the folded name by halving the text, without
// parsing the rest. What an index answers is only ever a single name of the same letters as the one looked
// up, in the same directory: a damaged or planted index can make a lookup miss, or find a name
// that then turns out missing, but never lead it anywhere else.
#include "platform/kernel/listindex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/kernel/atomicfile.h"

namespace krn::internal {

namespace {

constexpr std::size_t kMaxIndexBytes = 16u << 20;

std::mutex g_mutex;
std::string g_dir;   // the machine's cache folder

std::string Header(const struct stat& st) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "vyr-listing 1 %llx %llx %lld %ld\n", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_mtim.tv_sec),
                  static_cast<long>(st.st_mtim.tv_nsec));
    return buf;
}

std::string IndexPath(const struct stat& st) {
    std::lock_guard lock(g_mutex);
    if (g_dir.empty()) return "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "/%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return g_dir + buf;
}

bool PlainChar(unsigned char c) { return c >= 0x20 && c != 0x7F; }

// A stored name an index may answer: a single component of plain characters.
bool UsableName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || !PlainChar(static_cast<unsigned char>(c))) return false;
    return true;
}

// Reads the entry whose line starts at `pos` (just after its newline): type and stored name.
// Answers the position after the line, or npos when the line is not well formed.
std::size_t ReadEntry(std::string_view text, std::size_t pos, ListedName& entry, std::string_view& folded) {
    std::size_t tab1 = text.find('\t', pos);
    if (tab1 == std::string_view::npos) return std::string_view::npos;
    std::size_t tab2 = text.find('\t', tab1 + 1);
    std::size_t eol = text.find('\n', pos);
    if (tab2 == std::string_view::npos || eol == std::string_view::npos || tab2 > eol) return std::string_view::npos;
    folded = text.substr(pos, tab1 - pos);
    unsigned type = 0;
    for (std::size_t i = tab1 + 1; i < tab2; ++i) {
        if (text[i] < '0' || text[i] > '9' || type > 255) return std::string_view::npos;
        type = type * 10 + static_cast<unsigned>(text[i] - '0');
    }
    if (tab2 == tab1 + 1 || type > 255) return std::string_view::npos;
    entry.stored = std::string(text.substr(tab2 + 1, eol - tab2 - 1));
    entry.type = static_cast<unsigned char>(type);
    return eol + 1;
}

}  // namespace

void UseListingIndexDir(const std::string& dir) {
    std::lock_guard lock(g_mutex);
    g_dir = dir;
}

bool ReadListingIndex(const struct stat& st, std::string& text) {
    const std::string path = IndexPath(st);
    if (path.empty()) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    struct stat fs;
    bool ok = ::fstat(fd, &fs) == 0 && S_ISREG(fs.st_mode) && static_cast<std::uint64_t>(fs.st_size) <= kMaxIndexBytes;
    if (ok) {
        text.resize(static_cast<std::size_t>(fs.st_size));
        std::size_t got = 0;
        while (got < text.size()) {
            ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        ok = got == text.size();
    }
    ::close(fd);
    const std::string header = Header(st);
    return ok && text.size() >= header.size() && text.compare(0, header.size(), header) == 0 && text.back() == '\n';
}

void WriteListingIndex(const struct stat& st, const std::vector<ListedName>& names) {
    const std::string path = IndexPath(st);
    if (path.empty()) return;
    std::string text = Header(st);
    std::vector<std::pair<std::string, const ListedName*>> sorted;
    sorted.reserve(names.size());
    for (const auto& n : names) {
        // A name that could break a line, or that an index would never answer, leaves the
        // directory without one.
        if (!UsableName(n.stored)) return;
        sorted.emplace_back(FoldedName(n.stored), &n);
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second->stored < b.second->stored;
    });
    for (const auto& [folded, name] : sorted) {
        const ListedName& n = *name;
        text += folded;
        text += '\t';
        text += std::to_string(static_cast<unsigned>(n.type));
        text += '\t';
        text += n.stored;
        text += '\n';
    }
    if (text.size() > kMaxIndexBytes) return;
    const std::string dir = path.substr(0, path.rfind('/'));
    // A cache: written whole under a temporary name and renamed, but not flushed to disk (a
    // file damaged by a crash fails its header check).
    const std::string temp = host::NewTempName(dir);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == ENOENT && ::mkdir(dir.c_str(), 0777) == 0)
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return;
    bool ok = host::WriteAll(fd, text) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) ::unlink(temp.c_str());
}

bool FindInListingIndex(std::string_view text, std::string_view name, ListedName& found) {
    const std::string key = FoldedName(name);
    std::size_t header = text.find('\n');
    if (header == std::string_view::npos) return false;
    // The first line whose folded name is not below the key: every line from `lo` on is, every
    // line before it is not (halving by lines, each found from a byte in the middle).
    std::size_t lo = header + 1, hi = text.size();
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        std::size_t line = text.rfind('\n', mid - 1) + 1;   // lo - 1 holds a newline
        std::size_t tab = text.find('\t', line);
        std::size_t eol = text.find('\n', line);
        if (tab == std::string_view::npos || eol == std::string_view::npos || tab > eol) return false;
        if (text.substr(line, tab - line) < key) lo = eol + 1;
        else hi = line;
    }
    bool any = false;
    for (std::size_t at = lo; at < text.size();) {
        ListedName entry;
        std::string_view folded;
        std::size_t next = ReadEntry(text, at, entry, folded);
        if (next == std::string_view::npos || folded != key) break;
        at = next;
        if (!UsableName(entry.stored) || FoldedName(entry.stored) != folded) continue;
        if (entry.stored == name) {
            found = std::move(entry);
            return true;
        }
        if (!any) {
            found = std::move(entry);
            any = true;
        }
    }
    return any;
}

std::vector<ListedName> NamesOfListingIndex(std::string_view text) {
    std::vector<ListedName> names;
    std::size_t pos = text.find('\n');
    if (pos == std::string_view::npos) return names;
    ++pos;
    while (pos < text.size()) {
        ListedName entry;
        std::string_view folded;
        std::size_t next = ReadEntry(text, pos, entry, folded);
        if (next == std::string_view::npos) break;
        if (UsableName(entry.stored) && FoldedName(entry.stored) == folded) names.push_back(std::move(entry));
        pos = next;
    }
    return names;
}

}  // namespace krn::internal
