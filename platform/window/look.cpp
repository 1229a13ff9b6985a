// The look the controls share: line boxes and text with its mnemonic marked.
#include "platform/window/look.h"

namespace gx::detail {

// The rectangle is half-open: c1 and r1 lie one past the last cell, so the far edges are drawn at
// c1 - 1 and r1 - 1. Only the border is put; the inside is left as it was.
void DrawBox(FrameBuffer& fb, const CellRect& r, const Box& b, std::uint8_t fg, std::uint8_t bg, const CellRect& clip) {
    if (r.Empty()) return;
    for (int c = r.c0 + 1; c < r.c1 - 1; ++c) {
        fb.Put(c, r.r0, b.h, fg, bg, 0, clip);
        fb.Put(c, r.r1 - 1, b.h, fg, bg, 0, clip);
    }
    for (int y = r.r0 + 1; y < r.r1 - 1; ++y) {
        fb.Put(r.c0, y, b.v, fg, bg, 0, clip);
        fb.Put(r.c1 - 1, y, b.v, fg, bg, 0, clip);
    }
    fb.Put(r.c0, r.r0, b.tl, fg, bg, 0, clip);
    fb.Put(r.c1 - 1, r.r0, b.tr, fg, bg, 0, clip);
    fb.Put(r.c0, r.r1 - 1, b.bl, fg, bg, 0, clip);
    fb.Put(r.c1 - 1, r.r1 - 1, b.br, fg, bg, 0, clip);
}

int MnemonicText(FrameBuffer& fb, int c, int r, const std::string& text, std::uint8_t fg, std::uint8_t bg,
                 std::uint8_t mfg, std::uint8_t attr, const CellRect& clip) {
    bool next = false;
    for (char32_t ch : FromUtf8(text)) {
        if (ch == U'\t') break;
        // A "~" draws nothing and takes no column, but a second one right after it is drawn as the
        // marked letter. "~Open\tF3" from column 5 fills 5 to 8 and answers 9.
        if (ch == U'~' && !next) {
            next = true;
            continue;
        }
        // Dimmed text keeps its own colour, so a disabled item's mnemonic shows only by the
        // underline.
        std::uint8_t f = next && !(attr & cattr::Dim) ? mfg : fg;
        fb.Put(c, r, ch, f, bg, static_cast<std::uint8_t>(attr | (next ? cattr::Underline : 0)), clip);
        next = false;
        ++c;
    }
    return c;
}

// Any "~" stays in the result.
std::string CutAtTab(const std::string& s) {
    auto p = s.find('\t');
    return p == std::string::npos ? s : s.substr(0, p);
}

}  // namespace gx::detail
