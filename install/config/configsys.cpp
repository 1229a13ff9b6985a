// The CONFIG.SYS editing engine.
//
// The file is read whole into ConfigText and upper-cased there, so that names and values are
// found whatever their case; positions in ConfigText are positions in the file. A change is
// never written into the file in place: the new contents are composed from the file's own
// bytes (which keep their case) and put in place with the kernel's whole-file write, which
// writes beside the old file and renames over it, keeping its attributes. CONFIG.SYS is thus
// always either the old or the new file, also when the process ends in the middle.
//
// Lines end in CR LF or in a bare LF. A Ctrl-Z may close the file.
#include "install/config/configsys.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "install/state.h"
#include "platform/kernel/files.h"

namespace {

constexpr char CtrlZ = 0x1A;
constexpr std::uint32_t PathSize = 260;

// The whole text of the file, upper-cased, and a zero byte behind it.
char ConfigText[ConfigMaxBytes + 1];
// The file's own bytes, read again for a rewrite or an append.
char ConfigBytes[ConfigGrowLimit];
// The new contents of the file: the old bytes with one value replaced or one line added.
char ConfigImage[ConfigGrowLimit + ConfigNewLineSize];
// A statement line while it is normalised; it may be as long as the file before it is
// measured against the 1,023 characters a statement line may have.
char LineScratch[ConfigMaxBytes + 1];

char ConfigPath[PathSize];

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
// A zero byte, which no text holds, ends a statement's line as a line break does, so that the
// value of a statement never reaches past it.
bool EndsLine(char c) { return IsLineBreak(c) || c == 0; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

const char* ConfigFilePath() {
    std::snprintf(ConfigPath, sizeof ConfigPath, "%.2s\\CONFIG.SYS", BootDrive);
    return ConfigPath;
}

// The name, upper-cased, into `key` (ConfigKeySize bytes); answers its length, 0 when the name
// is empty or too long.
std::uint32_t MakeKey(const char* name, char* key) {
    std::size_t n = std::strlen(name);
    if (n == 0 || n >= ConfigKeySize) return 0;
    for (std::size_t i = 0; i < n; ++i) key[i] = Upper(name[i]);
    key[n] = 0;
    return static_cast<std::uint32_t>(n);
}

struct OpenFile {
    krn::HFile h = krn::kNoFile;
    ~OpenFile() { Close(); }
    void Close() {
        if (h != krn::kNoFile) krn::Close(h);
        h = krn::kNoFile;
    }
};

// Reads up to `length` bytes, as many reads as it takes.
krn::Rc ReadFully(krn::HFile h, char* buffer, std::uint32_t length, std::uint32_t& got) {
    got = 0;
    while (got < length) {
        std::uint32_t n = 0;
        if (krn::Rc rc = krn::Read(h, buffer + got, length - got, n)) return rc;
        if (n == 0) break;
        got += n;
    }
    return krn::err::Ok;
}

// Reads the file into ConfigText and upper-cases it; a missing file is created empty. Answers
// ConfigText with its size, or nullptr (size 0) when no text was read: the file is missing,
// empty, unreadable or 65,536 bytes or more.
const char* ReadConfigText(std::uint32_t& size) {
    size = 0;
    ConfigText[0] = 0;
    const char* path = ConfigFilePath();
    OpenFile f;
    std::uint32_t act = 0;
    krn::Rc rc = krn::Open(path, f.h, act, 0, krn::open::OpenIfExists | krn::open::FailIfNew,
                           krn::mode::ReadOnly | krn::mode::DenyWrite);
    if (rc == krn::err::FileNotFound) {
        // Create it empty; a file opened for reading only cannot be created.
        OpenFile created;
        krn::Open(path, created.h, act, krn::attr::Normal, krn::open::FailIfExists | krn::open::CreateIfNew,
                  krn::mode::ReadWrite | krn::mode::DenyWrite);
        return nullptr;
    }
    if (rc != krn::err::Ok) return nullptr;
    std::uint64_t fileSize = 0;
    if (krn::QuerySize(f.h, fileSize) != krn::err::Ok || fileSize > ConfigMaxBytes) return nullptr;
    std::uint32_t got = 0;
    if (ReadFully(f.h, ConfigText, static_cast<std::uint32_t>(fileSize), got) != krn::err::Ok || got == 0) return nullptr;
    ConfigText[got] = 0;
    for (std::uint32_t i = 0; i < got; ++i) ConfigText[i] = Upper(ConfigText[i]);
    size = got;
    return ConfigText;
}

// Whether the key found at `place` begins a statement of `kind`: only blanks, tabs and, for a
// SET statement, the word SET stand between the start of the line and the name, and "="
// follows the name directly.
int IsStatementStart(const char* text, std::uint32_t size, std::uint32_t place, std::uint32_t keyLength,
                     StatementKind kind) {
    if (place + keyLength >= size || text[place + keyLength] != '=') return 0;
    std::uint32_t p = place;
    while (p > 0 && text[p - 1] != '\n') --p;
    while (p < place) {
        char c = text[p];
        if (IsBlank(c)) {
            ++p;
        } else if (kind == SetStatement && c == 'S' && p + 3 <= place && text[p + 1] == 'E' && text[p + 2] == 'T') {
            p += 3;
        } else {
            return 0;
        }
    }
    return 1;
}

// End of a statement's line: its CR or LF, a Ctrl-Z, or the end of the text. The search, the
// value and the value span all end there, so that the value read is the value rewritten.
std::uint32_t StatementEnd(const char* text, std::uint32_t size, std::uint32_t p) {
    while (p < size && !EndsLine(text[p]) && text[p] != CtrlZ) ++p;
    return p;
}

// Copies the line of `place` into `out` (at least size + 1 bytes) with blanks and tabs folded
// to single blanks, none at either end and none around the first "=". The copy stops at a
// Ctrl-Z: what stands behind the mark on the same line is no part of the value. Answers the
// length of the normalised line, 0 when it is no statement.
std::uint32_t NormalizeStatementLine(const char* text, std::uint32_t size, std::uint32_t place, char* out) {
    std::uint32_t p = place;
    while (p > 0 && text[p - 1] != '\n' && !(text[p - 1] == '\r' && text[p] != '\n')) --p;
    while (p < size && IsBlank(text[p])) ++p;
    std::uint32_t end = StatementEnd(text, size, p);
    std::uint32_t n = 0;
    bool pendingBlank = false;
    for (; p < end; ++p) {
        char c = text[p];
        if (IsBlank(c)) {
            pendingBlank = true;
            continue;
        }
        if (pendingBlank) out[n++] = ' ';
        pendingBlank = false;
        out[n++] = c;
    }
    out[n] = 0;
    char* eq = static_cast<char*>(std::memchr(out, '=', n));
    if (eq == nullptr || eq == out) return 0;
    std::uint32_t at = static_cast<std::uint32_t>(eq - out);
    if (out[at - 1] == ' ') {
        std::memmove(out + at - 1, out + at, n - at + 1);
        --at;
        --n;
    }
    std::uint32_t blanks = 0;
    while (at + 1 + blanks < n && out[at + 1 + blanks] == ' ') ++blanks;
    if (blanks) {
        std::memmove(out + at + 1, out + at + 1 + blanks, n - at - blanks);
        n -= blanks;
    }
    return n;
}

// The last statement of a kind for a key.
struct StatementMatch {
    int found = 0;             // a line counted
    int tooLong = 0;           // the last line that counted does not fit a statement line
    std::uint32_t place = 0;   // where its name stands
    char value[ConfigLineSize] = {};
};

// Searches the text for the statements of `kind` for `key`; the last one that counts wins. A
// LIBPATH statement with an empty value counts as absent.
void SearchStatements(const char* text, std::uint32_t size, const char* key, std::uint32_t keyLength,
                      StatementKind kind, StatementMatch& m) {
    std::string_view all(text, size);
    std::string_view k(key, keyLength);
    std::size_t from = 0;
    for (;;) {
        std::size_t at = all.find(k, from);
        if (at == std::string_view::npos) return;
        std::uint32_t place = static_cast<std::uint32_t>(at);
        std::uint32_t n = 0;
        if (!IsStatementStart(text, size, place, keyLength, kind) ||
            (n = NormalizeStatementLine(text, size, place, LineScratch)) == 0) {
            from = at + 1;
            continue;
        }
        std::uint32_t end = StatementEnd(text, size, place);
        bool counts = kind == SetStatement ||
                      (n > keyLength + 1 && std::memcmp(LineScratch, key, keyLength) == 0 && LineScratch[keyLength] == '=');
        if (counts) {
            m.found = 1;
            m.place = place;
            m.tooLong = n >= ConfigLineSize;
            m.value[0] = 0;
            if (!m.tooLong) {
                // The value is what follows the "=" behind the name.
                const char* eq = static_cast<const char*>(std::memchr(LineScratch, '=', n));
                std::uint32_t start = static_cast<std::uint32_t>(eq - LineScratch) + 1;
                std::memcpy(m.value, LineScratch + start, n - start);
                m.value[n - start] = 0;
            }
        }
        if (end >= size) return;
        from = end + 1;
    }
}

// Finds the last statement for a name in the file; answers 0 when there is no text or the
// name cannot be a key.
int FindLast(const char* name, StatementKind kind, StatementMatch& m, std::uint32_t& size) {
    char key[ConfigKeySize];
    std::uint32_t keyLength = MakeKey(name, key);
    if (keyLength == 0) return 0;
    const char* text = ReadConfigText(size);
    if (text == nullptr) return 0;
    SearchStatements(text, size, key, keyLength, kind, m);
    return m.found;
}

// Composes the file with the span [start, end) replaced by `value` and puts it in place. The
// file must not have changed since it was read into `text`.
std::uint16_t RewriteValueSpan(const char* text, const char* value, std::uint32_t size, std::uint32_t start,
                               std::uint32_t end) {
    const char* path = ConfigFilePath();
    OpenFile f;
    std::uint32_t act = 0;
    if (krn::Open(path, f.h, act, 0, krn::open::OpenIfExists | krn::open::FailIfNew,
                  krn::mode::ReadWrite | krn::mode::DenyWrite) != krn::err::Ok)
        return ConfigRewriteFailed;
    std::uint64_t now = 0;
    std::uint32_t got = 0;
    if (krn::QuerySize(f.h, now) != krn::err::Ok || now != size ||
        ReadFully(f.h, ConfigBytes, size, got) != krn::err::Ok || got != size)
        return ConfigRewriteFailed;
    for (std::uint32_t i = 0; i < size; ++i)
        if (Upper(ConfigBytes[i]) != text[i]) return ConfigRewriteFailed;   // changed meanwhile
    std::size_t valueLength = std::strlen(value);
    std::size_t newSize = start + valueLength + (size - end);
    if (newSize > ConfigGrowLimit) return ConfigTooLarge;
    std::memcpy(ConfigImage, ConfigBytes, start);
    std::memcpy(ConfigImage + start, value, valueLength);
    std::memcpy(ConfigImage + start + valueLength, ConfigBytes + end, size - end);
    f.Close();
    if (krn::WriteWholeFile(path, std::string_view(ConfigImage, newSize)) != krn::err::Ok) return ConfigRewriteFailed;
    return 0;
}

// Whether the file ends in a Ctrl-Z, and whether a line break must go in front of a new line:
// the last line (before the Ctrl-Z) is ended only by an LF, so that the new statement always
// begins a line of its own.
bool PrepareFileEnd(const char* bytes, std::uint32_t size, bool& needBreak) {
    bool ctrlZ = size > 0 && bytes[size - 1] == CtrlZ;
    std::uint32_t contentEnd = ctrlZ ? size - 1 : size;
    needBreak = contentEnd > 0 && bytes[contentEnd - 1] != '\n';
    return ctrlZ;
}

// The new statement line into `out` (ConfigNewLineSize bytes) behind `at` bytes already there;
// answers the new length, 0 when it does not fit.
std::uint32_t BuildStatementLine(const char* name, const char* value, char* out, std::uint32_t at,
                                 StatementKind kind) {
    int n = std::snprintf(out + at, ConfigNewLineSize - at, kind == SetStatement ? "SET %s=%s\r\n" : "%s=%s\r\n", name,
                          value);
    if (n < 0 || at + static_cast<std::uint32_t>(n) >= ConfigNewLineSize) return 0;
    return at + static_cast<std::uint32_t>(n);
}

}  // namespace

int FindStatement(const char* name, char* value, StatementKind kind) {
    StatementMatch m;
    std::uint32_t size = 0;
    if (value) value[0] = 0;
    if (!FindLast(name, kind, m, size)) return 0;
    if (m.tooLong) return 2;
    if (value) std::memcpy(value, m.value, std::strlen(m.value) + 1);
    return 1;
}

std::uint16_t ReplaceStatementValue(const char* name, const char* value, StatementKind kind) {
    StatementMatch m;
    std::uint32_t size = 0;
    if (!FindLast(name, kind, m, size) || m.tooLong) return ConfigTooLarge;
    if (std::strlen(value) + size > ConfigGrowLimit) return ConfigTooLarge;
    // The span starts behind the "=" and the blanks after it, and runs to the line's end.
    std::uint32_t start = m.place + static_cast<std::uint32_t>(std::strlen(name)) + 1;
    while (start < size && ConfigText[start] == ' ') ++start;
    std::uint32_t end = StatementEnd(ConfigText, size, start);
    return RewriteValueSpan(ConfigText, value, size, start, end);
}

std::uint16_t AppendStatement(const char* name, const char* value, StatementKind kind) {
    const char* path = ConfigFilePath();
    OpenFile f;
    std::uint32_t act = 0;
    if (krn::Rc rc = krn::Open(path, f.h, act, krn::attr::Normal, krn::open::OpenIfExists | krn::open::CreateIfNew,
                               krn::mode::ReadWrite | krn::mode::DenyWrite))
        return static_cast<std::uint16_t>(rc);
    std::uint64_t size = 0;
    if (krn::Rc rc = krn::QuerySize(f.h, size)) return static_cast<std::uint16_t>(rc);
    if (size + std::strlen(name) + std::strlen(value) + 2 > ConfigGrowLimit) return ConfigTooLarge;

    std::uint32_t got = 0;
    if (krn::Rc rc = ReadFully(f.h, ConfigBytes, static_cast<std::uint32_t>(size), got))
        return static_cast<std::uint16_t>(rc);
    if (got != size) return static_cast<std::uint16_t>(krn::err::ReadFault);
    bool needBreak = false;
    bool ctrlZ = PrepareFileEnd(ConfigBytes, got, needBreak);
    char line[ConfigNewLineSize];
    std::uint32_t lineLength = 0;
    if (needBreak) {
        line[0] = '\r';
        line[1] = '\n';
        lineLength = 2;
    }
    lineLength = BuildStatementLine(name, value, line, lineLength, kind);
    if (lineLength == 0) return ConfigTooLarge;
    // The new line takes the place of a closing Ctrl-Z; the file may grow to 65,536 bytes.
    std::uint32_t keep = ctrlZ ? got - 1 : got;
    if (keep + lineLength > ConfigGrowLimit) return ConfigTooLarge;
    std::memcpy(ConfigImage, ConfigBytes, keep);
    std::memcpy(ConfigImage + keep, line, lineLength);
    f.Close();
    return static_cast<std::uint16_t>(krn::WriteWholeFile(path, std::string_view(ConfigImage, keep + lineLength)));
}

std::uint16_t UpdateStatement(const char* name, const char* value, StatementKind kind, std::uint16_t merge) {
    if (name[0] == 0) return ConfigTooLarge;   // no statement without a name
    char current[ConfigLineSize];
    int found = FindStatement(name, current, kind);
    if (found == 2) return ConfigTooLarge;
    if (!found) return AppendStatement(name, value, kind);
    if (!merge) return ReplaceStatementValue(name, value, kind);

    std::string_view cur(current);
    std::string_view add(value);
    if (cur.find(add) != std::string_view::npos) return 0;   // already there
    if (std::strcmp(name, "TMP") == 0) return 0;              // a TMP setting is never changed
    char merged[ConfigLineSize];
    std::size_t curLength = cur.size();
    bool addSemicolon = curLength > 0 && cur.back() != ';';
    if (curLength + addSemicolon + add.size() >= ConfigLineSize) return ConfigTooLarge;
    std::memcpy(merged, current, curLength);
    if (addSemicolon) merged[curLength++] = ';';
    merged[curLength] = 0;
    // The new directory goes in front of the earlier release's directory, or at the end.
    std::string_view m(merged, curLength);
    std::size_t at = m.find("BRENVK20");
    std::size_t insert = curLength;
    if (at != std::string_view::npos) {
        std::size_t semi = m.rfind(';', at);
        insert = semi == std::string_view::npos ? 0 : semi + 1;
    }
    std::memmove(merged + insert + add.size(), merged + insert, curLength - insert + 1);
    std::memcpy(merged + insert, add.data(), add.size());
    return ReplaceStatementValue(name, merged, kind);
}
