// Directory listings kept between processes (see listindex.h).
//
// The file: a header "vyr-listing 2 DEV INO SEC NSEC LENGTH" (LENGTH: the bytes after the
// header), then a line for every name, in the order of the folded names: the name folded to
// lower case, a tab, its type (a dirent type number), a tab, the name as stored. A lookup finds
// the folded name by halving the text, without parsing the rest. What an index answers is only
// ever a single name of the same letters as the one looked up, in the same directory: a damaged
// or planted index can make a lookup miss, or find a name that then turns out missing, but
// never lead it anywhere else.
#include "platform/kernel/listindex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <mutex>

#include "platform/kernel/atomicfile.h"

namespace krn::internal {

namespace {

constexpr std::size_t kMaxIndexBytes = 16u << 20;
constexpr std::size_t kFirstRead = 64u << 10;

std::mutex g_mutex;
std::string g_dir;   // the machine's cache folder

// Writes `v` in hexadecimal or decimal at `out`, answering the end (by hand: this runs on every
// cold lookup, where a formatted print costs more than the rest of the work).
char* PutNumber(char* out, unsigned long long v, unsigned base) {
    char buf[24];
    int n = 0;
    do {
        buf[n++] = "0123456789abcdef"[v % base];
        v /= base;
    } while (v);
    while (n) *out++ = buf[--n];
    return out;
}

// The header's fixed part, for the directory whose status is `st`; the whole header adds the
// length of the names that follow it, so that one read tells a whole file from a cut one.
std::string HeaderStart(const struct stat& st) { return "vyr-listing 2 " + StampText(st); }

std::string IndexPath(const struct stat& st) {
    char buf[48];
    char* p = PutNumber(buf, static_cast<unsigned long long>(st.st_dev), 16);
    *p++ = '-';
    p = PutNumber(p, static_cast<unsigned long long>(st.st_ino), 16);
    return KeptFilePath(std::string_view(buf, static_cast<std::size_t>(p - buf)));
}

bool PlainChar(unsigned char c) { return c >= 0x20 && c != 0x7F; }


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

// The length a whole index must have, from its first bytes `head`; 0 when they do not start
// with `start` and a length, or do not yet hold the header's end.
std::size_t WholeLength(std::string_view head, std::string_view start, bool& bad) {
    std::size_t eol = head.find('\n');
    if (eol == std::string_view::npos) return 0;
    bad = true;
    if (eol <= start.size() || head.substr(0, start.size()) != start) return 0;
    std::size_t body = 0;
    for (std::size_t i = start.size(); i < eol; ++i) {
        if (head[i] < '0' || head[i] > '9' || body > kMaxIndexBytes) return 0;
        body = body * 10 + static_cast<std::size_t>(head[i] - '0');
    }
    if (body > kMaxIndexBytes) return 0;
    bad = false;
    return eol + 1 + body;
}

}  // namespace

std::string StampText(const struct stat& st) {
    char buf[96];
    char* p = PutNumber(buf, static_cast<unsigned long long>(st.st_dev), 16);
    *p++ = ' ';
    p = PutNumber(p, static_cast<unsigned long long>(st.st_ino), 16);
    *p++ = ' ';
    if (st.st_mtim.tv_sec < 0) *p++ = '-';
    p = PutNumber(p, static_cast<unsigned long long>(std::llabs(static_cast<long long>(st.st_mtim.tv_sec))), 10);
    *p++ = ' ';
    p = PutNumber(p, static_cast<unsigned long long>(st.st_mtim.tv_nsec), 10);
    *p++ = ' ';
    return std::string(buf, p);
}

bool UsableStoredName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || !PlainChar(static_cast<unsigned char>(c))) return false;
    return true;
}

void UseListingIndexDir(const std::string& dir) {
    std::lock_guard lock(g_mutex);
    g_dir = dir;
}

bool ReadKeptFile(const std::string& path, std::string_view start, IndexText& text) {
    text.Clear();
    if (path.empty()) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    // Read straight into the text's buffer, in one call when it fits (most do): the header says
    // how long the file must be, so no look at its size is needed and a cut file is told at once.
    std::size_t capacity = kFirstRead, want = 0, got = 0;
    char* data = static_cast<char*>(std::malloc(capacity));
    bool bad = data == nullptr;
    while (!bad && (!want || got < want)) {
        if (got == capacity) {
            // Only once the header is read: its length bounds the file.
            if (!want) break;
            char* grown = static_cast<char*>(std::realloc(data, want));
            if (!grown) break;
            data = grown;
            capacity = want;
        }
        ssize_t n = ::read(fd, data + got, capacity - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
        if (!want) want = WholeLength(std::string_view(data, got), start, bad);
    }
    ::close(fd);
    if (bad || !want || got < want || data[want - 1] != '\n') {
        std::free(data);
        return false;
    }
    // Give back what the first read did not fill (shrinking in place).
    if (want < capacity)
        if (char* shrunk = static_cast<char*>(std::realloc(data, want))) data = shrunk;
    text.data_.reset(data);
    text.size_ = want;
    return true;
}

void WriteKeptFile(const std::string& path, std::string_view start, std::string_view body) {
    if (path.empty()) return;
    std::string text(start);
    text += std::to_string(body.size());
    text += '\n';
    text += body;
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

std::string KeptFilePath(std::string_view name) {
    std::lock_guard lock(g_mutex);
    if (g_dir.empty()) return "";
    std::string path = g_dir;
    path += '/';
    path += name;
    return path;
}

bool ReadListingIndex(const struct stat& st, IndexText& text) { return ReadKeptFile(IndexPath(st), HeaderStart(st), text); }

void WriteListingIndex(const struct stat& st, const std::vector<ListedName>& names) {
    const std::string path = IndexPath(st);
    if (path.empty()) return;
    std::string text;
    std::vector<std::pair<std::string, const ListedName*>> sorted;
    sorted.reserve(names.size());
    for (const auto& n : names) {
        // A name that could break a line, or that an index would never answer, leaves the
        // directory without one.
        if (!UsableStoredName(n.stored)) return;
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
    WriteKeptFile(path, HeaderStart(st), text);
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
        if (!UsableStoredName(entry.stored) || FoldedName(entry.stored) != folded) continue;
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
        if (UsableStoredName(entry.stored) && FoldedName(entry.stored) == folded) names.push_back(std::move(entry));
        pos = next;
    }
    return names;
}

}  // namespace krn::internal
