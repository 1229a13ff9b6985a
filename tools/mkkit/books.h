// The kit's books: help libraries compiled from the text sources kit/books/NAME.txt.
//
// A book is a help library whose panels are its topics in number order: a panel whose number
// is a multiple of 100 is a chapter, the panels after it up to the next chapter are its
// sections. A topic's text may point at another topic of the same book with a link (links.h),
// which the library compiler checks.
//
// Before a book goes onto the kit it must compile, have a contents (it starts with a chapter
// and has at least two), and stay within the room the kit keeps for it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/help/library.h"

namespace mkkit {

inline constexpr std::uint32_t kChapterStep = 100;

// Checks a book's contents; answers false with `error` set.
bool CheckBook(const help::Library& book, std::string& error);

// Compiles the book source `source` (named `sourceName` in errors), checks it and its size
// against `budget` bytes. Answers the compiled file in `bytes`, or false with `error` set.
bool CompileBook(std::string_view source, std::string_view sourceName, std::uint64_t budget, std::string& bytes,
                 std::string& error);

}  // namespace mkkit
