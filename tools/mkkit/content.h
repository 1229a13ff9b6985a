// The contents of the kit's files, made from a kind and its arguments (kit/*/KIT.txt):
//
//   text FILE                    a text of the kit's folder, written with CR LF line ends
//   program NAME                 the build's program NAME (a host executable)
//   module lx|ne SIZE TEXT       an executable module with the description TEXT
//   kernel SIZE TEXT             a kernel: module with the description and the revision text
//                                of the level, with the level's header
//   loader SIZE                  a boot loader image
//   library SIZE, data SIZE      an object library, a data file
//   help SIZE TITLE              a help library of filler bytes
//   book NAME budget BYTES       a book: the help library compiled from books/NAME.txt, at
//                                most BYTES long (see books.h)
//   icon, bitmap                 a 32 x 32 icon, a 64 x 64 bitmap, 16 colours
//   symbols COUNT                a symbol map of COUNT symbols (text)
//
// "%L" in a TEXT stands for the level. Everything made is the same on every run: the bytes
// come from the file's name, never from the clock or a random source.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tools/mkkit/exehdr.h"
#include "tools/mkkit/kitfiles.h"

namespace mkkit {

struct ContentContext {
    const KitFiles* kit = nullptr;
    std::string folder;                         // "devkit", "debug" or "machine"
    std::string programDir;                     // host directory of the build's programs
    std::string level = "2.45";                 // the kernel level, for "%L" and kernels
    NewHeader kernelHeader = NewHeader::Linear32;
};

struct Content {
    std::string data;
    bool executable = false;   // a host program: written with the exec bit
    bool missing = false;      // a program or help library the build has not made (yet)
};

// Makes the content described by `words` (the kind and its arguments) for the file `name`.
// Answers false with `error` set for an unknown kind, wrong arguments or a missing text.
bool MakeContent(std::span<const std::string> words, std::string_view name, const ContentContext& ctx,
                 Content& out, std::string& error);

// "%L" replaced by `level`.
std::string WithLevel(std::string_view text, std::string_view level);

// LF or CR LF line ends made CR LF; a last line without its end gets one.
std::string WithCrLf(std::string_view text);

// `size` bytes made from `seed`, of which about `randomShare` (0..1) cannot be compressed and
// the rest are name tables and zero runs, as in a real module.
std::string FillerBytes(std::string_view seed, std::size_t size, double randomShare);

}  // namespace mkkit
