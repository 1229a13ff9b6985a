// The kit's books: compiled, checked and measured against their budgets.
#include "tools/mkkit/books.h"

namespace mkkit {

// Parses a book source, checks its chapters and only then writes the library, so the budget is
// held against the finished bytes. The chapter check comes first because a book without a contents
// is refused whatever its size.
bool CheckBook(const help::Library& book, std::string& error) {
    std::size_t chapters = 0;
    // The comparison adds 1 for a chapter and 0 otherwise: topics 100, 110 and 200 count two
    // chapters.
    for (const help::Panel& p : book.panels) chapters += p.number % kChapterStep == 0;
    if (book.panels.empty() || book.panels.front().number % kChapterStep != 0 || chapters < 2) {
        error = "a book needs a contents: its first topic a chapter (a number that is a multiple of " +
                std::to_string(kChapterStep) + ") and at least two chapters";
        return false;
    }
    return true;
}

bool CompileBook(std::string_view source, std::string_view sourceName, std::uint64_t budget, std::string& bytes,
                 std::string& error) {
    help::Library book;
    std::string why;
    if (!help::ParseLibrarySource(source, book, why, sourceName)) {
        error = "the book does not compile: " + why;
        return false;
    }
    if (!CheckBook(book, why)) {
        error = std::string(sourceName) + ": " + why;
        return false;
    }
    bytes = help::WriteLibrary(book);
    if (bytes.size() > budget) {
        error = std::string(sourceName) + " compiles to " + std::to_string(bytes.size()) +
                " bytes, more than its budget of " + std::to_string(budget) + " bytes";
        // An oversized book is dropped, so a false answer here leaves no bytes to store.
        bytes.clear();
        return false;
    }
    return true;
}

}  // namespace mkkit
