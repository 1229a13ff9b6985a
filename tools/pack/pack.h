// Packed files: the kit's own container of deflate-compressed members.
//
// Layout (all numbers little-endian):
//
//   file    magic[8]         "BRVPAK", 0x1A, format version 1
//           u32 count        number of members
//   member  u32 headerCrc    CRC-32 of the header bytes after this field, name included
//           u8  method       0 stored, 8 deflate (raw, no zlib wrapper)
//           u8  reserved     0
//           u16 nameLength   1..259
//           u32 attributes   read-only, hidden, system, archive (0x01, 0x02, 0x04, 0x20)
//           u32 time         modification time, seconds since 1970 UTC
//           u64 size         bytes after unpacking
//           u64 packedSize   bytes of data that follow the name
//           u32 dataCrc      CRC-32 of the unpacked bytes
//           name             relative name, components separated by "\"
//           data             packedSize bytes
//
// Nothing may follow the last member. A packed file may hold one file (the kit's
// per-directory files) or many (the debug kit's packages).
//
// Every operation answers a numeric result code: 0, a kernel code passed on from a source or
// sink, or one of the codes below. The codes are message numbers of the system message file,
// so a program can print them as they are.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pack {

using Rc = std::uint32_t;

namespace err {
inline constexpr Rc Ok = 0;
inline constexpr Rc NotPacked = 1900;     // the file does not begin with the packed-file signature
inline constexpr Rc Truncated = 1901;     // the file ends inside a header or a member's data
inline constexpr Rc Corrupt = 1902;       // a header is damaged or inconsistent, or data follows the end
inline constexpr Rc BadCrc = 1903;        // a member's data does not match its check value
inline constexpr Rc BadName = 1904;       // a member name is absolute, has a drive, "..", or bad characters
inline constexpr Rc Version = 1905;       // a format version this packer does not know
}  // namespace err

inline constexpr char kSignature[6] = {'B', 'R', 'V', 'P', 'A', 'K'};
inline constexpr std::size_t kMagicSize = 8;
inline constexpr std::uint8_t kVersion = 1;
inline constexpr std::size_t kMaxName = 259;
inline constexpr std::uint8_t kStored = 0;
inline constexpr std::uint8_t kDeflate = 8;
inline constexpr std::uint32_t kAttributeMask = 0x27;

// True when `head` (the first bytes of a file) begins with the packed-file signature. A file
// that does not is an ordinary file; one that does is unpacked, or refused when damaged.
bool IsPacked(std::span<const std::uint8_t> head);
bool IsPacked(std::string_view head);

// True when `name` may be unpacked below a destination directory: not empty, at most kMaxName
// characters, relative ("\" or "/" separated), no drive or ":" at all, no empty, "." or ".."
// component, no control characters and none of < > | " * ?.
bool ValidMemberName(std::string_view name);

// CRC-32 (the zlib polynomial), continued from `crc` (0 to start).
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

// ---- Packing ------------------------------------------------------------------------------

struct Member {
    std::string name;               // relative name, "DIR\FILE.EXT"
    std::uint32_t attributes = 0;   // kAttributeMask bits
    std::uint32_t time = 0;         // seconds since 1970 UTC
    std::string data;               // the file's bytes
};

// Packs `members` into `out` (replaced). `level` is the deflate level 0..9; members that do
// not shrink are stored. Answers BadName for a name ValidMemberName refuses and
// InvalidParameter (87) for attributes outside kAttributeMask or a bad level.
Rc Pack(std::span<const Member> members, std::string& out, int level = 9);

// ---- Unpacking ----------------------------------------------------------------------------

struct MemberInfo {
    std::string name;
    std::uint32_t attributes = 0;
    std::uint32_t time = 0;
    std::uint64_t size = 0;
    std::uint64_t packedSize = 0;
    std::uint32_t crc = 0;
    std::uint8_t method = 0;
};

// Reads up to `want` bytes into `buffer`; `got` 0 means the end of the file.
using ReadFn = std::function<Rc(std::uint8_t* buffer, std::size_t want, std::size_t& got)>;
// Passes over the next `n` bytes of the source (a seek); Truncated when it has fewer.
using SkipFn = std::function<Rc(std::uint64_t n)>;
// Takes the next `size` unpacked bytes of the current member.
using WriteFn = std::function<Rc(const std::uint8_t* data, std::size_t size)>;

// Reads a packed file as a stream, member by member, from any source (a kernel file handle,
// memory). Nothing of a member reaches the sink before its header has been checked; its data
// is checked against size and CRC as it streams, so a sink must treat its output as
// provisional until Extract answers 0.
//
//   Reader r(source);
//   if (Rc rc = r.Open()) ...;
//   for (std::uint32_t i = 0; i < r.Count(); ++i) {
//       MemberInfo m;
//       if (Rc rc = r.Next(m)) ...;
//       if (Rc rc = r.Extract(sink)) ...;   // or r.Skip()
//   }
//   if (Rc rc = r.Finish()) ...;             // nothing may follow the last member
class Reader {
public:
    // `skip`, when given, lets SkipUnchecked seek over data instead of reading it.
    explicit Reader(ReadFn source, SkipFn skip = {});
    // A packed file held in memory, read where it lies (it must outlive the reader).
    explicit Reader(std::span<const std::uint8_t> packed);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    Rc Open();
    std::uint32_t Count() const { return count_; }
    Rc Next(MemberInfo& info);
    Rc Extract(const WriteFn& sink);
    Rc Skip();          // consumes the data, checking it
    Rc SkipUnchecked(); // consumes the data without inflating it: a quick scan of the headers
    Rc Finish();

private:
    Rc Fill();
    Rc ReadExact(std::uint8_t* p, std::size_t n);
    Rc Drain(const WriteFn* sink);
    Rc Pass();

    ReadFn source_;
    SkipFn skip_;
    std::unique_ptr<std::uint8_t[]> buffer_;   // input, from a per-thread pool (none in memory)
    const std::uint8_t* in_ = nullptr;         // the input at hand: buffer_, or the memory read
    std::unique_ptr<std::uint8_t[]> out_;      // inflated output, taken when first needed
    std::size_t pos_ = 0, end_ = 0;
    bool eof_ = false;
    bool opened_ = false;
    bool pending_ = false;   // a member's header was read and its data not yet consumed
    Rc failed_ = 0;          // a failure is final: every later call answers it
    std::uint32_t count_ = 0;
    std::uint32_t done_ = 0;
    MemberInfo current_;
};

// Unpacks a whole packed file held in memory. `maxTotal` bounds the sum of the unpacked sizes
// (TooLarge answers NotEnoughMemory, 8).
Rc Unpack(std::string_view packed, std::vector<Member>& out, std::uint64_t maxTotal = std::uint64_t{1} << 30);

// Lists the members of a packed file held in memory, checking everything Unpack checks.
Rc List(std::string_view packed, std::vector<MemberInfo>& out);

}  // namespace pack
