// The pixel painter: a scene drawn into a 32-bit surface of the screen's size, in the look of
// pixellook.h. It runs without the window-system lock.
#pragma once
#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "platform/window/display/pixelfont.h"
#include "platform/window/display/pixelscene.h"

namespace gx::detail::pixel {

// Paints the whole scene; the surface has the scene's size.
void Paint(const Scene& scene, SDL_Surface* to, Font& font);

// Lines of a text broken at blanks so that each fits `width` pixels in the font (a word wider
// than the line is broken where it no longer fits); line ends in the text end lines too.
std::vector<std::string> WrapToWidth(const std::string& text, int width, Font& font);

}  // namespace gx::detail::pixel
