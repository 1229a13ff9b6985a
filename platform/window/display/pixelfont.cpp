// The pixel display's font, its metrics and its text drawing.
#include "platform/window/display/pixelfont.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gx::detail::pixel {

namespace {

// Finds the two faces of DejaVu Sans, opens them with SDL_ttf and derives the window system's
// metrics from the regular one. A face is looked for at its fixed path first and through
// fontconfig only when no regular file is there. Open must have succeeded before text is measured
// or drawn, because both use the face pointers it sets, and both hold the same mutex while they
// call the font library.
constexpr const char* kFixedRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFixedBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

bool IsFile(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

std::string Matched(bool bold) {
    std::string out;
    if (!FcInit()) return out;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(bold ? "DejaVu Sans:bold" : "DejaVu Sans"));
    if (!pat) return out;
    // Fontconfig wants both substitutions before a match: the first applies the configured rules,
    // the second fills in properties still unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    // Only DejaVu Sans itself: another family would lay the windows out with other metrics.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(family), "DejaVu Sans") == 0 &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
        out = reinterpret_cast<const char*>(file);
    // The file name points into the match, so it has been copied to out before the pattern is
    // destroyed.
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pat);
    return out;
}

}  // namespace

std::string FontFile(bool bold) {
    const char* fixed = bold ? kFixedBold : kFixedRegular;
    if (IsFile(fixed)) return fixed;
    return Matched(bold);
}

Font::~Font() {
    if (regular_) TTF_CloseFont(regular_);
    if (bold_) TTF_CloseFont(bold_);
}

bool Font::Open(std::string& error) {
    if (!TTF_WasInit() && TTF_Init() != 0) {
        error = std::string("the font library cannot start: ") + TTF_GetError();
        return false;
    }
    const std::string regular = FontFile(false), bold = FontFile(true);
    if (regular.empty() || bold.empty()) {
        error = "the font DejaVu Sans is not installed (Debian package fonts-dejavu-core)";
        return false;
    }
    regular_ = TTF_OpenFont(regular.c_str(), kFontSize);
    bold_ = TTF_OpenFont(bold.c_str(), kFontSize);
    if (!regular_ || !bold_) {
        // A null regular face names the regular file, otherwise the bold one failed. A face that
        // did open stays in its field for the destructor to close.
        error = "the font " + (regular_ ? bold : regular) + " cannot be read: " + TTF_GetError();
        return false;
    }
    TTF_SetFontHinting(regular_, TTF_HINTING_NORMAL);
    TTF_SetFontHinting(bold_, TTF_HINTING_NORMAL);
    FontMetrics m{};
    std::strncpy(m.face, "DejaVu Sans", sizeof m.face - 1);
    m.maxBaselineExtent = TTF_FontHeight(regular_);
    m.maxAscender = TTF_FontAscent(regular_);
    // SDL_ttf gives the descent as a negative distance from the baseline, the metrics hold it as a
    // positive one: -3 becomes 3.
    m.maxDescender = -TTF_FontDescent(regular_);
    m.emHeight = kFontSize;
    m.internalLeading = std::max(0, m.maxBaselineExtent - kFontSize);
    m.externalLeading = std::max(0, TTF_FontLineSkip(regular_) - m.maxBaselineExtent);
    int sum = 0, n = 0, widest = 0;
    for (int c = 32; c < 127; ++c) {
        int advance = 0;
        if (TTF_GlyphMetrics(regular_, static_cast<Uint16>(c), nullptr, nullptr, nullptr, nullptr, &advance) != 0) continue;
        widest = std::max(widest, advance);
        // The average counts the blank and the 26 small letters, while the widest advance is taken
        // over the printable ASCII range. A sum of 200 over 27 glyphs gives 7.4, rounded to 7.
        if (c == ' ' || (c >= 'a' && c <= 'z')) {
            sum += advance;
            ++n;
        }
    }
    m.averageCharWidth = n ? static_cast<std::int32_t>(std::lround(static_cast<double>(sum) / n)) : kFontSize / 2;
    m.maxCharIncrement = widest;
    metrics_ = m;
    return true;
}

int Font::Width(const std::string& utf8, bool bold) {
    if (utf8.empty()) return 0;
    std::lock_guard lk(mu_);
    int w = 0, h = 0;
    if (TTF_SizeUTF8(bold ? bold_ : regular_, utf8.c_str(), &w, &h) != 0) return 0;
    return w;
}

int Font::Draw(SDL_Surface* to, int x, int y, const std::string& utf8, Rgb colour, bool bold, const SDL_Rect& clip) {
    if (utf8.empty() || clip.w <= 0 || clip.h <= 0) return 0;
    SDL_Surface* text;
    {
        std::lock_guard lk(mu_);
        text = TTF_RenderUTF8_Blended(bold ? bold_ : regular_, utf8.c_str(), SDL_Color{colour.r, colour.g, colour.b, 255});
    }
    if (!text) return 0;
    SDL_Rect old;
    // The surface may already have a clip, so drawing uses the overlap of both and then puts the
    // old one back for later drawing. Without an overlap nothing is copied, yet the width is still
    // answered.
    SDL_GetClipRect(to, &old);
    SDL_Rect c;
    if (SDL_IntersectRect(&old, &clip, &c)) {
        SDL_SetClipRect(to, &c);
        SDL_Rect dst{x, y, text->w, text->h};
        SDL_BlitSurface(text, nullptr, to, &dst);
        SDL_SetClipRect(to, &old);
    }
    int w = text->w;
    SDL_FreeSurface(text);
    return w;
}

}  // namespace gx::detail::pixel
