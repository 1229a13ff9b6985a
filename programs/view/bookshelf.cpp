// Finding the books a command line names.
#include "programs/view/bookshelf.h"

#include "platform/help/library.h"
#include "platform/kernel/krn.h"
#include "programs/view/book.h"

namespace view {

namespace {

// Turns the argument text into book files and loads them onto a shelf. PlanOpen settles the names,
// from the text itself or from a variable's list, and FindBook finds a file for each; both ask
// about the environment and the files only through ShelfLookups, which MachineLookups fills from
// the kernel. ReadBooks then takes the plan's files in order, reading each one whole before
// Shelf::AddBook sees it. The first failure ends either stage.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool IsPath(std::string_view s) { return s.find_first_of("\\:") != std::string_view::npos; }

// The last name of a path with ".INF" added when it has no extension.
std::string WithExtension(std::string_view path) {
    // Only the last name is checked for a dot: "C:\BOOKS.V1\CREF" still gets ".INF", and the ":"
    // in "C:CREF" ends the drive part.
    const std::size_t slash = path.find_last_of("\\:");
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    std::string out(path);
    if (last.find('.') == std::string_view::npos) out += ".INF";
    return out;
}

std::vector<std::string_view> Split(std::string_view s, char at) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    // The end counts as a separator, so "A+" gives "A" and a blank part, which is dropped; from
    // then becomes size + 1 and ends the loop.
    while (from <= s.size()) {
        std::size_t end = s.find(at, from);
        if (end == std::string_view::npos) end = s.size();
        std::string_view part = Trim(s.substr(from, end - from));
        if (!part.empty()) out.push_back(part);
        from = end + 1;
    }
    return out;
}

// One book by name or path: its file, or "" with `error` set.
std::string FindBook(std::string_view name, const ShelfLookups& look, std::string& error) {
    const std::string file = WithExtension(name);
    if (IsPath(name)) {
        if (look.exists(file)) return file;
        error = "cannot find the book " + file;
        return "";
    }
    std::string shelf;
    if (look.environment("BOOKSHELF", shelf)) {
        for (std::string_view dir : Split(shelf, ';')) {
            std::string candidate(dir);
            // Split drops blank parts, so there is a last character to look at. "C:\BOOKS" and
            // "CREF.INF" give "C:\BOOKS\CREF.INF".
            if (candidate.back() != '\\') candidate += '\\';
            candidate += file;
            if (look.exists(candidate)) return candidate;
        }
    }
    if (look.exists(file)) return file;
    error = "cannot find the book " + file + " in the directories of BOOKSHELF or in the current directory";
    return "";
}

}  // namespace

OpenPlan PlanOpen(std::string_view arg, const ShelfLookups& look) {
    OpenPlan plan;
    arg = Trim(arg);
    // The size test keeps a lone quote from counting as both ends, which would make size() - 2
    // wrap round.
    if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') arg = Trim(arg.substr(1, arg.size() - 2));
    if (arg.empty()) {
        plan.error = "no book named: VIEW BOOK (a book's path, a book name or a variable listing books)";
        return plan;
    }
    std::vector<std::string_view> names{arg};
    // Declared outside the if because the views in names point into it until the loop below ends.
    std::string list;
    if (!IsPath(arg) && arg.find('.') == std::string_view::npos && look.environment(arg, list)) {
        names = Split(list, '+');
        if (names.empty()) {
            plan.error = "the variable " + std::string(arg) + " lists no books";
            return plan;
        }
    }
    for (std::string_view name : names) {
        std::string file = FindBook(name, look, plan.error);
        if (file.empty()) {
            // A plan is all or nothing: one missing book drops those already found.
            plan.files.clear();
            return plan;
        }
        plan.files.push_back(std::move(file));
    }
    return plan;
}

ShelfLookups MachineLookups() {
    ShelfLookups l;
    l.environment = [](std::string_view name, std::string& value) { return krn::EnvironmentValue(name, value); };
    l.exists = [](const std::string& path) {
        krn::FileStatus st;
        return krn::QueryPathInfo(path, st) == 0 && !(st.attributes & krn::attr::Directory);
    };
    return l;
}

namespace {

// The whole file, refused past the largest book; false with `error` set on a fault.
bool ReadFile(const std::string& path, std::string& data, std::string& error) {
    krn::HFile h;
    std::uint32_t action = 0;
    auto fail = [&](krn::Rc rc) {
        error = "cannot read " + path + ": " + krn::ErrorName(rc);
        return false;
    };
    if (krn::Rc rc = krn::Open(path, h, action, 0, krn::open::OpenIfExists | krn::open::FailIfNew,
                               krn::mode::ReadOnly | krn::mode::DenyWrite))
        return fail(rc);
    std::uint64_t size = 0;
    krn::Rc rc = krn::QuerySize(h, size);
    // Refused by its size before anything is read; a failed query skips both this and the loop,
    // and is told after the close.
    if (rc == 0 && size > help::kMaxLibrary) {
        krn::Close(h);
        error = path + " is too large for a book (" + std::to_string(size) + " bytes, at most " +
                std::to_string(help::kMaxLibrary) + ")";
        return false;
    }
    data.clear();
    char buf[65536];
    // Tests the length again in case the file grows meanwhile: at most one buffer is read past the
    // limit.
    while (rc == 0 && data.size() <= help::kMaxLibrary) {
        std::uint32_t n = 0;
        if ((rc = krn::Read(h, buf, sizeof buf, n)) != 0 || n == 0) break;
        data.append(buf, n);
    }
    krn::Close(h);
    if (rc != 0) return fail(rc);
    if (data.size() > help::kMaxLibrary) {
        error = path + " is too large for a book";
        return false;
    }
    return true;
}

}  // namespace

bool ReadBooks(const OpenPlan& plan, Shelf& shelf, std::string& error) {
    for (const std::string& file : plan.files) {
        std::string data;
        if (!ReadFile(file, data, error)) return false;
        // Books added before a failing one stay on the shelf.
        if (!shelf.AddBook(file, data, error)) return false;
    }
    return true;
}

}  // namespace view
