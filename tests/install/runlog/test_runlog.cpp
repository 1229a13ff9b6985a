// The run log: what each line says (plain functions), and the writer: where the lines go
// (the host's state directory before an install, the boot drive's INSTALL.LOG once one
// began), each line on the drive when its call returns, appended to what is there, and whole
// and in order when two threads log at once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "install/runlog.h"
#include "install/state.h"
#include "tests/support/testmachine.h"

namespace {

namespace fs = std::filesystem;
using brv::test::TestMachine;

// ---------------------------------------------------------------------------------------------
// The texts

TEST(RunLogLines, AStampedLineIsOneLineWithItsTimeAndCrLf) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The expected texts below are in UTC, so TZ is set before the first call; under another zone
    // the same second would print as another hour.
    const std::time_t t = 1798885664;   // 2027-01-02 10:27:44 UTC
    // The milliseconds are padded to three digits: 7 becomes .007, which keeps the stamp at a
    // fixed width.
    EXPECT_EQ(runlog::StampedLine(t, 7, "install begins"), "2027-01-02 10:27:44.007 install begins\r\n");
    // Control characters (the CR LF of an error text, a name with a line break) turn to
    // blanks, so a line never splits; trailing blanks are cut.
    EXPECT_EQ(runlog::StampedLine(t, 999, "a\r\nb\tc\x7f  \r\n"), "2027-01-02 10:27:44.999 a  b c\r\n");
    // A text of nothing but blanks and control characters is cut to nothing, but the line is still
    // written: the stamp, the blank after it and the CR LF stay.
    EXPECT_EQ(runlog::StampedLine(t, 0, " \n"), "2027-01-02 10:27:44.000 \r\n");
}

// HostLogPath takes the two directories as arguments, so the null and empty cases can be tried
// without touching the environment. An absolute state directory wins, then the home directory with
// .local/state, and with neither the path is empty.
TEST(RunLogLines, TheHostFileFollowsTheStateDirectory) {
    const struct {
        const char *state, *home, *path;
    } cases[] = {
        {"/s", "/h", "/s/brenvik/install.log"},
        {nullptr, "/h", "/h/.local/state/brenvik/install.log"},
        {"", "/h", "/h/.local/state/brenvik/install.log"},
        {"relative/dir", "/h", "/h/.local/state/brenvik/install.log"},   // not absolute: ignored
        {nullptr, nullptr, ""},
        {"rel", "", ""},
    };
    // A null state directory is shown as (null) in a failure, so that it can be told from the
    // empty one.
    for (const auto& c : cases)
        EXPECT_EQ(runlog::HostLogPath(c.state, c.home), c.path) << (c.state ? c.state : "(null)");
}

// The number is put in front, padded to four digits, when the text does not already carry it: 112
// gives "SYS0112: " and the text, while the text for 5 starts with SYS0005 and is left as it is.
TEST(RunLogLines, SystemErrorsAreOneLineWithTheirNumber) {
    EXPECT_EQ(runlog::SystemError(5, "SYS0005: Access is denied.\r\n"), "SYS0005: Access is denied.");
    EXPECT_EQ(runlog::SystemError(112, "There is not enough space on the disk.\r\n"),
              "SYS0112: There is not enough space on the disk.");
    // With no text left, whether empty from the start or a bare CR LF, the number stands alone
    // without a colon.
    EXPECT_EQ(runlog::SystemError(194, ""), "SYS0194");
    EXPECT_EQ(runlog::SystemError(2, "\r\n"), "SYS0002");
}

