// kelmora's exit codes as README.md lists them: the table in its kelmora section is read here,
// and every command it gives as an example is run on a machine made by `vyr new --demo`, with
// the keys it names typed at the menu, and must end with the code of its row.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/testmachine.h"
#include "tests/tools/run.h"

namespace fs = std::filesystem;

namespace {

struct Example {
    std::vector<std::string> args;   // after `vyr run MACHINE`
    std::string keys;
    std::string text;                // as written, for messages
};

struct Row {
    int code = -1;
    std::string when;
    std::vector<Example> examples;
};

// The cells of a table row; "\|" is a bar inside a cell.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (line[i] == '|') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

// Shell words as the README writes them: blanks between words, '...' quoting.
std::vector<std::string> Words(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : command) {
        if (c == '\'') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

// An example is a `vyr run ...` command in backquotes, followed by the keys, each in its own
// backquotes, up to the next command.
std::vector<Example> Examples(const std::string& cell, const std::string& machine) {
    std::vector<Example> out;
    std::size_t at = 0;
    for (;;) {
        std::size_t open = cell.find('`', at);
        if (open == std::string::npos) break;
        std::size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        std::string span = cell.substr(open + 1, close - open - 1);
        at = close + 1;
        if (span.starts_with("vyr run ")) {
            std::vector<std::string> words = Words(span);
            EXPECT_GE(words.size(), 4u) << span;
            EXPECT_EQ(words[2], machine) << span;
            Example e;
            e.args.assign(words.begin() + 3, words.end());
            e.text = span;
            out.push_back(e);
        } else if (!out.empty()) {
            out.back().keys += span;
        }
    }
    return out;
}

// The exit-code table of README's kelmora section.
std::vector<Row> ReadmeExitCodes(std::string& machine) {
    std::string readme = brv::test::TestMachine::Slurp(std::string(BRENVIK_SOURCE_DIR) + "/README.md");
    std::size_t section = readme.find("\n## kelmora");
    EXPECT_NE(section, std::string::npos) << "README.md has no kelmora section";
    std::size_t next = readme.find("\n## ", section + 1);
    std::string text = readme.substr(section, next - section);
    // The machine the examples use: the one the section makes with `vyr new`.
    std::size_t made = text.find("vyr new ");
    EXPECT_NE(made, std::string::npos);
    machine = Words(text.substr(made, text.find('\n', made) - made))[2];

    std::vector<Row> rows;
    std::size_t head = text.find("\n| code | when |");
    EXPECT_NE(head, std::string::npos) << "no exit-code table in README's kelmora section";
    if (head == std::string::npos) return rows;
    std::size_t at = text.find('\n', text.find('\n', head + 1) + 1);   // past the head and the rule
    while (at != std::string::npos && at + 1 < text.size() && text[at + 1] == '|') {
        std::size_t end = text.find('\n', at + 1);
        std::vector<std::string> cells = Cells(text.substr(at + 1, end - at - 1));
        at = end;
        EXPECT_EQ(cells.size(), 3u);
        if (cells.size() != 3) continue;
        Row r;
        r.code = std::stoi(cells[0]);
        r.when = cells[1];
        r.examples = Examples(cells[2], machine);
        rows.push_back(r);
    }
    return rows;
}

class KelmoraExitCodes : public ::testing::Test {
protected:
    void SetUp() override {
        vyr = brv::test::BuildProgram("vyr");
        if (::access(vyr.c_str(), X_OK) != 0) GTEST_SKIP() << "the machine tool is not built (" << vyr << ")";
        char tmpl[] = "/tmp/kelmora-codes-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        base = tmpl;
        dir = base + "/m";
        ASSERT_EQ(Vyr({"new", dir, "--demo"}).code, 0);
        ASSERT_EQ(Vyr({"insert", dir, "A:", "DEBUG1"}).code, 0);
    }
    void TearDown() override {
        if (!base.empty() && !std::getenv("BRENVIK_KEEP_MACHINES")) fs::remove_all(base);
    }
    brv::test::ProgramEnd Vyr(std::vector<std::string> args, const std::string& keys = "") {
        brv::test::ProgramRun run;
        run.argv = {vyr};
        run.argv.insert(run.argv.end(), args.begin(), args.end());
        run.input = keys;
        return brv::test::RunProgram(run);
    }
    // Runs kelmora as an example does, on this test's machine.
    brv::test::ProgramEnd Kelmora(const std::vector<std::string>& args, const std::string& keys) {
        std::vector<std::string> all = {"run", dir};
        all.insert(all.end(), args.begin(), args.end());
        return Vyr(all, keys);
    }

    std::string vyr, base, dir;
};

TEST_F(KelmoraExitCodes, EveryExampleOfTheReadmeEndsWithItsCode) {
    std::string machine;
    const std::vector<Row> rows = ReadmeExitCodes(machine);
    std::vector<int> codes;
    for (const Row& r : rows) codes.push_back(r.code);
    // Every code the program gives, each once, in order.
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 2, 3}));
    for (const Row& r : rows) {
        EXPECT_FALSE(r.examples.empty()) << "code " << r.code << " has no example";
        for (const Example& e : r.examples) {
            // Each example on a machine as the section leaves it: the one before may have
            // installed something, which the next must not see.
            TearDown();
            SetUp();
            brv::test::ProgramEnd end = Kelmora(e.args, e.keys);
            EXPECT_EQ(brv::test::Describe(end), "exit " + std::to_string(r.code))
                << e.text << " and keys \"" << e.keys << "\"\n" << end.output;
        }
    }
}

// The cases the table describes without a command of their own.
TEST_F(KelmoraExitCodes, TheRowsWithoutACommandOfTheirOwn) {
    std::string machine;
    std::map<std::string, int> codeOf;   // a phrase of a row's text -> its code
    for (const Row& r : ReadmeExitCodes(machine))
        for (const char* phrase : {"too long", "only aborted options"})
            if (r.when.find(phrase) != std::string::npos) codeOf[phrase] = r.code;
    ASSERT_EQ(codeOf.size(), 2u) << "the table no longer says what a too-long path or aborted options give";

    // A source path longer than the commands made from it can carry.
    brv::test::ProgramEnd end = Kelmora({"A:\\KELMORA.EXE", "c", "-sD:\\" + std::string(300, 'X')}, "E");
    EXPECT_EQ(brv::test::Describe(end), "exit " + std::to_string(codeOf["too long"])) << end.output;
    EXPECT_NE(end.output.find("too long"), std::string::npos) << end.output;

    // Aborting the only option run: the kernel option asks for diskette 2, and A aborts it.
    end = Kelmora({"A:\\KELMORA.EXE", "c"}, "2AE");
    EXPECT_EQ(brv::test::Describe(end), "exit " + std::to_string(codeOf["only aborted options"])) << end.output;
    EXPECT_NE(end.output.find("Aborted"), std::string::npos) << end.output;
}

// An option letter kelmora does not know changes nothing: the same console, the same code.
TEST_F(KelmoraExitCodes, AnUnknownOptionIsIgnoredWithoutAMessage) {
    brv::test::ProgramEnd plain = Kelmora({"A:\\KELMORA.EXE", "c"}, "E");
    for (const char* option : {"-x", "/Q", "-"}) {
        brv::test::ProgramEnd with = Kelmora({"A:\\KELMORA.EXE", "c", option}, "E");
        EXPECT_EQ(Describe(with), Describe(plain)) << option;
        EXPECT_EQ(with.output, plain.output) << option;
    }
}

}  // namespace
