// A temporary host directory for the kit builder's tests, removed when the object dies.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace mkkit::test {

// Owns one host directory for the length of a scope. Copying is deleted because two owners would
// each remove the same tree, the first while the other still uses it.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "mkkit-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's, so it needs a writable buffer that ends in
        // a zero byte.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp");
        path_ = buf.data();
    }
    ~TempDir() {
        // With an error code a failed removal is ignored; a destructor must not throw.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

private:
    std::string path_;
};

// Binary mode keeps CR LF pairs as they are. A file that cannot be opened reads as an empty
// string, so check for existence separately where it matters.
inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
}

// Creates the missing parent directories first and replaces an existing file.
inline void Spit(const std::string& path, const std::string& data) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
}

// The host path of `rel` ("\\"-separated) below `root`.
inline std::string Host(const std::string& root, std::string rel) {
    for (char& c : rel)
        if (c == '\\') c = '/';
    return root + "/" + rel;
}

// Every regular file below `root`, by its path from there with "\" separators.
inline std::vector<std::string> FilesBelow(const std::string& root) {
    std::vector<std::string> out;
    std::error_code ec;
    // Both the constructor and the increment report through ec, so a missing root gives an empty
    // list, not an exception.
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string rel = std::filesystem::relative(it->path(), root).generic_string();
        for (char& c : rel)
            if (c == '/') c = '\\';
        out.push_back(rel);
    }
    // Directory order is up to the host. Sorting lets callers compare the result with a literal
    // list, which must then be in byte order too.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace mkkit::test