// The texts are built by plain functions from their arguments, so no machine, drive or open log is
// needed here. A change of wording in a builder has to be made in this table as well.
TEST(RunLogLines, EachStepSaysWhatHappenedAndWhere) {
    using runlog::FileEvent;
    // The first column is already the finished line: the builders run while the table is
    // initialised, and the loop merely compares. In the outcome lines the doubled colon is the
    // drive's own colon followed by the one that separates the outcome.
    const struct {
        std::string line, expected;
    } cases[] = {
        {runlog::InstallBegins("A:", true, "C:", true), "install begins: source A: (diskettes), boot drive C:, files transferred"},
        {runlog::InstallBegins("E:\\KIT", false, "C:", false),
         "install begins: source E:\\KIT (fixed disk), boot drive C:, files not transferred (option T)"},
        {runlog::GroupChosen("Sample Programs", 'D'), "group \"Sample Programs\" to drive D:"},
        {runlog::SpaceShort('D', "8.1MB", "0.2MB", false), "drive D: needs 8.1MB, 0.2MB free: warned, answered No"},
        {runlog::DisketteAsked(2, "VYR BRVK 2", 'A', "VYR BRVK 3"),
         "diskette 2 \"VYR BRVK 2\" asked for in A:, which holds \"VYR BRVK 3\""},
        {runlog::DisketteAsked(1, "VYR BRVK 1", 'A', ""), "diskette 1 \"VYR BRVK 1\" asked for in A:, which holds no diskette"},
        {runlog::DisketteSeen(2, "VYR BRVK 2", 'A'), "diskette 2 \"VYR BRVK 2\" seen in A:"},
        {runlog::PassBegins(2, 3), "pass 2 of 3"},
        {runlog::UtilityRun("C:\\bkxfer.exe", "A:\\X\\* C:\\BRENVK21\\X"), "utility run: C:\\bkxfer.exe A:\\X\\* C:\\BRENVK21\\X"},
        {runlog::UtilityNotStarted("C:\\bkxfer.exe", "SYS0002: The system cannot find the file specified."),
         "utility not started: C:\\bkxfer.exe: SYS0002: The system cannot find the file specified."},
        {runlog::UtilityEnded("C:\\bkxfer.exe", 143), "utility ended: C:\\bkxfer.exe, exit code 143"},
        {runlog::UtilitySays(" 12 file(s) written."), "utility says: 12 file(s) written."},
        {runlog::FileLine(FileEvent::Reading, "A:\\K\\A.PAK", "/m/media/brvk1/K/A.PAK", "", ""),
         "reading A:\\K\\A.PAK (host /m/media/brvk1/K/A.PAK)"},
        {runlog::FileLine(FileEvent::Writing, "C:\\K\\A.EXE", "/m/drives/c/K/A.EXE", "", ""),
         "writing C:\\K\\A.EXE (host /m/drives/c/K/A.EXE)"},
        {runlog::FileLine(FileEvent::Refused, "C:\\K\\A.EXE", "/m/drives/c/K/A.EXE", "", "SYS0005: Access is denied."),
         "refused C:\\K\\A.EXE (host /m/drives/c/K/A.EXE): SYS0005: Access is denied."},
        {runlog::FileLine(FileEvent::Placed, "C:\\K\\A.EXE", "/h/A.EXE", "C:\\K_\\A.EXE", ""),
         "placed C:\\K\\A.EXE (host /h/A.EXE) from C:\\K_\\A.EXE"},
        {runlog::FileLine(FileEvent::Moved, "C:\\B.ASC", "", "C:\\V\\B.ASC", ""), "moved C:\\B.ASC from C:\\V\\B.ASC"},
        {runlog::FileLine(FileEvent::Copied, "C:\\READ.ME", "/r", "A:\\READ.ME", ""), "copied C:\\READ.ME (host /r) from A:\\READ.ME"},
        {runlog::RetryThrough("C:\\K\\HELL_", "C:\\K\\HELLO"), "retry through C:\\K\\HELL_ into C:\\K\\HELLO"},
        {runlog::ErrorAnswered("An error occurred for Sample Programs:\r\nSYS0005: Access is denied.\r\n", true),
         "error dialog \"An error occurred for Sample Programs: SYS0005: Access is denied.\" answered Yes: try again"},
        {runlog::ErrorAnswered("x", false), "error dialog \"x\" answered No: give up"},
        {runlog::ConfigStatement("SET TMP", false, "", true, "C:\\", ""), "CONFIG.SYS SET TMP changed from none to \"C:\\\""},
        {runlog::ConfigStatement("LIBPATH", true, "A;", true, "A;B;", ""), "CONFIG.SYS LIBPATH changed from \"A;\" to \"A;B;\""},
        {runlog::ConfigStatement("SET HELP", true, "H;", true, "H;", ""), "CONFIG.SYS SET HELP unchanged: \"H;\""},
        {runlog::ConfigStatement("SET X", false, "", false, "", ""), "CONFIG.SYS SET X unchanged: none"},
        {runlog::ConfigStatement("SET PATH", true, "P", true, "P", "SYS0194"), "CONFIG.SYS SET PATH not updated: SYS0194"},
        {runlog::ConfigBackup("C:\\CONFIG.SYS", "C:\\CONFIG.ORI", ""), "C:\\CONFIG.SYS backed up to C:\\CONFIG.ORI"},
        {runlog::ConfigBackup("C:\\CONFIG.SYS", "C:\\CONFIG.ORI", "SYS0005: Access is denied."),
         "C:\\CONFIG.SYS not backed up to C:\\CONFIG.ORI: SYS0005: Access is denied."},
        {runlog::DesktopObject(runlog::DesktopEvent::Made, "folder", "Brenvik 2.1", "<BK_BRENVIK>"),
         "desktop folder made: \"Brenvik 2.1\" <BK_BRENVIK>"},
        {runlog::DesktopObject(runlog::DesktopEvent::Replaced, "object", "Hello", "<BK_HELLO>"),
         "desktop object replaced: \"Hello\" <BK_HELLO>"},
        {runlog::DesktopObject(runlog::DesktopEvent::Kept, "object", "Hello", "<BK_HELLO>"),
         "desktop object kept (already there): \"Hello\" <BK_HELLO>"},
        {runlog::DesktopObject(runlog::DesktopEvent::Failed, "object", "Car", ""), "desktop object not made: \"Car\""},
        {runlog::GroupOutcome("Sample Programs", 'C', 0, ""), "outcome \"Sample Programs\" on C:: installed"},
        {runlog::GroupOutcome("Sample Programs", 'D', 112, "SYS0112: There is not enough space on the disk."),
         "outcome \"Sample Programs\" on D:: failed, SYS0112: There is not enough space on the disk."},
        {runlog::GroupOutcome("Development Tools", 'C', 1, ""), "outcome \"Development Tools\" on C:: failed"},
        {runlog::InstallEnds(false), "install ends"},
        {runlog::InstallEnds(true), "install ends, stopped early"},
        {runlog::ProgramEnds(true), "installer ended by a signal"},
    };
    // EXPECT rather than ASSERT, so one changed wording does not hide the rows after it.
    for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);
}

