// The look of the pixel display, kept in one place: one calm palette of flat colours, 1-pixel
// lines, no gradients, and the font sizes. The painter (pixelpaint.cpp) takes every colour and
// size it uses from here.
//
// The look: a slate-blue desktop; windows with a light grey face framed by a dark 1-pixel line;
// the active window's title bar in a deep blue with white bold text, inactive ones a shade
// darker than the face; menus on the face, the highlighted item on a pale blue, mnemonics
// underlined; push buttons with a 1-pixel frame, the default one with a second inner line; the
// focus as a dotted rectangle around the control's text.
#pragma once
#include <cstdint>

namespace gx::detail::pixel {

struct Rgb {
    std::uint8_t r, g, b;
};

inline constexpr Rgb kDesk{0x4A, 0x5D, 0x7A};
inline constexpr Rgb kFace{0xEC, 0xEC, 0xE8};
inline constexpr Rgb kClient{0xF8, 0xF8, 0xF6};      // the client area and the fields of lists
inline constexpr Rgb kLine{0x40, 0x44, 0x4C};        // every frame and box line
inline constexpr Rgb kText{0x1E, 0x20, 0x24};
inline constexpr Rgb kDisabled{0x9A, 0x9C, 0xA0};
inline constexpr Rgb kTitle{0x2D, 0x4E, 0x86};       // the active window's title bar
inline constexpr Rgb kTitleText{0xFF, 0xFF, 0xFF};
inline constexpr Rgb kTitleIdle{0xC8, 0xCA, 0xCE};   // an inactive window's title bar
inline constexpr Rgb kHot{0xC6, 0xD8, 0xF2};         // the highlighted menu item or list entry
inline constexpr Rgb kTrack{0xC0, 0x50, 0x30};       // the frame line while moving or sizing by keys
inline constexpr Rgb kIcon{0x2D, 0x4E, 0x86};        // icons' marks
inline constexpr Rgb kInfo{0x2D, 0x4E, 0x86};        // message-box icons: information, question
inline constexpr Rgb kWarning{0xC8, 0x8A, 0x10};     //   warning
inline constexpr Rgb kError{0xB8, 0x30, 0x28};       //   error
inline constexpr Rgb kIconMark{0xFF, 0xFF, 0xFF};    //   the mark inside them

// The fonts: DejaVu Sans for text, its bold face for titles, at this pixel size.
inline constexpr int kFontSize = 12;

// Space between a check box's square and its label, and the square's side at most.
inline constexpr int kCheckGap = 5;
inline constexpr int kCheckSide = 12;

}  // namespace gx::detail::pixel
