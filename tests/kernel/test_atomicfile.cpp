// The host writer: files and trees replaced in one step, failures that leave the old file and
// no temporary, and the clean-up of temporaries that ended writers left.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/atomicfile.h"
#include "platform/kernel/krn.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"

namespace {

namespace fs = std::filesystem;
namespace host = krn::host;
using brv::test::TestMachine;

// Runs `what` in a child process and answers what it returned (its exit code).
int InChildOf(const std::function<int()>& what) {
    pid_t pid = ::fork();
    // The child leaves by _exit, so it runs no exit handlers, doesn't flush output buffers copied
    // from the parent, and never goes on into the remaining tests.
    if (pid == 0) _exit(what());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // An exit status keeps only the low 8 bits, which is enough for the small errno values passed
    // through here. A child ended by a signal gives -1, which matches no expected value.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test gets a new directory of its own. The target is only named, not made, so a test that
// needs an old file must put it there first.
class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/brv-atomic-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        target = dir + "/FILE.DAT";
    }
    // The permissions come back first: a test may have left the directory at 0555, and without
    // write permission an ordinary user couldn't remove the entries in it.
    void TearDown() override {
        ::chmod(dir.c_str(), 0700);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A plain write that doesn't go through the code under test. The unnamed stream is destroyed
    // at the end of the statement, so the data is in the file when Put returns.
    static void Put(const std::string& path, std::string_view data) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        return names;
    }
    // Looks only at the directory's direct entries, which is where a temporary for the target
    // would lie; it does not go down into subdirectories.
    bool AnyTemporary() const {
        for (const auto& n : Entries())
            if (host::IsTempName(n)) return true;
        return false;
    }
    std::string dir, target;
};

TEST_F(AtomicFile, ReplacesOrMakesTheFileWithTheLookAsked) {
    ASSERT_EQ(host::ReplaceFile(target, "first"), 0);
    EXPECT_EQ(TestMachine::Slurp(target), "first");

    // A replaced file keeps its permission bits unless others are asked for.
    ::chmod(target.c_str(), 0600);
    ASSERT_EQ(host::ReplaceFile(target, "second"), 0);
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(TestMachine::Slurp(target), "second");

    host::FileLook look;
    look.mode = 0755;
    // A fixed time in the past, so that the check below can't pass merely because the file was
    // written just now.
    look.modified = 817430400;
    ASSERT_EQ(host::ReplaceFile(target, "", look), 0);
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(st.st_mtime, 817430400);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(Entries(), std::vector<std::string>{"FILE.DAT"});
}

