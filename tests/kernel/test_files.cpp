/*
 * Checks the kernel's file calls against real host files, from opening and sharing to copying,
 * moving, module replacement, unnamed files and temporaries. Each test gets a fresh machine from
 * the fixture, works on it through krn calls with drive-letter paths, and then looks at the result
 * on the host side through Host, Slurp and Exists. Where a file has to be in use, a forked Holder
 * opens the same machine and keeps a handle, talking to the test over two pipes. The holder
 * reports the result of its open before the test goes on, so the conflict is in place when the
 * call under test is made.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/krn.h"
#include "tests/support/testmachine.h"

using brv::test::TestMachine;
namespace err = krn::err;
namespace attr = krn::attr;

namespace {

// A second process that opens a file with the given mode, reports, and holds it until told.
class Holder {
public:
    // Returns only after the child has sent the result of its open, so a caller that finds rc() Ok
    // knows the file is held. The result travels as one byte, so it has to fit in 0 to 255.
    Holder(const std::string& machineDir, const std::string& path, std::uint32_t openMode) {
        int up[2], down[2];
        EXPECT_EQ(::pipe(up), 0);
        EXPECT_EQ(::pipe(down), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            std::string error;
            krn::OpenMachineAt(machineDir, error);
            krn::HFile h;
            std::uint32_t act;
            krn::Rc rc = krn::Open(path, h, act, 0, krn::open::OpenIfExists, openMode);
            char c = static_cast<char>(rc);
            // The child leaves through _exit on every path: it is a copy of the test process and
            // must not run the fixture's teardown, or flush the parent's buffered output a second
            // time.
            if (::write(up[1], &c, 1) != 1) _exit(2);
            // The child waits here with its file open. A byte from Release lets it go on, and so
            // does the end of the pipe, which reads as 0 and not as an error.
            if (::read(down[0], &c, 1) < 0) _exit(2);
            // Report the first bytes of what it holds, to see that it kept the old contents.
            char buf[16] = {};
            std::uint32_t n = 0;
            std::uint64_t pos;
            krn::SetPosition(h, 0, krn::Origin::Begin, pos);
            // At most 15 bytes are read, so a held file of 3000 'o' is reported as 15 of them.
            krn::Read(h, buf, sizeof buf - 1, n);
            if (::write(up[1], buf, n) < 0) _exit(2);
            _exit(0);
        }
        ::close(up[1]);
        ::close(down[0]);
        up_ = up[0];
        down_ = down[1];
        char c = 0;
        // The parent has closed its own writing end by now, so a child that dies without reporting
        // makes this read answer 0 and the check fail, where it would otherwise hang.
        EXPECT_EQ(::read(up_, &c, 1), 1);
        // By way of unsigned char, because char may be signed and a code of 128 or more would then
        // be widened from a negative number.
        rc_ = static_cast<krn::Rc>(static_cast<unsigned char>(c));
    }
    // Lets the holder go and answers what it read from its handle.
    std::string Release() {
        char c = 0;
        if (::write(down_, &c, 1) != 1) return "";
        // Collects until the child's exit closes the pipe, so the waitpid that follows has an
        // ended or ending child to reap.
        std::string got;
        char buf[64];
        ssize_t n;
        while ((n = ::read(up_, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
        int status;
        ::waitpid(pid_, &status, 0);
        ::close(up_);
        ::close(down_);
        // Tells the destructor that the child is reaped and the descriptors are closed.
        pid_ = -1;
        return got;
    }
    // A test that does not call Release still ends its child here, so the file is held at most for
    // the scope of the object.
    ~Holder() {
        if (pid_ > 0) Release();
    }
    krn::Rc rc() const { return rc_; }

private:
    pid_t pid_ = -1;
    // up_ brings the child's reports to the test; down_ carries the word to let go.
    int up_ = -1, down_ = -1;
    krn::Rc rc_ = 0;
};

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        m.Drive('D', "SMALL", 10000).File("C:\\DLL\\MOD.DLL", "OLD-CONTENTS").File("C:\\ro.txt", "r", attr::ReadOnly);
        m.Open();
    }
    // For tests that have no interest in the action Open reports; those that check it call
    // krn::Open themselves.
    krn::Rc OpenFile(const char* path, std::uint32_t flags, std::uint32_t mode, krn::HFile& h) {
        std::uint32_t act;
        return krn::Open(path, h, act, 0, flags, mode);
    }
    TestMachine m;
};

TEST_F(Files, CreateWriteReadBack) {
    krn::HFile h;
    std::uint32_t act;
    ASSERT_EQ(krn::Open("C:\\new.txt", h, act, 0, krn::open::CreateIfNew, krn::mode::ReadWrite | krn::mode::DenyWrite), err::Ok);
    EXPECT_EQ(act, krn::action::Created);
    std::uint32_t n;
    ASSERT_EQ(krn::Write(h, "hello", 5, n), err::Ok);
    std::uint64_t size, pos;
    krn::QuerySize(h, size);
    EXPECT_EQ(size, 5u);
    // From offset 1 the four bytes read are "ello", up to the very end of "hello".
    krn::SetPosition(h, 1, krn::Origin::Begin, pos);
    char buf[8] = {};
    ASSERT_EQ(krn::Read(h, buf, 4, n), err::Ok);
    EXPECT_EQ(std::string(buf, n), "ello");
    // Cuts the file while the position stands at 5, beyond the new end; the first two bytes, "he",
    // are what remains.
    ASSERT_EQ(krn::SetSize(h, 2), err::Ok);
    krn::Close(h);
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\new.txt")), "he");
    std::uint32_t a;
    // Asked for in another case than it was created in. Archive is set on a new file without the
    // test having asked for it.
    ASSERT_EQ(krn::QueryPathAttributes("c:\\NEW.TXT", a), err::Ok);
    EXPECT_EQ(a, attr::Archive);
}

TEST_F(Files, OpenActions) {
    krn::HFile h;
    EXPECT_EQ(OpenFile("C:\\none.txt", krn::open::OpenIfExists, krn::mode::ReadOnly, h), err::FileNotFound);
    EXPECT_EQ(OpenFile("C:\\DLL\\MOD.DLL", krn::open::FailIfExists | krn::open::CreateIfNew, krn::mode::ReadWrite, h), err::OpenFailed);
    // Replacing empties the file at the open itself: nothing is written before Close, yet the host
    // file has no contents afterwards.
    ASSERT_EQ(OpenFile("C:\\DLL\\MOD.DLL", krn::open::ReplaceIfExists, krn::mode::WriteOnly, h), err::Ok);
    krn::Close(h);
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\DLL\\MOD.DLL")), "");
    EXPECT_EQ(OpenFile("C:\\DLL", krn::open::OpenIfExists, krn::mode::ReadOnly, h), err::AccessDenied);
}

// The host's permission bits do not hold root back, so the refusals have to come from the kernel's
// own read-only attribute. They cover every route to the contents: opening for writing, replacing,
// both deletes, copying over and whole-file writing.
TEST_F(Files, ReadOnlyIsEnforcedEvenForRoot) {
    krn::HFile h;
    EXPECT_EQ(OpenFile("C:\\ro.txt", krn::open::OpenIfExists, krn::mode::WriteOnly, h), err::AccessDenied);
    EXPECT_EQ(OpenFile("C:\\ro.txt", krn::open::ReplaceIfExists, krn::mode::ReadWrite, h), err::AccessDenied);
    EXPECT_EQ(krn::Delete("C:\\ro.txt"), err::AccessDenied);
    EXPECT_EQ(krn::ForceDelete("C:\\RO.TXT"), err::AccessDenied);
    EXPECT_EQ(krn::CopyFile("C:\\DLL\\MOD.DLL", "C:\\ro.txt", krn::copy::Replace), err::AccessDenied);
    EXPECT_EQ(krn::WriteWholeFile("C:\\ro.txt", "x"), err::AccessDenied);
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\ro.txt")), "r");
    // Reading stays allowed. Once the attribute is cleared, the same Delete that was refused above
    // goes through.
    ASSERT_EQ(OpenFile("C:\\ro.txt", krn::open::OpenIfExists, krn::mode::ReadOnly, h), err::Ok);
    krn::Close(h);
    ASSERT_EQ(krn::SetPathAttributes("C:\\ro.txt", attr::Normal), err::Ok);
    EXPECT_EQ(krn::Delete("C:\\ro.txt"), err::Ok);
    EXPECT_FALSE(TestMachine::Exists(m.Host("C:\\ro.txt")));
}

TEST_F(Files, AttributesRoundTripInTheSharedForm) {
    ASSERT_EQ(krn::SetPathAttributes("C:\\DLL\\MOD.DLL", attr::Hidden | attr::System | attr::ReadOnly), err::Ok);
    char text[16] = {};
    // getxattr adds no terminator, so one byte less than the buffer is offered and the zeroed last
    // byte ends the string. The three flags together make 7, stored as the text "0x7".
    ASSERT_GT(::getxattr(m.Host("C:\\DLL\\MOD.DLL").c_str(), "user.DOSATTRIB", text, sizeof text - 1), 0);
    EXPECT_STREQ(text, "0x7");
    std::uint32_t a;
    ASSERT_EQ(krn::QueryPathAttributes("C:\\DLL", a), err::Ok);
    EXPECT_EQ(a, attr::Directory);
}

// held is the mode the other process has the file open with, wanted the mode then tried against
// it, and rc the answer expected.
struct ShareCase {
    std::uint32_t held;
    std::uint32_t wanted;
    krn::Rc rc;
};

TEST_F(Files, SharingBetweenProcesses) {
    using namespace krn::mode;
    // A conflict counts in both directions. In the first row the holder denies the writing that is
    // wanted; in the fifth the newcomer denies the writing the holder already has. The last row
    // passes because the holder denies only reading and the newcomer wants only to write, while
    // denying nothing itself.
    const ShareCase cases[] = {
        {ReadOnly | DenyWrite, ReadWrite | DenyNone, err::SharingViolation},
        {ReadOnly | DenyWrite, ReadOnly | DenyNone, err::Ok},
        {ReadOnly | DenyWrite, ReadOnly | DenyWrite, err::Ok},
        {ReadOnly | DenyReadWrite, ReadOnly | DenyNone, err::SharingViolation},
        {ReadWrite | DenyNone, ReadOnly | DenyWrite, err::SharingViolation},
        {ReadOnly | DenyNone, ReadOnly | DenyRead, err::SharingViolation},
        {ReadOnly | DenyNone, WriteOnly | DenyNone, err::Ok},
        {ReadOnly | DenyRead, WriteOnly | DenyNone, err::Ok},
    };
    for (const auto& c : cases) {
        // A new holder for each row; its destructor at the end of the loop body lets the file go
        // before the next row begins.
        Holder holder(m.Root(), "C:\\DLL\\MOD.DLL", c.held);
        ASSERT_EQ(holder.rc(), err::Ok);
        krn::HFile h;
        krn::Rc rc = OpenFile("C:\\DLL\\MOD.DLL", krn::open::OpenIfExists, c.wanted, h);
        EXPECT_EQ(rc, c.rc) << std::hex << c.held << " vs " << c.wanted;
        // Left open, this handle would count against the next holder: the reading handle of the
        // third row would collide with the DenyReadWrite of the fourth.
        if (rc == err::Ok) krn::Close(h);
    }
}

// The ordinary ways to change or remove a file all stop at a holder in another process, and the
// contents stay as they were. ReplaceModule, in the next test, is the one that gets past such a
// holder.
TEST_F(Files, FileInUseCannotBeOverwrittenOrDeleted) {
    Holder holder(m.Root(), "C:\\DLL\\MOD.DLL", krn::mode::ReadOnly | krn::mode::DenyWrite);
    ASSERT_EQ(holder.rc(), err::Ok);
    m.File("C:\\NEW.DLL", "NEW-CONTENTS");
    EXPECT_EQ(krn::Delete("C:\\DLL\\MOD.DLL"), err::SharingViolation);
    EXPECT_EQ(krn::CopyFile("C:\\NEW.DLL", "C:\\DLL\\MOD.DLL", krn::copy::Replace), err::SharingViolation);
    EXPECT_EQ(krn::WriteWholeFile("C:\\DLL\\MOD.DLL", "x"), err::SharingViolation);
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\DLL\\MOD.DLL")), "OLD-CONTENTS");
}

TEST_F(Files, ModuleReplacementWhileInUse) {
    m.File("C:\\DLL_\\MOD.DLL", "NEW-CONTENTS");
    Holder holder(m.Root(), "C:\\DLL\\MOD.DLL", krn::mode::ReadOnly | krn::mode::DenyWrite);
    ASSERT_EQ(holder.rc(), err::Ok);
    // Arguments are the module, its new copy and the backup. The module's path must lead to the
    // new contents while the open handle keeps the old ones, so the file cannot simply be
    // rewritten in place.
    ASSERT_EQ(krn::ReplaceModule("C:\\DLL\\MOD.DLL", "C:\\DLL_\\MOD.DLL", "C:\\DLL_\\FILE.BAK"), err::Ok);
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\DLL\\MOD.DLL")), "NEW-CONTENTS");
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\DLL_\\FILE.BAK")), "OLD-CONTENTS");
    // The backup is held by nobody: it, the fresh copy and their directory can go at once,
    // while the holder still reads the old contents and the new module stays in use.
    EXPECT_EQ(krn::Delete("C:\\DLL_\\FILE.BAK"), err::Ok);
    EXPECT_EQ(krn::Delete("C:\\DLL_\\MOD.DLL"), err::Ok);
    EXPECT_EQ(krn::RemoveDir("C:\\DLL_"), err::Ok);
    // The child reads only when released, after the replacement and the deletions, so the old
    // bytes come through its handle and not from any path.
    EXPECT_EQ(holder.Release(), "OLD-CONTENTS");
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\DLL\\MOD.DLL")), "NEW-CONTENTS");
}

TEST_F(Files, FailedModuleReplacementLeavesModuleAndNoBackup) {
    // D: holds 10,000 bytes: the backup fits, the larger new module then does not.
    m.File("D:\\DLL\\MOD.DLL", std::string(3000, 'o')).File("D:\\DLL_\\MOD.DLL", std::string(4000, 'n'));
    Holder holder(m.Root(), "D:\\DLL\\MOD.DLL", krn::mode::ReadOnly | krn::mode::DenyWrite);
    ASSERT_EQ(holder.rc(), err::Ok);
    // The new copy does not exist here, and the module and the absent backup must come out of this
    // attempt unchanged too, since they are checked only after both failures.
    EXPECT_EQ(krn::ReplaceModule("D:\\DLL\\MOD.DLL", "D:\\DLL_\\NONE.DLL", "D:\\DLL_\\FILE.BAK"),
              err::FileNotFound);
    // The two files take 7000 of the 10000 bytes. A backup of 3000 just fills the drive, and the
    // new contents of 4000 find no room, so the failure comes after the backup has been made and
    // it has to be taken away again.
    EXPECT_EQ(krn::ReplaceModule("D:\\DLL\\MOD.DLL", "D:\\DLL_\\MOD.DLL", "D:\\DLL_\\FILE.BAK"),
              err::DiskFull);
    EXPECT_FALSE(TestMachine::Exists(m.Host("D:\\DLL_\\FILE.BAK")));
    EXPECT_EQ(TestMachine::Slurp(m.Host("D:\\DLL\\MOD.DLL")), std::string(3000, 'o'));
    EXPECT_EQ(holder.Release(), std::string(15, 'o'));   // the first bytes it holds
}

TEST_F(Files, DiskFullLeavesNothingHalfWritten) {
    std::string big(6000, 'x');
    ASSERT_EQ(krn::WriteWholeFile("D:\\one.bin", big), err::Ok);
    // A second 6000-byte file would pass the 10000-byte cap.
    EXPECT_EQ(krn::WriteWholeFile("D:\\two.bin", big), err::DiskFull);
    EXPECT_FALSE(TestMachine::Exists(m.Host("D:\\two.bin")));
    m.File("C:\\big.bin", big);
    EXPECT_EQ(krn::CopyFile("C:\\big.bin", "D:\\three.bin", 0), err::DiskFull);
    EXPECT_FALSE(TestMachine::Exists(m.Host("D:\\three.bin")));
    krn::HFile h;
    // n starts at 99 so that the check for 0 after the failed write shows that Write set it.
    std::uint32_t act, n = 99;
    ASSERT_EQ(krn::Open("D:\\four.bin", h, act, 0, krn::open::CreateIfNew, krn::mode::WriteOnly), err::Ok);
    ASSERT_EQ(krn::Write(h, big.data(), 3000, n), err::Ok);
    // one.bin holds 6000 bytes and the first write 3000, which leaves 1000. The second write is
    // refused whole: the 1000 bytes that would fit are not written, and the file stays at 3000.
    EXPECT_EQ(krn::Write(h, big.data(), 3000, n), err::DiskFull);
    EXPECT_EQ(n, 0u);
    krn::Close(h);
    EXPECT_EQ(TestMachine::Slurp(m.Host("D:\\four.bin")).size(), 3000u);
    std::uint64_t freeBytes;
    // 10000 less 6000 less 3000 gives 1000 free. The replacement of one.bin by 6900 bytes below
    // needs only 900 of them, though 6900 counted in full would not fit.
    ASSERT_EQ(krn::QueryFreeBytes('D', freeBytes), err::Ok);
    EXPECT_EQ(freeBytes, 1000u);
    // Replacing a file counts only its growth.
    EXPECT_EQ(krn::WriteWholeFile("D:\\one.bin", std::string(6900, 'y')), err::Ok);
}

TEST_F(Files, CopyKeepsAttributesAndRefusesWithoutReplace) {
    m.File("C:\\src.txt", "data", attr::Hidden);
    m.File("C:\\dst.txt", "old");
    EXPECT_EQ(krn::CopyFile("C:\\src.txt", "C:\\dst.txt", 0), err::AccessDenied);
    ASSERT_EQ(krn::CopyFile("C:\\src.txt", "C:\\dst.txt", krn::copy::Replace), err::Ok);
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\dst.txt")), "data");
    std::uint32_t a;
    krn::QueryPathAttributes("C:\\dst.txt", a);
    // Hidden comes over from the source; Archive is on the copy as well, as it is on a newly
    // created file.
    EXPECT_EQ(a, attr::Hidden | attr::Archive);
    EXPECT_EQ(krn::CopyFile("C:\\nothere", "C:\\x", 0), err::FileNotFound);
    // A copied program stays runnable.
    ::chmod(m.Host("C:\\src.txt").c_str(), 0755);
    // The execute bits must come over with the contents. The access check holds for root too, who
    // also needs at least one execute bit on a regular file.
    ASSERT_EQ(krn::CopyFile("C:\\src.txt", "C:\\prog.exe", 0), err::Ok);
    EXPECT_EQ(::access(m.Host("C:\\prog.exe").c_str(), X_OK), 0);
}

// Two paths are one file by what they lead to, not by how they are spelt: another case, "/"
// and "..", or a second host link to it, are the same file; a like file elsewhere is not.
TEST_F(Files, SameFileComparesWhatThePathsLeadTo) {
    m.File("C:\\DIR\\ONE.TXT", "same").File("C:\\DIR\\TWO.TXT", "same").File("E:\\DIR\\ONE.TXT", "same");
    // A hard link made on the host gives one file two names in different directories, which no
    // comparison of paths could find out.
    ASSERT_EQ(::link(m.Host("C:\\DIR\\ONE.TXT").c_str(), m.Host("C:\\LINKED.TXT").c_str()), 0);
    struct Case {
        const char* a;
        const char* b;
        krn::Rc rc;
        bool same;
    };
    // A missing file is not even the same as itself: it gives FileNotFound. When the directory is
    // missing the answer is PathNotFound.
    const Case cases[] = {
        {"C:\\DIR\\ONE.TXT", "c:/dir/../DIR/one.txt", err::Ok, true},
        {"C:\\DIR\\ONE.TXT", "C:\\LINKED.TXT", err::Ok, true},
        {"C:\\DIR\\ONE.TXT", "C:\\DIR\\TWO.TXT", err::Ok, false},
        {"C:\\DIR\\ONE.TXT", "E:\\DIR\\ONE.TXT", err::Ok, false},
        {"C:\\DIR\\ONE.TXT", "C:\\DIR\\NONE.TXT", err::FileNotFound, false},
        {"C:\\DIR\\NONE.TXT", "C:\\DIR\\NONE.TXT", err::FileNotFound, false},
        {"C:\\NODIR\\ONE.TXT", "C:\\DIR\\ONE.TXT", err::PathNotFound, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so SameFile has to set it in every row, the
        // failing ones included: for NONE.TXT it goes in as true and must come out false.
        bool same = !c.same;
        EXPECT_EQ(krn::SameFile(c.a, c.b, same), c.rc) << c.a << " / " << c.b;
        EXPECT_EQ(same, c.same) << c.a << " / " << c.b;
    }
}

TEST_F(Files, Directories) {
    EXPECT_EQ(krn::CreateDir("C:\\A"), err::Ok);
    EXPECT_EQ(krn::CreateDir("C:\\a"), err::AccessDenied);   // exists, in another case
    // Only the last part of a path is created: A exists but A\B does not yet, so C has no place to
    // go.
    EXPECT_EQ(krn::CreateDir("C:\\A\\B\\C"), err::PathNotFound);
    EXPECT_EQ(krn::CreateDir("C:\\A\\B"), err::Ok);
    EXPECT_EQ(krn::RemoveDir("C:\\A"), err::AccessDenied);   // not empty
    EXPECT_EQ(krn::RemoveDir("C:\\a\\b"), err::Ok);
    EXPECT_EQ(krn::RemoveDir("C:\\A"), err::Ok);
    // A directory that is gone answers PathNotFound, not FileNotFound.
    EXPECT_EQ(krn::RemoveDir("C:\\A"), err::PathNotFound);
}

TEST_F(Files, MoveWithinADrive) {
    ASSERT_EQ(krn::Move("C:\\DLL\\MOD.DLL", "C:\\moved.dll"), err::Ok);
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\moved.dll")), "OLD-CONTENTS");
    // Move does not fall back on copying when the target is on another drive; the source stays for
    // the moves that follow.
    EXPECT_EQ(krn::Move("C:\\moved.dll", "D:\\x.dll"), err::NotSameDevice);
    EXPECT_EQ(krn::Move("C:\\moved.dll", "C:\\ro.txt"), err::AccessDenied);
    EXPECT_EQ(krn::Move("C:\\moved.dll", "C:\\ro.txt", krn::move::Replace), err::AccessDenied);   // read-only
    m.File("C:\\target.dll", "TARGET");
    EXPECT_EQ(krn::Move("C:\\moved.dll", "C:\\target.dll"), err::AccessDenied);
    {
        // Even a holder that denies nothing keeps its file from being replaced. The inner block
        // ends the hold, so the same move succeeds right after it.
        Holder holder(m.Root(), "C:\\target.dll", krn::mode::ReadOnly | krn::mode::DenyNone);
        EXPECT_EQ(krn::Move("C:\\moved.dll", "C:\\target.dll", krn::move::Replace), err::SharingViolation);
    }
    ASSERT_EQ(krn::Move("C:\\moved.dll", "C:\\target.dll", krn::move::Replace), err::Ok);
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\target.dll")), "OLD-CONTENTS");
    EXPECT_FALSE(TestMachine::Exists(m.Host("C:\\moved.dll")));
}

// Host names in a directory, the hidden ones too.
std::vector<std::string> HostNamesIn(const std::string& hostDir) {
    // The iterator leaves out "." and ".." but gives other names that begin with a dot, so a
    // leftover temporary would show up. Its order is unspecified, hence the sort before comparing.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(hostDir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An unnamed file is seen by nobody until it is placed, then is the target in one step; closed
// unplaced, it leaves nothing.
TEST_F(Files, AnUnnamedFileAppearsOnlyWhenPlaced) {
    m.Dir("C:\\U");
    krn::HFile h = krn::kNoFile;
    ASSERT_EQ(krn::CreateUnnamed("c:\\u\\NEW.TXT", attr::Hidden, h), err::Ok);   // the directory spelt otherwise
    std::uint32_t n = 0;
    ASSERT_EQ(krn::Write(h, "unnamed", 7, n), err::Ok);
    EXPECT_TRUE(HostNamesIn(m.Host("C:\\U")).empty());
    // The spelling given here is the one stored: the file was created for NEW.TXT and is listed as
    // New.Txt.
    ASSERT_EQ(krn::PlaceUnnamed(h, "c:\\u\\New.Txt", 0), err::Ok);
    EXPECT_EQ(HostNamesIn(m.Host("C:\\U")), std::vector<std::string>{"New.Txt"});
    // Placing does not close the handle, which Close still accepts; it only stops being one that
    // can be placed.
    EXPECT_EQ(krn::PlaceUnnamed(h, "C:\\U\\AGAIN.TXT", 0), err::InvalidHandle);   // named now
    ASSERT_EQ(krn::Close(h), err::Ok);
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\U\\New.Txt")), "unnamed");
    std::uint32_t a = 0;
    ASSERT_EQ(krn::QueryPathAttributes("C:\\U\\NEW.TXT", a), err::Ok);
    EXPECT_EQ(a, attr::Hidden | attr::Archive);

    // The second file is written in full and closed without being placed; the directory must then
    // list the first file alone.
    ASSERT_EQ(krn::CreateUnnamed("C:\\U\\GONE.TXT", 0, h), err::Ok);
    ASSERT_EQ(krn::Write(h, "never placed", 12, n), err::Ok);
    ASSERT_EQ(krn::Close(h), err::Ok);
    EXPECT_EQ(HostNamesIn(m.Host("C:\\U")), std::vector<std::string>{"New.Txt"});
}

// Placing refuses what Move refuses, and replaces an existing file under its stored name.
TEST_F(Files, PlacingAnUnnamedFileRefusesAsMoveDoes) {
    m.File("C:\\U\\OLD.TXT", "old").Dir("C:\\U\\SUB").File("C:\\U\\HELD.TXT", "held");
    struct Case {
        const char* target;
        std::uint32_t flags;
        krn::Rc rc;
    };
    // One handle goes through all the rows, so a refusal must leave the file unnamed and still
    // placeable. The row that succeeds has to be last, since a placed file answers InvalidHandle
    // from then on.
    const Case cases[] = {
        {"C:\\U\\old.txt", 0, err::AccessDenied},                    // exists, no Replace
        {"C:\\ro.txt", krn::move::Replace, err::AccessDenied},       // read-only
        {"C:\\U\\SUB", krn::move::Replace, err::AccessDenied},       // a directory
        {"C:\\U\\HELD.TXT", krn::move::Replace, err::SharingViolation},
        {"D:\\ELSE.TXT", krn::move::Replace, err::NotSameDevice},
        {"C:\\U\\*.TXT", krn::move::Replace, err::InvalidName},
        {"C:\\NODIR\\X.TXT", krn::move::Replace, err::PathNotFound},
        {"C:\\U\\old.txt", krn::move::Replace, err::Ok},             // replaced in one step
    };
    Holder holder(m.Root(), "C:\\U\\HELD.TXT", krn::mode::ReadOnly | krn::mode::DenyNone);
    ASSERT_EQ(holder.rc(), err::Ok);
    krn::HFile h = krn::kNoFile;
    ASSERT_EQ(krn::CreateUnnamed("C:\\U\\OLD.TXT", 0, h), err::Ok);
    std::uint32_t n = 0;
    ASSERT_EQ(krn::Write(h, "new", 3, n), err::Ok);
    for (const Case& c : cases) EXPECT_EQ(krn::PlaceUnnamed(h, c.target, c.flags), c.rc) << c.target;
    krn::Close(h);
    // The target was given as old.txt, yet the name listed is OLD.TXT; the unnamed file has left
    // nothing else in the directory.
    EXPECT_EQ(HostNamesIn(m.Host("C:\\U")), (std::vector<std::string>{"HELD.TXT", "OLD.TXT", "SUB"}));
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\U\\OLD.TXT")), "new");
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\ro.txt")), "r");
    EXPECT_EQ(krn::PlaceUnnamed(krn::kNoFile, "C:\\U\\X.TXT", 0), err::InvalidHandle);
}

TEST_F(Files, TemporariesOfEndedWritersAreRemoved) {
    // A writer killed in the middle of a whole-file write leaves its temporary file; the next
    // write in that directory removes it, but never one of a writer still running.
    pid_t child = ::fork();
    // The child ends at once and is reaped below, which gives a process number that belonged to a
    // real process and no longer runs.
    if (child == 0) _exit(0);
    int status;
    ::waitpid(child, &status, 0);
    std::string dead = m.Host("C:\\.~vyr") + std::to_string(child) + ".0";
    // The parent of the test process serves as the writer still running: it is alive, and it is
    // not the process doing the write.
    std::string alive = m.Host("C:\\.~vyr") + std::to_string(::getppid()) + ".0";
    // Laid down through the test machine, because the kernel's own calls refuse to create such
    // names, as the next test shows.
    m.File("C:\\.~vyr" + std::to_string(child) + ".0", "stale").File("C:\\.~vyr" + std::to_string(::getppid()) + ".0", "busy");
    ASSERT_EQ(krn::WriteWholeFile("C:\\CONFIG.SYS", "x"), err::Ok);
    EXPECT_FALSE(TestMachine::Exists(dead));
    EXPECT_TRUE(TestMachine::Exists(alive));
}

// The kernel's temporaries are ".~vyr<pid>.<n>" exactly. Programs cannot create such a name,
// and a file whose name merely looks like one is listed and kept like any other.
TEST_F(Files, TemporaryNamesAreReservedInExactlyTheirFormAndNoOther) {
    pid_t child = ::fork();
    if (child == 0) _exit(0);
    int status;
    ::waitpid(child, &status, 0);
    const std::string dead = std::to_string(child);
    m.File("C:\\SRC.TXT", "source").Dir("C:\\D");
    // The reserved form covers any number after the dot, up to 4294967295, the largest that fits
    // in 32 bits, and does not depend on whether the process still runs.
    for (const std::string& name : {".~vyr" + dead + ".0", ".~vyr" + dead + ".17", std::string(".~vyr1.4294967295")}) {
        SCOPED_TRACE(name);
        const std::string path = "C:\\" + name;
        krn::HFile h;
        // Each call that could bring a name into being is tried, since one left out would let a
        // program create a file that the clean-up later removes.
        EXPECT_EQ(OpenFile(path.c_str(), krn::open::CreateIfNew, krn::mode::ReadWrite, h), err::InvalidName);
        EXPECT_EQ(krn::WriteWholeFile(path, "x"), err::InvalidName);
        EXPECT_EQ(krn::CopyFile("C:\\SRC.TXT", path, krn::copy::Replace), err::InvalidName);
        EXPECT_EQ(krn::Move("C:\\SRC.TXT", path), err::InvalidName);
        EXPECT_EQ(krn::CreateDir(path), err::InvalidName);
        EXPECT_FALSE(TestMachine::Exists(m.Host(path)));
    }
    // Each name misses the form by a detail: letters or a further suffix after the number, a blank
    // or plus sign before the process number, a leading zero in either number, a part left out, or
    // eleven digits. Blanks, signs and leading zeros are what the usual number-reading functions
    // accept, so a check built on those alone would take these files for temporaries and remove
    // them.
    const std::vector<std::string> lookalikes = {
        ".~vyr" + dead + ".txt", ".~vyr" + dead + ".0.bak", ".~vyr " + dead + ".0", ".~vyr+" + dead + ".0",
        ".~vyr0" + dead + ".0",  ".~vyr" + dead + ".00",    ".~vyr" + dead,          ".~vyr" + dead + ".1a",
        ".~vyr.0",               ".~vyr" + dead + "x.0",    "~vyr" + dead + ".0",    ".~vyr12345678901.0",
    };
    for (const auto& name : lookalikes) ASSERT_EQ(krn::WriteWholeFile("C:\\D\\" + name, "mine"), err::Ok) << name;
    // A write in that directory runs the clean-up; every one of them stays, and is listed.
    ASSERT_EQ(krn::WriteWholeFile("C:\\D\\NEXT.TXT", "next"), err::Ok);
    std::vector<std::string> listed;
    krn::HDir hd;
    krn::FindEntry e;
    // Hidden and System are in the mask so that no file is missed in the listing because of its
    // attributes.
    ASSERT_EQ(krn::FindFirst("C:\\D\\*", attr::Hidden | attr::System, hd, e), err::Ok);
    // FindFirst has already filled e with the first match, so it is stored before FindNext
    // overwrites it.
    do listed.push_back(e.name);
    while (krn::FindNext(hd, e) == err::Ok);
    krn::FindClose(hd);
    for (const auto& name : lookalikes) {
        EXPECT_TRUE(TestMachine::Exists(m.Host("C:\\D\\" + name))) << name;
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
    }
}

TEST_F(Files, SetFileTime) {
    krn::HFile h;
    ASSERT_EQ(OpenFile("C:\\DLL\\MOD.DLL", krn::open::OpenIfExists, krn::mode::ReadWrite, h), err::Ok);
    ASSERT_EQ(krn::SetFileTime(h, 1000000000), err::Ok);
    krn::Close(h);
    krn::FileStatus s;
    // Asked by path after Close, so the time set through the handle has to outlast it; a close
    // that stamped the file anew would fail here.
    ASSERT_EQ(krn::QueryPathInfo("C:\\DLL\\MOD.DLL", s), err::Ok);
    EXPECT_EQ(s.modified, 1000000000);
}

}  // namespace
