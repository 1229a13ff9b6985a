// Lays a panel's text out in lines of a given width, as the help window shows it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace help {

// Paragraphs are wrapped at blanks (a word longer than the width is cut), list items ("- ")
// keep their continuation lines indented by two blanks, lines starting with '|' are shown as
// they stand (cut at the width), empty lines stay empty. Widths count characters; width < 4
// is taken as 4.
std::vector<std::string> LayoutPanelText(std::string_view text, int width);

// Number of characters of a UTF-8 text.
std::size_t TextChars(std::string_view utf8);

}  // namespace help
