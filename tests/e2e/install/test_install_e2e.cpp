// The installer from its command line to its end, on machines made by `vyr new --demo`: the
// headless display plays a scenario of user steps against the real program, and the tests
// read the screen snapshots it writes, the exit code and the files on the machine.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/installrun.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// Screens

// One snapshot: the screen's rows as characters, and its state lines.
struct Screen {
    std::vector<std::u32string> rows;
    std::string state;   // the lines after "--": "active: ...", "focus: ..."
    std::string text;    // the whole snapshot as written

    // Row and column of the first occurrence of `what`; false when it is not on the screen.
    bool Find(const std::string& what, int& row, int& col) const {
        std::u32string w = Wide(what);
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::size_t at = rows[r].find(w);
            if (at != std::u32string::npos) {
                row = static_cast<int>(r);
                col = static_cast<int>(at);
                return true;
            }
        }
        return false;
    }
    bool Has(const std::string& what) const {
        int r, c;
        return Find(what, r, c);
    }
    char32_t At(int row, int col) const {
        if (row < 0 || row >= static_cast<int>(rows.size())) return U' ';
        const std::u32string& line = rows[static_cast<std::size_t>(row)];
        return col >= 0 && col < static_cast<int>(line.size()) ? line[static_cast<std::size_t>(col)] : U' ';
    }
    std::string Focus() const { return StateLine("focus:"); }
    std::string Active() const { return StateLine("active:"); }
    std::string StateLine(const std::string& key) const {
        std::size_t at = state.find(key);
        if (at == std::string::npos) return "";
        std::size_t end = state.find('\n', at);
        return state.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }

    static std::u32string Wide(const std::string& s) {
        std::u32string out;
        for (std::size_t i = 0; i < s.size();) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
            for (int k = 1; k < n && i + static_cast<std::size_t>(k) < s.size(); ++k)
                v = (v << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
            out += v;
            i += static_cast<std::size_t>(n);
        }
        return out;
    }
};

Screen ParseScreen(const std::string& text) {
    Screen s;
    s.text = text;
    std::istringstream in(text);
    std::string line;
    bool state = false;
    while (std::getline(in, line)) {
        if (!state && line == "--") {
            state = true;
            continue;
        }
        if (state)
            s.state += line + "\n";
        else
            s.rows.push_back(Screen::Wide(line));
    }
    return s;
}

// The main frame on a screen, in cells: its corners and the client's lowest row and first column.
struct FrameCells {
    int top = -1, left = -1, bottom = -1, right = -1;
    int clientLeft() const { return left + 1; }
    int clientBottom() const { return bottom - 1; }
};

bool FindMainFrame(const Screen& s, FrameCells& f) {
    int row, col;
    if (!s.Find("Brenvik Installation", row, col)) return false;
    // The title stands in the frame's top border: walk left to its corner.
    int c = col;
    while (c >= 0 && s.At(row, c) != U'┌') --c;
    if (c < 0) return false;
    f.top = row;
    f.left = c;
    int r = row + 1;
    while (r < static_cast<int>(s.rows.size()) && s.At(r, c) != U'└') ++r;
    if (r >= static_cast<int>(s.rows.size())) return false;
    f.bottom = r;
    int rc = col;
    while (rc < static_cast<int>(s.rows[static_cast<std::size_t>(row)].size()) && s.At(row, rc) != U'┐') ++rc;
    f.right = rc;
    return true;
}

// A control's text stands where the layout put the control: its first character in the cell
// of the control's left edge (to the nearest cell) and its row inside the control's pixel rows
// (client coordinates, origin at the bottom left).
void ExpectAt(const Screen& s, const FrameCells& f, const std::string& text, int x, int y, int cy) {
    int row, col;
    ASSERT_TRUE(s.Find(text, row, col)) << text << "\n" << s.text;
    int px = (col - f.clientLeft()) * 8;
    EXPECT_LE(std::abs(px - x), 4) << text << ": column " << col << " for x " << x;
    int bottomOfRow = (f.clientBottom() - row) * 16;   // pixel row of the cell's lower edge
    EXPECT_LT(bottomOfRow, y + cy) << text << ": row " << row << " for y " << y;
    EXPECT_GT(bottomOfRow + 16, y) << text << ": row " << row << " for y " << y;
}

