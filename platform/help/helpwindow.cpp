// The help window: a frame with the panel's title, its text wrapped and scrolled, and a line
// of keys at the bottom. The index lists the library's panels, and the help manager's own
// "Using help", by title to choose from.
#include <algorithm>
#include <cctype>
#include <new>

#include "platform/help/internal.h"
#include "platform/help/layout.h"

namespace help::detail {

namespace {

// Shows a library panel, the index or a built-in usage text on a grid of fixed-size cells, with a
// history of views that Esc steps back through. ShowView is the way in: it creates the window if
// there is none, pushes a View, has LayOut turn it into lines and only then shows the frame. Paint
// and the scrolling keys measure the window, call LayOut and then Clamp, in that order, because
// Clamp reads the line count that LayOut leaves in the Instance. LayOut reuses its lines while
// panel and width stay the same.
constexpr int kCellW = 8, kCellH = 16;
// Charged on top of each line's length, so that short lines count against the memory limit too:
// 1000 empty lines cost 32000 bytes.
constexpr std::size_t kLineOverhead = 32;   // bytes counted per laid-out line

const char kUsingTitle[] = "Using help";
const char kUsingText[] =
    "The help window shows information about the program you are working with. The line at "
    "the top names the topic; the text below it can be longer than the window.\n"
    "\n"
    "|  Up, Down      scroll the text by one line\n"
    "|  PgUp, PgDn    scroll the text by one page\n"
    "|  Home, End     go to the beginning or the end of the text\n"
    "|  Esc           go back to the index, or close this window\n"
    "|  F1            show this information\n"
    "\n"
    "The program's Help menu leads to the other kinds of help:\n"
    "- The help index lists every topic. Choose one with Up and Down and press Enter to read "
    "it; Esc then brings you back to the index.\n"
    "- General help describes the window you are working in.\n"
    "- Keys help lists the keys the program understands.\n"
    "\n"
    "In most windows, F1 shows help for what you are doing.";
const char kIndexTitle[] = "Help index";

struct Geometry {
    int rows = 0, cols = 0;
    int textTop = 2;    // first row of the text
    int textRows = 0;   // rows of text
};

// Converts the client area from pixels to whole cells, dropping partial ones. The height is top
// minus bottom because y grows upward. A client of 20 rows gives 20 - 2 - 1 = 17 text rows, the 1
// being the row of keys.
Geometry Measure(gx::Window client) {
    gx::Rect r{};
    gx::GetBounds(client, &r);
    Geometry g;
    g.rows = (r.top - r.bottom) / kCellH;
    g.cols = (r.right - r.left) / kCellW;
    // A low window gives up the blank row under the title first: 3 rows leave one text row, and 1
    // row leaves none.
    if (g.rows < 4) g.textTop = g.rows >= 2 ? 1 : 0;
    g.textRows = std::max(0, g.rows - g.textTop - 1);
    return g;
}

// Two columns are kept free, the left one being the cell where Paint starts its rows. The minimum
// of 4 keeps the wrapping width positive in a very narrow window.
int TextWidth(const Geometry& g) { return std::max(4, g.cols - 2); }

std::string Lower(const std::string& s) {
    std::string o = s;
    for (char& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return o;
}

// The title an index entry shows.
const std::string& IndexTitle(const Instance& in, std::uint32_t panel) {
    static const std::string usingTitle = kUsingTitle;
    return panel == panel::UsingHelp ? usingTitle : in.library.Find(panel)->title;
}

// The index: the library's panels and the help manager's own "Using help", by title. A library
// panel of that title (the item help of an application's "Using help" command) gives way to
// it, so that the index entry shows what the command shows.
const std::vector<std::uint32_t>& IndexOrder(Instance& in) {
    if (in.indexOrder.empty()) {
        const std::string usingTitle = Lower(kUsingTitle);
        for (const Panel& p : in.library.panels)
            if (Lower(p.title) != usingTitle) in.indexOrder.push_back(p.number);
        in.indexOrder.push_back(panel::UsingHelp);
        std::stable_sort(in.indexOrder.begin(), in.indexOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
            return Lower(IndexTitle(in, a)) < Lower(IndexTitle(in, b));
        });
    }
    return in.indexOrder;
}

bool Exists(const Instance& in, std::uint32_t panel) {
    if (panel == panel::UsingHelp) return true;
    if (panel == panel::Index) return !in.library.panels.empty();
    return in.library.Find(panel) != nullptr;
}

std::string FrameTitle(const Instance& in, std::uint32_t panel) {
    std::string t = in.windowTitle;
    if (in.showPanelId && panel != panel::Index && panel != panel::UsingHelp) t += " - Panel " + std::to_string(panel);
    return t;
}

void Clamp(Instance& in, const Geometry& g) {
    if (in.history.empty()) return;
    View& v = in.history.back();
    int n = static_cast<int>(in.laid.lines.size());
    if (v.panel == panel::Index) {
        v.selected = std::clamp(v.selected, 0, std::max(0, n - 1));
        if (v.selected < v.top) v.top = v.selected;
        if (g.textRows > 0 && v.selected >= v.top + g.textRows) v.top = v.selected - g.textRows + 1;
    }
    v.top = std::clamp(v.top, 0, std::max(0, n - g.textRows));
}

// Shows the panel a link leads to; the help window's history keeps the way back.
void FollowLink(Instance& in, int link) {
    if (link < 0 || link >= static_cast<int>(in.laid.links.size())) return;
    const std::uint32_t target = in.laid.links[static_cast<std::size_t>(link)];
    if (!in.library.Find(target) || ShowView(in, View{target}, false) != error::Ok)
        gx::Alarm(gx::alarm::Error);   // a library made by hand may name a panel it lacks
}

void Paint(gx::Window h) {
    gx::Rect r{};
    gx::Canvas ps = gx::BeginPaint(h, {}, &r);
    gx::Rect all{};
    gx::GetBounds(h, &all);
    gx::FillRect(ps, &all, gx::colour::WindowBackground);
    std::shared_ptr<Instance> in = Find(h);
    if (in && !in->history.empty()) {
        Geometry g = Measure(h);
        auto row = [&](int n, const std::string& text) {
            if (n >= 0 && n < g.rows)
                gx::DrawText(ps, kCellW, all.top - (n + 1) * kCellH, text.c_str(), gx::colour::WindowText,
                               gx::colour::WindowBackground);
        };
        bool fits = LayOut(*in, TextWidth(g)) == error::Ok;
        Clamp(*in, g);
        const View& v = in->history.back();
        std::string title, text;
        PanelContent(*in, v.panel, title, text);
        row(0, title);
        if (!fits) {
            row(g.textTop, "(not enough memory to show this panel)");
        } else {
            for (int i = 0; i < g.textRows && v.top + i < static_cast<int>(in->laid.lines.size()); ++i) {
                const LaidOutLine& line = in->laid.lines[static_cast<std::size_t>(v.top + i)];
                if (v.panel == panel::Index) {
                    row(g.textTop + i, (v.top + i == v.selected ? "> " : "  ") + line.text);
                    continue;
                }
                row(g.textTop + i, line.text);
                // Links in blue, the chosen one reversed.
                for (const LinkSpan& s : line.links) {
                    const bool chosen = static_cast<int>(s.link) == v.link;
                    gx::DrawText(ps, kCellW * (1 + s.column), all.top - (g.textTop + i + 1) * kCellH,
                                 SpanText(line, s).c_str(), chosen ? gx::colour::White : gx::colour::Blue,
                                 chosen ? gx::colour::Blue : gx::colour::WindowBackground);
                }
            }
        }
        std::string keys = v.panel == panel::Index ? "Enter=Show  Up/Down=Choose  Esc=Close"
                           : !in->laid.links.empty() ? (in->history.size() > 1 ? "Esc=Back  Tab=Next link  Enter=Follow"
                                                                          : "Esc=Close  Tab=Next link  Enter=Follow")
                           : in->history.size() > 1 ? "Esc=Back  Up/Down/PgUp/PgDn=Scroll"
                                                     : "Esc=Close  Up/Down/PgUp/PgDn=Scroll";
        int n = static_cast<int>(in->laid.lines.size());
        if (fits && n > g.textRows && g.textRows > 0) {
            std::string where = "Lines " + std::to_string(v.top + 1) + "-" +
                                std::to_string(std::min(n, v.top + g.textRows)) + " of " + std::to_string(n);
            int gap = g.cols - 2 - static_cast<int>(keys.size() + where.size());
            keys += std::string(static_cast<std::size_t>(std::max(2, gap)), ' ') + where;
        }
        if (g.rows >= 2) row(g.rows - 1, keys);
    }
    gx::EndPaint(ps);
}

// Keys of the help window; answers true when the key was the help window's.
bool Key(gx::Window h, std::uint16_t vkey) {
    std::shared_ptr<Instance> in = Find(h);
    if (!in || in->history.empty()) return false;
    Geometry g = Measure(h);
    View& v = in->history.back();
    const int page = std::max(1, g.textRows);
    const bool index = v.panel == panel::Index;
    int& pos = index ? v.selected : v.top;
    switch (vkey) {
    case gx::key::Up: pos -= 1; break;
    case gx::key::Down: pos += 1; break;
    case gx::key::PageUp:
        pos -= page;
        if (index) v.top -= page;
        break;
    case gx::key::PageDown:
        pos += page;
        if (index) v.top += page;
        break;
    case gx::key::Home: pos = 0; break;
    case gx::key::End: pos = static_cast<int>(in->laid.lines.size()); break;
    case gx::key::Tab:
    case gx::key::Backtab: {
        const int n = static_cast<int>(in->laid.links.size());
        if (index || n == 0) return false;
        const int step = vkey == gx::key::Tab ? 1 : -1;
        v.link = v.link < 0 ? (step > 0 ? 0 : n - 1) : (v.link + step + n) % n;
        const int line = LineOfLink(in->laid, static_cast<std::size_t>(v.link));
        if (line < v.top || line >= v.top + page) v.top = std::max(0, line - page / 3);
        break;
    }
    case gx::key::Enter:
    case gx::key::PadEnter: {
        if (!index) {
            FollowLink(*in, v.link);
            return true;
        }
        const auto& order = IndexOrder(*in);
        if (v.selected >= 0 && v.selected < static_cast<int>(order.size())) {
            std::uint32_t rc = ShowView(*in, View{order[static_cast<std::size_t>(v.selected)]}, false);
            if (rc != error::Ok) return true;
        }
        return true;
    }
    case gx::key::Esc:
        if (in->history.size() > 1) {
            in->history.pop_back();
            in->shownPanel = in->history.back().panel;
            in->laidOutPanel = 0;
            gx::SetText(in->helpFrame, FrameTitle(*in, in->history.back().panel).c_str());
            gx::Invalidate(h, nullptr, false);
        } else {
            CloseHelpWindow(*in);
        }
        return true;
    default: return false;
    }
    LayOut(*in, TextWidth(g));
    Clamp(*in, g);
    gx::Invalidate(h, nullptr, false);
    return true;
}

gx::Reply TextProc(gx::Window h, gx::MessageId m, gx::Param param1, gx::Param param2) {
    switch (m) {
    case gx::msg::Paint: Paint(h); return 0;
    case gx::msg::Char: {
        std::uint16_t fl = gx::Low16(param1);
        if ((fl & gx::keyflag::Release) || !(fl & gx::keyflag::VirtualKey)) return 0;
        if (fl & (gx::keyflag::Alt | gx::keyflag::Ctrl)) break;
        if (Key(h, gx::High16(param2))) return 1;
        break;
    }
    case gx::msg::Close: {
        // Closing the help window (its system menu) ends only the help window.
        if (std::shared_ptr<Instance> in = Find(h)) CloseHelpWindow(*in);
        return 0;
    }
    case gx::msg::Size: {
        if (std::shared_ptr<Instance> in = Find(h)) in->laidOutWidth = -1;
        gx::Invalidate(h, nullptr, false);
        return 0;
    }
    case gx::msg::ButtonDown: {
        gx::SetFocus(h);
        // A click on a link follows it.
        std::shared_ptr<Instance> in = Find(h);
        if (!in || in->history.empty() || in->history.back().panel == panel::Index) return 1;
        gx::Rect r{};
        gx::GetBounds(h, &r);
        const Geometry g = Measure(h);
        const int col = gx::Low16(param1) / kCellW - 1;
        const int line = in->history.back().top + (r.top - 1 - gx::High16(param1)) / kCellH - g.textTop;
        if (line < 0 || line >= static_cast<int>(in->laid.lines.size())) return 1;
        for (const LinkSpan& s : in->laid.lines[static_cast<std::size_t>(line)].links)
            if (col >= s.column && col < s.column + s.chars) {
                in->history.back().link = static_cast<int>(s.link);
                FollowLink(*in, static_cast<int>(s.link));
                break;
            }
        return 1;
    }
    default: break;
    }
    return gx::DefaultWindowProc(h, m, param1, param2);
}

// Creates the frame without showing it and records its handles; ShowView makes it visible once the
// panel has been laid out. The focus is read first, so that CloseHelpWindow can give it back.
bool CreateHelpWindow(Instance& in, std::uint32_t panel) {
    gx::Window focus = gx::GetFocus();
    RegisterTextClass(in.anchor);
    std::uint32_t flags = gx::frameflag::TitleBar | gx::frameflag::SystemMenu | gx::frameflag::SizeBorder;
    gx::Window client{};
    gx::Window frame = gx::CreateFrame(gx::kDesktop, 0, &flags, kTextClass, FrameTitle(in, panel).c_str(), 0,
                                         nullptr, kHelpFrameId, &client);
    // A frame without a client cannot show text, so it is destroyed and the Instance stays
    // unchanged.
    if (!frame || !client) {
        if (frame) gx::DestroyWindow(frame);
        return false;
    }
    in.helpFrame = frame;
    in.helpClient = client;
    in.returnFocus = focus;
    in.laidOutWidth = -1;
    // Centred on the screen: 64 by 20 cells, less on a small screen.
    int sw = gx::SystemValue(gx::sysvalue::ScreenWidth);
    int sh = gx::SystemValue(gx::sysvalue::ScreenHeight);
    // A screen 320 pixels wide has 40 cells, so the window gets 36, or 288 pixels. The lower
    // bounds of 16 by 6 cells hold even if the screen is smaller than that.
    int cx = std::min(64 * kCellW, std::max(16 * kCellW, (sw / kCellW - 4) * kCellW));
    int cy = std::min(20 * kCellH, std::max(6 * kCellH, (sh / kCellH - 2) * kCellH));
    // Dividing and multiplying by the cell size rounds the position down to a cell boundary: 244
    // becomes 240.
    int x = (sw - cx) / 2 / kCellW * kCellW;
    int y = (sh - cy) / 2 / kCellH * kCellH;
    gx::PlaceWindow(frame, gx::kTop, x, y, cx, cy, gx::place::Move | gx::place::Size | gx::place::ZOrder);
    return true;
}

}  // namespace

void RegisterTextClass(gx::Anchor anchor) { gx::RegisterWindowClass(anchor, kTextClass, TextProc, gx::classstyle::SizeRedraw, 0); }

// For the index the text stays empty, because its lines come from IndexOrder in LayOut. An unknown
// panel number leaves title and text untouched.
bool PanelContent(const Instance& in, std::uint32_t panel, std::string& title, std::string& text) {
    if (panel == panel::UsingHelp) {
        title = kUsingTitle;
        text = kUsingText;
        return true;
    }
    if (panel == panel::Index) {
        title = kIndexTitle;
        text.clear();
        return !in.library.panels.empty();
    }
    const Panel* p = in.library.Find(panel);
    if (!p) return false;
    title = p->title;
    text = p->text;
    return true;
}

std::uint32_t LayOut(Instance& in, int width) {
    if (in.history.empty()) return error::Ok;
    std::uint32_t panel = in.history.back().panel;
    if (panel == in.laidOutPanel && width == in.laidOutWidth) return error::Ok;
    try {
        LaidOutPanel laid;
        if (panel == panel::Index) {
            for (std::uint32_t n : IndexOrder(in)) laid.lines.push_back(LaidOutLine{IndexTitle(in, n), {}});
        } else {
            std::string title, text;
            if (!PanelContent(in, panel, title, text)) return error::PanelNotFound;
            laid = LayoutPanel(text, width);
        }
        std::uint64_t bytes = in.libraryBytes;
        for (const LaidOutLine& l : laid.lines) bytes += l.text.size() + l.links.size() * sizeof(LinkSpan) + kLineOverhead;
        if (bytes > MemoryLimit()) {
            in.laid = {};
            in.laidOutPanel = 0;
            return error::NoMemory;
        }
        in.laid = std::move(laid);
        in.laidOutPanel = panel;
        in.laidOutWidth = width;
        return error::Ok;
    } catch (const std::bad_alloc&) {
        in.laid = {};
        in.laidOutPanel = 0;
        return error::NoMemory;
    }
}

// With fresh set the view replaces the history, so Esc closes the window; otherwise it goes on top
// and Esc returns to the view before. A missing panel is refused before any window is created.
std::uint32_t ShowView(Instance& in, const View& view, bool fresh) {
    if (!Exists(in, view.panel)) return error::PanelNotFound;
    bool created = false;
    // The window may be gone although its handle is still stored, so that is checked too, and a
    // new one is made.
    if (!in.helpFrame.load() || !gx::IsWindow(in.anchor, in.helpFrame)) {
        in.helpFrame = in.helpClient = gx::Window{};
        if (!CreateHelpWindow(in, view.panel)) return error::DisplayFailed;
        created = true;
    }
    // Kept so that a failed layout can put the earlier views back.
    std::vector<View> saved = in.history;
    if (fresh) in.history.clear();
    in.history.push_back(view);
    in.shownPanel = view.panel;
    std::uint32_t rc = LayOut(in, TextWidth(Measure(in.helpClient)));
    if (rc != error::Ok) {
        in.history = std::move(saved);
        in.laidOutPanel = 0;
        // A window made for this request has nothing else to show and is closed again; one that
        // was already open stays.
        if (created) CloseHelpWindow(in);
        return rc;
    }
    gx::SetText(in.helpFrame, FrameTitle(in, view.panel).c_str());
    gx::Invalidate(in.helpClient, nullptr, false);
    gx::PlaceWindow(in.helpFrame, gx::kTop, 0, 0, 0, 0, gx::place::Show | gx::place::ZOrder | gx::place::Activate);
    gx::SetActiveWindow(in.helpFrame);
    gx::SetFocus(in.helpClient);
    return error::Ok;
}

void CloseHelpWindow(Instance& in) {
    gx::Window frame = in.helpFrame;
    gx::Window back = in.returnFocus;
    in.helpFrame = in.helpClient = gx::Window{};
    in.history.clear();
    in.shownPanel = 0;
    in.laid = {};
    in.laidOutPanel = 0;
    in.returnFocus = {};
    if (!frame) return;
    gx::DestroyWindow(frame);
    if (back && gx::IsWindow(in.anchor, back)) {
        gx::SetActiveWindow(back);
        gx::SetFocus(back);
    }
}

}  // namespace help::detail
