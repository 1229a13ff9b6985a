// Packed files: packing into memory, and a streaming reader that checks as it goes.
#include "tools/pack/pack.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace pack {

namespace {

// Builds packed files in memory and reads them back from a callback or from memory. A file is a
// signature, a marker byte, a version and a member count, then for each member a checksummed
// header, its name and its stored or deflated data. A Reader wants its calls in order: Open, then
// Next followed by Extract or one of the skips for each member, then Finish. An error met while
// reading stays in failed_ and is returned by the later calls, whereas a call out of order is
// refused without being remembered. Unpack and List run this sequence over memory.
constexpr Rc kInvalidParameter = 87;
constexpr Rc kNotEnoughMemory = 8;
// The fields are header CRC, method, a zero byte, name length, attributes, time, size, packed size
// and data CRC, at offsets 0, 4, 5, 6, 8, 12, 16, 24 and 32. Pack writes them and Next reads them
// by these positions, so all three places change together.
constexpr std::size_t kFixedHeader = 4 + 1 + 1 + 2 + 4 + 4 + 8 + 8 + 4;   // 36, headerCrc included
constexpr std::size_t kChunk = 256 * 1024;

// Numbers are stored low byte first whatever the host's own order: 0x1234 becomes 34 12.
void Put16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Put64(std::string& s, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened to unsigned before the shift, since a high byte of 0x80 or more shifted by
// 24 would not fit a signed int.
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t Get64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(Get32(p)) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
}

// Raw deflate of `data`; false when zlib fails.
bool Deflate(std::string_view data, int level, std::string& out) {
    out.clear();
    z_stream z{};
    // Negative window bits select raw deflate, without zlib's header and trailer; Drain must open
    // its inflater with the same -15.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    struct Guard {
        z_stream* z;
        ~Guard() { deflateEnd(z); }
    } guard{&z};
    std::vector<Bytef> buf(kChunk);
    std::size_t at = 0;
    int flush;
    do {
        std::size_t n = std::min<std::size_t>(data.size() - at, kChunk);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
        z.avail_in = static_cast<uInt>(n);
        at += n;
        // Empty data gets Z_FINISH on the first round, so it still yields a complete stream.
        flush = at == data.size() ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer may mean that more is waiting, so deflate is called again until it
        // leaves room.
        do {
            z.next_out = buf.data();
            z.avail_out = static_cast<uInt>(buf.size());
            if (deflate(&z, flush) == Z_STREAM_ERROR) return false;
            out.append(reinterpret_cast<const char*>(buf.data()), buf.size() - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    return true;
}

}  // namespace

// Start with 0 and pass the last result back in to continue over the next piece.
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
    const auto* p = static_cast<const Bytef*>(data);
    uLong c = crc;
    while (size) {
        // zlib takes the length as uInt, so larger data goes through in pieces of 1 GiB.
        uInt n = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
        c = crc32(c, p, n);
        p += n;
        size -= n;
    }
    return static_cast<std::uint32_t>(c);
}

bool IsPacked(std::span<const std::uint8_t> head) {
    return head.size() >= sizeof kSignature && std::memcmp(head.data(), kSignature, sizeof kSignature) == 0;
}

bool IsPacked(std::string_view head) {
    return IsPacked(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(head.data()), head.size()));
}

bool ValidMemberName(std::string_view name) {
    if (name.empty() || name.size() > kMaxName) return false;
    std::size_t start = 0;
    // Runs one step past the end, so that the last component is checked like those before it. Both
    // slashes separate, which means A/../B is refused just as A\..\B is.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size()) {
            unsigned char c = static_cast<unsigned char>(name[i]);
            if (c < 0x20 || c == 0x7F || c == ':' || c == '<' || c == '>' || c == '|' || c == '"' || c == '*' ||
                c == '?')
                return false;
            if (c != '\\' && c != '/') continue;
        }
        std::string_view part = name.substr(start, i - start);
        // An empty component is a leading separator (absolute), a doubled or a trailing one.
        if (part.empty() || part == "." || part == "..") return false;
        start = i + 1;
    }
    return true;
}

