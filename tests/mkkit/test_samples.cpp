// The kit's sample sources are written against the kit's own headers: every C and C++
// sample and every header compiles with them (with the host's compiler standing in for the
// kit's), every program sample links against the kit's binding VYRAPI.DLL alone and runs on a
// machine that finds the binding through its LIBPATH, and the sample help source compiles
// with the help compiler.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/help/library.h"
#include "tests/mkkit/tempdir.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"
#include "tools/mkkit/kitfiles.h"

namespace {

using mkkit::test::Spit;
using mkkit::test::TempDir;

constexpr std::string_view kSource = "devkit/source/";

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWith(const std::string& s, std::string_view tail) { return s.ends_with(tail); }

// The kit's sources below devkit/source, written with lower-case names (the kit's compiler
// finds "vyrgx.h" as VYRGX.H); the kit's C run-time headers stay out, the host's stand in
// for them. Answers the written paths, relative to the directory.
std::vector<std::string> WriteSources(const mkkit::KitFiles& kit, const TempDir& dir) {
    std::vector<std::string> written;
    for (const auto& path : kit.Below("devkit/source")) {
        std::string rel = Lower(path.substr(kSource.size()));
        if (rel.starts_with("c/vyrh/sys/")) continue;
        Spit(dir / rel, *kit.Find(path));
        written.push_back(rel);
    }
    return written;
}

// Runs a compiler on one file with warnings as errors; answers its exit code and messages.
int Compile(const std::string& compiler, const std::string& standard, const std::string& includes,
            const std::string& file, std::string& out) {
    std::string cmd = compiler + " -fsyntax-only -std=" + standard +
                      " -pedantic-errors -Wall -Wextra -Werror " + includes + " '" + file + "' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    out.clear();
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int st = ::pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string Directory(const std::string& path) { return path.substr(0, path.rfind('/')); }

class KitSamples : public ::testing::Test {
protected:
    void SetUp() override { files_ = WriteSources(mkkit::KitFiles::Embedded(), dir_); }
    std::string Includes(const std::string& rel) const {
        return "-I'" + (dir_ / "c/vyrh") + "' -I'" + (dir_ / "cplus/vyrh") + "' -I'" + (dir_ / Directory(rel)) + "'";
    }
    TempDir dir_;
    std::vector<std::string> files_;
};

TEST_F(KitSamples, EverySampleProgramCompilesAgainstTheKitsHeaders) {
    struct Language {
        std::string_view extension, compiler, standard;
        std::size_t atLeast;
    };
    // The kit's compiler of the time: C89 and C++98, nothing newer.
    const Language languages[] = {{".c", BRENVIK_HOST_CC, "c89", 5}, {".cpp", BRENVIK_HOST_CXX, "c++98", 2}};
    for (const Language& lang : languages) {
        std::size_t compiled = 0;
        for (const auto& rel : files_) {
            if (!EndsWith(rel, lang.extension)) continue;
            std::string out;
            EXPECT_EQ(Compile(std::string(lang.compiler), std::string(lang.standard), Includes(rel), dir_ / rel, out), 0)
                << rel << ":\n" << out;
            ++compiled;
        }
        EXPECT_GE(compiled, lang.atLeast) << lang.extension;
    }
}

TEST_F(KitSamples, EveryHeaderStandsAloneInCAndCxx) {
    std::size_t headers = 0;
    for (const auto& rel : files_) {
        bool c = rel.starts_with("c/vyrh/") && EndsWith(rel, ".h");
        bool cxx = rel.starts_with("cplus/vyrh/") && EndsWith(rel, ".hpp");
        if (!c && !cxx) continue;
        std::string name = rel.substr(rel.rfind('/') + 1);
        // Twice, so that a header without its include guard fails.
        std::string unit = "#include <" + name + ">\n#include <" + name + ">\nint main(void) { return 0; }\n";
        if (c) {
            Spit(dir_ / "alone.c", unit);
            std::string out;
            EXPECT_EQ(Compile(BRENVIK_HOST_CC, "c89", Includes(rel), dir_ / "alone.c", out), 0) << rel << ":\n" << out;
        }
        Spit(dir_ / "alone.cpp", unit);
        std::string out;
        EXPECT_EQ(Compile(BRENVIK_HOST_CXX, "c++98", Includes(rel), dir_ / "alone.cpp", out), 0) << rel << ":\n" << out;
        ++headers;
    }
    EXPECT_GE(headers, 8u);
}

// Every program sample of the kit, built by the host's compilers from the kit's sources
// against the kit's headers and linked with nothing but the binding, then run on a machine
// whose CONFIG.SYS names the binding's directory in LIBPATH: a windowed one on the headless
// display with a scenario, a text one with its output. Each must do what its name promises.
TEST_F(KitSamples, EveryProgramSampleLinksAgainstTheBindingAndRuns) {
    struct Sample {
        const char* name;
        std::vector<std::string> sources;   // below the written sources, lower case
        const char* scenario;               // "" for a text-mode sample
        std::vector<std::string> shows;     // in its snapshot, or in its output
    };
    const Sample samples[] = {
        {"hello", {"c/samples/hello/hello.c"}, "snapshot s.txt\nkey F3\n", {"Hello", "Hello from VYR!"}},
        {"clock", {"c/samples/clock/clock.c"}, "snapshot s.txt\nkey F3\n", {"Clock", "12", "9", "3", "6", ":"}},
        {"threads", {"c/samples/threads/threads.c"}, "snapshot s.txt\nkey F3\n", {"Click to start the worker thread."}},
        {"filedlg",
         {"c/samples/filedlg/filedlg.c"},
         "snapshot s.txt\nkey Enter\nwait msgbox\nexpect msgbox contains \"CONFIG.SYS: 21 bytes, written\"\nkey Enter\n",
         {"Choose a file", "CONFIG.SYS"}},
        {"calc", {"c/samples/calc/calc.c"}, "type \"6*7=\"\nsnapshot s.txt\nkey F3\n", {"Calculator", "│ 42 ", "│ 7  │"}},
        {"shapes", {"cplus/samples/shapes/shapes.cpp"}, "snapshot s.txt\nkey F3\n", {"Shapes", "┌──────────┐", "ooo"}},
        {"list", {"cplus/samples/list/list.cpp"}, "", {"CONFIG.SYS", " 21\n", "2 files\n"}},
        {"qzcar", {"sc/qzcar/qzcar.c"}, "", {"<BK_QZCAR> Car: colour BLUE; the horn sounded.\n"}},
    };
    const std::string binding = brv::test::BuildProgram("VYRAPI.DLL");
    ASSERT_TRUE(std::filesystem::exists(binding)) << binding;
    const std::string bindingDir = binding.substr(0, binding.rfind('/'));

    brv::test::TestMachine m;
    m.File("C:\\CONFIG.SYS", "LIBPATH=C:\\VYR\\DLL;\r\n").File("C:\\QZCAR.DLL", "class module\n").Open();
    std::filesystem::create_directories(m.Host("C:\\VYR\\DLL"));
    std::filesystem::copy_file(binding, m.Host("C:\\VYR\\DLL\\VYRAPI.DLL"));
    const std::string vyr = brv::test::BuildProgram("vyr");
    for (const Sample& sample : samples) {
        SCOPED_TRACE(sample.name);
        const bool cxx = EndsWith(sample.sources[0], ".cpp");
        const std::string exe = dir_ / (std::string(sample.name) + ".bin"), log = dir_ / "build.log";
        std::string cmd = std::string(cxx ? BRENVIK_HOST_CXX : BRENVIK_HOST_CC) + (cxx ? " -std=c++98" : " -std=c89") +
                          " -pedantic-errors -Wall -Wextra -Werror " + Includes(sample.sources[0]);
        for (const std::string& src : sample.sources) cmd += " '" + (dir_ / src) + "'";
        cmd += " -o '" + exe + "' -L'" + bindingDir + "' -l:VYRAPI.DLL -lm " + BRENVIK_SAMPLE_LINK_FLAGS + " > '" + log +
               "' 2>&1";
        ASSERT_EQ(brv::test::RunShell(cmd, std::chrono::seconds(60)).code, 0) << cmd << "\n" << brv::test::TestMachine::Slurp(log);
        const std::string vyrPath = "C:\\SAMPLES\\" + Lower(sample.name) + ".EXE";
        std::filesystem::create_directories(m.Host("C:\\SAMPLES"));
        std::filesystem::copy_file(exe, m.Host(vyrPath), std::filesystem::copy_options::overwrite_existing);

        const std::string scenario = dir_ / "sample.scn", out = dir_ / "out.txt", shot = dir_ / "s.txt";
        std::filesystem::remove(shot);
        Spit(scenario, sample.scenario);
        std::string env = *sample.scenario ? "VYR_DISPLAY=headless VYR_SCENARIO='" + scenario + "' VYR_SNAPSHOT_DIR='" +
                                                 std::string(dir_.Path()) + "' "
                                           : std::string();
        brv::test::ShellResult run = brv::test::RunShell(
            env + "'" + vyr + "' run '" + m.Root() + "' '" + vyrPath + "' > '" + out + "' 2>&1", std::chrono::seconds(30));
        const std::string output = brv::test::TestMachine::Slurp(out);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.code, 0) << output;
        const std::string shown = *sample.scenario ? brv::test::TestMachine::Slurp(shot) : output;
        for (const std::string& text : sample.shows) EXPECT_NE(shown.find(text), std::string::npos) << text << " in\n" << shown;
    }
}

TEST(KitSampleHelp, TheSampleHelpSourceCompiles) {
    const mkkit::KitFiles kit = mkkit::KitFiles::Embedded();
    const std::string* source = kit.Find("devkit/source/HVXC/SAMPLE.HVX");
    ASSERT_NE(source, nullptr);
    help::Library lib;
    std::string error;
    ASSERT_TRUE(help::ParseLibrarySource(*source, lib, error, "SAMPLE.HVX")) << error;
    ASSERT_EQ(lib.panels.size(), 3u);
    for (std::uint32_t n : {100u, 110u, 120u}) EXPECT_TRUE(lib.Find(n)) << n;
    EXPECT_EQ(lib.Find(100)->title, "Sample Help");
}

}  // namespace
