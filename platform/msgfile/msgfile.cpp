// The system message service and the message-file compiler.
//
// Binary message file (all numbers little-endian):
//
//   0   magic[8]       "BRVMSG", 0x1A, format version 1
//   8   component[4]   three upper-case letters and a NUL
//   12  u32 count      number of messages
//   16  u32 crc        CRC-32 of every other byte of the file, in order
//   20  index          count entries of 12 bytes, ascending by number:
//                      u32 number, u32 offset of the text, u16 length, u8 type, u8 0
//       texts
#include "platform/msgfile/msgfile.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/kernel/files.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/sysinfo.h"

namespace krn {

namespace {

// Turns message source text into the binary form and looks messages up in it. Compile checks the
// source line by line, sorts the messages and writes header, index and texts; Parse accepts only
// what keeps the same layout rules and gives a MessageFile that Find can search. A lookup goes
// through Fetch: LoadFile finds the file, Parse checks it, Find picks the message and Format fills
// in the insertions. When any step fails, Fetch puts a built-in text in place of the message, so
// callers get something to show along with the error code. Nothing is cached: each lookup that
// gets past the insertion count reads the file again.
constexpr char kMagic[8] = {'B', 'R', 'V', 'M', 'S', 'G', 0x1A, 0x01};
constexpr std::size_t kHeader = 20;
constexpr std::size_t kEntry = 12;
constexpr std::uint32_t kMaxNumber = 9999;
constexpr std::size_t kMaxFileSize = 4 * 1024 * 1024;
// One digit follows the % in a text, so %9 is the last insertion Format can name.
constexpr std::uint32_t kMaxInsertions = 9;

void Put16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Set32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t Get32(std::string_view s, std::size_t at) {
    // Read as unsigned char: where char is signed, a byte of 0x80 or more would otherwise spread
    // ones over the higher bytes. The caller makes sure four bytes exist at `at`.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Get16(std::string_view s, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The check value of a whole file: every byte but the check value's own four.
std::uint32_t FileCrc(std::string_view s) {
    // Covers bytes 0 to 15, then everything from 20 on. The input must hold at least the 20 header
    // bytes, or the subtraction below wraps; Parse checks this first and Compile has written the
    // header by then.
    uLong c = crc32(0, reinterpret_cast<const Bytef*>(s.data()), 16);
    c = crc32(c, reinterpret_cast<const Bytef*>(s.data() + kHeader), static_cast<uInt>(s.size() - kHeader));
    return static_cast<std::uint32_t>(c);
}

bool ValidType(char t) { return t == 'E' || t == 'W' || t == 'I' || t == 'P' || t == 'H'; }

bool HasDirectory(std::string_view file) {
    return file.find_first_of(":\\/") != std::string_view::npos;
}

std::string Number4(std::uint32_t n) {
    char b[16];
    // Four digits are the minimum, not a limit: 7 gives "0007", while a caller's 12345 keeps its
    // five digits.
    std::snprintf(b, sizeof b, "%04u", n);
    return b;
}

// The service's own texts, for when the file cannot give one.
std::string ServiceText(Rc rc, std::uint32_t number, std::string_view file) {
    std::string f(file);
    switch (rc) {
    case msgerr::NotFound:
        return "SYS0317: Message " + Number4(number) + " cannot be found in the message file " + f + ".";
    case msgerr::FileUnreadable:
        return "SYS0318: The message file " + f + " cannot be found or read.";
    case msgerr::BadFormat:
        return "SYS0319: The message file " + f + " is damaged.";
    case msgerr::InsertionCount:
        return "SYS0320: Too many insertion texts were given for message " + Number4(number) + ".";
    default:
        return "SYS" + Number4(rc) + ": The message file " + f + " cannot be used.";
    }
}

// Reads the message file, looking in the system directory and along the PATH for a bare name.
Rc LoadFile(std::string_view file, std::string& bytes) {
    std::vector<std::string> candidates;
    if (HasDirectory(file)) {
        candidates.emplace_back(file);
    } else {
        // The system directory comes before the PATH, so a file there wins over one of the same
        // name elsewhere. The current directory is not searched unless the PATH leads to it.
        candidates.push_back(std::string(1, BootDrive()) + ":\\VYR\\" + std::string(file));
        std::string_view path = Machine().path;
        while (!path.empty()) {
            std::size_t semi = path.find(';');
            std::string_view dir = path.substr(0, semi);
            path = semi == std::string_view::npos ? std::string_view() : path.substr(semi + 1);
            // Empty pieces, as in "C:\A;;C:\B", are skipped; they do not stand for the current
            // directory.
            if (dir.empty()) continue;
            std::string c(dir);
            if (c.back() != '\\') c += '\\';
            c += file;
            candidates.push_back(std::move(c));
        }
    }
    for (const auto& c : candidates) {
        FileStatus st;
        // A missing candidate or a directory moves the search on. The first real file settles it:
        // if that one is too large or unreadable, the error is answered and later candidates are
        // not tried.
        if (QueryPathInfo(c, st) != err::Ok || (st.attributes & attr::Directory)) continue;
        if (st.size > kMaxFileSize) return msgerr::BadFormat;
        if (ReadWholeFile(c, bytes) != err::Ok) return msgerr::FileUnreadable;
        return err::Ok;
    }
    return msgerr::FileUnreadable;
}

// Copies `text` into the caller's buffer, cut to size - 1 and NUL-ended.
Rc Deliver(std::string_view text, char* buffer, std::uint32_t size, std::uint32_t& length, Rc rc) {
    length = 0;
    // With no room even for the NUL nothing is written, and an error from the lookup takes
    // precedence over BufferOverflow.
    if (!buffer || size == 0) return rc ? rc : err::BufferOverflow;
    std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    length = static_cast<std::uint32_t>(n);
    // A cut text is an error only if the lookup went well: "abcdef" in 4 bytes gives "abc", length
    // 3 and BufferOverflow, but a cut service text keeps its own error code.
    if (rc == err::Ok && n < text.size()) return err::BufferOverflow;
    return rc;
}

}  // namespace

namespace msg {

const Message* MessageFile::Find(std::uint32_t number) const {
    // The binary search needs `messages` in ascending order, which Parse enforces. The pointer
    // answered points into the vector, so it lasts only while the MessageFile lives unchanged.
    auto it = std::lower_bound(messages.begin(), messages.end(), number,
                               [](const Message& m, std::uint32_t n) { return m.number < n; });
    return it != messages.end() && it->number == number ? &*it : nullptr;
}

bool Compile(std::string_view source, std::string& out, std::string& error) {
    out.clear();
    error.clear();
    std::string component = "SYS";
    std::vector<Message> messages;
    std::size_t lineNo = 0;
    auto fail = [&](const std::string& what) {
        error = std::to_string(lineNo) + ": " + what;
        out.clear();
        return false;
    };
    while (!source.empty()) {
        ++lineNo;
        std::size_t nl = source.find('\n');
        std::string_view line = source.substr(0, nl);
        source = nl == std::string_view::npos ? std::string_view() : source.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#') continue;
        // Tested at the very start of the line, as are message numbers; only comment lines may be
        // indented.
        if (line.starts_with("component")) {
            std::string_view rest = line.substr(9);
            std::size_t b = rest.find_first_not_of(" \t");
            std::size_t e = rest.find_last_not_of(" \t");
            // `b == 0` refuses a name joined to the keyword, as in "componentSYS".
            if (b == std::string_view::npos || rest.substr(b, e - b + 1).size() != 3 || b == 0)
                return fail("a component is three letters: component SYS");
            std::string_view c = rest.substr(b, 3);
            if (!std::all_of(c.begin(), c.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; }))
                return fail("a component is three upper-case letters");
            if (!messages.empty()) return fail("the component comes before the first message");
            component = std::string(c);
            continue;
        }
        std::size_t i = 0;
        std::uint32_t number = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
            number = number * 10 + static_cast<std::uint32_t>(line[i] - '0');
            // Checked after every digit, so `number` never exceeds 99999 and cannot wrap however
            // many digits follow. Leading zeros are allowed: "0317" is 317.
            if (number > kMaxNumber) return fail("message numbers go up to 9999");
            ++i;
        }
        if (i == 0) return fail("a message line begins with its number");
        // The text may be missing: "12 I" defines message 12 with an empty text.
        if (i + 1 >= line.size() || line[i] != ' ' || !ValidType(line[i + 1]))
            return fail("the number is followed by a blank and a type letter E, W, I, P or H");
        char type = line[i + 1];
        std::string_view raw;
        if (i + 2 < line.size()) {
            if (line[i + 2] != ' ') return fail("the type letter is followed by a blank and the text");
            raw = line.substr(i + 3);
        }
        std::string text;
        // Pairs are taken from left to right, so a doubled backslash before an n gives one
        // backslash and a plain n, not a line break. A backslash before any other character stays
        // as it is.
        for (std::size_t k = 0; k < raw.size(); ++k) {
            if (raw[k] == '\\' && k + 1 < raw.size() && raw[k + 1] == 'n') {
                text += "\r\n";
                ++k;
            } else if (raw[k] == '\\' && k + 1 < raw.size() && raw[k + 1] == '\\') {
                text += '\\';
                ++k;
            } else {
                text += raw[k];
            }
        }
        // The index holds the length in 16 bits. It is measured after the escapes are replaced, as
        // that is what gets stored.
        if (text.size() > 0xFFFF) return fail("the text is longer than 65535 bytes");
        if (std::any_of(messages.begin(), messages.end(), [&](const Message& m) { return m.number == number; }))
            return fail("message " + Number4(number) + " is defined twice");
        messages.push_back(Message{number, type, std::move(text)});
    }
    if (messages.empty()) {
        lineNo = 0;
        return fail("no messages");   // a file to look messages up in that holds none is a mistake
    }
    std::stable_sort(messages.begin(), messages.end(),
                     [](const Message& a, const Message& b) { return a.number < b.number; });

