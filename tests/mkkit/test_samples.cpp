// The kit's sample sources are written against the kit's own headers: every C and C++
// sample and every header compiles with them (syntax only, with the host's compiler standing
// in for the kit's), and the sample help source compiles with the help compiler.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/help/library.h"
#include "tests/mkkit/tempdir.h"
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
