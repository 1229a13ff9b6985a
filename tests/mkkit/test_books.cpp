// The kit's books: each compiles from its source within its budget, reads back as a help
// library, has a contents and links only to its own topics; the declarations, constants and
// names their text gives are those of the headers in the source tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/help/layout.h"
#include "platform/help/library.h"
#include "platform/help/links.h"
#include "tools/mkkit/books.h"
#include "tools/mkkit/content.h"
#include "tools/mkkit/kitfiles.h"
#include "tools/mkkit/kittext.h"

namespace fs = std::filesystem;

namespace {

// One "file" statement of kind "book" from devkit/KIT.txt. Its name and budget go back to
// MakeContent as words, so a test compiles the book under the terms the kit's description sets.
struct KitBook {
    std::string path;     // on the kit: "BOOK\KRNREF.INF"
    std::string name;     // its source: books/NAME.txt
    // Stays 0 when the statement does not have exactly six words or its count does not parse. The
    // first test asserts a budget above 0, so such a statement fails there.
    std::uint64_t budget = 0;
};

// The books the kit's description lists.
std::vector<KitBook> KitBooks(const mkkit::KitFiles& kit) {
    std::vector<KitBook> books;
    const std::string* text = kit.Find("devkit/KIT.txt");
    // A missing or unparsable KIT.txt gives an empty list, not an error. The callers notice by
    // comparing the set of paths or the number of compiled books with what they expect.
    if (!text) return books;
    std::vector<mkkit::Statement> st;
    std::string error;
    if (!mkkit::ParseStatements(*text, "KIT.txt", st, error)) return books;
    for (const auto& s : st)
        if (s.words.size() >= 3 && s.words[0] == "file" && s.words[2] == "book") {
            // The words are file, path, book, name, budget and count: "file BOOK\T.INF book T
            // budget 4096" gives the path BOOK\T.INF, the name T and, from the sixth word, 4096.
            KitBook b{s.words[1], s.words.size() > 3 ? s.words[3] : "", 0};
            if (s.words.size() == 6) b.budget = mkkit::ParseCount(s.words[5]).value_or(0);
            books.push_back(b);
        }
    return books;
}

// Reads in binary mode, so line ends arrive as they are on the disk. A file that cannot be opened
// gives an empty string, the same as an empty file.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

// The books' topics as their viewer gets them, compiled by the kit builder.
std::map<std::string, help::Library> CompiledBooks() {
    // Keyed by the source name, such as "KRNREF", and not by the path on the kit. A book that does
    // not compile or read back is left out without a word, so a caller has to check the size of
    // the map or look for the name it needs.
    std::map<std::string, help::Library> out;
    mkkit::KitFiles kit = mkkit::KitFiles::Embedded();
    mkkit::ContentContext ctx;
    ctx.kit = &kit;
    ctx.folder = "devkit";
    for (const KitBook& b : KitBooks(kit)) {
        mkkit::Content c;
        std::string error;
        help::Library lib;
        // The order matters: ReadLibrary is called only once MakeContent has filled c.data. Both
        // write to the same error string, which is dropped here.
        if (mkkit::MakeContent(std::vector<std::string>{"book", b.name, "budget", std::to_string(b.budget)}, b.path,
                               ctx, c, error) &&
            help::ReadLibrary(c.data, lib, error))
            out[b.name] = std::move(lib);
    }
    return out;
}

// Compiles each book through MakeContent and judges the rest from the bytes it gives: their size,
// whether they survive reading and writing, the order of chapters and sections, the width of the
// fixed lines and the targets of the links.
TEST(Books, EveryKitBookCompilesWithinItsBudgetAndReadsBack) {
    mkkit::KitFiles kit = mkkit::KitFiles::Embedded();
    mkkit::ContentContext ctx;
    ctx.kit = &kit;
    ctx.folder = "devkit";
    const std::vector<KitBook> books = KitBooks(kit);
    std::set<std::string> names;
    // The set is compared as a whole, so a book added to or taken from KIT.txt has to be changed
    // here too, and in the count of 8 that the declarations test expects.
    for (const KitBook& b : books) names.insert(b.path);
    // The sample book and the seven of the reference library.
    EXPECT_EQ(names, (std::set<std::string>{"C\\SAMPLES\\BOOK\\SAMPLE.INF", "BOOK\\PROGREF.INF", "BOOK\\KRNREF.INF",
                                            "BOOK\\GXREF.INF", "BOOK\\QZREF.INF", "BOOK\\TOOLSREF.INF",
                                            "BOOK\\CREF.INF", "BOOK\\ASMREF.INF"}));
    for (const KitBook& b : books) {
        SCOPED_TRACE(b.path);
        // MakeContent refuses a budget of 0. Stopping here tells a bad statement in KIT.txt from a
        // book that does not compile.
        ASSERT_GT(b.budget, 0u);
        mkkit::Content c;
        std::string error;
        ASSERT_TRUE(mkkit::MakeContent(std::vector<std::string>{"book", b.name, "budget", std::to_string(b.budget)},
                                       b.path, ctx, c, error))
            << error;
        EXPECT_LE(c.data.size(), b.budget);
        std::cout << "  " << b.path << ": " << c.data.size() << " of " << b.budget << " bytes\n";
        help::Library lib;
        ASSERT_TRUE(help::ReadLibrary(c.data, lib, error)) << error;
        // Writing the library that was read must give the same bytes, so nothing may be lost or
        // reordered on the way through help::Library.
        EXPECT_EQ(help::WriteLibrary(lib), c.data);
        // A contents: it opens with a chapter and has several, each with sections.
        ASSERT_FALSE(lib.panels.empty());
        // A number divisible by kChapterStep is a chapter, any other a section. In the sources of
        // the next test 100 and 200 are chapters, 50 and 110 sections.
        EXPECT_EQ(lib.panels.front().number % mkkit::kChapterStep, 0u);
        std::size_t chapters = 0, sections = 0;
        // The conditional yields the counter itself, not a copy: a remainder other than 0 adds to
        // sections, a remainder of 0 to chapters.
        for (const help::Panel& p : lib.panels) (p.number % mkkit::kChapterStep ? sections : chapters) += 1;
        EXPECT_GE(chapters, 5u);
        EXPECT_GE(sections, chapters);
        // Lines shown as they stand are cut at the width of the viewer's topic pane: 50
        // characters on a screen of 80 columns.
        for (const help::Panel& p : lib.panels) {
            std::istringstream lines(p.text);
            for (std::string line; std::getline(lines, line);) {
                if (!line.empty() && line[0] == '|') {
                    // The bar is a mark of the source and is taken off first. The width is what
                    // TextChars counts in the shown form of the line, not the length of the source
                    // line: a bar with 50 plain characters passes, with 51 it fails.
                    EXPECT_LE(help::TextChars(help::ShownText(line.substr(1))), 50u) << p.number << ": " << line;
                }
            }
        }
        // Every link leads to a topic of the same book, and every chapter is linked to.
        std::set<std::uint32_t> linked;
        for (const help::Panel& p : lib.panels) {
            std::istringstream lines(p.text);
            std::vector<help::TextRun> runs;
            for (std::string line; std::getline(lines, line);) {
                // Links are split line by line because a link may not run over a line end;
                // CompileBook refuses one that does. A line that does not split ends the test,
                // since its runs could not be checked.
                ASSERT_TRUE(help::SplitLinks(line, runs, &error)) << p.number << ": " << error;
                for (const help::TextRun& r : runs)
                    if (r.link) {
                        // A run whose link is 0 is plain text and has been passed over. Each
                        // target found is also remembered for the check of the chapters below.
                        EXPECT_NE(lib.Find(r.link), nullptr) << p.number << " -> " << r.link;
                        linked.insert(r.link);
                    }
            }
        }
        for (const help::Panel& p : lib.panels) {
            // The first chapter is exempt, as the book opens with it, and sections are not
            // checked. With panels 100, 110 and 200, only 200 must be the target of some link.
            if (p.number % mkkit::kChapterStep == 0 && p.number != lib.panels.front().number) {
                EXPECT_TRUE(linked.count(p.number)) << "chapter " << p.number << " is linked from nowhere";
            }
        }
    }
}

TEST(Books, CompileRefusesWhatNoReaderCouldUse) {
    // Has all that CompileBook asks for: two chapters, a section, and links that lead to panels of
    // the book. It must pass first, so that the refusals below come from the one fault each source
    // has.
    const std::string good = ".panel 100 One\nSee [[200|two]] and [[110|its part]].\n.panel 110 Part\nText.\n"
                             ".panel 200 Two\nBack to [[100|one]].\n";
    std::string bytes, error;
    ASSERT_TRUE(mkkit::CompileBook(good, "books/T.txt", 4096, bytes, error)) << error;
    help::Library lib;
    ASSERT_TRUE(help::ReadLibrary(bytes, lib, error)) << error;
    EXPECT_EQ(lib.Find(100)->text, "See [[200|two]] and [[110|its part]].");   // links kept as written

    // The error is a part of the message that must appear, not the whole of it, so the size in the
    // budget message is left open.
    struct Case {
        const char* what;
        std::string source;
        std::uint64_t budget;
        const char* error;
    };
    const Case cases[] = {
        {"over its budget", good, 40, "books/T.txt compiles to "},
        {"a link to no topic", ".panel 100 A\n[[300|gone]]\n.panel 200 B\nx\n", 4096,
         "the book does not compile: books/T.txt:2: a link to panel 300"},
        {"a link without its number", ".panel 100 A\n[[|x]]\n.panel 200 B\nx\n", 4096, "books/T.txt:2: a link"},
        {"a link not closed", ".panel 100 A\n[[200|x\n.panel 200 B\nx\n", 4096, "books/T.txt:2: a link"},
        {"a link without shown text", ".panel 100 A\n[[200|]]\n.panel 200 B\nx\n", 4096, "books/T.txt:2: a link"},
        {"a link over two lines", ".panel 100 A\n|[[200|one\n|two]]\n.panel 200 B\nx\n", 4096, "books/T.txt:2: a link"},
        {"one chapter only", ".panel 100 A\nx\n.panel 110 B\nx\n", 4096, "a book needs a contents"},
        {"a section first", ".panel 50 A\nx\n.panel 100 B\nx\n.panel 200 C\nx\n", 4096, "a book needs a contents"},
        {"not a library source", "text before\n.panel 100 A\nx\n", 4096, "the book does not compile: books/T.txt:1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Filled beforehand to catch a refused book whose bytes were partly written. CompileBook
        // may clear the string or leave it alone; anything else in it fails.
        bytes = "left over";
        EXPECT_FALSE(mkkit::CompileBook(c.source, "books/T.txt", c.budget, bytes, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_TRUE(bytes.empty() || bytes == "left over");
    }
}

TEST(Books, TheBookKindNamesItsSourceAndBudget) {
    mkkit::KitFiles kit;
    // The word "T" is looked up as books/T.txt from the root of the kit files, although ctx.folder
    // is "devkit".
    kit.Add("books/T.txt", ".panel 100 A\nx [[200|b]]\n.panel 200 B\ny\n");
    mkkit::ContentContext ctx;
    ctx.kit = &kit;
    ctx.folder = "devkit";
    mkkit::Content c;
    std::string error;
    ASSERT_TRUE(mkkit::MakeContent(std::vector<std::string>{"book", "T", "budget", "4096"}, "BOOK\\T.INF", ctx, c, error))
        << error;
    // A compiled library opens with these seven characters.
    EXPECT_EQ(c.data.substr(0, 7), "BRVHLP1");
    // In turn: no such source, the word "budget" left out, a budget of 0, another word in its
    // place, a budget that is no number, and one too small for the compiled book.
    const std::vector<std::vector<std::string>> bad = {
        {"book", "NONE", "budget", "4096"}, {"book", "T", "4096"}, {"book", "T", "budget", "0"},
        {"book", "T", "room", "4096"},      {"book", "T", "budget", "x"}, {"book", "T", "budget", "20"}};
    for (const auto& words : bad) {
        EXPECT_FALSE(mkkit::MakeContent(words, "BOOK\\T.INF", ctx, c, error)) << words[1] << " " << words.back();
        EXPECT_FALSE(error.empty());
    }
}

// ---- The books' text against the headers ---------------------------------------------------

std::string Normalized(const std::string& s) {
    // Makes texts comparable that differ only in how they are broken into lines. Each run of
    // blanks becomes one space, and none is left at the ends: "int  f( a,\n   b );" becomes "int
    // f(a, b);". A header and a quotation must both pass through here before they are compared.
    std::string out;
    bool blank = false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            // A pending blank is noted only once something has been written. That drops leading
            // blanks and also means out.back() below is not called on an empty string. A blank at
            // the end stays pending and is not written.
            blank = !out.empty();
            continue;
        }
        // Blanks inside parentheses, where a declaration may be broken, do not count.
        if (blank && out.back() != '(' && c != ')') out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Reads the number forms the header patterns and the books use: "-0x10" gives -16, "0002h" gives
// 2, "260" gives 260. The sign is taken off first so that the "0x" test sees the digits at the
// front. An empty string or a value too large for 64 signed bits makes stoll throw, which becomes
// nullopt.
std::optional<std::int64_t> Number(std::string s) {
    bool negative = !s.empty() && s[0] == '-';
    if (negative) s.erase(0, 1);
    std::int64_t v = 0;
    try {
        if (s.size() > 2 && (s[1] == 'x' || s[1] == 'X')) v = std::stoll(s.substr(2), nullptr, 16);
        else if (!s.empty() && (s.back() == 'h' || s.back() == 'H')) v = std::stoll(s.substr(0, s.size() - 1), nullptr, 16);
        else v = std::stoll(s, nullptr, 10);
    } catch (...) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

// Every header of the platform and of the kit's sources, as one text, and the values its
// constants are given ("Name = 0x10", "#define NAME 260", "NAME equ 0002h"; "Name = Base + 1").
struct Headers {
    // All the headers one after another, so that a quoted declaration can be looked for as a plain
    // substring.
    std::string text;   // normalized
    // Keyed by the bare name, without namespaces. Different headers may give the same name
    // different values, so each name has a set, and a book's value passes if it is any one of
    // them.
    std::map<std::string, std::set<std::int64_t>> values;
};

Headers ReadHeaders() {
    Headers h;
    // The tests read the source tree when they run, so the path the build sets here must still
    // exist then.
    const fs::path root = BRENVIK_SOURCE_DIR;
    std::vector<fs::path> files;
    for (const char* dir : {"platform", "kit/devkit/source"})
        for (const auto& e : fs::recursive_directory_iterator(root / dir)) {
            std::string ext = e.path().extension().string();
            // Lets ".H" and ".INC" through as well. The cast to unsigned char is needed because
            // tolower is undefined for negative values of char.
            for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            if (e.is_regular_file() && (ext == ".h" || ext == ".hpp" || ext == ".inc")) files.push_back(e.path());
        }
    // A directory iterator promises no order; sorting makes the joined text the same on each run.
    std::sort(files.begin(), files.end());
    const std::regex assign(R"((\w+)\s*=\s*(-?0x[0-9A-Fa-f]+|-?\d+)u?\b)");
    const std::regex define(R"(#define\s+(\w+)\s+(0x[0-9A-Fa-f]+|\d+)u?\b)");
    const std::regex equ(R"((\w+)\s+equ\s+([0-9][0-9A-Fa-f]*h|\d+)\b)");
    // Takes "Name = ns::Base + 1" apart into Name, Base and 1. The qualifiers are dropped because
    // the values are keyed by bare names.
    const std::regex offset(R"((\w+)\s*=\s*(?:\w+::)*(\w+)\s*\+\s*(0x[0-9A-Fa-f]+|\d+)\b)");
    std::vector<std::tuple<std::string, std::string, std::int64_t>> offsets;
    for (const auto& f : files) {
        const std::string text = Slurp(f);
        h.text += Normalized(text) + " ";
        for (const std::regex* re : {&assign, &define, &equ})
            for (std::sregex_iterator i(text.begin(), text.end(), *re), end; i != end; ++i)
                if (auto v = Number((*i)[2])) h.values[(*i)[1]].insert(*v);
        for (std::sregex_iterator i(text.begin(), text.end(), offset), end; i != end; ++i)
            if (auto v = Number((*i)[3])) offsets.emplace_back((*i)[1], (*i)[2], *v);
    }
    // Runs after all files have been read, since a base may be given in a file that sorts later.
    // With Base at 0x400, "Next = Base + 1" gives Next 0x401. A base with several values is
    // ambiguous and is passed over. A base that is itself an offset is found only if its own entry
    // came earlier in the list.
    for (const auto& [name, base, add] : offsets)
        if (auto it = h.values.find(base); it != h.values.end() && it->second.size() == 1)
            h.values[name].insert(*it->second.begin() + add);
    return h;
}

// Needed because "return f(x);" has two words before its parenthesis, just like the declaration
// "int f(int x);".
bool IsStatementKeyword(const std::string& w) {
    static const std::set<std::string> k = {"if", "while", "for", "switch", "return", "case", "do", "else", "sizeof"};
    return k.count(w) > 0;
}

TEST(Books, DeclarationsAndConstantsAreTheHeaders) {
    const Headers headers = ReadHeaders();
    ASSERT_FALSE(headers.values.empty());
    const auto books = CompiledBooks();
    // CompiledBooks leaves out what fails, so a smaller count is the one sign here that a book did
    // not compile.
    ASSERT_EQ(books.size(), 8u);
    // A constant in a table row or in prose: "msg::Paint  0x010D", "KRN_OK  0", "NAME (0x31)".
    const std::regex constant(R"(\b((?:\w+::)+\w+|[A-Z][A-Z0-9]*_[A-Z0-9_]+|k[A-Z]\w*)(?:\s+| \()(-?0x[0-9A-Fa-f]+|-?\d+)\b)");
    std::size_t declarations = 0, constants = 0;
    for (const auto& [name, lib] : books)
        for (const help::Panel& p : lib.panels) {
            SCOPED_TRACE(name + " topic " + std::to_string(p.number));
            // Declarations: the statements of the "|" lines that give a return type and a name.
            std::string code;
            std::istringstream lines(p.text);
            std::vector<std::string> blocks;
            for (std::string line; std::getline(lines, line);) {
                if (!line.empty() && line[0] == '|') {
                    // Neighbouring "|" lines form one block, and the first other line closes it,
                    // so a declaration cannot run on across prose.
                    code += line.substr(1) + "\n";
                } else if (!code.empty()) {
                    blocks.push_back(code);
                    code.clear();
                }
                std::string rowText = line.empty() || line[0] != '|' ? line : line.substr(1);
                // Table rows and prose are searched alike. For "msg::Paint  0x010D" the full name
                // is "msg::Paint", the name looked up is "Paint" and the value must be 269.
                for (std::sregex_iterator i(rowText.begin(), rowText.end(), constant), end; i != end; ++i) {
                    std::string full = (*i)[1];
                    std::string last = full.substr(full.rfind(':') == std::string::npos ? 0 : full.rfind(':') + 1);
                    auto v = Number((*i)[2]);
                    auto it = headers.values.find(last);
                    if (it == headers.values.end()) {
                        ADD_FAILURE() << full << " is no constant of the headers";
                        continue;
                    }
                    EXPECT_TRUE(v && it->second.count(*v)) << full << " is not " << (*i)[2];
                    ++constants;
                }
            }
            if (!code.empty()) blocks.push_back(code);
            for (const std::string& block : blocks) {
                // A statement starts at the start of a line (table rows and the lines of a
                // body are indented) and runs to the line that ends with ";".
                std::vector<std::string> statements;
                std::string current;
                bool open = false;
                std::istringstream blockLines(block);
                for (std::string line; std::getline(blockLines, line);) {
                    // Outside a statement, blank and indented lines are skipped. Inside one they
                    // are kept, because the further parameters of a broken declaration are usually
                    // indented. A statement not closed by ";" before its block ends is dropped.
                    if (!open && (line.empty() || line[0] == ' ')) continue;
                    if (!open) current.clear();
                    open = true;
                    current += line + "\n";
                    std::size_t last = line.find_last_not_of(' ');
                    if (last != std::string::npos && line[last] == ';') {
                        statements.push_back(Normalized(current));
                        open = false;
                    }
                }
                for (const std::string& st : statements) {
                    std::size_t paren = st.find('(');
                    if (paren == std::string::npos) continue;
                    std::string head = st.substr(0, paren);
                    std::istringstream words(head);
                    std::vector<std::string> w;
                    for (std::string x; words >> x;) w.push_back(x);
                    // Code of an example: a statement of a body, an assignment, a definition.
                    // (A default argument "= {}" is no body.)
                    std::string braces = std::regex_replace(st, std::regex(R"(\{\})"), "");
                    // What is left must look like a declaration. "Open(x);" has one word before
                    // the parenthesis, "int n = f(2);" has an equals sign there, and a definition
                    // has braces; these are code of examples and need not be in a header.
                    if (w.size() < 2 || IsStatementKeyword(w[0]) || head.find('=') != std::string::npos ||
                        braces.find_first_of("{}") != std::string::npos)
                        continue;
                    // The whole statement must occur, so parameter names, their order and default
                    // values have to match the header; just the blanks may differ.
                    EXPECT_NE(headers.text.find(st), std::string::npos) << "not declared so: " << st;
                    ++declarations;
                }
            }
        }
    // The reference books quote the interfaces, not just name them.
    EXPECT_GT(declarations, 200u);
    // The lower bounds keep the test from passing when the patterns or the filter above stop
    // finding anything.
    EXPECT_GT(constants, 300u);
}

TEST(Books, TheNamesTheTextGivesAreThoseOfTheHeaders) {
    const Headers headers = ReadHeaders();
    // Holds each word of the headers, those in their comments included, since nothing is stripped
    // from the text.
    std::set<std::string> words;
    const std::regex word(R"(\b[A-Za-z_]\w*\b)");
    for (std::sregex_iterator i(headers.text.begin(), headers.text.end(), word), end; i != end; ++i)
        words.insert(i->str());
    // The calls, types and constants of the kit's headers (GxText, KrnFile, QZ_EVENT_OPEN,
    // VYR_MSG_PAINT) and every qualified name of the platform's (gx::msg::Paint).
    const std::regex named(
        R"(\b(?:(?:gx|krn|qz|help)::(?:\w+::)*(\w+)|((?:Gx|Krn|Qz)[A-Z]\w*|(?:VYR|KRN|QZ)_[A-Z0-9_]+))\b)");
    std::size_t names = 0;
    // The map CompiledBooks returns lives until the loop ends, so the iterators into p.text stay
    // valid.
    for (const auto& [name, lib] : CompiledBooks())
        for (const help::Panel& p : lib.panels)
            for (std::sregex_iterator i(p.text.begin(), p.text.end(), named), end; i != end; ++i) {
                // One of the two groups has matched. "gx::msg::Paint" is looked up as "Paint", its
                // qualifiers unchecked, while "GxText" is looked up whole.
                const std::string n = (*i)[1].matched ? (*i)[1].str() : (*i)[2].str();
                EXPECT_TRUE(words.count(n)) << name << " topic " << p.number << ": " << i->str()
                                            << " is in no header";
                ++names;
            }
    EXPECT_GT(names, 400u);
}

TEST(Books, TheKernelBookListsEveryResultCode) {
    const auto books = CompiledBooks();
    ASSERT_TRUE(books.count("KRNREF"));
    const help::Library& lib = books.at("KRNREF");
    // The table of result codes is topic 900 of this book; if the topic is renumbered, this has to
    // follow.
    const help::Panel* table = lib.Find(900);
    ASSERT_NE(table, nullptr);
    std::map<std::string, std::int64_t> listed;
    // A row such as "|  5  SomeName  text" gives SomeName the value 5. The name must begin with a
    // capital and be followed by a blank, which passes over headings without a number.
    const std::regex row(R"(^\|\s*(\d+)\s+([A-Z]\w*)\s)");
    std::istringstream lines(table->text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row)) listed[m[2]] = std::stoll(m[1]);
    }
    const std::string errors = Slurp(fs::path(BRENVIK_SOURCE_DIR) / "platform/kernel/errors.h");
    const std::regex code(R"(inline constexpr Rc (\w+) = (\d+);)");
    std::set<std::int64_t> values;
    for (std::sregex_iterator i(errors.begin(), errors.end(), code), end; i != end; ++i) {
        const std::string name = (*i)[1];
        const std::int64_t value = std::stoll((*i)[2]);
        // The first name the header gives a value is the one the table must list; later names for
        // it are skipped.
        if (!values.insert(value).second) continue;   // a second name for a code listed already
        ASSERT_TRUE(listed.count(name)) << name << " (" << value << ") is missing from the table";
        EXPECT_EQ(listed[name], value) << name;
    }
    // Each distinct code was found above, so equal counts mean that the table has no further rows,
    // second names among them.
    EXPECT_EQ(listed.size(), values.size());
}

}  // namespace
