// The book model: books and plain text on the shelf, contents levels, links, search and the
// back and forward history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/help/library.h"
#include "programs/view/book.h"

namespace {

// Panel numbers, wording and order all matter to the tests below: the five panels become topics 0
// to 4 when this book is added first. "Overpainting" holds "paint" only inside a word, and its
// text avoids the word, so a search for "paint" must miss it.
const char kBookA[] =
    ".panel 100 Windows\n"
    "A window gets [[110|messages]] and [[200|paints]].\n"
    ".panel 110 Messages\n"
    "Every message has a number.\n"
    ".panel 120 Message Queues\n"
    "|Queues hold posted messages.\n"
    ".panel 200 Painting\n"
    "- Paint with a canvas. Back to [[100|windows]].\n"
    ".panel 250 Overpainting\n"
    "Nothing here mentions it.\n";
// Panel 100 occurs here as well as in the first book, so a panel number alone does not identify a
// topic. "Windows" in the last line is what brings Files into the search results for that word.
const char kBookB[] =
    ".panel 100 Kernel\n"
    "See [[300|files]].\n"
    ".panel 300 Files\n"
    "Files hold bytes. Windows are elsewhere.\n";

// The order of adding fixes the topic numbers the tests use: 0 to 4 for the first book, then 5
// (Kernel) and 6 (Files). The checks are EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value.
view::Shelf TwoBooks() {
    view::Shelf shelf;
    std::string error;
    EXPECT_TRUE(shelf.AddBook("C:\\A.INF", help::CompileLibrary(kBookA), error)) << error;
    EXPECT_TRUE(shelf.AddBook("C:\\B.INF", help::CompileLibrary(kBookB), error)) << error;
    return shelf;
}

// Keeps the order of the given topics, so a comparison checks the order of search results too.
// Each number must be a valid index into Topics(), as nothing checks it here.
std::vector<std::string> Titles(const view::Shelf& shelf, const std::vector<std::size_t>& topics) {
    std::vector<std::string> out;
    for (std::size_t t : topics) out.push_back(shelf.Topics()[t].title);
    return out;
}

TEST(BookModel, ContentsListEveryPanelWithChaptersAndSections) {
    view::Shelf shelf = TwoBooks();
    EXPECT_EQ(shelf.Title(), "Windows and 1 more book");
    std::vector<view::ContentsEntry> contents = shelf.Contents();
    ASSERT_EQ(contents.size(), 7u);
    std::vector<std::string> shown;
    // Two blanks per level make the nesting part of the compared text: Messages (110) is at level
    // 1 and gives "  Messages", while Painting (200) is at level 0 and gets no indent.
    for (const view::ContentsEntry& e : contents)
        shown.push_back(std::string(static_cast<std::size_t>(e.level) * 2, ' ') + shelf.Topics()[e.topic].title);
    const std::vector<std::string> want = {"Windows", "  Messages", "  Message Queues", "Painting",
                                           "  Overpainting", "Kernel", "Files"};
    EXPECT_EQ(shown, want);
}

TEST(BookModel, LinksLeadWithinTheirOwnBook) {
    view::Shelf shelf = TwoBooks();
    // Panel 100 is in both books: each link finds its own book's.
    EXPECT_EQ(shelf.FindPanel(3, 100), 0u);   // from Painting (book A)
    EXPECT_EQ(shelf.FindPanel(6, 100), 5u);   // from Files (book B)
    EXPECT_EQ(shelf.FindPanel(5, 300), 6u);
    EXPECT_EQ(shelf.FindPanel(0, 300), view::kNoTopic);   // book A has no panel 300
    // There are only seven topics, so 99 is no valid starting point and gives kNoTopic, even
    // though panel 100 exists.
    EXPECT_EQ(shelf.FindPanel(99, 100), view::kNoTopic);
    // The links come back as panel numbers in reading order, and the line shows only their labels.
    // Its 34 characters fit the width of 60, hence a single line.
    help::LaidOutPanel p = shelf.Layout(0, 60);
    EXPECT_EQ(p.links, (std::vector<std::uint32_t>{110, 200}));
    ASSERT_EQ(p.lines.size(), 1u);
    EXPECT_EQ(p.lines[0].text, "A window gets messages and paints.");
}

TEST(BookModel, SearchFindsWordStartsInTitlesAndShownText) {
    view::Shelf shelf = TwoBooks();
    struct Case {
        const char* words;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"message", {"Windows", "Messages", "Message Queues"}},
        {"  PAINT ", {"Windows", "Painting"}},                 // not "Overpainting": not a word start
        {"windows", {"Windows", "Painting", "Files"}},         // the shown text of a link counts
        {"window", {"Windows", "Painting", "Files"}},
        {"110", {}},                                           // a link's number is not text
        {"posted messages", {"Message Queues"}},
        {"nowhere", {}},
        {"", {}},
        {"   ", {}},
    };
    // Case and surrounding blanks do not count, and blank input finds nothing rather than
    // everything.
    for (const Case& c : cases) EXPECT_EQ(Titles(shelf, shelf.Search(c.words)), c.titles) << c.words;
}

