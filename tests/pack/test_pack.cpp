// Packed files: round trips through memory and through a byte-by-byte stream, and the
// refusal of damaged, cut and hostile files.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/pack/packbytes.h"
#include "tools/pack/pack.h"

namespace {

using pack::Member;
using pack::MemberInfo;
namespace perr = pack::err;

// The generator is seeded by the caller, so a failing case repeats with the same bytes. Each
// character keeps the low eight bits of one draw. Bytes like these do not deflate, which is how
// the tests below get members that Pack leaves stored.
std::string Random(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen());
    return s;
}

// Compressible text of exactly n bytes. The loop may overshoot by part of a line and resize cuts
// it back: the first lines are 32 bytes long, so Text(100) builds four of them, 128 bytes, and
// keeps 100. The end may therefore fall inside a line.
std::string Text(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; s.size() < n; ++i) s += "line " + std::to_string(i) + " of a sample source file\r\n";
    s.resize(n);
    return s;
}

// EXPECT rather than ASSERT, because gtest's fatal checks only work in functions returning void.
// If packing fails, the test is marked failed and goes on with whatever is in out.
std::string Packed(const std::vector<Member>& ms, int level = 9) {
    std::string out;
    EXPECT_EQ(pack::Pack(ms, out, level), perr::Ok);
    return out;
}

void ExpectSame(const std::vector<Member>& a, const std::vector<Member>& b) {
    // A fatal check, so that b[i] below is not read past its end. It leaves only this helper; the
    // calling test carries on.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].name, b[i].name);
        EXPECT_EQ(a[i].attributes, b[i].attributes);
        EXPECT_EQ(a[i].time, b[i].time);
        // Compared as a plain bool so that a mismatch does not print megabytes of member data.
        EXPECT_TRUE(a[i].data == b[i].data) << a[i].name << ": data differs";
    }
}

// Unpacks through a Reader whose source hands out `step` bytes at a time.
pack::Rc UnpackStream(const std::string& packed, std::size_t step, std::vector<Member>& out) {
    std::size_t at = 0;
    pack::Reader r([&](std::uint8_t* p, std::size_t want, std::size_t& got) -> pack::Rc {
        // The smallest of three limits: what the reader asks for, the step under test and what is
        // left. At the end of the data this gives 0 bytes with a success code, which is how the
        // source tells the reader that nothing more comes.
        got = std::min({want, step, packed.size() - at});
        std::memcpy(p, packed.data() + at, got);
        at += got;
        return 0;
    });
    out.clear();
    if (auto rc = r.Open()) return rc;
    for (std::uint32_t i = 0; i < r.Count(); ++i) {
        MemberInfo info;
        if (auto rc = r.Next(info)) return rc;
        Member m{info.name, info.attributes, info.time, {}};
        // The sink appends because one member's data may arrive in several pieces.
        auto rc = r.Extract([&](const std::uint8_t* p, std::size_t n) -> pack::Rc {
            m.data.append(reinterpret_cast<const char*>(p), n);
            return 0;
        });
        // A member is kept only once its Extract has succeeded. Members finished before an error
        // stay in out, unlike with pack::Unpack, which the refusal tests expect to leave out
        // empty.
        if (rc) return rc;
        out.push_back(std::move(m));
    }
    return r.Finish();
}

struct RoundTrip {
    const char* what;
    std::vector<Member> members;
};

// The initialisers follow the order name, attributes, time, data. The sizes are picked to miss
// round boundaries: 70000 is more than the largest step of 65536, and the big text ends 17 bytes
// past 3 MiB. Both kinds of separator appear, and ExpectSame wants each name back exactly as it
// was given.
std::vector<RoundTrip> RoundTrips() {
    return {
        {"no members", {}},
        {"one empty file", {{"EMPTY.TXT", 0, 0, ""}}},
        {"one small text", {{"HELLO.C", 0x20, 700000000, "int main(void) { return 0; }\r\n"}}},
        {"incompressible data is stored", {{"RANDOM.BIN", 0x01, 1, Random(70000, 1)}}},
        {"large text crosses many buffers", {{"BIG.TXT", 0, 2, Text(3 * 1024 * 1024 + 17)}}},
        {"a package with directories and attributes",
         {{"VYR\\DLL\\GXWIN.SYM", 0x20, 3, Text(5000)},
          {"VYR\\DLL\\QZSHELL.SYM", 0x07, 4, Random(300, 2)},
          {"VYR/APPS/KELSYM.EXE", 0x21, 0xFFFFFFFFu, Text(100)},
          {"...", 0, 5, "three dots is a plain name"},
          {"a..b\\..c", 0, 6, "dots inside names"}}},
    };
}