// ---------------------------------------------------------------------------------------------
// Runs

using brv::test::ReadHost;
class InstallE2E : public ::testing::Test {
protected:
    void SetUp() override {
        vyr_ = brv::test::BuildProgram("vyr");
        install_ = brv::test::BuildProgram("install");
        helpc_ = brv::test::BuildProgram("helpc");
        // The build makes them before this test (its CMake dependencies): one missing is a fault.
        for (const std::string& program : {vyr_, install_, helpc_})
            ASSERT_EQ(::access(program.c_str(), X_OK), 0) << "not built: " << program;
        char tmpl[] = "/tmp/install-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        base_ = tmpl;
        dir_ = base_ + "/m";
        snapshots_ = base_ + "/snap";
        fs::create_directories(snapshots_);
        std::string out;
        ASSERT_EQ(brv::test::RunCapture({vyr_, "new", dir_, "--demo"}, out), 0) << out;
        // The diskette carries this build's installer, and no help library unless a test
        // asks for one.
        disk1_ = dir_ + "/media/brvk1";
        fs::copy_file(install_, disk1_ + "/INSTALL.EXE", fs::copy_options::overwrite_existing);
        fs::permissions(disk1_ + "/INSTALL.EXE", fs::perms::owner_all, fs::perm_options::add);
        std::error_code ec;
        fs::remove(disk1_ + "/BKINSTAL.HLP", ec);
        std::ofstream(dir_ + "/inserted/A") << "BRVK1\n";
    }
    void TearDown() override {
        if (!base_.empty() && !std::getenv("BRENVIK_KEEP_MACHINES")) fs::remove_all(base_);
    }

    // Puts the kit's help library on diskette 1.
    void WithHelp() {
        std::string src = std::string(BRENVIK_SOURCE_DIR) + "/kit/help/BKINSTAL.txt";
        std::string out;
        ASSERT_EQ(brv::test::RunCapture({helpc_, src, disk1_ + "/BKINSTAL.HLP"}, out), 0) << out;
    }

    // Starts the installer with a scenario; answers the running vyr process.
    pid_t Start(const std::string& scenario, const std::string& screen = "80x30",
                const std::vector<std::string>& args = {}, const std::string& program = "A:\\INSTALL.EXE") {
        std::string file = base_ + "/scenario.txt";
        std::ofstream(file) << scenario;
        std::vector<std::string> argv = {vyr_, "run", dir_, program};
        argv.insert(argv.end(), args.begin(), args.end());
        return brv::test::StartHeadless(std::move(argv), file, snapshots_, base_ + "/output.txt", screen);
    }

    // Waits for the process; answers its exit code (-1 after a time-out, when it is killed).
    int Wait(pid_t pid, int seconds = 60) { return brv::test::WaitForExit(pid, seconds); }

    int Run(const std::string& scenario, const std::string& screen = "80x30",
            const std::vector<std::string>& args = {}) {
        return Wait(Start(scenario, screen, args));
    }

    std::string Output() const { return ReadHost(base_ + "/output.txt"); }
    Screen Snap(const std::string& name) const { return ParseScreen(ReadHost(snapshots_ + "/" + name)); }
    std::string Host(const std::string& relative) const { return dir_ + "/" + relative; }

    std::string vyr_, install_, helpc_, base_, dir_, snapshots_, disk1_;
};

// Steps every run without a help library starts with: the notice about the help file, then
// the start-up box.
const std::string kNoHelpStart =
    "wait msgbox\n"
    "expect msgbox \"Error copying help file from the source drive.\"\n"
    "key Enter\n"
    "wait window 101\n";
