// Pictures of the pixel display as PNG files (libpng): 8-bit RGB, written whole or not at all.
#pragma once
#include <SDL2/SDL.h>

#include <string>

namespace gx::detail::pixel {

// Writes the surface (32-bit) to `path`; answers "" or what went wrong.
std::string WritePng(const std::string& path, SDL_Surface* surface);

}  // namespace gx::detail::pixel
