// Host text made safe for a terminal and a log.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/visible.h"

namespace {

// C2 followed by 80 to 9F is one C1 control and is shown as a single code, so C2 9B gives <9B>,
// while C2 A0 and a lone C2 stay as they are. The text with a zero byte is given its length, since
// a plain literal would end there.
TEST(VisibleText, ControlCharactersAreShownByTheirCodeAndEverythingElseStays) {
    struct Case {
        const char* what;
        std::string text, shown;
    } cases[] = {
        {"plain text", "C:\\WORK\\A.TXT", "C:\\WORK\\A.TXT"},
        {"a terminal title and a clear screen", "\x1b]0;owned\x07\x1b[2J.txt", "<1B>]0;owned<07><1B>[2J.txt"},
        {"line ends", "a\r\nb", "a<0D><0A>b"},
        {"the first and last controls", std::string("\0\x1f", 2), "<00><1F>"},
        {"delete", "a\x7f", "a<7F>"},
        {"a control sequence introducer in UTF-8", "x\xc2\x9b" "2J", "x<9B>2J"},
        {"the first and last C1 controls", "\xc2\x80\xc2\x9f", "<80><9F>"},
        {"letters in UTF-8", "caf\xc3\xa9 \xc2\xa0\xc2\xa9", "caf\xc3\xa9 \xc2\xa0\xc2\xa9"},
        {"code page 437 frame bytes", "\xc9\xcd\xd1\xbb", "\xc9\xcd\xd1\xbb"},
        {"a lead byte at the end", "a\xc2", "a\xc2"},
        {"blank and tilde", " ~", " ~"},
        {"nothing", "", ""},
    };
    // The case's description is printed on failure, since the texts themselves may hold control
    // characters.
    for (const auto& c : cases) EXPECT_EQ(krn::VisibleText(c.text), c.shown) << c.what;
}

}  // namespace