// The end of a run: Exit from the menu and Yes.
const std::string kExitYes =
    "menu \"Options\" \"Exit\"\n"
    "wait msgbox\n"
    "expect msgbox \"Do you really want to exit?\"\n"
    "click \"Yes\"\n";

const char* const kLabels[3] = {"Sample Programs  (8.1MB)", "Online Information  (7.4MB)",
                                "Development Tools  (9.9MB)"};

// ---------------------------------------------------------------------------------------------
// Start-up and the main window

TEST_F(InstallE2E, StartupBoxThenTheMainWindowOn640x480) {
    int rc = Run(kNoHelpStart +
                 "snapshot about.txt\n"
                 "key Enter\n"
                 "wait gone 101\n"
                 "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n"
                 "snapshot main.txt\n"
                 "expect disabled 210\n"
                 "expect disabled 220\n"
                 "expect unchecked \"Sample Programs  (8.1MB)\"\n" +
                 kExitYes);
    ASSERT_EQ(rc, 0) << Output();

    // The start-up box is centred on the screen (562 x 256 pixels of 640 x 480) while the main
    // frame is still invisible.
    Screen about = Snap("about.txt");
    int row, col;
    ASSERT_TRUE(about.Find("Version 2.1", row, col)) << about.text;
    EXPECT_TRUE(about.Has("Brenvik Installation"));
    EXPECT_TRUE(about.Has("All rights reserved."));
    EXPECT_TRUE(about.Has("OK"));
    EXPECT_FALSE(about.Has("Use the mouse"));
    EXPECT_EQ(about.At(7, 5), U'╔') << about.text;
    EXPECT_EQ(about.At(22, 5), U'╚') << about.text;
    EXPECT_NE(about.Active().find("#101"), std::string::npos) << about.state;

    // The main frame: 497 x 320 pixels, the instruction line, the three check boxes with their
    // labels, the focus on the first.
    Screen main = Snap("main.txt");
    FrameCells f;
    ASSERT_TRUE(FindMainFrame(main, f)) << main.text;
    EXPECT_EQ(f.bottom - f.top + 1, 20) << main.text;
    EXPECT_NEAR((f.right - f.left + 1) * 8, 497, 8) << main.text;
    ExpectAt(main, f, "Use the mouse or spacebar", 35, 230, 16);
    ExpectAt(main, f, "[ ] Sample Programs  (8.1MB)", 60, 185, 20);
    ExpectAt(main, f, "[ ] Online Information  (7.4MB)", 60, 120, 20);
    ExpectAt(main, f, "[ ] Development Tools  (9.9MB)", 60, 55, 20);
    EXPECT_NE(main.Focus().find("Sample Programs"), std::string::npos) << main.state;
    EXPECT_TRUE(main.Has("Options"));
    EXPECT_TRUE(main.Has("Help"));
}

TEST_F(InstallE2E, MainWindowOn1024x768) {
    int rc = Run(kNoHelpStart +
                 "key Enter\n"
                 "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n"
                 "snapshot main.txt\n" +
                 kExitYes,
                 "128x48");
    ASSERT_EQ(rc, 0) << Output();
    Screen main = Snap("main.txt");
    FrameCells f;
    ASSERT_TRUE(FindMainFrame(main, f)) << main.text;
    EXPECT_EQ(f.bottom - f.top + 1, 32) << main.text;             // 512 pixels
    EXPECT_NEAR((f.right - f.left + 1) * 8, 795, 8) << main.text;  // 795 pixels
    // The whole instruction line fits the larger frame.
    ExpectAt(main, f, "Use the mouse or spacebar to select the desired components:", 56, 368, 16);
    ExpectAt(main, f, "[ ] Sample Programs  (8.1MB)", 96, 296, 20);
    ExpectAt(main, f, "[ ] Online Information  (7.4MB)", 96, 192, 20);
    ExpectAt(main, f, "[ ] Development Tools  (9.9MB)", 96, 88, 20);
}