Rc Pack(std::span<const Member> members, std::string& out, int level) {
    out.clear();
    if (level < 0 || level > 9) return kInvalidParameter;
    if (members.size() > std::numeric_limits<std::uint32_t>::max()) return kInvalidParameter;
    // All members are checked before the first byte is written, so a refused name or attribute
    // leaves the output empty.
    for (const auto& m : members) {
        if (!ValidMemberName(m.name)) return err::BadName;
        if (m.attributes & ~kAttributeMask) return kInvalidParameter;
    }
    out.append(kSignature, sizeof kSignature);
    // Open expects this byte at offset 6 and the version at offset 7.
    out.push_back('\x1A');
    out.push_back(static_cast<char>(kVersion));
    Put32(out, static_cast<std::uint32_t>(members.size()));
    std::string packed;
    for (const auto& m : members) {
        std::uint8_t method = kStored;
        if (level > 0) {
            if (!Deflate(m.data, level, packed)) return kNotEnoughMemory;
            // Deflate is used only where it saves bytes; on a tie the data is stored. Empty data
            // is therefore stored at every level, as a deflate stream is never empty.
            if (packed.size() < m.data.size()) method = kDeflate;
        }
        std::string_view body = method == kDeflate ? std::string_view(packed) : std::string_view(m.data);
        std::string header;
        header.push_back(static_cast<char>(method));
        header.push_back('\0');
        Put16(header, static_cast<std::uint16_t>(m.name.size()));
        Put32(header, m.attributes);
        Put32(header, m.time);
        Put64(header, m.data.size());
        Put64(header, body.size());
        // Taken over the unpacked data, so the reader checks the result of inflating and not just
        // the bytes as stored.
        Put32(header, Crc32(0, m.data.data(), m.data.size()));
        header += m.name;
        // The checksum covers everything from the method to the end of the name and stands in
        // front of it, which is why the header is built apart first.
        Put32(out, Crc32(0, header.data(), header.size()));
        out += header;
        out.append(body);
    }
    return err::Ok;
}

// ---- Reader ------------------------------------------------------------------------------

namespace {
// Buffers of kChunk bytes kept for the next reader of the same thread: a utility unpacking
// many small files then neither zeroes nor faults in fresh memory for each.
thread_local std::vector<std::unique_ptr<std::uint8_t[]>> t_pool;

// The contents are uninitialised or left over from an earlier reader, so write to a buffer before
// reading it.
std::unique_ptr<std::uint8_t[]> TakeBuffer() {
    if (t_pool.empty()) return std::make_unique_for_overwrite<std::uint8_t[]>(kChunk);
    auto b = std::move(t_pool.back());
    t_pool.pop_back();
    return b;
}

void GiveBack(std::unique_ptr<std::uint8_t[]> b) {
    // At most four buffers stay with a thread and further ones are freed. Null is normal here: a
    // reader over memory has no input buffer.
    if (b && t_pool.size() < 4) t_pool.push_back(std::move(b));
}
}  // namespace

Reader::Reader(ReadFn source, SkipFn skip)
    : source_(std::move(source)), skip_(std::move(skip)), buffer_(TakeBuffer()), in_(buffer_.get()) {}

// The bytes are read in place, so the memory must outlive the reader.
Reader::Reader(std::span<const std::uint8_t> packed) : in_(packed.data()), end_(packed.size()), eof_(true) {}

Reader::~Reader() {
    GiveBack(std::move(buffer_));
    GiveBack(std::move(out_));
}

// Does nothing while unread bytes remain. The end of input is no error here: callers see it as
// pos_ still equal to end_ after an Ok.
Rc Reader::Fill() {
    if (pos_ < end_ || eof_) return err::Ok;   // memory is at hand whole: eof_ from the start
    pos_ = end_ = 0;
    std::size_t got = 0;
    if (Rc rc = source_(buffer_.get(), kChunk, got)) return rc;
    // A larger count would put end_ beyond the buffer.
    if (got > kChunk) return kInvalidParameter;
    if (got == 0) eof_ = true;
    end_ = got;
    return err::Ok;
}

