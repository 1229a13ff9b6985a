// Where the books a command line names are: the viewer's ARG turned into the files to open.
//
// ARG is, in this order of looking:
//   - a path (it holds "\" or ":"): the file itself, ".INF" added to a last name without an
//     extension;
//   - the name of an environment variable (a name without an extension that is set) whose
//     value lists book names joined by "+" ("PROGREF.INF+KRNREF.INF+CREF.INF");
//   - a book name: looked for in each directory that BOOKSHELF lists (separated by ";"), in
//     order, then in the current directory; ".INF" added when it has no extension.
// The plan is plain data, made from the answers of two questions the caller supplies (the
// environment and whether a file exists), so it is tested without a machine.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace view {

struct ShelfLookups {
    // The value of an environment variable; false when it is not set.
    std::function<bool(std::string_view name, std::string& value)> environment;
    // Whether a regular file is at a VYR path (relative paths: in the current directory).
    std::function<bool(const std::string& path)> exists;
};

struct OpenPlan {
    std::vector<std::string> files;   // VYR paths, in the order the books are shown
    std::string error;                // one line when nothing can be opened ("" otherwise)
};

OpenPlan PlanOpen(std::string_view arg, const ShelfLookups& lookups);

// The lookups of the running machine: its environment and its files.
ShelfLookups MachineLookups();

class Shelf;
// Reads the plan's files from the machine onto `shelf`. Answers false with a one-line `error`
// for the first that cannot be read or is not a book or text file.
bool ReadBooks(const OpenPlan& plan, Shelf& shelf, std::string& error);

}  // namespace view