TEST_F(InstallE2E, WithoutTheUnpackUtilityStartupFails) {
    fs::remove(disk1_ + "/BKXFER.EXE");
    int rc = Run(
        "wait msgbox\n"
        "expect msgbox \"Initalization failed.\"\n"
        "key Enter\n");
    EXPECT_EQ(rc, 1) << Output();
    EXPECT_FALSE(fs::exists(Host("drives/c/BKXFER.EXE")));
}

// ---------------------------------------------------------------------------------------------
// Ticks and focus

TEST_F(InstallE2E, TickingEnablesSetDrivesAndInstall) {
    int rc = Run(kNoHelpStart +
                 "key Enter\n"
                 "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n"
                 "click \"Sample Programs  (8.1MB)\"\n"
                 "expect checked \"Sample Programs  (8.1MB)\"\n"
                 "expect enabled 210\n"
                 "expect enabled 220\n"
                 "click \"Sample Programs  (8.1MB)\"\n"
                 "expect unchecked \"Sample Programs  (8.1MB)\"\n"
                 "expect disabled 210\n"
                 "expect disabled 220\n"
                 // Two ticks: the items stay enabled until the last is gone.
                 "click \"Sample Programs  (8.1MB)\"\n"
                 "click \"Development Tools  (9.9MB)\"\n"
                 "click \"Sample Programs  (8.1MB)\"\n"
                 "expect enabled 210\n"
                 "expect enabled 220\n"
                 "click \"Development Tools  (9.9MB)\"\n"
                 "expect disabled 210\n"
                 "expect disabled 220\n"
                 "click \"Online Information  (7.4MB)\"\n"
                 "expect checked \"Online Information  (7.4MB)\"\n"
                 "expect enabled 220\n"
                 "snapshot ticked.txt\n" +
                 kExitYes);
    ASSERT_EQ(rc, 0) << Output();
    Screen s = Snap("ticked.txt");
    EXPECT_TRUE(s.Has("[x] Online Information  (7.4MB)")) << s.text;
    EXPECT_TRUE(s.Has("[ ] Sample Programs  (8.1MB)")) << s.text;
}

TEST_F(InstallE2E, ADoubleClickLeavesTheTick) {
    int rc = Run(kNoHelpStart +
                 "key Enter\n"
                 "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n"
                 "dblclick \"Online Information  (7.4MB)\"\n"
                 "expect unchecked \"Online Information  (7.4MB)\"\n"
                 "expect disabled 210\n"
                 "expect disabled 220\n"
                 "click \"Development Tools  (9.9MB)\"\n"
                 "dblclick \"Development Tools  (9.9MB)\"\n"
                 "expect checked \"Development Tools  (9.9MB)\"\n"
                 "expect enabled 210\n"
                 // The count of ticks is still right: one click more and nothing is ticked.
                 "click \"Development Tools  (9.9MB)\"\n"
                 "expect disabled 210\n"
                 "expect disabled 220\n" +
                 kExitYes);
    ASSERT_EQ(rc, 0) << Output();
}

TEST_F(InstallE2E, TabBacktabAndArrowsMoveAmongTheCheckBoxes) {
    // Each step moves the focus, then takes a snapshot whose focus line names the box.
    const struct {
        const char* key;
        int group;
    } moves[] = {{"Tab", 1}, {"Tab", 2}, {"Tab", 0}, {"Backtab", 2}, {"Up", 1}, {"Up", 0},
                 {"Up", 2},  {"Down", 0}, {"Right", 1}, {"Left", 0}, {"Left", 2}};
    std::string scenario = kNoHelpStart + "key Enter\nwait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n";
    int n = 0;
    for (const auto& m : moves) scenario += std::string("key ") + m.key + "\nsnapshot move" + std::to_string(n++) + ".txt\n";
    // The space bar ticks the box with the focus (the last move left it on the third).
    scenario += "key Space\nexpect checked \"Development Tools  (9.9MB)\"\nexpect enabled 220\n" + kExitYes;
    ASSERT_EQ(Run(scenario), 0) << Output();
    n = 0;
    for (const auto& m : moves) {
        Screen s = Snap("move" + std::to_string(n++) + ".txt");
        EXPECT_NE(s.Focus().find(kLabels[m.group]), std::string::npos) << m.key << " -> " << m.group << "\n" << s.state;
    }
}