TEST(PackRoundTrip, MemoryAndStreamGiveBackEveryMember) {
    for (const auto& c : RoundTrips()) {
        SCOPED_TRACE(c.what);
        // The level may change the packed bytes but must not change what comes back, so the same
        // comparison runs for each.
        for (int level : {0, 1, 9}) {
            std::string packed = Packed(c.members, level);
            ASSERT_TRUE(pack::IsPacked(packed));
            std::vector<Member> back;
            ASSERT_EQ(pack::Unpack(packed, back), perr::Ok);
            ExpectSame(c.members, back);
            // Steps of 1 and 7 make header fields and deflate data straddle calls to the source,
            // so a reader that takes a short read for the end of the file fails here.
            for (std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{65536}}) {
                if (step == 1 && packed.size() > 200000) continue;   // byte steps on the small cases only
                ASSERT_EQ(UnpackStream(packed, step, back), perr::Ok) << "step " << step;
                ExpectSame(c.members, back);
            }
        }
    }
}

TEST(PackRoundTrip, ListTellsSizesMethodsAndChecksValues) {
    // One member for each outcome: text that deflates, random bytes that do not, and no data at
    // all.
    std::vector<Member> ms = {{"A.TXT", 0, 9, Text(10000)}, {"B.BIN", 0, 9, Random(1000, 3)}, {"C", 0, 9, ""}};
    std::string packed = Packed(ms);
    std::vector<MemberInfo> infos;
    ASSERT_EQ(pack::List(packed, infos), perr::Ok);
    ASSERT_EQ(infos.size(), 3u);
    EXPECT_EQ(infos[0].method, pack::kDeflate);
    EXPECT_LT(infos[0].packedSize, 10000u);
    EXPECT_EQ(infos[1].method, pack::kStored);
    // Stored data is kept as it is, so the packed size equals the 1000 bytes of the member.
    EXPECT_EQ(infos[1].packedSize, 1000u);
    EXPECT_EQ(infos[2].size, 0u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(infos[i].size, ms[i].data.size());
        // The check value is taken over the unpacked data, starting from 0, for the deflated
        // member as well as the stored one.
        EXPECT_EQ(infos[i].crc, pack::Crc32(0, ms[i].data.data(), ms[i].data.size()));
    }
}

TEST(PackNames, OnlyRelativeNamesBelowTheDestinationAreValid) {
    // The cases pin the edges of the rule. 259 characters is the longest name accepted and 260 the
    // first refused. Dots are judged on a whole component, so "..A" passes while ".." does not.
    // The literal "A\x01" "B" is in two parts because B would otherwise be read as another hex
    // digit.
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {"FILE.TXT", true},
        {"DIR\\SUB\\FILE.TXT", true},
        {"DIR/SUB/FILE.TXT", true},
        {"...", true},
        {"..A", true},
        {std::string(259, 'N'), true},
        {"", false},
        {std::string(260, 'N'), false},
        {"\\ROOT.TXT", false},
        {"/ROOT.TXT", false},
        {"C:\\X.TXT", false},
        {"C:X.TXT", false},
        {"DIR\\C:X", false},
        {"..", false},
        {"..\\X", false},
        {"A\\..\\..\\X", false},
        {"A/../X", false},
        {".\\X", false},
        {"A\\\\B", false},
        {"A\\", false},
        {"A\x01" "B", false},
        {"A*B", false},
        {"A?B", false},
        {"A|B", false},
        {"A<B", false},
        {"A\"B", false},
    };
    for (const auto& c : cases) EXPECT_EQ(pack::ValidMemberName(c.name), c.valid) << "'" << c.name << "'";
}

TEST(PackNames, PackRefusesWhatUnpackWouldRefuse) {
    // Starts non-empty so that the check below can show that a refused Pack clears the output.
    std::string out = "old";
    EXPECT_EQ(pack::Pack(std::vector<Member>{{"..\\EVIL", 0, 0, "x"}}, out), perr::BadName);
    EXPECT_TRUE(out.empty());
    // 87 is the system's code for an invalid parameter. It is returned here for the attribute
    // value 0x10 and below for level 10, one above the highest level these tests use.
    EXPECT_EQ(pack::Pack(std::vector<Member>{{"OK", 0x10, 0, "x"}}, out), 87u);
    EXPECT_EQ(pack::Pack(std::vector<Member>{{"OK", 0, 0, "x"}}, out, 10), 87u);
}