// ---------------------------------------------------------------------------------------------
// The writer

class RunLogWriter : public ::testing::Test {
protected:
    // BootDrive and the log are process-wide, so they are set anew here for every test of the
    // fixture. The log is closed last: one still open from earlier would otherwise keep its old
    // destination.
    void SetUp() override {
        // The state directory lies under the test machine's own root, which keeps the host log
        // apart from the one of the user who runs the tests.
        state_ = m.Root() + "/state";
        ::setenv("XDG_STATE_HOME", state_.c_str(), 1);
        m.Open();
        std::strcpy(BootDrive, "C:");
        CloseRunLog();
    }
    // Closes the log while this test's machine still exists, as the fixture's members are
    // destroyed after TearDown.
    void TearDown() override { CloseRunLog(); }

    // Reads the file through its host path, past the installer's own file calls, so it shows what
    // has really reached the drive. The tests call it while the log is still open.
    std::string DriveLog() const { return TestMachine::Slurp(m.Host("C:\\BRENVK21\\INSTALL.LOG")); }
    // This is the path HostLogPath gives for an absolute state directory. A log that was never
    // written reads as an empty string, which the two-thread test relies on.
    std::string HostLog() const { return TestMachine::Slurp(state_ + "/brenvik/install.log"); }

    // The texts of a log's lines, without their time stamps; each line must be whole.
    static std::vector<std::string> Texts(const std::string& log) {
        // The one group is the text after the stamp. The CR is matched outside the group, and the
        // LF has already been taken by getline.
        static const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (.*)\r)");
        std::vector<std::string> texts;
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);) {
            std::smatch match;
            // regex_match has to cover the whole line, and the dot does not match a CR, so two
            // lines run together or a line cut short fail here.
            EXPECT_TRUE(std::regex_match(line, match, stamped)) << "not a whole line: " << line;
            // After a failed match the group is empty and an empty text is added, so the number of
            // texts still equals the number of lines.
            texts.push_back(match[1]);
        }
        // getline also hands out a last line that lacks its LF, and the pattern would accept it,
        // so the end of the log is checked separately. An empty log is allowed and gives no texts.
        EXPECT_TRUE(log.empty() || log.ends_with("\r\n"));
        return texts;
    }

    // Googletest builds a new fixture object for each test, so every test gets a fresh machine
    // with no log on its C: drive.
    TestMachine m;
    std::string state_;
};

TEST_F(RunLogWriter, ARunWithoutADriveLogsOnTheHostAndAnInstallOnTheBootDrive) {
    // Before an install begins there is no drive to log on: the host's state directory.
    std::memset(BootDrive, 0, sizeof BootDrive);
    // RunLog needs no opening call before it: the first line opens the log, here with BootDrive
    // empty and so on the host.
    RunLog("start-up failed: x");
    EXPECT_EQ(Texts(HostLog()), std::vector<std::string>{"start-up failed: x"});
    // Logging on the host must leave the drive alone: not even the kit's directory is made.
    EXPECT_FALSE(fs::exists(m.Host("C:\\BRENVK21")));

    std::strcpy(BootDrive, "C:");
    // BootDrive is filled in before this call, since the log's path on the drive depends on it.
    // From here on the lines go to the drive although the host's log was already in use.
    RunLogOnBootDrive();
    RunLog("install begins");
    // On the drive at once, with nothing held back: a process killed now leaves the line.
    EXPECT_EQ(Texts(DriveLog()), std::vector<std::string>{"install begins"});
    RunLog("pass 1 of 1");
    EXPECT_EQ(Texts(DriveLog()), (std::vector<std::string>{"install begins", "pass 1 of 1"}));
    // The line logged before the switch stays on the host and is not copied over, and the two
    // later lines did not go to both places.
    EXPECT_EQ(Texts(HostLog()).size(), 1u);

    // A later run appends to what an earlier one left.
    CloseRunLog();
    // RunLog opens the closed log again by itself, and the line lands behind the two that are
    // there instead of replacing them.
    RunLog("install begins");
    EXPECT_EQ(Texts(DriveLog()), (std::vector<std::string>{"install begins", "pass 1 of 1", "install begins"}));
}

