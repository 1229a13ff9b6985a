// Static controls: text, group boxes and icons. They only show something.
#include <algorithm>

#include "platform/window/look.h"

namespace gx::detail {

// Draws icons, group boxes and text into the cell buffer, and leaves message handling to the
// default procedure. The low four style bits choose the kind, and whatever is neither icon nor
// group box is drawn as text. Background colours are read back from the buffer, so the parent must
// be painted first.
Reply StaticProc(Window h, MessageId m, Param param1, Param param2) { return DefaultWindowProc(h, m, param1, param2); }

void DrawStatic(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip) {
    std::uint32_t kind = w->style & 0xF;
    bool enabled = EnabledL(w);
    std::uint8_t fg = enabled ? kText : kDisabled;
    std::uint8_t attr = enabled ? 0 : cattr::Dim;
    CellRect cl = r.Intersect(clip);
    // Cells outside the buffer cannot be read, so they get the face colour.
    auto bgAt = [&](int c, int y) { return fb.Whole().Contains(c, y) ? fb.At(c, y).bg : kFace; };
    if (kind == staticstyle::Icon) {
        int y = r.r0;
        for (const std::string& row : w->iconRows) {
            int c = r.c0;
            for (char32_t ch : FromUtf8(row)) {
                fb.Put(c, y, ch, col::Blue, bgAt(c, y), cattr::Bold, cl);
                ++c;
            }
            ++y;
        }
        return;
    }
    if (kind == staticstyle::GroupBox) {
        DrawBox(fb, r, kSingle, fg, bgAt(r.c0, r.r0), cl);
        // The title overwrites the top border from the third column on, with a blank at each side.
        if (!w->text.empty()) fb.Text(r.c0 + 2, r.r0, " " + StripMnemonic(w->text) + " ", fg, bgAt(r.c0, r.r0), attr, cl);
        return;
    }
    int width = r.c1 - r.c0;
    std::vector<std::string> lines;
    if (w->style & textstyle::WordBreak) {
        lines = WrapText(w->text, width);
    } else {
        std::string t = w->text;
        // Without word break, only the text before the first line end is shown.
        auto p = t.find_first_of("\r\n");
        if (p != std::string::npos) t = t.substr(0, p);
        lines.push_back(t);
    }
    int rows = r.r1 - r.r0;
    int first = r.r0;
    // With 5 rows and 2 lines, centring skips 1 row and bottom alignment skips 3. Text with too
    // many lines starts at the top and loses its last ones.
    if ((w->style & textstyle::VCenter) && static_cast<int>(lines.size()) < rows) first += (rows - static_cast<int>(lines.size())) / 2;
    if ((w->style & textstyle::Bottom) && static_cast<int>(lines.size()) < rows) first += rows - static_cast<int>(lines.size());
    for (std::size_t i = 0; i < lines.size() && first + static_cast<int>(i) < r.r1; ++i) {
        const std::string& line = lines[i];
        // Measured without the tilde, which takes up no cell, so that alignment fits what is
        // drawn.
        int tw = TextWidth((w->style & textstyle::Mnemonic) ? StripMnemonic(line) : line);
        int c = r.c0;
        // With a width of 10 and a text of 5, centring starts at column 2 and right alignment at
        // 5. Wider text starts at the left edge.
        if (w->style & textstyle::Center) c += std::max(0, (width - tw) / 2);
        if (w->style & textstyle::Right) c += std::max(0, width - tw);
        int y = first + static_cast<int>(i);
        bool mn = (w->style & textstyle::Mnemonic) != 0;
        bool next = false;
        for (char32_t ch : FromUtf8(line)) {
            // The tilde only marks the next character for the mnemonic colour; a second tilde
            // directly after it is drawn.
            if (mn && ch == U'~' && !next) {
                next = true;
                continue;
            }
            fb.Put(c, y, ch, next ? kMnemonic : fg, bgAt(c, y), attr, cl);
            next = false;
            ++c;
        }
    }
}

}  // namespace gx::detail