// The bytes may straddle two fills: with 10 left in the buffer and 36 wanted, 10 are copied, the
// buffer is refilled and 26 follow.
Rc Reader::ReadExact(std::uint8_t* p, std::size_t n) {
    while (n) {
        if (Rc rc = Fill()) return rc;
        if (pos_ == end_) return err::Truncated;
        std::size_t k = std::min(n, end_ - pos_);
        std::memcpy(p, in_ + pos_, k);
        pos_ += k;
        p += k;
        n -= k;
    }
    return err::Ok;
}

Rc Reader::Open() {
    if (failed_) return failed_;
    // A second Open is harmless and reads nothing.
    if (opened_) return err::Ok;
    std::uint8_t head[kMagicSize + 4];
    // A file shorter than the signature is not packed; one with the signature but cut short
    // is a truncated packed file.
    std::size_t have = 0;
    // A source may deliver only a few bytes at a time, so the head is gathered over several fills.
    while (have < sizeof head) {
        if (Rc rc = Fill()) return failed_ = rc;
        if (pos_ == end_) break;
        std::size_t k = std::min(sizeof head - have, end_ - pos_);
        std::memcpy(head + have, in_ + pos_, k);
        pos_ += k;
        have += k;
    }
    if (!IsPacked(std::span<const std::uint8_t>(head, have))) return failed_ = err::NotPacked;
    if (have < sizeof head) return failed_ = err::Truncated;
    if (head[6] != 0x1A) return failed_ = err::Corrupt;
    if (head[7] != kVersion) return failed_ = err::Version;
    count_ = Get32(head + kMagicSize);
    opened_ = true;
    return err::Ok;
}

Rc Reader::Next(MemberInfo& info) {
    if (failed_) return failed_;
    if (!opened_) return kInvalidParameter;
    // A member whose data was not taken is skipped with its checks, so damage in it is reported by
    // this call.
    if (pending_)
        if (Rc rc = Skip()) return rc;
    // Callers must stop at the member count: asking for one more marks the reader as failed, and
    // Finish then fails too.
    if (done_ >= count_) return failed_ = err::Corrupt;
    std::uint8_t h[kFixedHeader];
    if (Rc rc = ReadExact(h, sizeof h)) return failed_ = rc;
    std::uint32_t headerCrc = Get32(h);
    MemberInfo m;
    m.method = h[4];
    std::uint16_t nameLength = Get16(h + 6);
    m.attributes = Get32(h + 8);
    m.time = Get32(h + 12);
    m.size = Get64(h + 16);
    m.packedSize = Get64(h + 24);
    m.crc = Get32(h + 32);
    // Checked before the name is given room or read.
    if (nameLength == 0 || nameLength > kMaxName) return failed_ = err::Corrupt;
    m.name.resize(nameLength);
    if (Rc rc = ReadExact(reinterpret_cast<std::uint8_t*>(m.name.data()), nameLength)) return failed_ = rc;
    // Continues one checksum over two pieces, the fixed fields after the stored CRC and then the
    // name, to match the single run in Pack.
    std::uint32_t crc = Crc32(0, h + 4, sizeof h - 4);
    crc = Crc32(crc, m.name.data(), m.name.size());
    if (crc != headerCrc) return failed_ = err::Corrupt;
    if (h[5] != 0 || (m.attributes & ~kAttributeMask)) return failed_ = err::Corrupt;
    if (m.method != kStored && m.method != kDeflate) return failed_ = err::Corrupt;
    // For stored data Drain counts down the packed size and compares the output with the plain
    // size, so the two have to agree.
    if (m.method == kStored && m.packedSize != m.size) return failed_ = err::Corrupt;
    if (!ValidMemberName(m.name)) return failed_ = err::BadName;
    // The reader keeps its own copy, since Drain depends on the sizes and CRC while info belongs
    // to the caller.
    current_ = m;
    info = std::move(m);
    pending_ = true;
    return err::Ok;
}