// ---------------------------------------------------------------------------------------------
// The Help menu

TEST_F(InstallE2E, ProductInformationFromTheHelpMenuIsCentredOverTheFrame) {
    int rc = Run(kNoHelpStart +
                 "key Enter\n"
                 "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n"
                 "click \"Online Information  (7.4MB)\"\n"
                 "snapshot before.txt\n"
                 "menu \"Help\" \"Product information...\"\n"
                 "wait window 101\n"
                 "snapshot about.txt\n"
                 "key Enter\n"
                 "wait gone 101\n"
                 "snapshot after.txt\n" +
                 kExitYes,
                 "128x48");
    ASSERT_EQ(rc, 0) << Output();
    Screen before = Snap("before.txt");
    FrameCells f;
    ASSERT_TRUE(FindMainFrame(before, f)) << before.text;
    // Centre of the frame and of the box, in cells: the box is 70 cells by 16 rows.
    Screen about = Snap("about.txt");
    int row, col;
    ASSERT_TRUE(about.Find("Version 2.1", row, col)) << about.text;
    int boxLeft = -1, boxTop = -1;
    for (int r = 0; r < static_cast<int>(about.rows.size()) && boxTop < 0; ++r)
        for (int c = 0; c < static_cast<int>(about.rows[static_cast<std::size_t>(r)].size()); ++c)
            if (about.At(r, c) == U'╔' && about.At(r + 15, c) == U'╚') {
                boxTop = r;
                boxLeft = c;
                break;
            }
    ASSERT_GE(boxTop, 0) << about.text;
    double frameCentreCol = (f.left + f.right + 1) / 2.0, frameCentreRow = (f.top + f.bottom + 1) / 2.0;
    EXPECT_NEAR(boxLeft + 35.125, frameCentreCol, 1.0) << about.text;
    EXPECT_NEAR(boxTop + 8, frameCentreRow, 1.0) << about.text;
    // Closing it changes nothing.
    Screen after = Snap("after.txt");
    EXPECT_EQ(after.rows, before.rows) << after.text;
    EXPECT_EQ(after.Focus(), before.Focus());
}

TEST_F(InstallE2E, KeysHelpShowsPanel7000) {
    WithHelp();
    if (HasFatalFailure()) return;
    int rc = Run(
        "wait window 101\n"
        "key Enter\n"
        "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n"
        "menu \"Help\" \"Keys help...\"\n"
        "wait window \"Brenvik Installation Help\"\n"
        "snapshot keys.txt\n"
        "key Esc\n"
        "wait gone \"Brenvik Installation Help\"\n"
        "menu \"Help\" \"General help...\"\n"
        "wait window \"Brenvik Installation Help\"\n"
        "snapshot general.txt\n"
        "key Esc\n"
        "wait gone \"Brenvik Installation Help\"\n" +
        kExitYes);
    ASSERT_EQ(rc, 0) << Output();
    Screen keys = Snap("keys.txt");
    EXPECT_TRUE(keys.Has("These keys work in the installation program:")) << keys.text;
    EXPECT_TRUE(keys.Has("F3             ends the program")) << keys.text;
    Screen general = Snap("general.txt");
    EXPECT_FALSE(general.Has("These keys work")) << general.text;
}