TEST_F(AtomicFile, AWriteThroughADirectoryHandleStaysInThatDirectoryWhenItsPathIsSwappedForALink) {
    // The directory is opened, then moved away and a link to another directory put at its
    // path: the write, its temporary and the rename stay in the directory the handle holds.
    fs::create_directory(dir + "/SUB");
    fs::create_directory(dir + "/OUTSIDE");
    Put(dir + "/SUB/FILE.DAT", "old");
    // An O_PATH handle can't be used to list the directory, but it keeps referring to the same
    // directory after a rename, which is what the *at calls need.
    int sub = ::open((dir + "/SUB").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(sub, 0);
    fs::rename(dir + "/SUB", dir + "/SUB.REAL");
    fs::create_directory_symlink(dir + "/OUTSIDE", dir + "/SUB");

    int e = host::ReplaceFileAt(sub, "FILE.DAT", [](int fd) { return host::WriteAll(fd, "new"); });
    ::close(sub);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(TestMachine::Slurp(dir + "/SUB.REAL/FILE.DAT"), "new");
    EXPECT_TRUE(fs::is_empty(dir + "/OUTSIDE"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/SUB.REAL"), fs::directory_iterator{}), 1);
}

TEST_F(AtomicFile, AFileInTheCurrentDirectoryNeedsNoPath) {
    std::string here = fs::current_path().string();
    ASSERT_EQ(::chdir(dir.c_str()), 0);
    // The current directory belongs to the whole process, so the result is held in a variable and
    // checked only after the old directory is back.
    int e = host::ReplaceFile("LOCAL.DAT", "x");
    ASSERT_EQ(::chdir(here.c_str()), 0);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(TestMachine::Slurp(dir + "/LOCAL.DAT"), "x");
    EXPECT_FALSE(AnyTemporary());
}

// A failing write answers the host's error, leaves the old file as it was and no temporary.
struct Failure {
    // Also turned into the test's name below, so names must still differ once spaces have become
    // underscores.
    const char* name;
    int expected;                                              // the errno value answered
    // Answers an errno value, or 99 when the case can't be set up on this host, which makes the
    // test skip.
    std::function<int(const std::string& dir, const std::string& target)> write;
};

// GoogleTest finds this by argument lookup and prints the case's name in its messages instead of
// the object's raw bytes.
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

const Failure kFailures[] = {
    {"the disk is full", EFBIG,
     [](const std::string&, const std::string& target) {
         // The file-size limit stops the write as a full disk would, part of the way in.
         return InChildOf([&] {
             ::signal(SIGXFSZ, SIG_IGN);
             // The text is 1048576 bytes, so the write gets to 100000 and then fails. With SIGXFSZ
             // ignored the failure arrives as EFBIG instead of ending the process. The limit is
             // set in a child because an ordinary process can't raise its hard limit again, and
             // later tests would inherit it.
             struct rlimit limit = {100000, 100000};
             ::setrlimit(RLIMIT_FSIZE, &limit);
             return host::ReplaceFile(target, std::string(1 << 20, 'n'));
         });
     }},
    {"the contents cannot be made", ENOSPC,
     [](const std::string&, const std::string& target) {
         return host::ReplaceFile(target, [](int fd) {
             // Real bytes are written before the failure is reported, so the case covers a
             // half-filled temporary and not just an empty one.
             if (int e = host::WriteAll(fd, "half of it")) return e;
             return ENOSPC;
         });
     }},
    {"the directory is read-only", EACCES,
     [](const std::string& dir, const std::string& target) {
         ::chmod(dir.c_str(), 0555);
         // Root writes anywhere; as anybody else the directory refuses.
         return InChildOf([&] {
             if (::geteuid() == 0) {
                 const passwd* nobody = ::getpwnam("nobody");
                 // The group must change before the user: once the user ID is given up, the
                 // process no longer has the right to change its group.
                 if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) return 99;
             }
             return host::ReplaceFile(target, "new");
         });
     }},
    {"the target is a directory", EISDIR,
     [](const std::string&, const std::string& target) {
         // The test has already put a file at this path, and a directory can't be made until it is
         // gone.
         fs::remove(target);
         fs::create_directory(target);
         return host::ReplaceFile(target, "new");
     }},
    {"the directory is missing", ENOENT,
     [](const std::string& dir, const std::string&) { return host::ReplaceFile(dir + "/NONE/FILE.DAT", "new"); }},
};

class FailedWrite : public AtomicFile, public ::testing::WithParamInterface<Failure> {};

TEST_P(FailedWrite, LeavesTheOldFileAndNoTemporary) {
    Put(target, "old contents");
    const Failure& f = GetParam();
    int e = f.write(dir, target);
    // The skip returns from the test body here, but TearDown still runs and restores the
    // directory's permissions.
    if (e == 99) GTEST_SKIP() << "cannot run as another user";
    EXPECT_EQ(e, f.expected) << f.name << ": " << std::strerror(e);
    ::chmod(dir.c_str(), 0700);
    if (fs::is_directory(target)) EXPECT_TRUE(fs::is_empty(target));
    else EXPECT_EQ(TestMachine::Slurp(target), "old contents") << f.name;
    EXPECT_FALSE(AnyTemporary()) << f.name;
    EXPECT_FALSE(fs::exists(dir + "/NONE"));
}

INSTANTIATE_TEST_SUITE_P(Writer, FailedWrite, ::testing::ValuesIn(kFailures),
                         [](const ::testing::TestParamInfo<Failure>& info) {
                             std::string n;
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "the disk is full" becomes "the_disk_is_full". The cast
                             // is needed because isalnum is undefined for negative char values.
                             for (char c : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

TEST_F(AtomicFile, TemporariesOfEndedWritersGoWithTheNextWriteOthersStay) {
    // Gives a process ID whose owner has ended. The wait matters: until the child is reaped, its
    // ID still counts as an existing process.
    pid_t ended = ::fork();
    if (ended == 0) _exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string dead = ".~vyr" + std::to_string(ended) + ".";
    Put(dir + "/" + dead + "0", "a file an ended writer left");
    fs::create_directories(dir + "/" + dead + "1/drives/c");   // a tree an ended build left
    Put(dir + "/" + dead + "1/drives/c/CONFIG.SYS", "x");
    // Besides the files of live writers, these are near misses. If the ended ID were 4242,
    // ".~vyr4242" lacks the final dot and number, "a.~vyr4242.0" has the mark but not at the
    // start, and ".~vyrx.0" has no process ID.
    const std::set<std::string> kept = {
        ".~vyr" + std::to_string(::getppid()) + ".0",   // its writer still runs
        ".~vyr" + std::to_string(::getpid()) + ".99",   // this process's own
        ".~vyrx.0", ".~vyr" + std::to_string(ended), "a.~vyr" + std::to_string(ended) + ".0", "FILE.DAT"};
    for (const auto& n : kept) Put(dir + "/" + n, "kept");

    ASSERT_EQ(host::ReplaceFile(target, "new"), 0);
    std::vector<std::string> names = Entries();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), kept);
    EXPECT_EQ(TestMachine::Slurp(target), "new");
}

// A writer that has ended but is not yet collected by its parent (a zombie: a utility ended by
// the installer, which exits before it waits) writes nothing more: its temporary goes too.
TEST_F(AtomicFile, TheTemporaryOfAnEndedWriterNotYetCollectedGoesWithTheNextWrite) {
    pid_t zombie = ::fork();
    if (zombie == 0) _exit(0);
    ASSERT_TRUE(brv::test::WaitProcessEnd(zombie)) << "the child never ended";
    ASSERT_NE(TestMachine::Slurp("/proc/" + std::to_string(zombie) + "/stat").find(") Z"), std::string::npos)
        << "the child is not left to be collected";
    Put(dir + "/.~vyr" + std::to_string(zombie) + ".0", "a file an ended writer left");
    const std::string alive = ".~vyr" + std::to_string(::getppid()) + ".0";
    Put(dir + "/" + alive, "kept");

    ASSERT_EQ(host::ReplaceFile(target, "new"), 0);
    ::waitpid(zombie, nullptr, 0);
    std::vector<std::string> names = Entries();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{alive, "FILE.DAT"}));
}

TEST_F(AtomicFile, WritersOnManyThreadsEachPutAWholeFile) {
    std::vector<std::thread> threads;
    std::set<std::string> written;
    // Eight texts, from 100000 'a's to 100007 'h's. Each differs in both letter and length, so a
    // mixed or cut-off file equals none of them.
    for (int t = 0; t < 8; ++t) written.insert(std::string(100000 + t, static_cast<char>('a' + t)));
    // The threads hold references to the set's elements, so the set must be complete before they
    // start and outlive them; the join below ensures that.
    for (const auto& data : written)
        threads.emplace_back([this, &data] {
            for (int i = 0; i < 10; ++i) EXPECT_EQ(host::ReplaceFile(target, data, {}, host::Flush::Later), 0);
        });
    for (auto& t : threads) t.join();
    // Which thread replaces the file last is not fixed, so any one of the eight texts is right.
    EXPECT_EQ(written.count(TestMachine::Slurp(target)), 1u);
    EXPECT_FALSE(AnyTemporary());
}

TEST_F(AtomicFile, ATreeIsPutInPlaceWholeOrNotAtAll) {
    auto build = [&](const std::string& target, std::string& temp) {
        EXPECT_EQ(host::MakeDirectoryBeside(target, temp), 0);
        EXPECT_TRUE(host::IsTempName(fs::path(temp).filename().string()));
        // The temporary must be a sibling of the target, so that a rename within one directory can
        // put it in place. This also holds for "/two/", where the trailing slash must not place it
        // inside "two".
        EXPECT_EQ(fs::path(temp).parent_path(), fs::path(dir));
        Put(temp + "/machine.ini", "[machine]\n");
    };
    std::string temp;
    // Where nothing is, and over an empty directory.
    build(dir + "/one", temp);
    ASSERT_EQ(host::PutDirectoryInPlace(temp, dir + "/one"), 0);
    EXPECT_EQ(TestMachine::Slurp(dir + "/one/machine.ini"), "[machine]\n");
    fs::create_directory(dir + "/two");
    build(dir + "/two/", temp);
    ASSERT_EQ(host::PutDirectoryInPlace(temp, dir + "/two/"), 0);
    EXPECT_TRUE(fs::exists(dir + "/two/machine.ini"));

    // Over a directory that holds something, nothing changes and the tree is gone.
    build(dir + "/one", temp);
    // A file the existing tree lacks: if it turned up in "one", the new tree would have been
    // merged in or put in its place.
    Put(temp + "/other", "y");
    int e = host::PutDirectoryInPlace(temp, dir + "/one");
    // POSIX lets a rename onto a non-empty directory fail with either value.
    EXPECT_TRUE(e == ENOTEMPTY || e == EEXIST) << std::strerror(e);
    EXPECT_FALSE(fs::exists(dir + "/one/other"));
    EXPECT_TRUE(fs::exists(dir + "/one/machine.ini"));
    EXPECT_FALSE(AnyTemporary());

    // A tree cannot be made where the parent is missing.
    EXPECT_EQ(host::MakeDirectoryBeside(dir + "/none/three", temp), ENOENT);
    // The variable still held the path from the previous build, so this shows that a failure
    // clears it.
    EXPECT_TRUE(temp.empty());
}

// The kernel's writers on a machine: the host refusing the write part of the way in leaves the
// old file whole and no temporary.
TEST(KernelWriters, AFailedHostWriteLeavesTheOldFileAndNoTemporary) {
    TestMachine m;
    m.File("C:\\OLD.DAT", "old contents").File("C:\\SOURCE.DAT", std::string(1 << 20, 's')).Open();
    // True only when the write reported an error: a write that succeeds exits with 0, and a child
    // ended by a signal doesn't count as a refusal. The child inherits the opened machine through
    // fork, while the size limit stays with the child.
    auto refused = [](const std::function<krn::Rc()>& write) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {100000, 100000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            _exit(write() == krn::err::Ok ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 1;
    };
    EXPECT_TRUE(refused([] { return krn::WriteWholeFile("C:\\OLD.DAT", std::string(1 << 20, 'n')); }));
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\OLD.DAT")), "old contents");
    // The limit applies to writing only, so the 1048576-byte source can be read and it is the
    // copy's output that fails past 100000 bytes.
    EXPECT_TRUE(refused([] { return krn::CopyFile("C:\\SOURCE.DAT", "C:\\OLD.DAT", krn::copy::Replace); }));
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\OLD.DAT")), "old contents");
    for (const auto& e : fs::directory_iterator(fs::path(m.Host("C:\\OLD.DAT")).parent_path()))
        EXPECT_FALSE(host::IsTempName(e.path().filename().string())) << e.path();
}

}  // namespace