TEST_F(RunLogWriter, ABootDriveThatCannotHoldTheLogSendsItToTheHost) {
    // A plain file with the directory's name makes it impossible to create the directory, and so
    // the log in it.
    m.File("C:\\BRENVK21", "a file where the kit's directory would be");
    RunLogOnBootDrive();
    RunLog("install begins");
    // The caller is told nothing of the failure: the line is simply found on the host.
    EXPECT_EQ(Texts(HostLog()), std::vector<std::string>{"install begins"});
    // The file in the way is neither replaced nor written to.
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\BRENVK21")), "a file where the kit's directory would be");
}

TEST_F(RunLogWriter, AFileLineNamesTheHostFileAndTheSystemsError) {
    RunLogOnBootDrive();
    RunLog("install begins");   // makes the kit's directory
    // Without an error number and a source the line ends after the host name.
    LogFile(runlog::FileEvent::Writing, "C:\\BRENVK21\\A.TXT");
    // Error 5 turns the Placed event into a "refused" line. The source is kept in it, so the log
    // still tells which move failed.
    LogFile(runlog::FileEvent::Placed, "C:\\BRENVK21\\B.TXT", 5, "C:\\T_\\B.TXT");
    // The expected host names are built from the directory's host path, because the machine's root
    // is not known beforehand.
    const std::string host = m.Host("C:\\BRENVK21");
    EXPECT_EQ(Texts(DriveLog()), (std::vector<std::string>{
                                     "install begins",
                                     "writing C:\\BRENVK21\\A.TXT (host " + host + "/A.TXT)",
                                     "refused C:\\BRENVK21\\B.TXT (host " + host + "/B.TXT) from C:\\T_\\B.TXT: SYS0005",
                                 }))
        << "a test machine has no message file: the number stands alone";
}

TEST_F(RunLogWriter, TwoThreadsKeepEveryLineWholeAndInOrder) {
    // The log is not open yet: the two threads' first lines race for its opening too.
    RunLogOnBootDrive();
    // Two threads with 400 lines each must give exactly 800 lines: fewer means lines lost, more
    // means lines torn or doubled.
    constexpr int kLines = 400;
    auto writer = [](char who) {
        // Long enough that a line written in pieces would show torn.
        const std::string filler(200, who);
        for (int i = 0; i < kLines; ++i) RunLog(std::string(1, who) + " " + std::to_string(i) + " " + filler);
    };
    std::thread window(writer, 'w');
    std::thread transfer(writer, 't');
    window.join();
    transfer.join();
    // Read after both joins, when no writer can still be adding to the file.
    const std::string log = DriveLog();
    const auto texts = Texts(log);
    ASSERT_EQ(texts.size(), 2u * kLines);
    EXPECT_EQ(HostLog(), "") << "every line on the drive";
    // The lines are in the order of their time stamps: each is stamped as it is written.
    std::istringstream in(log);
    // The empty string sorts before any stamp, so the first line passes without a special case.
    std::string previous;
    for (std::string line; std::getline(in, line);) {
        // The stamp is 23 characters, as in "2027-01-02 10:27:44.007". Its fields run from year to
        // millisecond and are zero-padded, so comparing the strings compares the times; equal
        // stamps are allowed, as many lines share a millisecond.
        const std::string stamp = line.substr(0, 23);
        EXPECT_LE(previous, stamp) << line;
        previous = stamp;
    }
    // The number expected next from each thread, w at index 0 and t at index 1. How the two
    // threads interleave is left open; within one thread no number may be skipped, repeated or
    // swapped.
    int next[2] = {0, 0};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& t = texts[i];
        const int who = t[0] == 'w' ? 0 : 1;
        ASSERT_TRUE(t[0] == 'w' || t[0] == 't') << t;
        EXPECT_EQ(t, std::string(1, t[0]) + " " + std::to_string(next[who]) + " " + std::string(200, t[0]));
        ++next[who];
    }
    EXPECT_EQ(next[0], kLines);
    EXPECT_EQ(next[1], kLines);
}

}  // namespace
