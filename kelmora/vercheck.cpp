// VERCHECK: the module description and the internal revision of executable files.
//
// The description is the first entry of the non-resident names table, found through the old
// header's pointer to the 32-bit linear or 16-bit header. Everything read from the file is
// checked against what was actually read: a short file is an unsuitable file, never a read
// past the data.
#include <cstring>

#include "kelmora/kelmora.h"
#include "platform/kernel/files.h"

namespace {

constexpr ULONG kUnsuitableFile = 1;
constexpr std::size_t kOldHeaderSize = 64;
constexpr std::size_t kNewHeaderSize = 196;
constexpr std::size_t kLfanewOffset = 0x3C;
constexpr std::size_t kLinearNamesOffset = 0x88;
constexpr std::size_t kSegmentedNamesOffset = 0x2C;

const char szMarker[] = "Internal revision";
constexpr std::size_t kMarkerLength = sizeof szMarker - 1;   // 17
constexpr std::size_t kRevisionLength = 5;
// A marker, its separating character and the revision: what must be in the buffer to decide.
constexpr std::size_t kMatchLength = kMarkerLength + 1 + kRevisionLength;
constexpr std::size_t kChunkSize = 1024;

ULONG Le32(const unsigned char* p) {
    return static_cast<ULONG>(p[0]) | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16 |
           static_cast<ULONG>(p[3]) << 24;
}
USHORT Le16(const unsigned char* p) { return static_cast<USHORT>(p[0] | p[1] << 8); }

// Opens a file for reading, allowing others to read and write, only if it exists.
krn::Rc OpenForReading(const char* pszFile, krn::HFile& h) {
    std::uint32_t action = 0;
    return krn::Open(pszFile, h, action, krn::attr::Normal, krn::open::OpenIfExists | krn::open::FailIfNew,
                     krn::mode::ReadOnly | krn::mode::DenyNone);
}

// Closes the file on every way out of a reader.
struct FileCloser {
    krn::HFile h;
    ~FileCloser() { krn::Close(h); }
};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

BOOL SameTextIgnoringCase(const char* a, const char* b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (Upper(a[i]) != Upper(b[i])) return FALSE;
    return TRUE;
}

BOOL IsDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal value of the digits at `p`, held at the largest 32-bit value.
std::uint64_t DecimalValue(const char* p) {
    std::uint64_t value = 0;
    for (; IsDigit(*p); ++p) {
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
    }
    return value;
}

}  // namespace

ULONG GetDescription(char* pszDescrBuf, const char* pszFile) {
    pszDescrBuf[0] = '\0';
    krn::HFile h = krn::kNoFile;
    if (krn::Rc rc = OpenForReading(pszFile, h)) return rc;
    FileCloser closer{h};

    unsigned char oldHeader[kOldHeaderSize];
    std::uint32_t got = 0;
    if (krn::Rc rc = krn::Read(h, oldHeader, sizeof oldHeader, got)) return rc;
    if (got < 2 || Le16(oldHeader) != 0x5A4D) return 0;   // no "MZ": no description
    if (got < kOldHeaderSize) return kUnsuitableFile;

    std::uint64_t position = 0;
    if (krn::Rc rc = krn::SetPosition(h, Le32(oldHeader + kLfanewOffset), krn::Origin::Begin, position)) return rc;
    unsigned char newHeader[kNewHeaderSize];
    if (krn::Rc rc = krn::Read(h, newHeader, sizeof newHeader, got)) return rc;

    ULONG ulTable = 0;
    if (got >= 2 && newHeader[0] == 'L' && newHeader[1] == 'X') {
        if (got < kLinearNamesOffset + 4) return kUnsuitableFile;
        ulTable = Le32(newHeader + kLinearNamesOffset);
    } else if (got >= 2 && Le16(newHeader) == 0x454E) {
        if (got < kSegmentedNamesOffset + 4) return kUnsuitableFile;
        ulTable = Le32(newHeader + kSegmentedNamesOffset);
    } else {
        return kUnsuitableFile;
    }
    if (ulTable == 0) return kUnsuitableFile;
    if (krn::SetPosition(h, ulTable, krn::Origin::Begin, position) != 0) return kUnsuitableFile;
    unsigned char ucLength = 0;
    if (krn::Read(h, &ucLength, 1, got) != 0 || got != 1) return kUnsuitableFile;

    krn::Rc rc = krn::Read(h, pszDescrBuf, ucLength, got);
    if (rc == 0 && got < ucLength) rc = kUnsuitableFile;   // the table is cut off
    pszDescrBuf[rc == 0 ? got : 0] = '\0';
    return rc;
}

