// view: the book viewer. VIEW.EXE ARG opens a book, a list of books or a plain text file
// (bookshelf.h says how ARG is found) and shows it until the user leaves. A book that cannot
// be found or read is told in one line on standard error, with exit code 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel/krn.h"
#include "programs/view/book.h"
#include "programs/view/bookshelf.h"
#include "programs/view/viewer.h"

namespace {

constexpr const char* kUsage =
    "usage: VIEW BOOK\n"
    "\n"
    "Shows a book: BOOK is the path of a book file or of a plain text file, a book name (found\n"
    "in the directories BOOKSHELF lists, else in the current directory; .INF is added when it\n"
    "has no extension), or the name of an environment variable that lists books joined by \"+\".\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The arguments are one text, as the desktop passes its PARAMETERS.
    std::string arg;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) arg += ' ';
        arg += argv[i];
    }
    std::string error;
    if (!krn::OpenMachine(error)) {
        std::fprintf(stderr, "view: %s\n", error.c_str());
        return 1;
    }
    view::OpenPlan plan = view::PlanOpen(arg, view::MachineLookups());
    view::Shelf shelf;
    if (!plan.error.empty() || !view::ReadBooks(plan, shelf, error)) {
        std::fprintf(stderr, "view: %s\n", (plan.error.empty() ? error : plan.error).c_str());
        return 1;
    }
    return view::RunViewer(std::move(shelf));
}
