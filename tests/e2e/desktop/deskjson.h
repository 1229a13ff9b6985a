// The desktop as `vyr desk --json` prints it, read back into a tree for the tests: every value
// it writes is a text, an object or an array.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace desk_e2e {

struct DeskObject {
    std::string handle, className, title, objectId, setup;
    std::map<std::string, std::string> items;   // the setup string's items
    std::vector<DeskObject> contents;           // a folder's objects, in order
    bool folder = false;
};

struct DeskImage {
    std::map<std::string, std::string> classes;   // registered class -> module
    DeskObject desktop;

    // The object with this object id anywhere in the tree, or nullptr; `parent` gets the
    // object id of its folder.
    const DeskObject* Find(const std::string& objectId, std::string* parent = nullptr) const;
    // Every object whose folder has this object id.
    const std::vector<DeskObject>* Contents(const std::string& folderId) const;
};

// Parses the output of `vyr desk DIR --json`; false with `error` when it is not that.
bool ParseDeskJson(const std::string& text, DeskImage& image, std::string& error);

}  // namespace desk_e2e
