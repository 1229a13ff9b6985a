// Resources: the program's module, strings, accelerator tables, help tables; text helpers.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/window/internal.h"

namespace gx {
namespace detail {

namespace {
// The slot is a local static, so it is ready however early in start-up it is first asked for. It
// is atomic because lookups read it without taking the state lock.
std::atomic<const ResourceModule*>& ProgramSlot() {
    static std::atomic<const ResourceModule*> slot{nullptr};
    return slot;
}
}  // namespace

const ResourceModule* ProgramModule() { return ProgramSlot().load(); }
// A null handle means the program's own module. The answer is still null until RegisterResources
// has run, so callers must check it.
const ResourceModule* ModuleOrProgram(Module m) { return m ? m : ProgramModule(); }

// Gives the text as shown: "~Open\tCtrl+O" becomes "Open". Each tilde is dropped, so a label
// cannot show one.
std::string StripMnemonic(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\t') break;
        if (c == '~') continue;
        out += c;
    }
    return out;
}

std::string ShortcutText(std::string_view text) {
    auto p = text.find('\t');
    return p == std::string_view::npos ? std::string() : std::string(text.substr(p + 1));
}

// Answers the lower-case letter after the first tilde, 'x' for "E~xit", or 0 when there is none
// before the tab. Writing the bound as i + 1 < size keeps a tilde at the very end from reading
// past the text, and an empty text from underflowing.
char MnemonicOf(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\t') break;
        if (text[i] == '~') return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

// Splits the text into paragraphs at line feeds and fills each one word by word. The result has at
// least one line, even for empty text.
std::vector<std::string> WrapText(std::string_view text, int width) {
    std::vector<std::string> lines;
    if (width < 1) width = 1;
    std::string para;
    auto flush = [&](const std::string& p) {
        // Words are separated by blanks; a word longer than the width is cut.
        std::string line;
        std::size_t i = 0;
        if (p.empty()) {
            lines.emplace_back();
            return;
        }
        // Two blanks in a row yield an empty word, which is how inner blanks survive on a line. At
        // the start of a line they vanish, because an empty line is simply replaced by the next
        // word.
        while (i < p.size()) {
            std::size_t j = p.find(' ', i);
            std::string word = p.substr(i, j == std::string::npos ? std::string::npos : j - i);
            i = j == std::string::npos ? p.size() : j + 1;
            // With width 4 and one column per letter, "abcdefghij" gives the lines "abcd" and
            // "efgh". The rest, "ij", stays in word and can share its line with the words that
            // follow. Text already gathered is pushed first to keep the order.
            while (TextWidth(word) > width) {
                if (!line.empty()) {
                    lines.push_back(line);
                    line.clear();
                }
                std::u32string u = FromUtf8(word);
                std::string head;
                for (int k = 0; k < width; ++k) head += ToUtf8(u[k]);
                lines.push_back(head);
                std::string rest;
                for (std::size_t k = width; k < u.size(); ++k) rest += ToUtf8(u[k]);
                word = rest;
            }
            if (line.empty()) {
                line = word;
            } else if (TextWidth(line) + 1 + TextWidth(word) <= width) {
                line += ' ';
                line += word;
            } else {
                lines.push_back(line);
                line = word;
            }
        }
        lines.push_back(line);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Dropping carriage returns makes both line-end styles wrap alike.
        if (c == '\r') continue;
        if (c == '\n') {
            flush(para);
            para.clear();
            continue;
        }
        para += c == '\t' ? ' ' : c;
    }
    // Text ending in a line feed has already been flushed and adds no extra line here; only wholly
    // empty text still needs its one blank line.
    if (!para.empty() || lines.empty()) flush(para);
    // Blank lines at the end carry nothing.
    while (lines.size() > 1 && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
    return lines;
}

}  // namespace detail

using namespace detail;

// Only the address is kept, so the module must outlive every later lookup. A second call replaces
// the first module.
void RegisterResources(const ResourceModule& module) { ProgramSlot().store(&module); }

// Answers the length copied without the closing NUL. "Hello" with size 5 is stored as "Hell" and
// answers 4; a missing id leaves an empty string and answers 0.
std::int32_t LoadString(Anchor, Module module, std::uint32_t id, std::int32_t size, char* buffer) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    const ResourceModule* m = ModuleOrProgram(module);
    if (!m) return 0;
    for (const StringDef& s : m->strings) {
        if (s.id != id || !s.text) continue;
        std::size_t n = std::min<std::size_t>(std::strlen(s.text), static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, s.text, n);
        buffer[n] = 0;
        return static_cast<std::int32_t>(n);
    }
    return 0;
}

// Each call copies the definitions under a fresh handle, so loading the same id twice gives two
// independent tables.
KeyTable LoadKeyTable(Anchor, Module module, std::uint32_t id) {
    const ResourceModule* m = ModuleOrProgram(module);
    if (!m) return {};
    for (const KeyTableDef& t : m->keyTables) {
        if (t.id != id) continue;
        std::lock_guard lk(S().mu);
        KeyTable h{S().nextKeyTable++};
        S().accels[h] = std::vector<KeyDef>(t.keys.begin(), t.keys.end());
        return h;
    }
    return {};
}

// A null table removes the current one, while a handle that was never loaded is refused. Without a
// frame the table goes to the calling thread's queue, which must exist.
bool SetKeyTable(Anchor, KeyTable table, Window frame) {
    std::lock_guard lk(S().mu);
    if (table && !S().accels.count(table)) return false;
    if (!frame) {
        QueueRec* q = CurrentQueueL();
        if (!q) return false;
        q->accel = table;
        return true;
    }
    WindowRec* w = FindL(frame);
    if (!w || !w->frame) return false;
    w->frame->accel = table;
    return true;
}

// The answer points into the module's own data, so it is valid only as long as the module is.
const HelpTableDef* FindHelpTable(Module module, std::uint32_t id) {
    const ResourceModule* m = ModuleOrProgram(module);
    if (!m) return nullptr;
    for (const HelpTableDef& t : m->helpTables)
        if (t.id == id) return &t;
    return nullptr;
}

const HelpSubTableDef* FindHelpSubTable(Module module, std::uint32_t id) {
    const ResourceModule* m = ModuleOrProgram(module);
    if (!m) return nullptr;
    for (const HelpSubTableDef& t : m->helpSubTables)
        if (t.id == id) return &t;
    return nullptr;
}

namespace detail {

// Accelerator translation: the frame's table, then the queue's, then the system's keys.
void TranslateAccel(Message* q) {
    // Rewrites a key message in place, or leaves it alone when nothing claims it. TakeMessage
    // calls this after the hooks and with the state lock released; the lock is taken again below,
    // so a caller holding it would deadlock.
    if (!q || q->id != msg::Char) return;
    std::uint16_t fl = Low16(q->param1);
    // Commands fire on the press; the matching release passes through unchanged.
    if (fl & keyflag::Release) return;
    std::uint16_t ch = Low16(q->param2), key = High16(q->param2);
    std::lock_guard lk(S().mu);
    State& s = S();
    if (s.menuTrack || s.capture) return;   // an open menu or a move takes every key
    if (s.comboOpen && s.comboOpen == q->window) return;
    Window frame = TopLevelL(q->window);
    WindowRec* f = FindL(frame);
    if (!f || !f->frame) return;
    std::uint16_t mods = fl & (keyflag::Shift | keyflag::Ctrl | keyflag::Alt);
    // The modifier bits of the entry and of the key are compared directly, so Shift, Ctrl and Alt
    // must have equal values in keydef and keyflag. Virtual keys need exactly the same modifiers.
    // Characters ignore case and Shift, so an entry for Ctrl with 'a' also takes Ctrl+Shift+A.
    auto matches = [&](const KeyDef& a) {
        std::uint16_t am = a.flags & (keydef::Shift | keydef::Ctrl | keydef::Alt);
        if ((a.flags & keydef::VirtualKey) && (fl & keyflag::VirtualKey)) return a.key == key && am == mods;
        if ((a.flags & keydef::Char) && (fl & keyflag::Char)) {
            int x = std::tolower(ch), y = std::tolower(a.key);
            return x == y && (am & ~keydef::Shift) == (mods & ~keyflag::Shift);
        }
        return false;
    };
    // The message now goes to the frame, so the window that had the key never sees it.
    // SystemCommand wins if an entry carries the Help flag too.
    auto deliver = [&](std::uint16_t flags, std::uint16_t cmd) {
        MessageId m = (flags & keydef::SystemCommand) ? msg::SystemCommand : (flags & keydef::Help) ? msg::Help : msg::Command;
        *q = Message{frame, m, NumberParam(cmd), MakeParam(source::Key, 0), q->time, q->pointer};
    };
    // The first matching entry ends the search, so a frame's entry hides the same key in the
    // queue's table, and both hide the built-in keys further down.
    for (KeyTable table : {f->frame->accel, CurrentQueueL() ? CurrentQueueL()->accel : KeyTable{}}) {
        auto it = s.accels.find(table);
        if (!table || it == s.accels.end()) continue;
        for (const KeyDef& a : it->second) {
            if (!matches(a)) continue;
            // A command whose menu item is disabled is not delivered.
            if (!(a.flags & (keydef::SystemCommand | keydef::Help)) && MenuItemDisabledL(frame, a.cmd)) {
                *q = Message{{}, msg::Null, 0, 0, q->time, q->pointer};
                // The key is used up all the same: the message has no window, so Dispatch ignores
                // it, and no later table or built-in key is tried.
                return;
            }
            deliver(a.flags, a.cmd);
            return;
        }
    }
    // Alt with a letter of the menu bar opens that submenu wherever the focus is: the frame
    // gets the key, so a client that keeps every character to itself does not lose its menu.
    if ((fl & keyflag::Char) && (mods & ~keyflag::Shift) == keyflag::Alt && ch > 0x20 && ch < 0x80) {
        WindowRec* m = FindL(WindowFromIDL(frame, frameid::Menu));
        // The range check has limited ch to ASCII, so it fits a char. MnemonicOf answers lower
        // case as well, so Alt+F and Alt+Shift+F both find "~File".
        char letter = static_cast<char>(std::tolower(ch));
        if (m && m->menu && (m->style & style::Visible))
            for (const MenuEntry& item : m->menu->items)
                if (MnemonicOf(item.text) == letter) {
                    *q = Message{frame, msg::Char, q->param1, q->param2, q->time, q->pointer};
                    return;
                }
    }
    // The built-in keys below are told by key code, so a plain character is finished here.
    if (!(fl & keyflag::VirtualKey)) return;
    bool hasMenu = WindowFromIDL(frame, frameid::Menu) != gx::Window{};
    bool hasSys = WindowFromIDL(frame, frameid::SystemMenu) != gx::Window{};
    if (key == key::F1 && mods == 0) return deliver(keydef::Help, 0);
    if (key == key::F10 && mods == 0 && hasMenu) return deliver(keydef::SystemCommand, syscmd::OpenMenuBar);
    // Unlike the moving and sizing keys, this one does not depend on a system menu being present.
    if (key == key::F4 && mods == keyflag::Alt) return deliver(keydef::SystemCommand, syscmd::Close);
    if (hasSys && ((key == key::Space && mods == keyflag::Alt) || (key == key::Esc && mods == keyflag::Shift)))
        return deliver(keydef::SystemCommand, syscmd::OpenSystemMenu);
    if (hasSys && !f->frame->dialog && mods == keyflag::Alt) {
        // Standard frames move and size with the keys their system menu shows.
        if (key == key::F7) return deliver(keydef::SystemCommand, syscmd::Move);
        if (key == key::F8) return deliver(keydef::SystemCommand, syscmd::Size);
    }
    // A movable message box moves with the key its system menu shows.
    if (hasSys && f->frame->msgbox && mods == keyflag::Alt && key == key::F7) return deliver(keydef::SystemCommand, syscmd::Move);
}

}  // namespace detail
}  // namespace gx