BOOL GetVerFromDescr(char* pszDescr, ULONG* pulMaj, ULONG* pulMin, char** ppszVendor) {
    *pulMaj = 0;
    *pulMin = 0;
    *ppszVendor = nullptr;

    char* pszStart = std::strstr(pszDescr, "@#");
    if (!pszStart) return FALSE;
    pszStart += 2;
    char* pszEnd = std::strstr(pszStart, "#@");
    if (!pszEnd) return FALSE;
    *pszEnd = '\0';
    char* pszColon = std::strchr(pszStart, ':');
    if (!pszColon) return FALSE;
    *pszColon = '\0';
    char* pszVersion = pszColon + 1;

    std::int64_t lMinor = 0;
    if (char* pszDot = std::strchr(pszVersion, '.')) {
        *pszDot = '\0';
        // Leading blanks and a sign, then digits, as the run-time library reads a number.
        const char* p = pszDot + 1;
        while (*p == ' ' || *p == '\t') ++p;
        bool negative = *p == '-';
        if (*p == '-' || *p == '+') ++p;
        std::uint64_t value = DecimalValue(p);
        if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
        lMinor = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
    }
    const char* p = pszVersion;
    while (*p && !IsDigit(*p)) ++p;

    *pulMaj = static_cast<ULONG>(DecimalValue(p));
    *pulMin = static_cast<ULONG>(static_cast<std::int32_t>(lMinor));
    *ppszVendor = pszStart;
    return TRUE;
}

BOOL GetRevision(char* pszRev, const char* pszFile) {
    pszRev[0] = '\0';
    krn::HFile h = krn::kNoFile;
    if (OpenForReading(pszFile, h) != 0) return FALSE;
    FileCloser closer{h};
    std::uint64_t ulRemaining = 0;
    if (krn::QuerySize(h, ulRemaining) != 0) return FALSE;

    // Each read appends to the bytes kept from the last chunk, so that a marker (and the
    // revision behind it) cut by a chunk boundary is found in the next round.
    char buffer[kChunkSize];
    std::size_t ulValid = 0;
    while (ulRemaining > 0) {
        std::size_t ulWanted = kChunkSize - ulValid;
        if (ulWanted > ulRemaining) ulWanted = static_cast<std::size_t>(ulRemaining);
        std::uint32_t got = 0;
        if (krn::Read(h, buffer + ulValid, static_cast<std::uint32_t>(ulWanted), got) != 0 || got == 0) break;
        ulRemaining -= got;
        ulValid += got;

        // Only an upper-case "I" starts the marker; the rest compares without regard to case.
        for (std::size_t i = 0; i + kMatchLength <= ulValid; ++i) {
            if (buffer[i] != 'I' || !SameTextIgnoringCase(buffer + i, szMarker, kMarkerLength)) continue;
            std::memcpy(pszRev, buffer + i + kMarkerLength + 1, kRevisionLength);
            pszRev[kRevisionLength] = '\0';
            return TRUE;
        }
        // Keep the tail that could still begin a match.
        std::size_t ulKeep = ulValid < kMatchLength - 1 ? ulValid : kMatchLength - 1;
        std::memmove(buffer, buffer + ulValid - ulKeep, ulKeep);
        ulValid = ulKeep;
    }
    return FALSE;
}