TEST(PackRefusal, HostileNamesAreRefusedBeforeAnyDataIsHandedOut) {
    for (const char* name : {"\\ABS.TXT", "C:\\X.TXT", "D:REL.TXT", "..\\UP.TXT", "A\\..\\..\\UP.TXT", "A\\.\\B"}) {
        SCOPED_TRACE(name);
        // Built with testpack because Pack itself refuses such names. The good member comes first,
        // so the in-memory Unpack has something it could wrongly hand over before it meets the bad
        // name.
        std::string bytes = testpack::File({testpack::Raw("GOOD.TXT", "good"), testpack::Raw(name, "evil")});
        std::vector<Member> out;
        EXPECT_EQ(pack::Unpack(bytes, out), perr::BadName);
        EXPECT_TRUE(out.empty());
        // A streaming reader hands out the good member but stops at the header of the bad one.
        pack::Reader r([&, at = std::size_t{0}](std::uint8_t* p, std::size_t want, std::size_t& got) mutable -> pack::Rc {
            // The position is a member of the lambda itself, hence mutable above; each pass of the
            // loop starts a new reader at byte 0.
            got = std::min(want, bytes.size() - at);
            std::memcpy(p, bytes.data() + at, got);
            at += got;
            return 0;
        });
        ASSERT_EQ(r.Open(), 0u);
        MemberInfo m;
        ASSERT_EQ(r.Next(m), 0u);
        // The first member's data has to be passed before Next can reach the second header.
        ASSERT_EQ(r.Skip(), 0u);
        EXPECT_EQ(r.Next(m), perr::BadName);
        bool called = false;
        // After the refused Next there is no current member: Extract must repeat the same error
        // and leave the sink uncalled.
        EXPECT_EQ(r.Extract([&](const std::uint8_t*, std::size_t) -> pack::Rc {
            called = true;
            return 0;
        }), perr::BadName);
        EXPECT_FALSE(called);
    }
}

