// Entry fields: one line of text the user types. Typed characters are added at the end of the
// text, Backspace takes the last one away; the text is the window's text (SetText, GetText).
// Every change notifies the owner (notify::Changed). The field shows its text with the room
// left marked by '_', the end of a longer text when it does not fit.
#include "platform/window/look.h"

namespace gx::detail {

namespace {

constexpr std::size_t kMaxEntryBytes = 255;

void AppendUtf8(std::string& s, char32_t cp) {
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Changes the text under the lock; answers whether it changed, and the control to notify.
bool Edit(Window h, char32_t add, bool backspace, Window& target, std::uint32_t& id) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(h);
    if (!w || !EnabledL(w)) return false;
    if (backspace) {
        if (w->text.empty()) return false;
        std::size_t cut = w->text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(w->text[cut]) & 0xC0) == 0x80) --cut;
        w->text.resize(cut);
    } else {
        std::string more;
        AppendUtf8(more, add);
        if (w->text.size() + more.size() > kMaxEntryBytes) return false;
        w->text += more;
    }
    target = NotifyTargetL(w);
    id = w->id;
    ChangedL();
    return true;
}

}  // namespace

Reply EntryProc(Window h, MessageId m, Param param1, Param param2) {
    if (m == msg::FocusChanged || m == msg::Enable) {
        std::lock_guard lk(S().mu);
        ChangedL();
        return 0;
    }
    if (m != msg::Char || !IsKeyDown(param1)) return DefaultWindowProc(h, m, param1, param2);
    const std::uint16_t flags = Low16(param1);
    const std::uint16_t vkey = VirtualKeyOf(param1, param2);
    const char32_t ch = (flags & keyflag::Char) ? Low16(param2) : 0;
    const bool plain = !(flags & (keyflag::Ctrl | keyflag::Alt));
    bool backspace = plain && vkey == key::Backspace;
    if (!backspace && !(plain && ch >= 0x20 && ch != 0x7F && (vkey == 0 || vkey == key::Space)))
        return DefaultWindowProc(h, m, param1, param2);
    Window target;
    std::uint32_t id = 0;
    if (Edit(h, ch, backspace, target, id))
        Send(target, msg::Notify, MakeParam(static_cast<std::uint16_t>(id), notify::Changed), HandleParam(h));
    return 1;
}

void DrawEntry(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip) {
    const bool enabled = EnabledL(w);
    const bool focus = S().focus == w->h;
    CellRect cl = r.Intersect(clip);
    const int y = r.r0 + (r.r1 - r.r0 - 1) / 2;
    const int width = r.c1 - r.c0;
    std::u32string text = FromUtf8(w->text);
    // With the focus one cell stays free behind the text, for the cursor.
    const int room = std::max(0, focus ? width - 1 : width);
    if (static_cast<int>(text.size()) > room) text.erase(0, text.size() - static_cast<std::size_t>(room));
    const std::uint8_t fg = enabled ? kText : kDisabled;
    const std::uint8_t bg = col::Cyan;
    int c = r.c0;
    for (char32_t ch : text) fb.Put(c++, y, ch, fg, bg, 0, cl);
    for (; c < r.c1; ++c) fb.Put(c, y, U'_', fg, bg, enabled ? 0 : cattr::Dim, cl);
}

}  // namespace gx::detail