TEST(BookModel, PlainTextIsOneTopicShownAsItStands) {
    view::Shelf shelf;
    std::string error;
    ASSERT_TRUE(shelf.AddBook("E:\\BRENVK21\\READ.ME",
                              "Read me first.\r\n\r\n\tIndented [[1|x]]\r\nbad \x01 and \xC3( bytes\r\n"
                              "a line much longer than the width is wrapped\r\n",
                              error));
    ASSERT_EQ(shelf.Topics().size(), 1u);
    EXPECT_EQ(shelf.Title(), "READ.ME");
    EXPECT_EQ(shelf.Contents()[0].level, 0);
    // At width 26 the tab becomes eight blanks, and the control character and the broken UTF-8
    // lead byte each show as "?". "a line much longer than" takes 23 characters; " the" would make
    // 27, so the line wraps there.
    help::LaidOutPanel p = shelf.Layout(0, 26);
    std::vector<std::string> lines;
    for (const auto& l : p.lines) lines.push_back(l.text);
    const std::vector<std::string> want = {"Read me first.", "", "        Indented [[1|x]]",
                                           "bad ? and ?( bytes", "a line much longer than", "the width is wrapped"};
    EXPECT_EQ(lines, want);
    EXPECT_TRUE(p.links.empty());
    EXPECT_EQ(Titles(shelf, shelf.Search("indented")), (std::vector<std::string>{"READ.ME"}));
}

TEST(BookModel, DamagedBooksAndBinaryFilesAreRefusedAndLeaveTheShelfAlone) {
    view::Shelf shelf;
    std::string error;
    std::string book = help::CompileLibrary(kBookB);
    // One flipped bit in the last byte is enough to fail the checksum.
    book[book.size() - 1] ^= 1;
    EXPECT_FALSE(shelf.AddBook("C:\\B.INF", book, error));
    EXPECT_EQ(error, "C:\\B.INF is not a valid book: the help library is damaged (checksum)");
    // The explicit length keeps the zero byte and what follows; without it the string would end
    // after "MZ".
    EXPECT_FALSE(shelf.AddBook("C:\\X.EXE", std::string("MZ\0\x01", 4), error));
    EXPECT_EQ(error, "C:\\X.EXE is neither a book nor a text file");
    EXPECT_TRUE(shelf.Books().empty());
    EXPECT_TRUE(shelf.Topics().empty());
}

TEST(BookModel, HistoryGoesBackAndForward) {
    view::History h;
    EXPECT_EQ(h.Current(), view::kNoTopic);
    EXPECT_EQ(h.Back(), view::kNoTopic);
    h.Visit(0);
    h.Visit(3);
    h.Visit(3);   // the same topic again is no new step
    h.Visit(5);
    EXPECT_TRUE(h.CanGoBack());
    EXPECT_FALSE(h.CanGoForward());
    EXPECT_EQ(h.Back(), 3u);
    EXPECT_EQ(h.Back(), 0u);
    EXPECT_FALSE(h.CanGoBack());
    // A step back from the oldest topic returns kNoTopic but does not move, so Current() is still
    // 0 and the way forward to 3 remains.
    EXPECT_EQ(h.Back(), view::kNoTopic);
    EXPECT_EQ(h.Current(), 0u);
    EXPECT_EQ(h.Forward(), 3u);
    // A new topic forgets the way forward.
    h.Visit(6);
    // The history is now 0, 3, 6: topic 5 lay ahead of 3 and was dropped by the visit, while the
    // way back is kept.
    EXPECT_FALSE(h.CanGoForward());
    EXPECT_EQ(h.Forward(), view::kNoTopic);
    EXPECT_EQ(h.Back(), 3u);
    EXPECT_EQ(h.Back(), 0u);
}

}  // namespace