TEST_F(InstallE2E, WithoutAHelpLibraryTheHelpItemsDoNothing) {
    std::string scenario = kNoHelpStart +
                           "key Enter\n"
                           "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n"
                           "snapshot before.txt\n";
    const char* items[] = {"Help index...", "General help...", "Using help...", "Keys help..."};
    int n = 0;
    for (const char* item : items)
        scenario += std::string("menu \"Help\" \"") + item + "\"\nsnapshot after" + std::to_string(n++) + ".txt\n";
    scenario += kExitYes;
    ASSERT_EQ(Run(scenario), 0) << Output();
    Screen before = Snap("before.txt");
    for (int i = 0; i < n; ++i) {
        Screen after = Snap("after" + std::to_string(i) + ".txt");
        EXPECT_EQ(after.rows, before.rows) << items[i] << "\n" << after.text;
        EXPECT_EQ(after.Active(), before.Active()) << items[i];
    }
}

TEST_F(InstallE2E, AHelpLibraryTheHelpManagerCannotReadLeavesTheProgramWithoutHelp) {
    std::ofstream(disk1_ + "/BKINSTAL.HLP", std::ios::binary) << "not a help library\n";
    const std::string help = Host("drives/c/VYR/HELP/BKINSTAL.HLP");
    std::string scenario =
        "wait msgbox\n"
        "expect msgbox \"Help Not Available\"\n"
        "key Enter\n"
        "wait window 101\n"
        "key Enter\n"
        "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n"
        "snapshot before.txt\n";
    const char* items[] = {"Help index...", "General help...", "Using help...", "Keys help..."};
    int n = 0;
    for (const char* item : items)
        scenario += std::string("menu \"Help\" \"") + item + "\"\nsnapshot after" + std::to_string(n++) + ".txt\n";
    scenario += "key F1\nsnapshot afterF1.txt\n" + kExitYes;
    ASSERT_EQ(Run(scenario), 0) << Output();
    Screen before = Snap("before.txt");
    for (const std::string name : {"after0.txt", "after1.txt", "after2.txt", "after3.txt", "afterF1.txt"}) {
        Screen after = Snap(name);
        EXPECT_EQ(after.rows, before.rows) << name << "\n" << after.text;
        EXPECT_EQ(after.Active(), before.Active()) << name;
    }
    // The copy was made for the help manager; the exit routine removes it all the same.
    EXPECT_FALSE(fs::exists(help));
}

// ---------------------------------------------------------------------------------------------
// Dialog frames

// The rows and columns of the double-line frame whose top-left corner stands in the row of
// `title`; false when there is none.
bool FindDialogFrame(const Screen& s, const std::string& title, FrameCells& f) {
    int row, col;
    if (!s.Find(title, row, col)) return false;
    int c = col;
    while (c >= 0 && s.At(row, c) != U'╔') --c;
    if (c < 0) return false;
    f.top = row;
    f.left = c;
    int r = row + 1;
    while (r < static_cast<int>(s.rows.size()) && s.At(r, c) != U'╚') ++r;
    f.bottom = r;
    int rc = col;
    while (rc < static_cast<int>(s.rows[static_cast<std::size_t>(row)].size()) && s.At(row, rc) != U'╗') ++rc;
    f.right = rc;
    return r < static_cast<int>(s.rows.size());
}

