/*
 * Turns the printed JSON of a desktop into a tree of objects and looks objects up in it.
 * ParseDeskJson works in two passes: Parser reads the whole text into generic Value nodes, then
 * ToObject copies the named members into DeskObject, going down through nested contents. Malformed
 * text stops the first pass with an offset, while a missing or non-text field becomes an empty
 * string in the second. Find and Contents return pointers into the image, which hold only while
 * that image lives unchanged.
 */
#include "tests/e2e/desktop/deskjson.h"

#include <cstdio>

namespace desk_e2e {

namespace {

// A JSON value of the kinds the desktop's picture uses.
struct Value {
    // Tells which of text, members or elements is filled; the others stay empty, so looping over
    // the wrong one finds nothing.
    enum Kind { Text, Object, Array } kind = Text;
    std::string text;
    std::vector<std::pair<std::string, Value>> members;
    std::vector<Value> elements;

    // The first match wins when a name repeats; a text or an array has no members and gives
    // nullptr.
    const Value* Member(const std::string& name) const {
        for (const auto& [k, v] : members)
            if (k == name) return &v;
        return nullptr;
    }
};

class Parser {
public:
    explicit Parser(const std::string& s) : s_(s) {}

    bool Parse(Value& v) {
        if (!ParseValue(v)) return false;
        Blanks();
        return at_ == s_.size() || Fail("text after the value");
    }
    std::string error;

private:
    bool Fail(const char* what) {
        // The offset is where reading stopped: {} x gives "text after the value at 3". An outer
        // Fail overwrites the message of an inner one.
        error = std::string(what) + " at " + std::to_string(at_);
        return false;
    }
    void Blanks() {
        while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\n' || s_[at_] == '\r' || s_[at_] == '\t')) ++at_;
    }
    bool Take(char c) {
        Blanks();
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    bool ParseText(std::string& out) {
        if (!Take('"')) return Fail("a text expected");
        while (at_ < s_.size() && s_[at_] != '"') {
            char c = s_[at_++];
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (at_ >= s_.size()) return Fail("an escape cut short");
            char e = s_[at_++];
            if (e == 'u') {
                if (at_ + 4 > s_.size()) return Fail("a \\u escape cut short");
                unsigned code = 0;
                if (std::sscanf(s_.substr(at_, 4).c_str(), "%4x", &code) != 1 || code > 0x7F) return Fail("a \\u escape");
                out.push_back(static_cast<char>(code));
                at_ += 4;
            } else if (e == 'n') {
                out.push_back('\n');
            } else {
                out.push_back(e);
            }
        }
        if (at_ >= s_.size()) return Fail("a text without its end");
        ++at_;
        return true;
    }
    bool ParseValue(Value& v) {
        Blanks();
        if (at_ >= s_.size()) return Fail("a value expected");
        if (s_[at_] == '"') {
            v.kind = Value::Text;
            return ParseText(v.text);
        }
        if (Take('{')) {
            v.kind = Value::Object;
            // Empty braces need their own exit because the loop below insists on a member first;
            // for the same reason a comma right before the closing brace is refused.
            if (Take('}')) return true;
            do {
                std::string name;
                Value member;
                if (!ParseText(name) || !Take(':')) return Fail("a member expected");
                if (!ParseValue(member)) return false;
                v.members.emplace_back(std::move(name), std::move(member));
            } while (Take(','));
            return Take('}') || Fail("} expected");
        }
        if (Take('[')) {
            v.kind = Value::Array;
            if (Take(']')) return true;
            do {
                Value element;
                if (!ParseValue(element)) return false;
                v.elements.push_back(std::move(element));
            } while (Take(','));
            return Take(']') || Fail("] expected");
        }
        return Fail("a value expected");
    }

    // A reference, not a copy: the text must outlive the parser.
    const std::string& s_;
    std::size_t at_ = 0;
};

std::string TextOf(const Value& v, const char* name) {
    const Value* m = v.Member(name);
    return m && m->kind == Value::Text ? m->text : "";
}

bool ToObject(const Value& v, DeskObject& o, std::string& error) {
    if (v.kind != Value::Object) {
        error = "an object expected";
        return false;
    }
    o.handle = TextOf(v, "handle");
    o.className = TextOf(v, "class");
    o.title = TextOf(v, "title");
    o.objectId = TextOf(v, "objectId");
    o.setup = TextOf(v, "setup");
    if (const Value* items = v.Member("items"))
        for (const auto& [k, iv] : items->members) o.items[k] = iv.text;
    // Having contents at all makes the object a folder, so an empty array still gives an empty
    // folder.
    if (const Value* contents = v.Member("contents")) {
        o.folder = true;
        for (const Value& c : contents->elements) {
            DeskObject child;
            if (!ToObject(c, child, error)) return false;
            o.contents.push_back(std::move(child));
        }
    }
    return true;
}

// Depth first: a child's whole subtree is searched before its next sibling. parent is written only
// on a match, so a miss leaves the caller's string alone.
const DeskObject* FindIn(const DeskObject& o, const std::string& id, std::string* parent) {
    for (const DeskObject& c : o.contents) {
        if (c.objectId == id) {
            if (parent) *parent = o.objectId;
            return &c;
        }
        if (const DeskObject* f = FindIn(c, id, parent)) return f;
    }
    return nullptr;
}

}  // namespace

const DeskObject* DeskImage::Find(const std::string& objectId, std::string* parent) const {
    // The desktop itself lies in no folder, so parent stays unwritten here.
    if (desktop.objectId == objectId) return &desktop;
    return FindIn(desktop, objectId, parent);
}

const std::vector<DeskObject>* DeskImage::Contents(const std::string& folderId) const {
    const DeskObject* f = Find(folderId);
    return f && f->folder ? &f->contents : nullptr;
}

bool ParseDeskJson(const std::string& text, DeskImage& image, std::string& error) {
    Value root;
    Parser p(text);
    if (!p.Parse(root)) {
        error = p.error;
        return false;
    }
    const Value* classes = root.Member("classes");
    const Value* desktop = root.Member("desktop");
    // A root that is not an object has no members and ends here too.
    if (!classes || !desktop) {
        error = "no classes or desktop";
        return false;
    }
    for (const Value& c : classes->elements) image.classes[TextOf(c, "name")] = TextOf(c, "module");
    return ToObject(*desktop, image.desktop, error);
}

}  // namespace desk_e2e