// Consumes the current member's data, checking it, and hands it to `sink` when given.
Rc Reader::Drain(const WriteFn* sink) {
    // left counts packed bytes still to take from the input, while produced counts unpacked bytes
    // handed on.
    std::uint64_t left = current_.packedSize;
    std::uint64_t produced = 0;
    std::uint32_t crc = 0;
    auto emit = [&](const std::uint8_t* p, std::size_t n) -> Rc {
        produced += n;
        // Tested before the sink is called, so a sink never receives more bytes than the header
        // declares.
        if (produced > current_.size) return err::Corrupt;
        crc = Crc32(crc, p, n);
        return sink ? (*sink)(p, n) : err::Ok;
    };
    if (current_.method == kStored) {
        while (left) {
            if (Rc rc = Fill()) return rc;
            if (pos_ == end_) return err::Truncated;
            std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(left, end_ - pos_));
            if (Rc rc = emit(in_ + pos_, k)) return rc;
            pos_ += k;
            left -= k;
        }
    } else {
        z_stream z{};
        if (inflateInit2(&z, -15) != Z_OK) return kNotEnoughMemory;
        struct Guard {
            z_stream* z;
            ~Guard() { inflateEnd(z); }
        } guard{&z};
        if (!out_) out_ = TakeBuffer();
        int zr = Z_OK;
        while (zr != Z_STREAM_END) {
            if (Rc rc = Fill()) return rc;
            // Capped at the member's own bytes, so that inflate cannot run into the next member's
            // header.
            std::size_t avail = static_cast<std::size_t>(std::min<std::uint64_t>(left, end_ - pos_));
            if (avail == 0 && left) return err::Truncated;
            z.next_in = const_cast<Bytef*>(in_ + pos_);
            z.avail_in = static_cast<uInt>(avail);
            // Inflate everything this input yields before taking more.
            do {
                z.next_out = out_.get();
                z.avail_out = static_cast<uInt>(kChunk);
                zr = inflate(&z, Z_NO_FLUSH);
                // Z_BUF_ERROR only says that no progress was possible without more input or room,
                // so it is not damage in itself.
                if (zr != Z_OK && zr != Z_STREAM_END && zr != Z_BUF_ERROR) return err::Corrupt;
                std::size_t made = kChunk - z.avail_out;
                if (made)
                    if (Rc rc = emit(out_.get(), made)) return rc;
                if (zr == Z_BUF_ERROR && made == 0) break;
            } while (zr != Z_STREAM_END && z.avail_out == 0);
            // Inflate may stop before the end of its input. Only what it used is taken off, so
            // bytes after the end of the stream show up as left.
            std::size_t used = avail - z.avail_in;
            pos_ += used;
            left -= used;
            // Input all taken, stream not ended and no more input allowed: the data is cut.
            if (zr != Z_STREAM_END && left == 0) return err::Corrupt;
            // Unused input without progress would otherwise repeat this round forever.
            if (zr == Z_BUF_ERROR && used == 0 && avail) return err::Corrupt;
        }
        // The deflate stream must use exactly the member's packed bytes.
        if (left != 0) return err::Corrupt;
    }
    if (produced != current_.size) return err::Corrupt;
    // The checksum is complete only now, so a sink already has all the data when BadCrc is
    // returned; callers must be ready to discard it.
    if (crc != current_.crc) return err::BadCrc;
    return err::Ok;
}

// The member counts as consumed before its data is read. An error code returned by the sink is
// kept in failed_ like any other and ends the use of this reader.
Rc Reader::Extract(const WriteFn& sink) {
    if (failed_) return failed_;
    if (!pending_) return kInvalidParameter;
    pending_ = false;
    ++done_;
    if (Rc rc = Drain(&sink)) return failed_ = rc;
    return err::Ok;
}

Rc Reader::Skip() {
    if (failed_) return failed_;
    if (!pending_) return kInvalidParameter;
    pending_ = false;
    ++done_;
    // Skipped data is still checked, so that a damaged file is refused whatever is read of it.
    if (Rc rc = Drain(nullptr)) return failed_ = rc;
    return err::Ok;
}