    out.assign(kMagic, sizeof kMagic);
    out += component;
    out.push_back('\0');
    Put32(out, static_cast<std::uint32_t>(messages.size()));
    Put32(out, 0);   // the check value, set below
    // The first text follows the whole index: with two messages it starts at 20 + 2 * 12 = 44, and
    // if it has 5 bytes the second starts at 49. The texts must be appended in the same order as
    // the index entries.
    std::size_t textAt = kHeader + kEntry * messages.size();
    for (const auto& m : messages) {
        Put32(out, m.number);
        Put32(out, static_cast<std::uint32_t>(textAt));
        Put16(out, static_cast<std::uint16_t>(m.text.size()));
        out.push_back(m.type);
        out.push_back('\0');
        textAt += m.text.size();
    }
    for (const auto& m : messages) out += m.text;
    // Done last, since the check value covers the index and the texts.
    Set32(out, 16, FileCrc(out));
    return true;
}

Rc Parse(std::string_view bytes, MessageFile& out) {
    // `out` is emptied at once and filled only at the end, so a refused file leaves no partial
    // result.
    out = MessageFile{};
    if (bytes.size() < kHeader || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return msgerr::BadFormat;
    std::string_view component = bytes.substr(8, 3);
    if (bytes[11] != '\0' || !std::all_of(component.begin(), component.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return msgerr::BadFormat;
    std::uint32_t count = Get32(bytes, 12);
    // Dividing the space left avoids an overflow in count * 12 and bounds the reserve below: a
    // file of 44 bytes can hold at most 2 entries.
    if (count > (bytes.size() - kHeader) / kEntry) return msgerr::BadFormat;
    if (Get32(bytes, 16) != FileCrc(bytes)) return msgerr::BadFormat;
    std::size_t textsAt = kHeader + kEntry * static_cast<std::size_t>(count);
    MessageFile f;
    f.component = std::string(component);
    f.messages.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::size_t e = kHeader + kEntry * i;
        Message m;
        m.number = Get32(bytes, e);
        std::uint32_t offset = Get32(bytes, e + 4);
        std::uint16_t length = Get16(bytes, e + 8);
        m.type = bytes[e + 10];
        if (m.number > kMaxNumber || !ValidType(m.type) || bytes[e + 11] != '\0') return msgerr::BadFormat;
        // Strictly ascending, so duplicates are refused too; Find relies on this order.
        if (!f.messages.empty() && f.messages.back().number >= m.number) return msgerr::BadFormat;
        // The offset is checked before the subtraction so that it cannot wrap. In a file of 50
        // bytes, offset 45 leaves room for 5 bytes and a length of 6 is refused.
        if (offset < textsAt || offset > bytes.size() || length > bytes.size() - offset) return msgerr::BadFormat;
        m.text = std::string(bytes.substr(offset, length));
        f.messages.push_back(std::move(m));
    }
    out = std::move(f);
    return err::Ok;
}

std::string Format(std::string_view component, const Message& m, std::span<const std::string_view> insertions) {
    std::string r;
    // Only errors and warnings show their number, as in "SYS0317: "; the other types give the bare
    // text.
    if (m.type == 'E' || m.type == 'W') {
        r += component;
        r += Number4(m.number);
        r += ": ";
    }
    const std::string& t = m.text;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '%' && i + 1 < t.size() && t[i + 1] >= '1' && t[i + 1] <= '9') {
            std::size_t n = static_cast<std::size_t>(t[i + 1] - '1');
            // A placeholder without an insertion stays visible: "%1 in %2" with just "A" gives "A
            // in %2". Only one digit is read, so "%10" is insertion 1 followed by a 0. Inserted
            // text is not searched for placeholders again.
            if (n < insertions.size()) {
                r += insertions[n];
                ++i;
                continue;
            }
        }
        r += t[i];
    }
    return r;
}

}  // namespace msg