TEST_F(InstallE2E, ADialogIsPlacedOverTheFrameAndGetsTheSystemMenuAndMoveKeys) {
    int rc = Run(kNoHelpStart +
                 "key Enter\n"
                 "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n"
                 "snapshot main.txt\n"
                 "click \"Development Tools  (9.9MB)\"\n"
                 "menu \"Options\" \"Set drives...\"\n"
                 "wait window 100\n"
                 "snapshot drives.txt\n"
                 "key Ctrl+-\n"
                 "snapshot sysmenu.txt\n"
                 "key Esc\n"
                 "key Alt+F7\n"
                 "key Right\n"
                 "key Right\n"
                 "key Enter\n"
                 "snapshot moved.txt\n"
                 "key Esc\n"
                 "wait gone 100\n" +
                 kExitYes,
                 "128x48");
    ASSERT_EQ(rc, 0) << Output();
    FrameCells mainFrame, drives, moved;
    ASSERT_TRUE(FindMainFrame(Snap("main.txt"), mainFrame));
    Screen d = Snap("drives.txt");
    ASSERT_TRUE(FindDialogFrame(d, "Brenvik Drive Selection", drives)) << d.text;
    // 225 x 192 units are 450 x 384 pixels: centred over the 795 x 512 frame.
    EXPECT_NEAR((drives.left + drives.right + 1) / 2.0, (mainFrame.left + mainFrame.right + 1) / 2.0, 1.0) << d.text;
    EXPECT_NEAR((drives.top + drives.bottom + 1) / 2.0, (mainFrame.top + mainFrame.bottom + 1) / 2.0, 1.0) << d.text;
    // The system menu in the title bar, and Ctrl+- opens it with its move and size commands.
    EXPECT_EQ(d.At(drives.top, drives.left + 1), U'[') << d.text;
    EXPECT_EQ(d.At(drives.top, drives.left + 2), U'≡') << d.text;
    Screen menu = Snap("sysmenu.txt");
    EXPECT_TRUE(menu.Has("Move   Alt+F7")) << menu.text;
    EXPECT_TRUE(menu.Has("Size   Alt+F8")) << menu.text;
    // Alt+F7 moves the dialog with the arrow keys.
    Screen m = Snap("moved.txt");
    ASSERT_TRUE(FindDialogFrame(m, "Brenvik Drive Selection", moved)) << m.text;
    EXPECT_GT(moved.left, drives.left) << m.text;
    EXPECT_EQ(moved.top, drives.top) << m.text;
}

// ---------------------------------------------------------------------------------------------
// Ending

TEST_F(InstallE2E, ExitAnsweredNoGoesOnAndYesEnds) {
    int rc = Run(kNoHelpStart +
                 "key Enter\n"
                 "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n"
                 "click \"Development Tools  (9.9MB)\"\n"
                 "key F3\n"
                 "wait msgbox\n"
                 "expect msgbox \"Do you really want to exit?\"\n"
                 "snapshot question.txt\n"
                 "click \"No\"\n"
                 "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n"
                 "expect checked \"Development Tools  (9.9MB)\"\n"
                 "expect enabled 220\n"
                 // Closing the frame from the task list asks the same question.
                 "close 1\n"
                 "wait msgbox\n"
                 "expect msgbox \"Do you really want to exit?\"\n"
                 "click \"No\"\n"
                 "expect checked \"Development Tools  (9.9MB)\"\n"
                 "key F3\n"
                 "wait msgbox\n"
                 "click \"Yes\"\n");
    ASSERT_EQ(rc, 0) << Output();
    Screen q = Snap("question.txt");
    EXPECT_TRUE(q.Has("Yes")) << q.text;
    EXPECT_TRUE(q.Has("No")) << q.text;
    EXPECT_NE(q.Active().find("#600"), std::string::npos) << q.state;
}

TEST_F(InstallE2E, TheCopiesOnTheBootDriveLastAsLongAsTheProgram) {
    WithHelp();
    if (HasFatalFailure()) return;
    const std::string utility = Host("drives/c/BKXFER.EXE");
    const std::string help = Host("drives/c/VYR/HELP/BKINSTAL.HLP");
    ASSERT_FALSE(fs::exists(utility));
    ASSERT_FALSE(fs::exists(help));
    // The run stops after the main window has appeared; meanwhile the copies are checked, then
    // the program is ended from outside.
    pid_t pid = Start(
        "end-timeout 60\n"
        "wait window 101\n"
        "key Enter\n"
        "wait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n"
        "snapshot up.txt\n");
    ASSERT_TRUE(brv::test::WaitForPath(snapshots_ + "/up.txt", std::chrono::seconds(30))) << Output();
    EXPECT_EQ(ReadHost(utility), ReadHost(disk1_ + "/BKXFER.EXE"));
    EXPECT_EQ(ReadHost(help), ReadHost(disk1_ + "/BKINSTAL.HLP"));
    ::kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid), 128 + SIGTERM) << Output();
    EXPECT_FALSE(fs::exists(utility));
    EXPECT_FALSE(fs::exists(help));

    // After an Exit with Yes the copies are gone as well.
    ASSERT_EQ(Run("wait window 101\nkey Enter\nwait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\n" + kExitYes), 0) << Output();
    EXPECT_FALSE(fs::exists(utility));
    EXPECT_FALSE(fs::exists(help));
    EXPECT_TRUE(fs::exists(disk1_ + "/BKXFER.EXE"));
}

