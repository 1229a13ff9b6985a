// PNG pictures of the pixel display.
#include "platform/window/display/pixelpng.h"

#include <png.h>

#include <vector>

#include "platform/kernel/atomicfile.h"

namespace gx::detail::pixel {

namespace {

// Turns a 32-bit surface into an 8-bit RGB PNG and puts it at a path. The pixels are first copied
// into one packed buffer while the surface is locked; libpng then encodes that buffer row by row
// and passes its output to Append, which collects it in a string. Only the finished string goes to
// the file, so an encoding error leaves the path untouched.
void Append(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), n);
}

void Flush(png_structp) {}

}  // namespace

std::string WritePng(const std::string& path, SDL_Surface* surface) {
    if (!surface || surface->format->BytesPerPixel != 4) return "no picture to write";
    const int w = surface->w, h = surface->h;
    std::vector<png_byte> rows(static_cast<std::size_t>(w) * h * 3);
    SDL_LockSurface(surface);
    for (int y = 0; y < h; ++y) {
        // The pitch counts bytes and may exceed w * 4, so the row is found in bytes before the
        // cast to pixels.
        const auto* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        png_byte* dst = &rows[static_cast<std::size_t>(y) * w * 3];
        for (int x = 0; x < w; ++x) SDL_GetRGB(src[x], surface->format, &dst[3 * x], &dst[3 * x + 1], &dst[3 * x + 2]);
    }
    SDL_UnlockSurface(surface);
    std::string data;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return "the PNG library cannot start";
    png_infop info = png_create_info_struct(png);
    // An error in the libpng calls below jumps back here with a nonzero setjmp.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "the picture cannot be encoded";
    }
    png_set_write_fn(png, &data, Append, Flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, &rows[static_cast<std::size_t>(y) * w * 3]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (krn::host::ReplaceFile(path, data) != 0) return "cannot write " + path;
    return "";
}

}  // namespace gx::detail::pixel