// Passes over the current member's data without looking at it.
Rc Reader::Pass() {
    std::uint64_t left = current_.packedSize;
    std::uint64_t buffered = end_ - pos_;
    // Bytes already buffered must not be skipped at the source again: with 1000 packed bytes and
    // 300 buffered, the callback is asked for 700. Without a callback, or when the buffer holds
    // all of them, the loop below steps over the data.
    if (skip_ && left > buffered) {
        pos_ = end_;
        return skip_(left - buffered);
    }
    while (left) {
        if (Rc rc = Fill()) return rc;
        if (pos_ == end_) return err::Truncated;
        std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(left, end_ - pos_));
        pos_ += k;
        left -= k;
    }
    return err::Ok;
}

// Neither size nor CRC is compared, so damage in the data passed over is not reported, unlike with
// Skip.
Rc Reader::SkipUnchecked() {
    if (failed_) return failed_;
    if (!pending_) return kInvalidParameter;
    pending_ = false;
    ++done_;
    if (Rc rc = Pass()) return failed_ = rc;
    return err::Ok;
}

Rc Reader::Finish() {
    if (failed_) return failed_;
    if (!opened_) return kInvalidParameter;
    if (pending_)
        if (Rc rc = Skip()) return rc;
    // Members not yet read are still read and checked, so Finish can be called early to verify the
    // rest.
    while (done_ < count_) {
        MemberInfo m;
        if (Rc rc = Next(m)) return rc;
        if (Rc rc = Skip()) return rc;
    }
    if (Rc rc = Fill()) return failed_ = rc;
    // Bytes after the last member make the file corrupt.
    if (pos_ != end_) return failed_ = err::Corrupt;
    return err::Ok;
}

// ---- Memory convenience -------------------------------------------------------------------

namespace {
// This is a view without a copy, so the text must stay alive as long as the reader does.
std::span<const std::uint8_t> Bytes(std::string_view data) {
    return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}
}  // namespace

Rc Unpack(std::string_view packed, std::vector<Member>& out, std::uint64_t maxTotal) {
    out.clear();
    Reader r(Bytes(packed));
    if (Rc rc = r.Open()) return rc;
    std::vector<Member> result;
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < r.Count(); ++i) {
        MemberInfo info;
        if (Rc rc = r.Next(info)) return rc;
        // total never exceeds maxTotal, so the subtraction cannot wrap, as adding the sizes could.
        // With a limit of 100 and 60 used, a member of 50 is refused because only 40 remain.
        if (info.size > maxTotal - total) return kNotEnoughMemory;
        total += info.size;
        Member m;
        m.name = info.name;
        m.attributes = info.attributes;
        m.time = info.time;
        // The size was checked against the limit; the data is checked against the size.
        m.data.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(info.size, packed.size() * 1032ull + 64)));
        Rc rc = r.Extract([&m](const std::uint8_t* p, std::size_t n) -> Rc {
            m.data.append(reinterpret_cast<const char*>(p), n);
            return err::Ok;
        });
        if (rc) return rc;
        result.push_back(std::move(m));
    }
    if (Rc rc = r.Finish()) return rc;
    // Handed over only after Finish has passed, so the caller gets all the members or none.
    out = std::move(result);
    return err::Ok;
}

Rc List(std::string_view packed, std::vector<MemberInfo>& out) {
    out.clear();
    Reader r(Bytes(packed));
    if (Rc rc = r.Open()) return rc;
    std::vector<MemberInfo> result;
    for (std::uint32_t i = 0; i < r.Count(); ++i) {
        MemberInfo info;
        if (Rc rc = r.Next(info)) return rc;
        // The checking skip is used on purpose: a listing also inflates and verifies the data of
        // each member.
        if (Rc rc = r.Skip()) return rc;
        result.push_back(std::move(info));
    }
    if (Rc rc = r.Finish()) return rc;
    out = std::move(result);
    return err::Ok;
}

}  // namespace pack
