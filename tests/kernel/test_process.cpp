// Processes and pipes: programs started by their VYR path on a test machine, their output read
// through a pipe, their ends waited for, and processes ended.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/childenv.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/libpath.h"
#include "platform/kernel/process.h"
#include "platform/kernel/threads.h"
#include "tests/support/testmachine.h"

namespace {

namespace fs = std::filesystem;
using namespace krn;

// Puts the child helper onto the machine at a host path, executable.
void InstallHelper(const std::string& hostPath) {
    // copy_file makes no directories, and a path such as /bin/tool.exe below drive C: has a parent
    // that is not there yet.
    fs::create_directories(fs::path(hostPath).parent_path());
    fs::copy_file(brv::test::BuildProgram("kernel_child_helper"), hostPath, fs::copy_options::overwrite_existing);
    ::chmod(hostPath.c_str(), 0755);
}

// Stops at the first read that fails or brings nothing, so an error looks like end of data. End of
// data comes only when no write end is open any more: callers close their own copy first, or this
// would wait forever.
std::string ReadAll(HFile h) {
    std::string data;
    char buf[512];
    std::uint32_t got = 0;
    while (Read(h, buf, sizeof buf, got) == err::Ok && got > 0) data.append(buf, got);
    return data;
}

// Gives each test a machine of its own with the child helper as C:\ECHO.EXE. The first word of the
// arguments picks what the helper does ("out", "args", "env", "wait" and so on), and most tests
// judge a start by what the helper writes back.
class Process : public ::testing::Test {
protected:
    void SetUp() override {
        m.Dir("C:\\SUB").File("C:\\README.TXT", "just text\n").Open();
        InstallHelper(m.Host("C:\\ECHO.EXE"));
    }

    // The result means something only when `start` is Ok; after a failed start the output is empty
    // and the result keeps its defaults.
    struct Outcome {
        Rc start = err::Ok;
        std::string output;   // standard output and standard error
        ChildResult result;
    };

    // Starts a program with both standard output and error into one pipe, reads the pipe to
    // its end and waits for the program.
    Outcome Run(std::string_view program, std::string_view args, StartOptions options = {}) {
        Outcome o;
        HFile rd = kNoFile, wr = kNoFile;
        EXPECT_EQ(CreatePipe(rd, wr, 0), err::Ok);
        // The options came by value, so these handles go into a copy and a caller can pass the
        // same options to a second Run.
        options.stdOut = wr;
        options.stdErr = wr;
        Pid pid = 0;
        o.start = StartProgram(program, args, options, pid);
        Close(wr);   // the child holds the only write end now, so its end shows as end of data
        // Reading comes before waiting: a child that writes more than the pipe holds blocks until
        // somebody reads, and a wait placed first would then never end.
        if (o.start == err::Ok) {
            o.output = ReadAll(rd);
            EXPECT_EQ(WaitChild(pid, o.result), err::Ok);
        }
        Close(rd);
        return o;
    }