TEST_F(InstallE2E, StartedFromTheKitCopyOnAFixedDisk) {
    // E:\KIT holds the whole kit; the copies come from there.
    const std::string kit = Host("drives/e/KIT");
    ASSERT_TRUE(fs::exists(kit + "/BKXFER.EXE")) << "the demo machine has no kit copy in E:\\KIT";
    fs::copy_file(install_, kit + "/INSTALL.EXE", fs::copy_options::overwrite_existing);
    fs::permissions(kit + "/INSTALL.EXE", fs::perms::owner_all, fs::perm_options::add);
    std::error_code ec;
    fs::remove(kit + "/BKINSTAL.HLP", ec);
    pid_t pid = Start("end-timeout 60\n" + kNoHelpStart + "key Enter\nwait text \"Sample Programs  (8.1MB)\" \"Sample Programs  (8.1MB)\"\nsnapshot up.txt\n",
                      "80x30", {}, "E:\\KIT\\INSTALL.EXE");
    ASSERT_TRUE(brv::test::WaitForPath(snapshots_ + "/up.txt", std::chrono::seconds(30))) << Output();
    EXPECT_EQ(ReadHost(Host("drives/c/BKXFER.EXE")), ReadHost(kit + "/BKXFER.EXE"));
    ::kill(pid, SIGTERM);
    Wait(pid);
    EXPECT_FALSE(fs::exists(Host("drives/c/BKXFER.EXE")));
    EXPECT_TRUE(fs::exists(kit + "/BKXFER.EXE"));
}

// Started with its output going to a file and no scenario, the installer says in one line why it
// cannot run, instead of waiting for keys nobody can press.
TEST_F(InstallE2E, WithoutATerminalOrAScenarioItSaysSoAndEnds) {
    const std::string out = base_ + "/no-terminal.txt";
    brv::test::ShellResult run = brv::test::RunShell("env -u VYR_DISPLAY -u VYR_SCENARIO '" + vyr_ + "' run '" + dir_ +
                                                         "' 'A:\\INSTALL.EXE' </dev/null >'" + out + "' 2>&1",
                                                     std::chrono::seconds(5));
    ASSERT_FALSE(run.timedOut) << ReadHost(out);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(ReadHost(out),
              "install: no terminal to show its windows on and no scenario to drive it: run it in a terminal, or "
              "give it VYR_SCENARIO=FILE\n");
}

// ---------------------------------------------------------------------------------------------
// The documentation's examples

// The scenario examples of SCENARIOS.md (its indented blocks of steps) run as written against
// the installer on a demo machine, which carries the help library.
TEST_F(InstallE2E, TheScenarioExamplesOfTheDocumentationPass) {
    WithHelp();
    std::ifstream in(std::string(BRENVIK_SOURCE_DIR) + "/platform/window/SCENARIOS.md");
    std::vector<std::string> examples;
    bool inExample = false, inBlock = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("## ", 0) == 0) inExample = line.find("Example") != std::string::npos;
        const bool step = inExample && line.rfind("    ", 0) == 0;
        if (step && !inBlock) examples.emplace_back();
        if (step) examples.back() += line.substr(4) + "\n";
        inBlock = step;
    }
    ASSERT_FALSE(examples.empty());
    for (const std::string& example : examples) {
        SCOPED_TRACE(example);
        EXPECT_EQ(Run(example), 0) << Output();
    }
}

}  // namespace
