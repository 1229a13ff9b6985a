// Lays a panel's text out in lines of a given width, as the help window and the book viewer
// show it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace help {

// Where a link stands on a laid-out line. A link wrapped over two lines has a span on each.
struct LinkSpan {
    int column = 0;          // first character
    int chars = 0;           // characters of its shown text on this line
    std::size_t link = 0;    // index into LaidOutPanel::links
};

struct LaidOutLine {
    std::string text;              // as shown: links replaced by their shown text
    std::vector<LinkSpan> links;   // in column order
};

struct LaidOutPanel {
    std::vector<LaidOutLine> lines;
    std::vector<std::uint32_t> links;   // the panel each link leads to, in reading order
};

// Paragraphs are wrapped at blanks (a word longer than the width is cut), list items ("- ")
// keep their continuation lines indented by two blanks, lines starting with '|' are shown as
// they stand (cut at the width), empty lines stay empty. Links ("[[N|text]]", links.h) show
// their text and are wrapped as words are. Widths count characters; width < 4 is taken as 4.
// With `links` false the text is taken as it stands (plain text files hold no links).
LaidOutPanel LayoutPanel(std::string_view text, int width, bool links = true);

// The shown text of a link's span on its line.
std::string SpanText(const LaidOutLine& line, const LinkSpan& span);
// The first line that link `link` stands on (0 when none does).
int LineOfLink(const LaidOutPanel& panel, std::size_t link);

// The same, only the lines' text.
std::vector<std::string> LayoutPanelText(std::string_view text, int width);

// Number of characters of a UTF-8 text.
std::size_t TextChars(std::string_view utf8);

}  // namespace help
