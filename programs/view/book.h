// The book model: what the viewer shows and decides, as plain data and apart from its windows.
//
// A shelf holds the books opened together (one, or the list an environment variable names),
// their topics in contents order: each book's panels by number, a plain text file as one
// topic. Panels whose number is a multiple of 100 are chapters, the others sections (indented
// in the contents). A link leads to a panel of the book it stands in. The search finds the
// topics whose title or text holds a word; the history keeps the topics shown, for Back and
// Forward.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/help/layout.h"

namespace view {

inline constexpr std::size_t kNoTopic = static_cast<std::size_t>(-1);

struct Topic {
    std::size_t book = 0;      // index into Shelf::Books()
    std::uint32_t panel = 0;   // the panel's number (1 for a plain text file)
    std::string title;
    std::string text;          // panel text, lines separated by '\n'
    bool plain = false;        // a plain text file: no links, lines shown as they stand
};

struct BookInfo {
    std::string file;    // the VYR path it was read from
    std::string title;   // the first panel's title, or the file's name for plain text
    bool plain = false;
};

struct ContentsEntry {
    std::size_t topic = 0;
    int level = 0;   // 0 a chapter (or a plain text file), 1 a section
};

class Shelf {
public:
    // Adds the book in `bytes`, read from `file`: a help library file ("BRVHLP1"), or else a
    // plain text file. Answers false with a one-line `error` when it is a damaged library or
    // neither (it holds NUL bytes); the shelf is then unchanged.
    bool AddBook(const std::string& file, std::string_view bytes, std::string& error);

    const std::vector<BookInfo>& Books() const { return books_; }
    const std::vector<Topic>& Topics() const { return topics_; }
    // The window's title: the first book's, with the number of the others.
    std::string Title() const;
    std::vector<ContentsEntry> Contents() const;
    // The topic panel `panel` of the book of topic `from` is, or kNoTopic.
    std::size_t FindPanel(std::size_t from, std::uint32_t panel) const;
    // The topics whose title or text holds `words` (any case) at the start of a word, in
    // contents order. Blank words find nothing.
    std::vector<std::size_t> Search(std::string_view words) const;
    // A topic laid out for `width` characters (its links placed).
    help::LaidOutPanel Layout(std::size_t topic, int width) const;

private:
    std::vector<BookInfo> books_;
    std::vector<Topic> topics_;
};

// Back and forward through the topics shown.
class History {
public:
    // Shows `topic`: it becomes current, the one before goes back, forward is forgotten.
    // Showing the current topic again changes nothing.
    void Visit(std::size_t topic);
    bool CanGoBack() const { return !back_.empty(); }
    bool CanGoForward() const { return !forward_.empty(); }
    // Answer the topic that is current afterwards (kNoTopic when there was nowhere to go).
    std::size_t Back();
    std::size_t Forward();
    std::size_t Current() const { return current_; }

private:
    std::vector<std::size_t> back_, forward_;
    std::size_t current_ = kNoTopic;
};

}  // namespace view