namespace {

// Fetches and formats a message; `text` is the message or the service's text about it.
Rc Fetch(std::uint32_t number, std::span<const std::string_view> insertions, std::string_view file, std::string& text) {
    // Tested before the file is read, so too many insertions are reported even when the file is
    // missing.
    if (insertions.size() > kMaxInsertions) {
        text = ServiceText(msgerr::InsertionCount, number, file);
        return msgerr::InsertionCount;
    }
    std::string bytes;
    Rc rc = LoadFile(file, bytes);
    msg::MessageFile f;
    if (rc == err::Ok) rc = msg::Parse(bytes, f);
    const msg::Message* m = rc == err::Ok ? f.Find(number) : nullptr;
    if (rc == err::Ok && !m) rc = msgerr::NotFound;
    if (rc) {
        text = ServiceText(rc, number, file);
        return rc;
    }
    text = msg::Format(f.component, *m, insertions);
    return err::Ok;
}

}  // namespace

Rc GetMessage(const char* const* insertions, std::uint32_t count, char* buffer, std::uint32_t size,
              std::uint32_t number, std::string_view file, std::uint32_t& length) {
    length = 0;
    std::vector<std::string_view> iv;
    // A null array or a null entry counts as an empty insertion, so its placeholder vanishes.
    // Above nine the caller's array is not read at all; the resized vector only carries the count
    // to Fetch, which refuses it.
    if (count <= kMaxInsertions)
        for (std::uint32_t i = 0; i < count; ++i)
            iv.emplace_back(insertions && insertions[i] ? insertions[i] : "");
    else
        iv.resize(count);
    std::string text;
    Rc rc = Fetch(number, iv, file, text);
    // Delivered on failure too: the buffer then holds the service's text about the error.
    return Deliver(text, buffer, size, length, rc);
}

std::string MessageText(std::uint32_t number, std::span<const std::string_view> insertions, std::string_view file,
                        Rc* rc) {
    std::string text;
    Rc r = Fetch(number, insertions, file, text);
    // The text answered is never cut, and without `rc` a caller cannot tell a message from a
    // service text by code.
    if (rc) *rc = r;
    return text;
}

}  // namespace krn
