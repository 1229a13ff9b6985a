/*
 * Turns a desktop image into indented text by first grouping the objects under the handles of
 * their folders and then walking down from the desktop folder. Each object's setup string is
 * parsed on the way, once per object, to give both the kind on its line and the details below. The
 * tree keeps pointers into the image, which must therefore stay unchanged while the text is built.
 * The registered classes follow in aligned columns.
 */
#include "tools/desk/desk_tree.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>
#include <vector>

#include "platform/desktop/setup.h"

namespace qz {

namespace {


// "folder", "program" (with its type), "shadow", or "object of class NAME".
std::string KindText(const StoredObject& o, const std::vector<SetupItem>& items) {
    if (o.className == kFolderClass) return "folder";
    if (o.className == kShadowClass) return "shadow";
    if (o.className == kProgramClass) {
        const SetupItem* type = FindSetupItem(items, "PROGTYPE");
        // A PROGTYPE item without a value counts as missing, so the line says just "program".
        return type && !type->value.empty() ? type->value + " program" : "program";
    }
    return "object of class " + o.className;
}

// The object's setup items in words, one line each; the object id and the program type are
// on the object's own line already.
std::vector<std::string> DetailLines(const std::vector<SetupItem>& items) {
    std::vector<std::string> lines;
    const SetupItem* exe = FindSetupItem(items, "EXENAME");
    const SetupItem* params = FindSetupItem(items, "PARAMETERS");
    if (exe) lines.push_back("runs  " + exe->value + (params && !params->value.empty() ? " " + params->value : ""));
    for (const SetupItem& i : items) {
        // PARAMETERS is left out only when it was joined to the "runs" line; without an EXENAME it
        // gets a line of its own. The address is compared, so a second PARAMETERS item would still
        // be shown.
        if (i.key == "OBJECTID" || i.key == "PROGTYPE" || i.key == "EXENAME" || (exe && &i == params)) continue;
        if (i.key == "STARTUPDIR")
            lines.push_back("in    " + i.value);
        else if (i.key == "ICONFILE")
            lines.push_back("icon  " + i.value);
        else if (i.key == "SHADOWID")
            lines.push_back("of    " + i.value);
        else
            lines.push_back(i.key + "=" + i.value);
    }
    return lines;
}

class TreeWriter {
public:
    explicit TreeWriter(const DesktopImage& image) {
        for (const StoredObject& o : image.objects)
            if (o.folder) children_[o.folder].push_back(&o);
    }

    // The object's line after `lead`, its details and its contents after `rest`.
    void Write(const StoredObject& o, const std::string& lead, const std::string& rest, bool top, std::string& out) const {
        std::vector<SetupItem> items;
        std::string error;
        ParseSetup(o.setup, items, error);
        out += lead + o.title;
        if (!top) out += "  [" + KindText(o, items) + " " + (o.objectId.empty() ? HandleText(o.handle) : o.objectId) + "]";
        out += "\n";
        auto it = children_.find(o.handle);
        // Goes by the children alone and not by the class, so anything stored under an object is
        // shown.
        const bool hasContents = it != children_.end() && !it->second.empty();
        // The bar joins the object's line to its first child across the details; without children
        // there is nothing to join, and spaces keep the width.
        if (!top)
            for (const std::string& line : DetailLines(items)) out += rest + (hasContents ? "│  " : "   ") + line + "\n";
        if (!hasContents) return;
        const std::vector<const StoredObject*>& kids = it->second;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            const bool last = i + 1 == kids.size();
            // Below a last child no line continues, so its `rest` grows by spaces. The first of
            // two objects in the desktop's last folder thus starts with three spaces and then "├─
            // ".
            Write(*kids[i], rest + (last ? "└─ " : "├─ "), rest + (last ? "   " : "│  "), false, out);
        }
    }

private:
    std::map<Object, std::vector<const StoredObject*>> children_;
};

}  // namespace

std::string HandleText(Object h) {
    char buf[16];
    // Ten characters and the terminator fit the buffer: 65538 gives 0x00010002.
    std::snprintf(buf, sizeof buf, "0x%08X", h.value);
    return buf;
}

std::string DesktopTreeText(const DesktopImage& image) {
    std::string out;
    TreeWriter tree(image);
    for (const StoredObject& o : image.objects)
        if (!o.folder && o.objectId == kDesktopId) tree.Write(o, "", "", true, out);
    if (!image.classes.empty()) {
        out += "\nClasses registered from modules:\n";
        std::size_t width = 0;
        // The longest name sets the column: with names of 4 and 7 characters the width is 7, and
        // they are followed by 5 and 2 spaces.
        for (const StoredClass& c : image.classes) width = std::max(width, c.name.size());
        for (const StoredClass& c : image.classes)
            out += "  " + c.name + std::string(width - c.name.size() + 2, ' ') + c.module + "\n";
    }
    return out;
}

}  // namespace qz
