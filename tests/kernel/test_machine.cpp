/*
 * Checks how machine.ini text becomes a machine configuration, how a bad text is refused and how a
 * configuration is written back. Most tests hand a literal straight to ParseMachineIni with "/m"
 * as the machine directory and "m.ini" as the file name, so relative directories come out below /m
 * and messages quote m.ini. The rest write a real machine.ini into a temporary directory, or name
 * one that is missing, and go through OpenMachineAt. The documentation test reads the README and
 * the machine header from the source tree, cuts out their ini examples and opens each as a
 * machine.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/kernel/machine.h"

namespace {

// errorPart may match anywhere in the message, so a row can give the words alone or pin the file
// name and line number too.
struct IniCase {
    const char* text;
    const char* errorPart;   // nullptr: parses
};

TEST(MachineIni, ParsesAndRefuses) {
    // Line numbers count from 1: in the row that defines drive C twice, the header "[drive c]" is
    // the fifth line, hence "m.ini:5", and it clashes because drive letters ignore case. The rows
    // for a missing dir, an undefined boot drive and an unknown medium expect no position in the
    // message.
    const IniCase cases[] = {
        {"[machine]\nboot = C\n[drive C]\ndir = c\n", nullptr},
        {"[machine]\nboot = C\n[drive C]\ndir = c\nlabel = BOOT\nserial = 1a2b-3c4d\ncap = 1000\n", nullptr},
        {"[machine]\nboot = C\n[drive C]\n", "drive C: has no dir"},
        {"[machine]\nboot = D\n[drive C]\ndir = c\n", "boot drive D: is not defined"},
        {"[machine]\nboot = C\n[drive C]\ndir = c\n[drive c]\ndir = d\n", "m.ini:5: drive C: is defined twice"},
        {"[machine]\nboot = C\nbogus\n", "m.ini:3: expected key = value"},
        {"[machine\n", "m.ini:1: section header"},
        {"boot = C\n", "m.ini:1: key 'boot' outside a section"},
        {"[machine]\nboot = C\n[drive C]\ndir = c\ncap = lots\n", "m.ini:5: cap must be a number"},
        {"[machine]\nboot = C\n[drive C]\ndir = c\nserial = xyz\n", "m.ini:5: serial must be hexadecimal"},
        {"[machine]\nboot = C\n[drive C]\ndir = c\n[drive A]\nremovable = yes\nmedia = NOPE\n", "unknown medium NOPE"},
        {"[machine]\nboot = C\ncodepage = 850\n[drive C]\ndir = c\n", "m.ini:3: codepage"},
        {"[floppy]\n", "m.ini:1: unknown section"},
        // A medium's name is one word that a drive's media list can name and a header keep.
        {"[machine]\nboot = C\n[drive C]\ndir = c\n[medium DISK-1.A]\ndir = d\n", nullptr},
        {"[machine]\nboot = C\n[drive C]\ndir = c\n[medium TWO WORDS]\ndir = d\n", "m.ini:5: a medium's name is one word"},
        {"[machine]\nboot = C\n[drive C]\ndir = c\n[medium \r;X]\ndir = d\n", "m.ini:5: a medium's name"},
        {"[machine]\nboot = C\n[drive C]\ndir = c\n[medium A]B]\ndir = d\n", "m.ini:5: a medium's name"},
        // Comments after a value, a section header or a key start at ';' or '#' after a blank.
        {"[machine]\nboot = C   ; boot drive\n[drive C]  # fixed\ndir = c\ncap = 1000\t; cap\n", nullptr},
        {"[machine]\nboot = C\n[drive C]\ndir = c\ncap = 1000; cap\n", "m.ini:5: cap must be a number"},
        {"[machine]\nboot = C ;\n[drive C]\ndir = c #\nlabel = #\n", nullptr},
    };
    for (const auto& c : cases) {
        // A new configuration and message for each row, so nothing left by one text can satisfy
        // the checks of the next.
        krn::MachineConfig m;
        std::string error;
        bool ok = krn::ParseMachineIni(c.text, "/m", "m.ini", m, error);
        if (!c.errorPart) {
            EXPECT_TRUE(ok) << c.text << " -> " << error;
        } else {
            EXPECT_FALSE(ok) << c.text;
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << "got: " << error;
        }
    }
}

TEST(MachineIni, FormatRoundTrips) {
    // Covers both kinds of directory, relative (drives/d, media/two) and absolute (/abs/one), and
    // a removable drive that has a media list in place of a dir.
    const char* text =
        "[machine]\nboot = D\ndecimal = ,\npath = C:\\VYR\ncodepage = 437\n"
        "[drive A]\nremovable = yes\nmedia = ONE TWO\n"
        "[drive D]\ndir = drives/d\nlabel = DATA\nserial = 00AB-CDEF\ncap = 5000\n"
        "[medium ONE]\ndir = /abs/one\nlabel = VYR BRVK 1\nsize = 1457664\n"
        "[medium TWO]\ndir = media/two\nlabel = VYR BRVK 2\n";
    krn::MachineConfig a, b;
    std::string error;
    ASSERT_TRUE(krn::ParseMachineIni(text, "/m", "m.ini", a, error)) << error;
    // The values are checked on b alone, after parse, format and parse again, so a key that either
    // the parser or the formatter drops shows up below.
    ASSERT_TRUE(krn::ParseMachineIni(krn::FormatMachineIni(a), "/m", "m.ini", b, error)) << error;
    EXPECT_EQ(b.bootDrive, 'D');
    EXPECT_EQ(b.decimalSeparator, ',');
    EXPECT_EQ(b.codepage, "437");
    ASSERT_NE(b.Drive('d'), nullptr);
    EXPECT_EQ(b.Drive('D')->hostDir, "/m/drives/d");
    // The serial is read as hexadecimal with the hyphen left out: 00AB-CDEF becomes 0x00ABCDEF.
    EXPECT_EQ(b.Drive('D')->serial, 0x00ABCDEFu);
    EXPECT_EQ(b.Drive('D')->cap, 5000u);
    ASSERT_NE(b.Drive('A'), nullptr);
    EXPECT_TRUE(b.Drive('A')->removable);
    // The media list is split at the blank: "ONE TWO" names two media. Each is then found by name
    // in any case, as "one" shows.
    EXPECT_EQ(b.Drive('A')->media.size(), 2u);
    ASSERT_NE(b.Medium("one"), nullptr);
    EXPECT_EQ(b.Medium("ONE")->hostDir, "/abs/one");
    EXPECT_EQ(b.Medium("TWO")->hostDir, "/m/media/two");
}

TEST(MachineIni, CommentsAfterAValueAreDropped) {
    krn::MachineConfig m;
    std::string error;
    // In the path line the first ';' follows "VYR" directly and stays. The last one follows
    // blanks, so it starts the comment, and the blanks before it go too. In the label line a tab
    // does the same job before '#', while the single blank inside "MY DISK" is kept.
    ASSERT_TRUE(krn::ParseMachineIni("[machine]\nboot = C\npath = C:\\VYR;C:\\   ; the PATH\n[drive C]\n"
                                     "dir = c\nlabel = MY DISK\t# the label\ncap = 1000 ; bytes\n",
                                     "/m", "m.ini", m, error))
        << error;
    EXPECT_EQ(m.path, "C:\\VYR;C:\\");   // a ';' without a blank before it is part of the value
    EXPECT_EQ(m.Drive('C')->label, "MY DISK");
    EXPECT_EQ(m.Drive('C')->cap, 1000u);
}

// BRENVIK_SOURCE_DIR has to be defined by the build. A file that cannot be opened gives an empty
// string and no error here; the example test notices it, because it then has too few examples or
// one without a drive section.
std::string SourceFile(const std::string& relative) {
    std::ifstream in(std::string(BRENVIK_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The ```ini blocks of a Markdown file.
std::vector<std::string> MarkdownExamples(const std::string& text) {
    std::vector<std::string> examples;
    // Points into the vector, whose growth may move its strings. That is harmless because
    // emplace_back runs only while current is null, so no pointer is in use when the vector grows.
    std::string* current = nullptr;
    for (const std::string& line : Lines(text)) {
        // Only a line that is exactly "```ini" opens a block, while any line that starts with
        // three backquotes closes it. Blocks of other languages are passed over.
        if (current == nullptr && line == "```ini") {
            current = &examples.emplace_back();
        } else if (current != nullptr && line.rfind("```", 0) == 0) {
            current = nullptr;
        } else if (current != nullptr) {
            *current += line + "\n";
        }
    }
    return examples;
}

// The example of a header's comment: the run of indented comment lines ("//   ...") that
// starts with the first section header.
std::string HeaderExample(const std::string& text) {
    std::string example;
    bool in = false;
    for (const std::string& line : Lines(text)) {
        const bool indented = line.rfind("//   ", 0) == 0;
        // Five characters, "//   ", come before the text, so index 5 is its first character.
        // Indented comment lines before the first '[' are skipped.
        if (!in && indented && line.size() > 5 && line[5] == '[') in = true;
        if (!in) continue;
        // Only the five prefix characters are cut, so deeper indentation survives. A bare "//"
        // stands for an empty line inside the example, and any other line ends it.
        if (indented) example += line.substr(5) + "\n";
        else if (line == "//") example += "\n";
        else break;
    }
    return example;
}

// Every machine.ini example that a person reads (README.md and the machine header) loads as
// written, as a machine directory of its own.
TEST(MachineIni, TheExamplesOfTheReadmeAndTheHeaderLoad) {
    std::vector<std::pair<std::string, std::string>> examples;
    for (const std::string& e : MarkdownExamples(SourceFile("README.md"))) examples.emplace_back("README.md", e);
    examples.emplace_back("platform/kernel/machine.h", HeaderExample(SourceFile("platform/kernel/machine.h")));
    // The header's entry is added even when it is empty, so two entries mean that the README gave
    // at least one.
    ASSERT_GE(examples.size(), 2u);
    for (const auto& [where, text] : examples) {
        SCOPED_TRACE(where + ":\n" + text);
        ASSERT_NE(text.find("[drive"), std::string::npos);
        // A writable array, because mkdtemp puts the real name over the X's in place.
        char tmpl[] = "/tmp/machine-example-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        const std::string dir = tmpl;
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before OpenMachineAt reads it.
        std::ofstream(dir + "/machine.ini") << text;
        std::string error;
        EXPECT_TRUE(krn::OpenMachineAt(dir, error)) << error;
        std::filesystem::remove_all(dir);
    }
}

// A value may begin with ';' or '#' when no blank stands before it ("dir=#c"); written back, it
// must still read as the value and not as a comment.
TEST(MachineIni, ValuesThatBeginLikeACommentRoundTrip) {
    const char* text = "[machine]\nboot = C\ndecimal=#\npath=;C:\\VYR\n[drive C]\ndir=#c\nlabel=;BOOT\n"
                       "[drive A]\nremovable = yes\nmedia = ONE\n[medium ONE]\ndir=;one\nlabel=#1\n";
    krn::MachineConfig a, b;
    std::string error;
    ASSERT_TRUE(krn::ParseMachineIni(text, "/m", "m.ini", a, error)) << error;
    // The formatter must not put a blank before such a value: "label = ;BOOT" would read back as a
    // label followed by a comment, and the text would be lost.
    ASSERT_TRUE(krn::ParseMachineIni(krn::FormatMachineIni(a), "/m", "m.ini", b, error)) << error << "\n" << krn::FormatMachineIni(a);
    EXPECT_EQ(b.decimalSeparator, '#');
    EXPECT_EQ(b.path, ";C:\\VYR");
    ASSERT_NE(b.Drive('C'), nullptr);
    EXPECT_EQ(b.Drive('C')->hostDir, "/m/#c");
    EXPECT_EQ(b.Drive('C')->label, ";BOOT");
    ASSERT_NE(b.Medium("ONE"), nullptr);
    EXPECT_EQ(b.Medium("ONE")->hostDir, "/m/;one");
    EXPECT_EQ(b.Medium("ONE")->label, "#1");
}

TEST(MachineIni, MissingFileIsNamed) {
    std::string error;
    EXPECT_FALSE(krn::OpenMachineAt("/nonexistent/machine", error));
    EXPECT_NE(error.find("/nonexistent/machine/machine.ini"), std::string::npos) << error;
}

// The error quotes the file, whose bytes would otherwise reach the terminal as they are.
TEST(MachineIni, AnErrorShowsTheFilesControlCharactersVisibly) {
    char tmpl[] = "/tmp/vyrini-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir = tmpl;
    // The section name runs to the last ']' of the line, so the ']' after the first escape byte
    // belongs to it. The ';' has no blank before it and starts no comment.
    std::ofstream(dir / "machine.ini") << "[machine]\nboot = C\n[\x1b]0;owned\x07\x1b[2J]\n";
    std::string error;
    EXPECT_FALSE(krn::OpenMachineAt(dir.string(), error));
    std::filesystem::remove_all(dir);
    EXPECT_NE(error.find("unknown section [<1B>]0;owned<07><1B>[2J]"), std::string::npos) << error;
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // count as a control character. A line break in the message would fail this check as well.
    EXPECT_TRUE(std::none_of(error.begin(), error.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }));
}

}  // namespace