TEST(PackRefusal, DamagedHeadersAndDataAreRefused) {
    // The first member is long, so the small offsets used below fall in the file header, that
    // member's header and the start of its deflate data.
    const std::string good = Packed({{"A.TXT", 0, 1, Text(20000)}, {"B.TXT", 0, 2, "short"}});
    ASSERT_GT(good.size(), 60u);
    auto with = [&](std::size_t at, char v) {
        std::string s = good;
        s[at] = v;
        return s;
    };
    // XOR changes the byte whatever it held; writing a fixed value could happen to match and
    // damage nothing.
    auto flip = [&](std::size_t at) { return with(at, static_cast<char>(good[at] ^ 0x40)); };
    // Two members are present, so with a count of 3 the reader looks for another header where the
    // file ends. That is why the table expects Truncated for this case and not Corrupt.
    std::string count = good;
    count[8] = 3;   // one member more than there is
    std::string fewer = good;
    fewer[8] = 1;   // the second member becomes trailing data
    struct Case {
        const char* what;
        std::string bytes;
        pack::Rc rc;
    } cases[] = {
        {"not packed at all", "plain text file", perr::NotPacked},
        {"bad signature", flip(0), perr::NotPacked},
        {"bad end-of-file mark", flip(6), perr::Corrupt},
        {"newer version", with(7, 2), perr::Version},
        {"header check value", flip(12), perr::Corrupt},
        {"method", with(16, 5), perr::Corrupt},
        {"name length", flip(18), perr::Corrupt},
        {"size", flip(28), perr::Corrupt},
        {"name", flip(48), perr::Corrupt},
        {"deflate data", flip(100), perr::Corrupt},
        {"member count too high", count, perr::Truncated},
        {"trailing data", fewer, perr::Corrupt},
        {"garbage after the end", good + "x", perr::Corrupt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Member> out;
        EXPECT_EQ(pack::Unpack(c.bytes, out), c.rc);
        EXPECT_TRUE(out.empty());
        // List has to refuse each of these files too, the one with damaged deflate data included.
        // Only the failure is required here, not a particular code.
        std::vector<MemberInfo> infos;
        EXPECT_NE(pack::List(c.bytes, infos), perr::Ok);
    }
}

TEST(PackRefusal, DataThatDoesNotMatchItsCheckValueIsRefused) {
    // Stored data: any changed byte is caught by the CRC alone.
    std::string stored = testpack::File({testpack::Raw("A.BIN", Random(500, 4))});
    stored[stored.size() - 10] ^= 1;
    std::vector<Member> out;
    EXPECT_EQ(pack::Unpack(stored, out), perr::BadCrc);
    // A right-sized deflate stream of other data.
    testpack::RawMember m = testpack::Raw("B.TXT", Text(4000), pack::kDeflate);
    // The stream still inflates to the declared 4000 bytes, so nothing but the final comparison of
    // check values can refuse it.
    m.crc ^= 0x1234;
    EXPECT_EQ(pack::Unpack(testpack::File({m}), out), perr::BadCrc);
}

TEST(PackRefusal, SizesThatDisagreeWithTheDataAreRefused) {
    struct Case {
        const char* what;
        std::int64_t sizeDelta, packedDelta;
        pack::Rc rc;
    } cases[] = {
        {"inflates to more than declared", -1, 0, perr::Corrupt},
        {"inflates to less than declared", +1, 0, perr::Corrupt},
        {"deflate stream ends before the packed size", 0, +3, perr::Corrupt},
        {"packed size cuts the deflate stream", 0, -2, perr::Corrupt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so one case's change does not carry over into the next.
        testpack::RawMember m = testpack::Raw("C.TXT", Text(9000), pack::kDeflate);
        // The sum is done in signed arithmetic so that a negative delta works: 9000 with -1
        // declares 8999.
        m.size = static_cast<std::uint64_t>(static_cast<std::int64_t>(m.size) + c.sizeDelta);
        if (c.packedDelta > 0) m.packed.append(static_cast<std::size_t>(c.packedDelta), '\0');
        if (c.packedDelta < 0) m.packed.resize(m.packed.size() - static_cast<std::size_t>(-c.packedDelta));
        std::vector<Member> out;
        EXPECT_EQ(pack::Unpack(testpack::File({m}), out), c.rc);
    }
    // Three bytes of data declared as four: a stored member has no stream end of its own to reveal
    // the difference.
    testpack::RawMember stored = testpack::Raw("D.BIN", "abc");
    stored.size = 4;   // stored data must be exactly its size
    std::vector<Member> out;
    EXPECT_EQ(pack::Unpack(testpack::File({stored}), out), perr::Corrupt);
}

TEST(PackRefusal, EveryCutOfAValidFileIsRefused) {
    const std::string good = Packed({{"DIR\\A.TXT", 0, 1, Text(3000)}, {"B.BIN", 0, 2, Random(200, 5)}});
    // Runs from the empty file up to one byte short of the whole, so the intact file itself is not
    // tried.
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::vector<Member> out;
        // Cutting the view copies nothing, which keeps trying every length cheap.
        pack::Rc rc = pack::Unpack(std::string_view(good).substr(0, n), out);
        ASSERT_NE(rc, perr::Ok) << "cut at " << n;
        // Once the fixed start of the file and four more bytes are there, the file is known for a
        // packed one and must be reported as cut or damaged. Which of the two depends on where the
        // cut falls.
        if (n >= pack::kMagicSize + 4) {
            EXPECT_TRUE(rc == perr::Truncated || rc == perr::Corrupt) << "cut at " << n << ": " << rc;
        }
        // With less than the signature present, the data cannot be told from some other kind of
        // file.
        if (n < sizeof pack::kSignature) {
            EXPECT_EQ(rc, perr::NotPacked) << "cut at " << n;
        }
    }
}

TEST(PackRefusal, DeclaredSizesAreBoundedBeforeMemoryIsTaken) {
    testpack::RawMember m = testpack::Raw("HUGE", "x");
    // Ten bytes of packed data claim to hold 2^62 bytes. The expected result is 8, the system's
    // code for not enough memory, rather than Corrupt, so the size must be turned down before the
    // bytes are inflated.
    m.size = std::uint64_t{1} << 62;
    m.packed = std::string(10, 'x');
    m.method = pack::kDeflate;
    std::vector<Member> out;
    EXPECT_EQ(pack::Unpack(testpack::File({m}), out), 8u);
    // The third argument limits the unpacked size and is inclusive: 5000 bytes are refused under a
    // limit of 4999 and accepted under 5000.
    EXPECT_EQ(pack::Unpack(Packed({{"A", 0, 0, Text(5000)}}), out, 4999), 8u);
    EXPECT_EQ(pack::Unpack(Packed({{"A", 0, 0, Text(5000)}}), out, 5000), perr::Ok);
}

TEST(PackReader, SourceAndSinkFailuresArePassedOnAndStayFinal) {
    const std::string good = Packed({{"A.TXT", 0, 1, Text(600000)}});
    // A sink that fails on its first call, as a full disk would.
    {
        std::size_t at = 0;
        pack::Reader r([&](std::uint8_t* p, std::size_t want, std::size_t& got) -> pack::Rc {
            got = std::min(want, good.size() - at);
            std::memcpy(p, good.data() + at, got);
            at += got;
            return 0;
        });
        ASSERT_EQ(r.Open(), 0u);
        MemberInfo m;
        ASSERT_EQ(r.Next(m), 0u);
        // The sink's own code comes back unchanged, and Finish then repeats it instead of
        // reporting a good end.
        EXPECT_EQ(r.Extract([](const std::uint8_t*, std::size_t) -> pack::Rc { return 112; }), 112u);
        EXPECT_EQ(r.Finish(), 112u);
    }
    // A source that fails part-way, as a diskette taken out would.
    {
        std::size_t at = 0;
        pack::Reader r([&](std::uint8_t* p, std::size_t want, std::size_t& got) -> pack::Rc {
            // Fails once more than 1000 bytes have been handed out. With full pieces of 512 the
            // position goes 512, 1024, and the third call fails: late enough for Open and Next,
            // too early for the data.
            if (at > 1000) return 21;
            got = std::min({want, std::size_t{512}, good.size() - at});
            std::memcpy(p, good.data() + at, got);
            at += got;
            return 0;
        });
        ASSERT_EQ(r.Open(), 0u);
        MemberInfo m;
        ASSERT_EQ(r.Next(m), 0u);
        EXPECT_EQ(r.Skip(), 21u);
        // The error is remembered, so Next answers 21 again rather than reading on from an unknown
        // position.
        EXPECT_EQ(r.Next(m), 21u);
    }
}

TEST(PackReader, QuickScanChecksHeadersWithoutInflating) {
    // A member whose data is garbage passes the quick scan but not the checked skip.
    testpack::RawMember bad = testpack::Raw("X.TXT", Text(100), pack::kDeflate);
    // The length is kept, so the sizes in the header still agree with the file and only inflating
    // can find the damage.
    bad.packed = std::string(bad.packed.size(), '\xFF');
    std::string bytes = testpack::File({bad});
    auto scan = [&](bool checked) {
        std::size_t at = 0;
        // No seek function is given here, so even the unchecked skip has to read the data to get
        // past it.
        pack::Reader r([&](std::uint8_t* p, std::size_t want, std::size_t& got) -> pack::Rc {
            got = std::min(want, bytes.size() - at);
            std::memcpy(p, bytes.data() + at, got);
            at += got;
            return 0;
        });
        if (auto rc = r.Open()) return rc;
        MemberInfo m;
        if (auto rc = r.Next(m)) return rc;
        if (auto rc = checked ? r.Skip() : r.SkipUnchecked()) return rc;
        return r.Finish();
    };
    EXPECT_EQ(scan(false), perr::Ok);
    EXPECT_EQ(scan(true), perr::Corrupt);
}

TEST(PackReader, QuickScanSeeksOverDataAndNoticesACutFile) {
    // Random data stays stored, so the first member takes 700000 bytes of the file and skipping it
    // makes a clear difference to the count of bytes read.
    const std::string good = Packed({{"A.TXT", 0, 1, Random(700000, 8)}, {"B.TXT", 0, 2, "second"}});
    // Scans through a source that can seek; answers the scan's result and the bytes read.
    auto scan = [](const std::string& bytes, std::size_t& read) {
        std::size_t at = 0;
        read = 0;
        pack::Reader r(
            [&](std::uint8_t* p, std::size_t want, std::size_t& got) -> pack::Rc {
                got = std::min(want, bytes.size() - at);
                std::memcpy(p, bytes.data() + at, got);
                at += got;
                read += got;
                return 0;
            },
            [&](std::uint64_t n) -> pack::Rc {
                // Comparing with what is left cannot overflow, even for a huge n. Without this
                // check the position would pass the end, and the subtraction in the read function
                // would wrap to a huge size.
                if (n > bytes.size() - at) return perr::Truncated;
                at += static_cast<std::size_t>(n);
                return 0;
            });
        if (auto rc = r.Open()) return rc;
        for (std::uint32_t i = 0; i < r.Count(); ++i) {
            MemberInfo m;
            if (auto rc = r.Next(m)) return rc;
            if (auto rc = r.SkipUnchecked()) return rc;
        }
        return r.Finish();
    };
    std::size_t read = 0;
    EXPECT_EQ(scan(good, read), perr::Ok);
    EXPECT_LT(read, good.size() / 2) << "the data was read, not skipped";
    // The cut takes the last three bytes, so the first member is passed whole and the second comes
    // up short. The next line cuts inside the first member, where the seek itself must be refused.
    EXPECT_EQ(scan(good.substr(0, good.size() - 3), read), perr::Truncated);
    EXPECT_EQ(scan(good.substr(0, 400000), read), perr::Truncated);
}

}  // namespace