    brv::test::TestMachine m;
};

// The helper writes one word to each of its outputs. Both arrive in the order written because both
// handles lead into the same pipe.
TEST_F(Process, OutputAndErrorBothReachThePipe) {
    struct stat before{}, after{};
    ASSERT_EQ(::fstat(1, &before), 0);
    Outcome o = Run("C:\\ECHO.EXE", "out to-output to-error");
    ASSERT_EQ(o.start, err::Ok);
    EXPECT_EQ(o.output, "to-output\nto-error\n");
    EXPECT_EQ(o.result.exitCode, 0u);
    EXPECT_FALSE(o.result.signalled);
    // The caller's own standard output is still what it was.
    ASSERT_EQ(::fstat(1, &after), 0);
    // Inode and device together name the open file, so equal pairs show that the redirection took
    // place in the child alone.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_dev, after.st_dev);
}

TEST_F(Process, StandardHandlesGoWhereTheyAreSent) {
    // Output and error into separate pipes, and input from a third.
    HFile outR, outW, errR, errW, inR, inW;
    ASSERT_EQ(CreatePipe(outR, outW, 0), err::Ok);
    ASSERT_EQ(CreatePipe(errR, errW, 65536), err::Ok);
    ASSERT_EQ(CreatePipe(inR, inW, 0), err::Ok);
    StartOptions o;
    o.stdOut = outW;
    o.stdErr = errW;
    Pid pid = 0;
    ASSERT_EQ(StartProgram("C:\\ECHO.EXE", "out O E", o, pid), err::Ok);
    // The caller's write ends must go before the reads below, which otherwise never see the end of
    // data. Reading one pipe after the other is enough here: each holds a single short line, so
    // the child cannot block on the second while the first is read.
    Close(outW);
    Close(errW);
    EXPECT_EQ(ReadAll(outR), "O\n");
    EXPECT_EQ(ReadAll(errR), "E\n");
    ChildResult r;
    EXPECT_EQ(WaitChild(pid, r), err::Ok);

    ASSERT_EQ(CreatePipe(outR, outW, 0), err::Ok);
    StartOptions c;
    c.stdIn = inR;
    c.stdOut = outW;
    ASSERT_EQ(StartProgram("C:\\ECHO.EXE", "cat", c, pid), err::Ok);
    Close(inR);
    Close(outW);
    std::uint32_t wrote = 0;
    ASSERT_EQ(Write(inW, "fed through\n", 12, wrote), err::Ok);
    // This is the end of input for "cat", which keeps reading until then. It works only because
    // the child did not inherit a copy of inW; with one it would hold its own input open, and the
    // read below would not end.
    Close(inW);
    EXPECT_EQ(ReadAll(outR), "fed through\n");
    EXPECT_EQ(WaitChild(pid, r), err::Ok);
    Close(outR);
    Close(errR);
}

TEST_F(Process, Argv0IsTheVyrNameAndArgumentsAreSplit) {
    Outcome o = Run("C:\\ECHO.EXE", "args one \"two words\"  C:\\DIR\\*");
    ASSERT_EQ(o.start, err::Ok);
    // Runs of blanks count as one separator, quotes keep blanks inside an argument and are
    // dropped, and the * reaches the program as it is, not expanded to file names.
    EXPECT_EQ(o.output, "[0]=C:\\ECHO.EXE\n[1]=args\n[2]=one\n[3]=two words\n[4]=C:\\DIR\\*\n");
}

TEST_F(Process, NameWithoutExtensionAndAnyCaseFindsTheProgram) {
    InstallHelper(m.Host("C:\\") + "/bin/tool.exe");
    Outcome o = Run("c:\\BIN\\Tool", "args");
    ASSERT_EQ(o.start, err::Ok);
    // Argument zero follows the caller's spelling, not the stored one: c:\BIN\Tool gets a capital
    // drive letter and the added .EXE, while the file on the host is bin/tool.exe.
    EXPECT_EQ(o.output, "[0]=C:\\BIN\\Tool.EXE\n[1]=args\n");
    std::string host;
    ASSERT_EQ(ProgramHostPath("C:\\bin\\TOOL.EXE", host), err::Ok);
    EXPECT_EQ(fs::canonical(host), fs::canonical(m.Host("C:\\") + "/bin/tool.exe"));
}

TEST_F(Process, ArgumentBlockGivesArgumentZeroAndText) {
    HFile rd, wr;
    ASSERT_EQ(CreatePipe(rd, wr, 0), err::Ok);
    StartOptions o;
    o.stdOut = wr;
    // The block is argument zero, a NUL, the argument text and a NUL. Argument zero need not match
    // the program started: the block says C:\echo, the path C:\echo.exe, and the child sees the
    // former.
    static const char block[] = "C:\\echo\0args C:\\SRC\\* C:\\DST\0";   // the literal adds the last NUL
    Pid pid = 0;
    ASSERT_EQ(StartProgramBlock("C:\\echo.exe", block, sizeof block, o, pid), err::Ok);
    Close(wr);
    EXPECT_EQ(ReadAll(rd), "[0]=C:\\echo\n[1]=args\n[2]=C:\\SRC\\*\n[3]=C:\\DST\n");
    Close(rd);
    ChildResult r;
    EXPECT_EQ(WaitChild(pid, r), err::Ok);

    // A block whose strings do not end inside it is refused, and nothing starts.
    static const char open[] = {'C', ':', '\\', 'e', 'c', 'h', 'o'};
    // No NUL at all here, so not even argument zero ends; in the next block argument zero ends but
    // the text after it does not. Reading on would leave the given size.
    EXPECT_EQ(StartProgramBlock("C:\\echo.exe", open, sizeof open, {}, pid), err::InvalidParameter);
    static const char noEnd[] = {'x', '\0', 'a', 'r', 'g', 's'};
    EXPECT_EQ(StartProgramBlock("C:\\echo.exe", noEnd, sizeof noEnd, {}, pid), err::InvalidParameter);
}

TEST_F(Process, ProgramsThatCannotStart) {
    m.File("C:\\TEXT.EXE", "this is no program\n").Dir("C:\\DIR.EXE");
    InstallHelper(m.Host("C:\\NOEXEC.EXE"));
    ::chmod(m.Host("C:\\NOEXEC.EXE").c_str(), 0644);
    // The code tells which part of the path failed: the last component (FileNotFound), a directory
    // above it (PathNotFound) or the drive (InvalidDrive). A file that is there but is no program
    // answers BadExeFormat whatever its extension.
    struct Case {
        const char* program;
        Rc rc;
    } cases[] = {
        {"C:\\MISSING.EXE", err::FileNotFound},
        {"C:\\MISSING", err::FileNotFound},
        {"C:\\NODIR\\ECHO.EXE", err::PathNotFound},
        {"Q:\\ECHO.EXE", err::InvalidDrive},
        {"C:\\TEXT.EXE", err::BadExeFormat},
        {"C:\\README.TXT", err::BadExeFormat},
        {"C:\\DIR.EXE", err::AccessDenied},   // a directory
        {"", err::FileNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        Pid pid = 0;
        EXPECT_EQ(StartProgram(c.program, "args", {}, pid), c.rc);
    }
    // A program without the host's execute permission (as an unpack leaves it) starts all
    // the same and is runnable from then on.
    {
        Outcome o = Run("C:\\NOEXEC.EXE", "args");
        EXPECT_EQ(o.start, err::Ok);
        // The start itself added the permission. The check also holds for root, for whom X_OK on a
        // regular file still needs at least one execute bit.
        EXPECT_EQ(::access(m.Host("C:\\NOEXEC.EXE").c_str(), X_OK), 0);
        // A text file keeps its permissions: it is no program.
        Pid none = 0;
        EXPECT_EQ(StartProgram("C:\\TEXT.EXE", "", {}, none), err::BadExeFormat);
        EXPECT_NE(::access(m.Host("C:\\TEXT.EXE").c_str(), X_OK), 0);
    }
    StartOptions badDir;
    badDir.currentDir = "C:\\NOWHERE";
    Pid pid = 0;
    // A bad directory or handle is reported by the start itself, not by a child that runs in the
    // wrong place or without its output.
    EXPECT_EQ(StartProgram("C:\\ECHO.EXE", "args", badDir, pid), err::PathNotFound);
    StartOptions badHandle;
    badHandle.stdOut = 999;
    EXPECT_EQ(StartProgram("C:\\ECHO.EXE", "args", badHandle, pid), err::InvalidHandle);
}

TEST_F(Process, ChildInheritsOnlyItsStandardHandles) {
    // A descriptor of the caller's that is not close-on-exec stays out of the child too.
    int leaky = ::open(m.Host("C:\\README.TXT").c_str(), O_RDONLY);
    // open answers the lowest free number. Below 3 it would be one of the standard handles, which
    // the child gets anyway, and the test would show nothing.
    ASSERT_GE(leaky, 3);
    Outcome o = Run("C:\\ECHO.EXE", "fds");
    ::close(leaky);
    ASSERT_EQ(o.start, err::Ok);
    EXPECT_EQ(o.output, "");
}

TEST_F(Process, EnvironmentAndCurrentDirectory) {
    Outcome machine = Run("C:\\ECHO.EXE", "env VYR_MACHINE");
    // The helper ends its answer with a newline, which is cut off before the text is used as a
    // path. Both sides are made canonical because the same directory may be reached through links.
    EXPECT_EQ(fs::canonical(machine.output.substr(0, machine.output.size() - 1)), fs::canonical(m.Root()));

    StartOptions inSub;
    inSub.currentDir = "c:\\sub";
    Outcome cwd = Run("C:\\ECHO.EXE", "cwd", inSub);
    EXPECT_EQ(fs::canonical(cwd.output.substr(0, cwd.output.size() - 1)), fs::canonical(m.Host("C:\\SUB")));
    Outcome vyrCwd = Run("C:\\ECHO.EXE", "env VYR_CWD", inSub);
    // The directory was asked for as c:\sub, but the child is told the name as it is stored on the
    // machine.
    EXPECT_EQ(vyrCwd.output, "C:\\SUB\n");
    Outcome here = Run("C:\\ECHO.EXE", "env VYR_CWD");
    EXPECT_EQ(here.output, "C:\\\n");
}

// Variables set for started programs: one left out and one set for every program, and a value
// for the next program alone, which a failed start leaves for the one after.
TEST_F(Process, StartedProgramsGetTheVariablesSetForThem) {
    ::setenv("BRV_TEST_KEPT", "kept", 1);
    ::setenv("BRV_TEST_DROPPED", "own", 1);
    // nullopt keeps the variable from started programs although the caller's own environment has
    // it; a string sets it for them.
    SetChildVariable("BRV_TEST_DROPPED", std::nullopt);
    SetChildVariable("BRV_TEST_SET", std::string("for all"));
    EXPECT_EQ(Run("C:\\ECHO.EXE", "env BRV_TEST_KEPT").output, "kept\n");
    EXPECT_EQ(Run("C:\\ECHO.EXE", "env BRV_TEST_DROPPED").output, "(unset)\n");
    EXPECT_EQ(Run("C:\\ECHO.EXE", "env BRV_TEST_SET").output, "for all\n");

    EXPECT_FALSE(NextChildVariablesPending());
    // The value for the next program wins over the rule for all programs, which drops this same
    // variable. Once used it is gone, and the last Run below finds the variable dropped again.
    ASSERT_TRUE(SetNextChildVariable("BRV_TEST_DROPPED", "next only"));
    EXPECT_FALSE(SetNextChildVariable("BRV_TEST_DROPPED", "a second one"));   // the first is not used yet
    Pid pid = 0;
    EXPECT_EQ(StartProgram("C:\\MISSING.EXE", "", {}, pid), err::FileNotFound);
    // The program was not found, so the value was not used up and waits for the next start that
    // succeeds.
    EXPECT_TRUE(NextChildVariablesPending());
    EXPECT_EQ(Run("C:\\ECHO.EXE", "env BRV_TEST_DROPPED").output, "next only\n");
    EXPECT_FALSE(NextChildVariablesPending());
    EXPECT_EQ(Run("C:\\ECHO.EXE", "env BRV_TEST_DROPPED").output, "(unset)\n");

    // Back to the caller's own environment for the other tests.
    SetChildVariable("BRV_TEST_DROPPED", std::string("own"));
    // The caller's environment has no such variable, so leaving it out is the same as never having
    // set it.
    SetChildVariable("BRV_TEST_SET", std::nullopt);
}

// One thread names the next program's value while another starts programs (the scenario's
// thread and the program's): every value goes to exactly one program.
class ChildVariablesOnTwoThreads : public Process {};
TEST_F(ChildVariablesOnTwoThreads, EveryNextValueGoesToOneProgram) {
    constexpr int kValues = 20;
    std::atomic<bool> done{false};
    std::thread namer([&] {
        // A value is refused while the one before it is still pending, so i moves on only when its
        // value was taken up; otherwise the same value is offered again.
        for (int i = 0; i < kValues;) {
            if (SetNextChildVariable("BRV_TEST_NEXT", std::to_string(i))) ++i;
            else std::this_thread::yield();
        }
        while (NextChildVariablesPending()) std::this_thread::yield();
        // Set only after the last value has gone to a program. The Run that took it still adds its
        // output to `seen` before the loop looks at `done` again, so the last value is not missed.
        done = true;
    });
    std::vector<int> seen;
    while (!done) {
        const std::string out = Run("C:\\ECHO.EXE", "env BRV_TEST_NEXT").output;
        // A start that comes between two values finds none, which is no error.
        if (out != "(unset)\n") seen.push_back(std::stoi(out));
    }
    namer.join();
    std::vector<int> expected(kValues);
    for (int i = 0; i < kValues; ++i) expected[static_cast<std::size_t>(i)] = i;
    // Comparing the whole sequence catches a value that was lost, given twice or delivered out of
    // order.
    EXPECT_EQ(seen, expected);
}

TEST(ChildVariables, ApplyToTheCallersEnvironment) {
    const std::vector<std::string> parent = {"A=1", "B=2", "C=3", "AB=4"};
    // The changes hold two lists: first those for all programs, where nullopt removes, then those
    // for the next program. Changed variables move to the end. In the row with both, A=1 and C=3
    // are taken out, C=x is added, then A=n, which leaves B=2, AB=4, C=x, A=n. Names are compared
    // whole, so a change to A leaves AB alone.
    struct Case {
        const char* what;
        ChildVariables changes;
        std::vector<std::string> expected;
    } cases[] = {
        {"none", {}, {"A=1", "B=2", "C=3", "AB=4"}},
        {"left out", {{{"B", std::nullopt}}, {}}, {"A=1", "C=3", "AB=4"}},
        {"replaced at the end", {{{"A", std::string("9")}}, {}}, {"B=2", "C=3", "AB=4", "A=9"}},
        {"new", {{{"D", std::string("")}}, {}}, {"A=1", "B=2", "C=3", "AB=4", "D="}},
        {"the next value over the one for all", {{{"A", std::nullopt}, {"C", std::string("x")}}, {{"A", "n"}}},
         {"B=2", "AB=4", "C=x", "A=n"}},
        {"names matched exactly", {{{"a", std::nullopt}, {"AB=", std::nullopt}}, {}}, {"A=1", "B=2", "C=3", "AB=4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ApplyChildVariables(parent, c.changes), c.expected);
    }
}

TEST_F(Process, ChildStartsWithTerminationSignalsUnblocked) {
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTERM);
    // A blocked signal stays blocked across fork and exec, so without a reset at the start the
    // child would never act on the SIGTERM that KillProcess sends.
    pthread_sigmask(SIG_BLOCK, &block, &old);
    Outcome o = Run("C:\\ECHO.EXE", "sigmask");
    // Restored before the check, so later tests run with the old mask whatever the outcome.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    EXPECT_EQ(o.output, "unblocked default\n");
}

TEST_F(Process, WaitChildAnswersExitCodes) {
    // A POSIX exit status keeps eight bits, so 255 is the largest code that arrives unchanged.
    for (unsigned code : {0u, 1u, 7u, 255u}) {
        Outcome o = Run("C:\\ECHO.EXE", "exit " + std::to_string(code));
        ASSERT_EQ(o.start, err::Ok);
        EXPECT_EQ(o.result.exitCode, code);
        EXPECT_FALSE(o.result.signalled);
    }
    ChildResult r;
    // The caller's own id is a real process but not its child. 0 and -1 are no ids at all: waitpid
    // would take them as "any child in the group" and "any child".
    EXPECT_EQ(WaitChild(::getpid(), r), err::NoChildProcess);
    EXPECT_EQ(WaitChild(0, r), err::InvalidProcessId);
    EXPECT_EQ(WaitChild(-1, r), err::InvalidProcessId);
}

// Starts a waiting child and reads its "ready" line.
Pid StartWaiting(std::string_view mode, HFile& rd) {
    HFile wr;
    EXPECT_EQ(CreatePipe(rd, wr, 0), err::Ok);
    StartOptions o;
    o.stdOut = wr;
    Pid pid = 0;
    EXPECT_EQ(StartProgram("C:\\ECHO.EXE", mode, o, pid), err::Ok);
    Close(wr);
    // Exactly the six bytes of "ready\n". Waiting for them makes sure the helper is already in its
    // mode before a test sends it a signal. The caller owns `rd` and closes it.
    char buf[6] = {};
    std::uint32_t got = 0;
    EXPECT_EQ(Read(rd, buf, sizeof buf, got), err::Ok);
    EXPECT_EQ(std::string(buf, got), "ready\n");
    return pid;
}

TEST_F(Process, KillProcessEndsTheChild) {
    HFile rd;
    Pid pid = StartWaiting("wait", rd);
    ChildResult r;
    // With false as its last argument WaitChild does not wait: it answers at once that the child
    // is still running.
    EXPECT_EQ(WaitChild(pid, r, false), err::ChildNotComplete);
    EXPECT_EQ(KillProcess(pid), err::Ok);
    ASSERT_EQ(WaitChild(pid, r), err::Ok);
    EXPECT_TRUE(r.signalled);
    // A child ended by a signal answers 128 plus the signal's number, here 128 + 15 = 143.
    EXPECT_EQ(r.exitCode, 128u + SIGTERM);
    Close(rd);
    // A child's end can be collected once; after that the id no longer belongs to a child.
    EXPECT_EQ(WaitChild(pid, r, false), err::NoChildProcess);
}

TEST_F(Process, KillProcessEndsAChildThatIgnoresTheRequest) {
    HFile rd;
    Pid pid = StartWaiting("ignoreterm", rd);
    EXPECT_EQ(KillProcess(pid), err::Ok);
    ChildResult r;
    ASSERT_EQ(WaitChild(pid, r), err::Ok);
    EXPECT_TRUE(r.signalled);
    // SIGTERM had no effect on this child, so KillProcess went on to SIGKILL: 128 + 9 = 137.
    EXPECT_EQ(r.exitCode, 128u + SIGKILL);
    Close(rd);
}

// Carries the id into the waiting thread and the answer back. `rc` starts as a failure so that a
// thread that never ran cannot pass for a successful wait. It lives on the test's stack and must
// outlast the thread.
struct Waiter {
    Pid pid = 0;
    Rc rc = err::GeneralFailure;
    ChildResult result;
};

void WaitForChild(void* p) {
    auto* w = static_cast<Waiter*>(p);
    w->rc = WaitChild(w->pid, w->result);
}

TEST_F(Process, KillProcessWhileAnotherThreadWaitsForTheChild) {
    // The installer's shape: one thread waits for the utility, the other ends it.
    HFile rd;
    Waiter w;
    w.pid = StartWaiting("wait", rd);
    Tid tid = 0;
    ASSERT_EQ(CreateThread(WaitForChild, &w, 0, tid), err::Ok);
    // Gives the thread time to get into WaitChild. If it is late, the expected answers are the
    // same, since a wait begun after the kill also collects the child.
    SleepMs(20);
    EXPECT_EQ(KillProcess(w.pid), err::Ok);
    // The thread writes into `w`, so its fields may be read only after it has ended.
    ASSERT_EQ(WaitThread(tid), err::Ok);
    EXPECT_EQ(w.rc, err::Ok);
    EXPECT_TRUE(w.result.signalled);
    EXPECT_EQ(w.result.exitCode, 128u + SIGTERM);
    Close(rd);
}

TEST_F(Process, KillProcessRefusesNonProcesses) {
    EXPECT_EQ(KillProcess(0), err::InvalidProcessId);   // would be the whole process group
    EXPECT_EQ(KillProcess(-1), err::InvalidProcessId);  // would be every process
    // A process that has ended and been collected is gone.
    HFile rd;
    Pid pid = StartWaiting("wait", rd);
    KillProcess(pid);
    ChildResult r;
    // Until it is collected, an ended child keeps its id in the system; only after this wait is
    // the id really free for the check below.
    WaitChild(pid, r);
    Close(rd);
    EXPECT_EQ(KillProcess(pid), err::InvalidProcessId);
}

TEST(SplitArguments, Table) {
    // Quotes may open in the middle of an argument: x"a b"y is one argument, xa by. An empty pair
    // makes an empty argument, and a backslash before a quote is an ordinary character, so paths
    // may end in one. The last text is given with its length, 6 + 1 + 5 = 12, to keep the NUL
    // inside it; the splitting stops there.
    struct Case {
        std::string_view text;
        std::vector<std::string> args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"a", {"a"}},
        {"A:\\* C:\\BRENVK21\\DLL", {"A:\\*", "C:\\BRENVK21\\DLL"}},
        {"  lead  and\ttrail  ", {"lead", "and", "trail"}},
        {"\"two words\" one", {"two words", "one"}},
        {"x\"a b\"y z", {"xa by", "z"}},
        {"\"\" empty", {"", "empty"}},
        {"\"unterminated quote", {"unterminated quote"}},
        {"C:\\PATH\\ \"C:\\WITH SPACE\\\"", {"C:\\PATH\\", "C:\\WITH SPACE\\"}},
        {std::string_view("before\0after", 12), {"before"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(SplitArguments(c.text), c.args);
    }
}

TEST(ErrorNames, EveryCodeHasItsOwnName) {
    const Rc codes[] = {err::Ok, err::FileNotFound, err::PathNotFound, err::AccessDenied, err::InvalidHandle,
                        err::InvalidDrive, err::NotReady, err::SharingViolation, err::OpenFailed, err::DiskFull,
                        err::FilenameTooLong, err::BadExeFormat, err::NoChildProcess, err::ChildNotComplete,
                        err::InvalidProcessId, err::AlreadyPosted, err::AlreadyReset, err::Timeout};
    std::vector<std::string> seen;
    for (Rc rc : codes) {
        std::string name = ErrorName(rc);
        // 9999 is no known code and gets the general text, so this finds a code that has no entry,
        // and the loop below finds two codes with the same text.
        EXPECT_NE(name, ErrorName(9999)) << rc;
        for (const auto& s : seen) EXPECT_NE(name, s) << rc;
        seen.push_back(name);
    }
    EXPECT_STREQ(ErrorName(err::SharingViolation), "sharing violation");
    EXPECT_STREQ(ErrorName(9999), "unknown error");
}

}  // namespace

namespace {

// The module search path: the directories of the boot drive's LIBPATH statement become the
// child loader's library path, and nothing else does.
TEST(Libpath, DirectoriesOfTheLastStatementInOrder) {
    // Blanks around the word, the = and the entries do not count, nor does the case of the word;
    // empty entries are dropped. "  libpath = C:\A ; ;D:\B" thus gives C:\A and D:\B. A SET
    // LIBPATH or a longer word such as LIBPATHS is another statement.
    struct Case {
        const char* config;
        std::vector<std::string> dirs;
    } cases[] = {
        {"LIBPATH=.;C:\\VYR\\DLL;C:\\;\r\n", {".", "C:\\VYR\\DLL", "C:\\"}},
        {"REM x\r\n  libpath = C:\\A ; ;D:\\B\r\nSET PATH=C:\\\r\n", {"C:\\A", "D:\\B"}},
        {"LIBPATH=C:\\OLD\r\nLIBPATH=C:\\NEW;\r\n", {"C:\\NEW"}},
        {"SET LIBPATH=C:\\X\r\nLIBPATHS=C:\\Y\r\n", {}},
        {"LIBPATH=\r\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(LibpathDirectories(c.config), c.dirs) << c.config;
}

TEST_F(Process, TheChildFindsItsModulesThroughLibpath) {
    m.Dir("C:\\DLL").Dir("C:\\SUB\\LIB");
    // The statement is read when a program starts, so writing the file anew below changes what the
    // next child gets without opening the machine again.
    ASSERT_EQ(WriteWholeFile("C:\\CONFIG.SYS", "LIBPATH=C:\\DLL;C:\\MISSING;LIB;\r\n"), err::Ok);
    ::setenv("LD_LIBRARY_PATH", "/caller/only", 1);
    StartOptions in;
    in.currentDir = "C:\\SUB";
    Outcome o = Run("C:\\ECHO.EXE", "env LD_LIBRARY_PATH", in);
    ::unsetenv("LD_LIBRARY_PATH");
    ASSERT_EQ(o.start, err::Ok);
    // The missing directory is left out; "LIB" lies below the child's current directory.
    EXPECT_EQ(o.output, m.Host("C:\\DLL") + ":" + m.Host("C:\\SUB\\LIB") + "\n");

    ASSERT_EQ(WriteWholeFile("C:\\CONFIG.SYS", "REM no LIBPATH\r\n"), err::Ok);
    ::setenv("LD_LIBRARY_PATH", "/caller/only", 1);
    o = Run("C:\\ECHO.EXE", "env LD_LIBRARY_PATH");
    ::unsetenv("LD_LIBRARY_PATH");
    // Without a LIBPATH the variable is taken out, not passed on: the caller's own value reaches
    // the child in neither case.
    EXPECT_EQ(o.output, "(unset)\n");
}

}  // namespace
