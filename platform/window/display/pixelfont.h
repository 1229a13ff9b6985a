// The pixel display's font: DejaVu Sans and its bold face (titles), found at the Debian
// package's fixed path or through fontconfig. Text is measured with the face it is drawn with,
// and the window system's font metrics are this font's own.
#pragma once
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <mutex>
#include <string>

#include "platform/window/display/pixellook.h"
#include "platform/window/gx.h"

namespace gx::detail::pixel {

class Font {
public:
    ~Font();
    // Opens both faces; answers false with `error` set when either cannot be found or read.
    bool Open(std::string& error);
    // Maximum baseline extent, internal leading, average character width (lower-case letters
    // and the blank), ascender and descender of the regular face, in pixels.
    const FontMetrics& Metrics() const { return metrics_; }
    int Height() const { return metrics_.maxBaselineExtent; }
    int Ascent() const { return metrics_.maxAscender; }
    // The width of a line of UTF-8 text in pixels.
    int Width(const std::string& utf8, bool bold = false);
    // Draws a line of text with its top-left corner at (x, y), clipped to `clip`; answers the
    // width drawn. The surface is 32-bit ARGB.
    int Draw(SDL_Surface* to, int x, int y, const std::string& utf8, Rgb colour, bool bold, const SDL_Rect& clip);

private:
    TTF_Font* regular_ = nullptr;
    TTF_Font* bold_ = nullptr;
    FontMetrics metrics_{};
    std::mutex mu_;   // the faces' glyph caches, for a font measured and drawn from two threads
};

// The files of the two faces: the fixed path when it is there, else what fontconfig matches.
// Empty when neither finds one.
std::string FontFile(bool bold);

}  // namespace gx::detail::pixel
