// Links in panel text: "[[NUMBER|shown text]]" leads to panel NUMBER of the same library.
//
// A link stays in the panel's text as it was written (the compiled file does not know it);
// readers that show panels split each line into runs of plain text and links, show only the
// shown text of a link and let the user follow it. The source parser checks every link: the
// number is a panel number (1 to kMaxPanelNumber) of the library, the shown text is not empty
// and holds no "[[", "]]" or '|', and the link ends on the line it starts on. Every "[[" starts
// a link; text cannot hold the two brackets otherwise.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace help {

struct TextRun {
    std::string_view text;    // what is shown (a link's shown text)
    std::uint32_t link = 0;   // the panel a link leads to; 0 for plain text
};

// Splits one line of panel text into runs, in order; adjacent plain text is one run. A "[["
// that starts no well-formed link is kept as plain text, and the answer is false with *error
// (when given) saying what is wrong with the first such link.
bool SplitLinks(std::string_view line, std::vector<TextRun>& runs, std::string* error = nullptr);

// The line as shown: every link replaced by its shown text.
std::string ShownText(std::string_view line);

}  // namespace help
