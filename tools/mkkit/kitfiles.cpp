// The kit's product data, compiled in or read from a directory.
#include "tools/mkkit/kitfiles.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/mkkit/embedded.h"

namespace fs = std::filesystem;

namespace mkkit {

// Holds the kit's data as a map from "/" separated paths to file contents, filled from the
// compiled-in table or from a host directory. Find and Below work the same on either.
KitFiles KitFiles::Embedded() {
    KitFiles k;
    for (std::size_t i = 0; i < kEmbeddedKitCount; ++i)
        k.Add(kEmbeddedKit[i].path, std::string(kEmbeddedKit[i].data, kEmbeddedKit[i].size));
    return k;
}

bool KitFiles::FromDirectory(const std::string& dir, KitFiles& out, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = "kit directory " + dir + " does not exist";
        return false;
    }
    KitFiles k;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream data;
        data << in.rdbuf();
        // Catches a file that could not be opened. An empty file passes, as it sets the fail state
        // on `data` and not on `in`.
        if (!in && !in.eof()) {
            error = "cannot read " + it->path().string();
            return false;
        }
        // The path relative to `dir` gives keys such as "devkit/KIT.txt".
        k.Add(fs::relative(it->path(), dir).generic_string(), data.str());
    }
    if (ec) {
        error = "cannot read the kit directory " + dir + ": " + ec.message();
        return false;
    }
    // Assigned only here, so a failure leaves `out` untouched.
    out = std::move(k);
    return true;
}

const std::string* KitFiles::Find(std::string_view path) const {
    auto it = files_.find(path);
    return it == files_.end() ? nullptr : &it->second;
}

std::vector<std::string> KitFiles::Below(std::string_view folder) const {
    std::string prefix(folder);
    prefix += '/';
    std::vector<std::string> out;
    // The keys are sorted, so those with the prefix lie together. The slash added above keeps
    // "devkit/source2" out of "devkit/source".
    for (auto it = files_.lower_bound(prefix); it != files_.end() && it->first.starts_with(prefix); ++it)
        out.push_back(it->first);
    return out;
}

}  // namespace mkkit
