// Splitting command lines: words, quotes, redirections anywhere on the line, built-in words
// that run into their argument.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/shell/parse.h"

namespace {

using vyrsh::CommandLine;
using vyrsh::ParseCommandLine;
using vyrsh::Redirect;

// One table row: an input line and the CommandLine fields expected from it. An empty or blank line
// is a valid row too, answered with Ok and an empty verb.
struct Case {
    const char* line;
    const char* verb;
    std::vector<std::string> args;
    // The arguments as one text: redirections cut out, runs of blanks between words reduced to
    // one, quotes kept. args holds the same words without their quotes, so `args "two words" x`
    // gives `"two words" x` here and the entries `two words` and `x` there.
    const char* argText;
    // Discard goes with an empty target: `>nul`, `>NUL:` and `>Nul` name no file, while `>nul.txt`
    // is an ordinary Replace into nul.txt. Of two redirections the last counts, so `>x >y` targets
    // y.
    Redirect redirect;
    const char* target;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing row would be shown as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class ParseLines : public ::testing::TestWithParam<Case> {};

TEST_P(ParseLines, SplitsAsTheScriptsNeed) {
    const Case& c = GetParam();
    CommandLine cl;
    ASSERT_EQ(ParseCommandLine(c.line, cl), krn::err::Ok) << c.line;
    // The verb keeps its typed case. A built-in word ends where its argument begins (`cd..` gives
    // cd and `..`, `DIR/B` gives DIR and `/B`), but a program name keeps its dots and backslashes.
    EXPECT_EQ(cl.verb, c.verb);
    EXPECT_EQ(cl.args, c.args);
    EXPECT_EQ(cl.argText, c.argText);
    EXPECT_EQ(cl.redirect, c.redirect);
    EXPECT_EQ(cl.target, c.target);
}

// Rows are named by position, counted from 0, because test names may not hold blanks or
// punctuation: `dir` is Line0. A row put in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseLines,
    ::testing::Values(
        Case{"dir", "dir", {}, "", Redirect::None, ""},
        Case{"   ", "", {}, "", Redirect::None, ""},
        Case{"", "", {}, "", Redirect::None, ""},
        Case{"copy   c:\\vyrkrnl c:\\vyrkrnl.rtl", "copy", {"c:\\vyrkrnl", "c:\\vyrkrnl.rtl"},
             "c:\\vyrkrnl c:\\vyrkrnl.rtl", Redirect::None, ""},
        Case{"attrib c:\\vyrldr.msg  -h -s -a -r", "attrib", {"c:\\vyrldr.msg", "-h", "-s", "-a", "-r"},
             "c:\\vyrldr.msg -h -s -a -r", Redirect::None, ""},
        Case{"attrib c:\\vyrkrnl* -h -s -r>nul", "attrib", {"c:\\vyrkrnl*", "-h", "-s", "-r"}, "c:\\vyrkrnl* -h -s -r",
             Redirect::Discard, ""},
        Case{"unpack A:\\symbols.pak     C:", "unpack", {"A:\\symbols.pak", "C:"}, "A:\\symbols.pak C:", Redirect::None, ""},
        Case{"dir > out.txt", "dir", {}, "", Redirect::Replace, "out.txt"},
        Case{"dir >>out.txt /b", "dir", {"/b"}, "/b", Redirect::Append, "out.txt"},
        Case{"type a >NUL:", "type", {"a"}, "a", Redirect::Discard, ""},
        Case{"type a >Nul", "type", {"a"}, "a", Redirect::Discard, ""},
        Case{"type a >nul.txt", "type", {"a"}, "a", Redirect::Replace, "nul.txt"},
        Case{"type a >x >y", "type", {"a"}, "a", Redirect::Replace, "y"},
        Case{">new.txt", "", {}, "", Redirect::Replace, "new.txt"},
        Case{"type >\"my file\" a", "type", {"a"}, "a", Redirect::Replace, "my file"},
        Case{"args \"two words\" x", "args", {"two words", "x"}, "\"two words\" x", Redirect::None, ""},
        Case{"args \"a>b\" \"c|d\"", "args", {"a>b", "c|d"}, "\"a>b\" \"c|d\"", Redirect::None, ""},
        Case{"args \"unended quote", "args", {"unended quote"}, "\"unended quote", Redirect::None, ""},
        Case{"cd..", "cd", {".."}, "..", Redirect::None, ""},
        Case{"cd\\vyr\\help", "cd", {"\\vyr\\help"}, "\\vyr\\help", Redirect::None, ""},
        Case{"DIR/B a:\\", "DIR", {"/B", "a:\\"}, "/B a:\\", Redirect::None, ""},
        Case{"unpack.exe x", "unpack.exe", {"x"}, "x", Redirect::None, ""},
        Case{"C:\\VYR\\UNPACK.EXE a b", "C:\\VYR\\UNPACK.EXE", {"a", "b"}, "a b", Redirect::None, ""},
        Case{"a:", "a:", {}, "", Redirect::None, ""}),
    [](const ::testing::TestParamInfo<Case>& info) { return "Line" + std::to_string(info.index); });

TEST(ParseRefusals, RedirectionWithoutFileAndPipesAreSyntaxErrors) {
    // Blanks after the sign do not count as a file name. The same signs inside quotes are plain
    // characters, as the `"c|d"` row shows.
    for (const char* line : {"dir >", "dir >>", "dir >   ", "dir | more", "type <in.txt", "dir>|x"}) {
        CommandLine cl;
        EXPECT_EQ(ParseCommandLine(line, cl), krn::err::InvalidParameter) << line;
    }
}

TEST(ParseRefusals, NulEndsTheLine) {
    CommandLine cl;
    // The explicit length 9 takes in the NUL and the ` >y` behind it. Made from the literal alone,
    // the view would end at the NUL and the test would prove nothing.
    ASSERT_EQ(ParseCommandLine(std::string_view("del x\0 >y", 9), cl), krn::err::Ok);
    EXPECT_EQ(cl.verb, "del");
    EXPECT_EQ(cl.args, std::vector<std::string>{"x"});
    EXPECT_EQ(cl.redirect, Redirect::None);
}

}  // namespace
