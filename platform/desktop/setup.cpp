// Setup strings.
#include "platform/desktop/setup.h"

#include "platform/desktop/qz.h"

namespace qz {

namespace {

// Turns "KEY=value;" text into an ordered item list and back, and checks the form of object ids.
// ParseSetup feeds each item through MergeSetup, so both parsing and later changes follow one rule
// for repeated keys. Key lookups fold only ASCII letters and so do not depend on the locale.
bool SameKey(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

bool IsKeyChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool HasControl(std::string_view s) {
    for (char c : s) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the "< 0x20" test
        // as control characters without this cast.
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return true;
    }
    return false;
}

}  // namespace

// Items are gathered in a local list and moved out at the end, so after a failure `items` is
// empty, not half filled.
bool ParseSetup(std::string_view setup, std::vector<SetupItem>& items, std::string& error) {
    items.clear();
    if (HasControl(setup)) {
        error = "the setup string holds a control character";
        return false;
    }
    std::vector<SetupItem> parsed;
    std::size_t pos = 0;
    // With "A=1;" pos reaches 4, equal to the size; that last round sees an empty item and skips
    // it.
    while (pos <= setup.size()) {
        std::size_t end = setup.find(';', pos);
        if (end == std::string_view::npos) end = setup.size();
        std::string_view item = setup.substr(pos, end - pos);
        pos = end + 1;
        std::string_view blank = item;
        while (!blank.empty() && blank.front() == ' ') blank.remove_prefix(1);
        if (blank.empty()) continue;
        std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) {
            error = "setup item \"" + std::string(item) + "\" has no \"=\"";
            return false;
        }
        std::string_view key = item.substr(0, eq);
        while (!key.empty() && key.front() == ' ') key.remove_prefix(1);
        while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
        bool good = !key.empty();
        for (char c : key) good = good && IsKeyChar(c);
        if (!good) {
            error = "setup item \"" + std::string(item) + "\" has a bad key";
            return false;
        }
        // Only the first "=" splits, so "A=b=c" gives key A and value "b=c".
        MergeSetup(parsed, {SetupItem{std::string(key), std::string(item.substr(eq + 1))}});
    }
    items = std::move(parsed);
    return true;
}

std::string FormatSetup(const std::vector<SetupItem>& items) {
    std::string out;
    for (const SetupItem& i : items) {
        out += i.key;
        out += '=';
        out += i.value;
        out += ';';
    }
    return out;
}

// A matched item keeps its first spelling: merging "title=B" into "TITLE=A" leaves "TITLE=B".
void MergeSetup(std::vector<SetupItem>& items, const std::vector<SetupItem>& changes) {
    for (const SetupItem& c : changes) {
        bool found = false;
        for (SetupItem& i : items)
            if (SameKey(i.key, c.key)) {
                i.value = c.value;
                found = true;
                break;
            }
        if (!found) items.push_back(c);
    }
}

// The pointer goes into the caller's vector, so a MergeSetup that appends may invalidate it.
const SetupItem* FindSetupItem(const std::vector<SetupItem>& items, std::string_view key) {
    for (const SetupItem& i : items)
        if (SameKey(i.key, key)) return &i;
    return nullptr;
}

bool IsValidObjectId(std::string_view id) {
    // The minimum of 3 rules out "<>" and keeps front(), back() and the size - 2 below valid.
    if (id.size() < 3 || id.size() > kMaxObjectId) return false;
    if (id.front() != '<' || id.back() != '>') return false;
    std::string_view inner = id.substr(1, id.size() - 2);
    if (HasControl(inner)) return false;
    return inner.find_first_of("<>") == std::string_view::npos;
}

}  // namespace qz
