// Resources: the program's module, strings, accelerator tables, help tables; text helpers.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/window/internal.h"

namespace gx {
namespace detail {

namespace {
std::atomic<const ResourceModule*>& ProgramSlot() {
    static std::atomic<const ResourceModule*> slot{nullptr};
    return slot;
}
}  // namespace

const ResourceModule* ProgramModule() { return ProgramSlot().load(); }
const ResourceModule* ModuleOrProgram(HMODULE m) { return m ? m : ProgramModule(); }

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

char MnemonicOf(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '\t') break;
        if (text[i] == '~') return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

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
        while (i < p.size()) {
            std::size_t j = p.find(' ', i);
            std::string word = p.substr(i, j == std::string::npos ? std::string::npos : j - i);
            i = j == std::string::npos ? p.size() : j + 1;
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
        if (c == '\r') continue;
        if (c == '\n') {
            flush(para);
            para.clear();
            continue;
        }
        para += c == '\t' ? ' ' : c;
    }
    if (!para.empty() || lines.empty()) flush(para);
    // Blank lines at the end carry nothing.
    while (lines.size() > 1 && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
    return lines;
}

}  // namespace detail

using namespace detail;

void RegisterResources(const ResourceModule& module) { ProgramSlot().store(&module); }

std::int32_t LoadString(HAB, HMODULE module, std::uint32_t id, std::int32_t size, char* buffer) {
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

HACCEL LoadAccelTable(HAB, HMODULE module, std::uint32_t id) {
    const ResourceModule* m = ModuleOrProgram(module);
    if (!m) return 0;
    for (const AccelTableDef& t : m->accelTables) {
        if (t.id != id) continue;
        std::lock_guard lk(S().mu);
        HACCEL h = S().nextAccel++;
        S().accels[h] = std::vector<AccelDef>(t.keys.begin(), t.keys.end());
        return h;
    }
    return 0;
}

bool DestroyAccelTable(HACCEL haccel) {
    std::lock_guard lk(S().mu);
    if (!S().accels.erase(haccel)) return false;
    for (auto& [h, w] : S().windows)
        if (w->frame && w->frame->accel == haccel) w->frame->accel = 0;
    for (auto& [h, q] : S().queues)
        if (q->accel == haccel) q->accel = 0;
    return true;
}

bool SetAccelTable(HAB, HACCEL haccel, HWND frame) {
    std::lock_guard lk(S().mu);
    if (haccel && !S().accels.count(haccel)) return false;
    if (!frame) {
        Queue* q = CurrentQueueL();
        if (!q) return false;
        q->accel = haccel;
        return true;
    }
    Window* w = FindL(frame);
    if (!w || !w->frame) return false;
    w->frame->accel = haccel;
    return true;
}

HACCEL QueryAccelTable(HAB, HWND frame) {
    std::lock_guard lk(S().mu);
    if (!frame) {
        Queue* q = CurrentQueueL();
        return q ? q->accel : 0;
    }
    Window* w = FindL(frame);
    return w && w->frame ? w->frame->accel : 0;
}

const HelpTableDef* FindHelpTable(HMODULE module, std::uint32_t id) {
    const ResourceModule* m = ModuleOrProgram(module);
    if (!m) return nullptr;
    for (const HelpTableDef& t : m->helpTables)
        if (t.id == id) return &t;
    return nullptr;
}

const HelpSubTableDef* FindHelpSubTable(HMODULE module, std::uint32_t id) {
    const ResourceModule* m = ModuleOrProgram(module);
    if (!m) return nullptr;
    for (const HelpSubTableDef& t : m->helpSubTables)
        if (t.id == id) return &t;
    return nullptr;
}

namespace detail {

// Accelerator translation: the frame's table, then the queue's, then the system's keys.
void TranslateAccel(QMSG* q) {
    if (!q || q->msg != msg::Char) return;
    std::uint16_t fl = Short1(q->mp1);
    if (fl & kc::KeyUp) return;
    std::uint16_t ch = Short1(q->mp2), key = Short2(q->mp2);
    std::lock_guard lk(S().mu);
    State& s = S();
    if (s.menuTrack || s.capture) return;   // an open menu or a move takes every key
    if (s.comboOpen && s.comboOpen == q->hwnd) return;
    HWND frame = TopLevelL(q->hwnd);
    Window* f = FindL(frame);
    if (!f || !f->frame) return;
    std::uint16_t mods = fl & (kc::Shift | kc::Ctrl | kc::Alt);
    auto matches = [&](const AccelDef& a) {
        std::uint16_t am = a.flags & (af::Shift | af::Ctrl | af::Alt);
        if ((a.flags & af::VirtualKey) && (fl & kc::VirtualKey)) return a.key == key && am == mods;
        if ((a.flags & af::Char) && (fl & kc::Char)) {
            int x = std::tolower(ch), y = std::tolower(a.key);
            return x == y && (am & ~af::Shift) == (mods & ~kc::Shift);
        }
        return false;
    };
    auto deliver = [&](std::uint16_t flags, std::uint16_t cmd) {
        MSGID m = (flags & af::SysCommand) ? msg::SysCommand : (flags & af::Help) ? msg::Help : msg::Command;
        *q = QMSG{frame, m, MpFromShort(cmd), MpFrom2Short(cmdsrc::Accelerator, 0), q->time, q->ptl};
    };
    for (HACCEL table : {f->frame->accel, CurrentQueueL() ? CurrentQueueL()->accel : HACCEL(0)}) {
        auto it = s.accels.find(table);
        if (!table || it == s.accels.end()) continue;
        for (const AccelDef& a : it->second) {
            if (!matches(a)) continue;
            // A command whose menu item is disabled is not delivered.
            if (!(a.flags & (af::SysCommand | af::Help)) && MenuItemDisabledL(frame, a.cmd)) {
                *q = QMSG{0, msg::Null, 0, 0, q->time, q->ptl};
                return;
            }
            deliver(a.flags, a.cmd);
            return;
        }
    }
    // Alt with a letter of the menu bar opens that submenu wherever the focus is: the frame
    // gets the key, so a client that keeps every character to itself does not lose its menu.
    if ((fl & kc::Char) && (mods & ~kc::Shift) == kc::Alt && ch > 0x20 && ch < 0x80) {
        Window* m = FindL(WindowFromIDL(frame, fid::Menu));
        char letter = static_cast<char>(std::tolower(ch));
        if (m && m->menu && (m->style & ws::Visible))
            for (const MenuItem& item : m->menu->items)
                if (MnemonicOf(item.text) == letter) {
                    *q = QMSG{frame, msg::Char, q->mp1, q->mp2, q->time, q->ptl};
                    return;
                }
    }
    if (!(fl & kc::VirtualKey)) return;
    bool hasMenu = WindowFromIDL(frame, fid::Menu) != 0;
    bool hasSys = WindowFromIDL(frame, fid::SysMenu) != 0;
    if (key == vk::F1 && mods == 0) return deliver(af::Help, 0);
    if (key == vk::F10 && mods == 0 && hasMenu) return deliver(af::SysCommand, sc::AppMenu);
    if (key == vk::F4 && mods == kc::Alt) return deliver(af::SysCommand, sc::Close);
    if (hasSys && ((key == vk::Space && mods == kc::Alt) || (key == vk::Esc && mods == kc::Shift)))
        return deliver(af::SysCommand, sc::SysMenu);
    if (hasSys && !f->frame->dialog && mods == kc::Alt) {
        // Standard frames move and size with the keys their system menu shows.
        if (key == vk::F7) return deliver(af::SysCommand, sc::Move);
        if (key == vk::F8) return deliver(af::SysCommand, sc::Size);
    }
    // A movable message box moves with the key its system menu shows.
    if (hasSys && f->frame->msgbox && mods == kc::Alt && key == vk::F7) return deliver(af::SysCommand, sc::Move);
}

}  // namespace detail
}  // namespace gx
