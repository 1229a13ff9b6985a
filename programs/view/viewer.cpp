// The viewer's windows. What they show comes from the book model (book.h); these only draw it
// and turn keys and clicks into its steps.
//
//   contents pane (#10)    Up/Down/PgUp/PgDn/Home/End choose, Enter shows the topic
//   topic pane (#20)       Up/Down/PgUp/PgDn/Home/End scroll, Tab/Shift+Tab choose a link,
//                          Enter follows it (a click too), Backspace goes back
//   everywhere             F2 contents, F6 the other pane, Ctrl+F search, Alt+Left back,
//                          Alt+Right forward, F1 help, F3 exit
//
// The topic pane's window text is the topic's title and the contents pane's what it lists, so
// scenarios and the task list see them.
#include "programs/view/viewer.h"

#include <algorithm>
#include <string>

#include "platform/help/help.h"
#include "platform/kernel/sysinfo.h"
#include "platform/window/gx.h"
#include "programs/view/resources.h"

namespace view {

namespace {

using namespace gx;

// Runs the reader as one frame whose client holds two panes, both served by PaneProc, above a row
// of status text. RunViewer fills the shared state g, builds the windows and dispatches messages
// until the loop ends. Keys, clicks and commands change g and invalidate windows; painting reads
// g, lays the topic out again if the width changed, and clamps the scroll positions. A newly
// chosen topic goes through Open, which records it in the history, while Back and Forward move the
// history themselves and call Present alone. A search swaps the left list's source and places the
// panes again.
constexpr int kCellW = 8, kCellH = 16;
constexpr int kContentsCols = 26;   // with its separator column
constexpr const char* kPaneClass = "ViewerPane";
constexpr const char* kClientClass = "ViewerClient";
// The viewer's help library, on the boot drive.
std::string HelpLibrary() { return std::string(1, krn::BootDrive()) + ":\\VYR\\HELP\\VIEW.HLP"; }

// The window procedures are handed no pointer to the viewer, so they share this one instance. It
// allows one viewer in a process.
struct ViewerState {
    Anchor anchor{};
    Window frame{}, client{}, contentsPane{}, topicPane{};
    Window helpInstance{};
    Shelf shelf;
    History history;
    std::vector<ContentsEntry> contents;
    // The left pane lists the contents, or the results of the last search.
    bool showingResults = false;
    // The word that gave the results listed. It is set only once a search has hits, so the header
    // keeps matching the list when a later search finds nothing.
    std::string query;
    std::vector<std::size_t> results;
    // Indexes into whichever list is showing, not topic numbers; ListTopic turns one into a topic.
    int listSelected = 0, listTop = 0;
    // The topic shown, laid out for the pane.
    std::size_t topic = kNoTopic;
    help::LaidOutPanel laid;
    // The width laid was made for. TopicTextWidth answers at least 4, so -1 matches no width and
    // forces a new layout.
    int laidWidth = -1;
    int top = 0;         // first text line shown
    int link = -1;       // the chosen link, -1 none
    std::string searchWord;   // what the search dialog was given
} g;

struct Cells {
    int cols = 0, rows = 0, topY = 0;
};
// The window's size in whole cells, a partial cell being dropped: 640 by 400 gives 80 columns and
// 25 rows. The top edge is kept because y grows upwards while rows count down.
Cells Measure(Window h) {
    Rect r{};
    GetBounds(h, &r);
    return Cells{(r.right - r.left) / kCellW, (r.top - r.bottom) / kCellH, r.top};
}
// Draws text at a cell of a window (row 0 at the top).
void Put(Canvas ps, const Cells& c, int col, int row, const std::string& text, std::int32_t fg, std::int32_t bg) {
    // With topY 400, row 0 is drawn at y 384 and row 24 at y 0. Rows outside the window are
    // skipped; columns are not checked, so callers keep the text to the width.
    if (row >= 0 && row < c.rows) DrawText(ps, col * kCellW, c.topY - (row + 1) * kCellH, text.c_str(), fg, bg);
}
void FillRow(Canvas ps, const Cells& c, int col, int row, int cols, std::int32_t bg) {
    Rect r{col * kCellW, c.topY - (row + 1) * kCellH, (col + cols) * kCellW, c.topY - row * kCellH};
    FillRect(ps, &r, bg);
}

// Cuts a UTF-8 text to `cols` characters.
std::string Cut(const std::string& s, int cols) {
    int n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Counts only bytes that start a character, and cuts before the first one past the limit.
        // "añb" cut to 2 keeps three bytes, "añ", so no character is split.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n++ == cols) return s.substr(0, i);
    }
    return s;
}

// --- The left pane's list ------------------------------------------------------------------

int ListSize() { return static_cast<int>(g.showingResults ? g.results.size() : g.contents.size()); }
std::size_t ListTopic(int i) {
    // Also the test for an empty list, where no index is valid; key and click handling rely on
    // kNoTopic here.
    if (i < 0 || i >= ListSize()) return kNoTopic;
    return g.showingResults ? g.results[static_cast<std::size_t>(i)] : g.contents[static_cast<std::size_t>(i)].topic;
}
std::string Found() { return std::to_string(g.results.size()) + (g.results.size() == 1 ? " topic" : " topics"); }
// What the list shows, as its window text.
std::string ListHeader() { return g.showingResults ? "Search \"" + g.query + "\": " + Found() : "Contents"; }

void PaintContents(Window h) {
    Rect all{};
    Canvas ps = BeginPaint(h, {}, &all);
    GetBounds(h, &all);
    FillRect(ps, &all, colour::WindowBackground);
    Cells c = Measure(h);
    const int width = c.cols - 1;   // the last column separates the panes
    for (int row = 0; row < c.rows; ++row) Put(ps, c, width, row, "│", colour::WindowText, colour::WindowBackground);
    if (g.showingResults) {
        Put(ps, c, 1, 0, Cut("Search: " + g.query, width - 1), colour::WindowText, colour::WindowBackground);
        Put(ps, c, 1, 1, Cut(Found() + " found", width - 1), colour::WindowText, colour::WindowBackground);
    } else {
        Put(ps, c, 1, 0, "Contents", colour::WindowText, colour::WindowBackground);
    }
    const int rows = std::max(1, c.rows - 2);
    // The list may have been replaced since the choice was made. With an empty list the upper
    // bound is 0, not -1.
    g.listSelected = std::clamp(g.listSelected, 0, std::max(0, ListSize() - 1));
    if (g.listSelected < g.listTop) g.listTop = g.listSelected;
    // Scrolls just far enough: with 10 rows, top 0 and entry 12 chosen, top becomes 3 and the
    // choice stands on the last row.
    if (g.listSelected >= g.listTop + rows) g.listTop = g.listSelected - rows + 1;
    for (int i = 0; i < rows && g.listTop + i < ListSize(); ++i) {
        const int at = g.listTop + i;
        const Topic& t = g.shelf.Topics()[ListTopic(at)];
        const int level = g.showingResults ? 0 : g.contents[static_cast<std::size_t>(at)].level;
        // The ">" marks the choice even while the other pane has the focus; the blue bar below
        // appears only with the focus here. A section is indented by two spaces, and results are
        // not indented, as they may come from anywhere in the books.
        std::string line = (at == g.listSelected ? "> " : "  ") + std::string(static_cast<std::size_t>(level) * 2, ' ') + t.title;
        const bool chosen = at == g.listSelected && GetFocus() == h;
        if (chosen) FillRow(ps, c, 0, 2 + i, width, colour::Blue);
        Put(ps, c, 0, 2 + i, Cut(line, width), chosen ? colour::White : colour::WindowText,
            chosen ? colour::Blue : colour::WindowBackground);
    }
    EndPaint(ps);
}

// --- The topic ------------------------------------------------------------------------------

int TopicTextWidth() { return std::max(4, Measure(g.topicPane).cols - 2); }
int TopicTextRows() { return std::max(1, Measure(g.topicPane).rows - 2); }

void LayOut() {
    const int width = TopicTextWidth();
    // The test looks at the width alone, so whoever changes the topic must also reset laidWidth,
    // as Present does, or the old text stays.
    if (g.topic == kNoTopic || width == g.laidWidth) return;
    g.laid = g.shelf.Layout(g.topic, width);
    g.laidWidth = width;
}

void UpdateMenu() {
    // Called from Present, after the history has moved, so the two items match what Back and
    // Forward can do.
    Window menu = ChildById(g.frame, frameid::Menu);
    EnableMenuItem(menu, cmd::Back, g.history.CanGoBack());
    EnableMenuItem(menu, cmd::Forward, g.history.CanGoForward());
}

void Refresh() {
    SetText(g.contentsPane, ListHeader().c_str());
    // The client is drawn again too, because its status row depends on the chosen link and the
    // scroll position.
    Invalidate(g.client, nullptr, true);
    Invalidate(g.contentsPane, nullptr, false);
    Invalidate(g.topicPane, nullptr, false);
}

// Shows a topic (already in the history or not).
void Present(std::size_t topic) {
    // kNoTopic is the largest std::size_t, so this refuses it as well.
    if (topic >= g.shelf.Topics().size()) return;
    g.topic = topic;
    g.laidWidth = -1;
    g.top = 0;
    g.link = -1;
    LayOut();
    SetText(g.topicPane, g.shelf.Topics()[topic].title.c_str());
    // Moves the list's choice to the topic shown, which keeps the contents in step when a link or
    // Back led there. With results listed the choice stays, as the topic need not be among them.
    if (!g.showingResults)
        for (std::size_t i = 0; i < g.contents.size(); ++i)
            if (g.contents[i].topic == topic) g.listSelected = static_cast<int>(i);
    UpdateMenu();
    Refresh();
}

void Open(std::size_t topic) {
    if (topic >= g.shelf.Topics().size()) return;
    // Recorded before Present, which sets the Back and Forward items from the history.
    g.history.Visit(topic);
    Present(topic);
}

void ChooseLink(int step) {
    const int n = static_cast<int>(g.laid.links.size());
    if (n == 0) {
        Alarm(alarm::Warning);
        return;
    }
    // The first step takes the first link, or the last when going backwards; later steps wrap
    // round. With 3 links, -1 from link 0 gives (0 - 1 + 3) % 3 = 2.
    g.link = g.link < 0 ? (step > 0 ? 0 : n - 1) : (g.link + step + n) % n;
    const int line = help::LineOfLink(g.laid, static_cast<std::size_t>(g.link)), rows = TopicTextRows();
    if (line < g.top || line >= g.top + rows) g.top = std::max(0, line - rows / 3);
    Refresh();
}

void Follow(int link) {
    if (link < 0 || link >= static_cast<int>(g.laid.links.size())) return;
    // A link holds a panel number, which is looked up in the book of the topic shown, since books
    // on one shelf may use the same numbers.
    const std::size_t target = g.shelf.FindPanel(g.topic, g.laid.links[static_cast<std::size_t>(link)]);
    if (target == kNoTopic) {
        Alarm(alarm::Error);   // a book made by hand may name a panel it lacks
        return;
    }
    Open(target);
}

void PaintTopic(Window h) {
    Rect all{};
    Canvas ps = BeginPaint(h, {}, &all);
    GetBounds(h, &all);
    FillRect(ps, &all, colour::WindowBackground);
    Cells c = Measure(h);
    if (g.topic != kNoTopic) {
        // A size change only marks the layout as stale; the work is done here, when the pane is
        // next drawn.
        LayOut();
        const int rows = TopicTextRows();
        const int n = static_cast<int>(g.laid.lines.size());
        // A new layout may have fewer lines than the old one. With 30 lines and 20 rows top is at
        // most 10, so the last page stays full.
        g.top = std::clamp(g.top, 0, std::max(0, n - rows));
        Put(ps, c, 1, 0, Cut(g.shelf.Topics()[g.topic].title, c.cols - 2), colour::WindowText, colour::WindowBackground);
        for (int i = 0; i < rows && g.top + i < n; ++i) {
            const help::LaidOutLine& line = g.laid.lines[static_cast<std::size_t>(g.top + i)];
            // The whole line goes first and its links are drawn over it, so the order matters.
            // Both start one column in for the margin, and two rows down, below the title and a
            // blank row.
            Put(ps, c, 1, 2 + i, line.text, colour::WindowText, colour::WindowBackground);
            // Links in blue, the chosen one reversed.
            for (const help::LinkSpan& s : line.links) {
                const bool chosen = static_cast<int>(s.link) == g.link;
                Put(ps, c, 1 + s.column, 2 + i, help::SpanText(line, s), chosen ? colour::White : colour::Blue,
                    chosen ? colour::Blue : colour::WindowBackground);
            }
        }
    }
    EndPaint(ps);
}

// The line of keys under the panes, or where the chosen link leads.
std::string StatusText(int cols) {
    std::string left;
    // Present resets link with each topic, so an index of 0 or more belongs to the links in laid.
    if (g.link >= 0 && g.topic != kNoTopic) {
        const std::size_t target = g.shelf.FindPanel(g.topic, g.laid.links[static_cast<std::size_t>(g.link)]);
        left = "Enter: go to " + (target == kNoTopic ? std::string("(a topic not in this book)") : "\"" + g.shelf.Topics()[target].title + "\"");
    } else {
        left = "F1=Help F2=Contents F6=Pane Ctrl+F=Search Alt+Left=Back F3=Exit";
    }
    std::string right;
    const int n = static_cast<int>(g.laid.lines.size()), rows = TopicTextRows();
    if (g.topic != kNoTopic && n > rows)
        right = std::to_string(g.top + 1) + "-" + std::to_string(std::min(n, g.top + rows)) + "/" + std::to_string(n);
    // One column stays free at each end. At 80 columns the key list takes 63 and "1-20/57" takes
    // 7, leaving a gap of 8; at 72 columns the gap is 0 and the position is left out.
    const int gap = cols - 2 - static_cast<int>(help::TextChars(left) + right.size());
    if (right.empty() || gap < 1) return Cut(left, cols - 2);
    return left + std::string(static_cast<std::size_t>(gap), ' ') + right;
}

// --- Keys and clicks --------------------------------------------------------------------------

bool ContentsKey(std::uint16_t vkey) {
    // Answers whether the key was used; PaneProc hands the others to the default procedure. A page
    // is the rows below the two header rows, as in PaintContents.
    const int page = std::max(1, Measure(g.contentsPane).rows - 2);
    switch (vkey) {
    case key::Up: --g.listSelected; break;
    case key::Down: ++g.listSelected; break;
    case key::PageUp: g.listSelected -= page; break;
    case key::PageDown: g.listSelected += page; break;
    case key::Home: g.listSelected = 0; break;
    case key::End: g.listSelected = ListSize() - 1; break;
    case key::Enter:
    case key::PadEnter:
        // On an empty list Enter does nothing but still counts as used.
        if (ListTopic(g.listSelected) != kNoTopic) {
            Open(ListTopic(g.listSelected));
            SetFocus(g.topicPane);
        }
        return true;
    default: return false;
    }
    // The cases above may step past either end: Up from 0 gives -1, and End on an empty list gives
    // -1 too. Both become 0 here.
    g.listSelected = std::clamp(g.listSelected, 0, std::max(0, ListSize() - 1));
    Invalidate(g.contentsPane, nullptr, false);
    return true;
}

bool TopicKey(std::uint16_t vkey) {
    const int page = TopicTextRows();
    switch (vkey) {
    case key::Up: --g.top; break;
    case key::Down: ++g.top; break;
    case key::PageUp: g.top -= page; break;
    case key::PageDown: g.top += page; break;
    case key::Home: g.top = 0; break;
    // One past the last line on purpose; the clamp below makes it the last full page. With 57
    // lines and a page of 20, top becomes 37.
    case key::End: g.top = static_cast<int>(g.laid.lines.size()); break;
    case key::Tab: ChooseLink(1); return true;
    case key::Backtab: ChooseLink(-1); return true;
    case key::Enter:
    case key::PadEnter:
        if (g.link >= 0) Follow(g.link);
        return true;
    case key::Backspace:
        // History::Back has already moved the current topic, so Present is called and not Open,
        // which would record a new visit and forget the way forward.
        if (g.history.CanGoBack()) Present(g.history.Back());
        return true;
    default: return false;
    }
    g.top = std::clamp(g.top, 0, std::max(0, static_cast<int>(g.laid.lines.size()) - page));
    Refresh();
    return true;
}

// A click on a pane: the entry or the link under the pointer.
void Click(Window h, Param param1) {
    Cells c = Measure(h);
    const int col = Low16(param1) / kCellW;
    // Turns y, counted from the bottom, into a row from the top. With topY 320, y 319 and y 304
    // both give row 0, and y 303 gives row 1; without the -1 the lowest pixel of a row would fall
    // into the next.
    const int row = (c.topY - 1 - static_cast<int>(High16(param1))) / kCellH;
    if (h == g.contentsPane) {
        const int at = g.listTop + row - 2;
        // Rows 0 and 1 are the header. A click below the last entry gives kNoTopic and is ignored.
        if (row >= 2 && ListTopic(at) != kNoTopic) {
            g.listSelected = at;
            Open(ListTopic(at));
        }
        return;
    }
    const int line = g.top + row - 2;
    if (row < 2 || line >= static_cast<int>(g.laid.lines.size())) return;
    // Text starts in column 1, so the margin is taken off before comparing: a span at column 4
    // with 5 characters answers to window columns 5 to 9.
    for (const help::LinkSpan& s : g.laid.lines[static_cast<std::size_t>(line)].links)
        if (col - 1 >= s.column && col - 1 < s.column + s.chars) {
            g.link = static_cast<int>(s.link);
            Follow(g.link);
            return;
        }
}

Reply PaneProc(Window h, MessageId m, Param param1, Param param2) {
    switch (m) {
    case msg::Paint:
        if (h == g.contentsPane) PaintContents(h); else PaintTopic(h);
        return 0;
    case msg::Char: {
        const std::uint16_t fl = Low16(param1);
        // Takes only presses of keys with a virtual code. Releases would move everything twice,
        // and Alt or Ctrl combinations belong to the key table: Alt+Left must not act as a plain
        // Left.
        if ((fl & keyflag::Release) || !(fl & keyflag::VirtualKey) || (fl & (keyflag::Alt | keyflag::Ctrl)))
            break;
        const std::uint16_t vkey = High16(param2);
        if (h == g.contentsPane ? ContentsKey(vkey) : TopicKey(vkey)) return 1;
        break;
    }
    case msg::ButtonDown:
        // The clicked pane gets the focus first. A click in the contents opens the topic but
        // leaves the focus in the list, unlike Enter, which moves it to the text.
        SetFocus(h);
        Click(h, param1);
        return 1;
    case msg::FocusChanged:
        Invalidate(h, nullptr, false);
        return 0;
    case msg::Size:
        // Only marks the layout as stale; LayOut runs when the topic is next painted.
        g.laidWidth = -1;
        Invalidate(h, nullptr, false);
        return 0;
    default: break;
    }
    return DefaultWindowProc(h, m, param1, param2);
}

// --- The search dialog -----------------------------------------------------------------------

Reply SearchProc(Window dlg, MessageId m, Param param1, Param param2) {
    switch (m) {
    case msg::InitDialog: {   // centred on the screen; the field starts empty
        Placement p{};
        GetPlacement(dlg, &p);
        // Dividing and multiplying by the cell size rounds down to a cell edge: a 300 wide dialog
        // on a 640 wide screen gives 170, then 168.
        const int x = (SystemValue(sysvalue::ScreenWidth) - p.width) / 2 / kCellW * kCellW;
        const int y = (SystemValue(sysvalue::ScreenHeight) - p.height) / 2 / kCellH * kCellH;
        PlaceWindow(dlg, kTop, std::max(0, x), std::max(0, y), 0, 0, place::Move);
        SetFocus(ChildById(dlg, kSearchEntry));
        return 1;
    }
    case msg::Command:
        switch (Low16(param1)) {
        case kSearchButton:
        case dialogid::Ok: {
            char word[256];
            GetItemText(dlg, kSearchEntry, sizeof word, word);
            // A blank word would find nothing, so the dialog sounds the alarm and stays open for
            // another try.
            if (std::string_view(word).find_first_not_of(' ') == std::string_view::npos) {
                Alarm(alarm::Warning);
                return 0;
            }
            g.searchWord = word;
            // The 1 is what Search tests for; cancelling gives 0 and leaves searchWord as it was.
            DismissDialog(dlg, 1);
            return 0;
        }
        case kCancelButton:
        case dialogid::Cancel: DismissDialog(dlg, 0); return 0;
        default: return 0;
        }
    default: return DefaultDialogProc(dlg, m, param1, param2);
    }
}

void PlacePanes();

void Search() {
    if (ShowDialog(kDesktop, g.frame, SearchProc, nullptr, kSearchDialog, nullptr) != 1) return;
    std::vector<std::size_t> hits = g.shelf.Search(g.searchWord);
    // Without hits the list, its header and the panes stay as they were.
    if (hits.empty()) {
        const std::string text = "No topic holds \"" + g.searchWord + "\".";
        MessageBox(kDesktop, g.frame, text.c_str(), "Search", kSearchDialog + 1, msgbox::Ok | msgbox::IconInformation | msgbox::Movable);
        return;
    }
    g.showingResults = true;
    g.query = g.searchWord;
    g.results = std::move(hits);
    g.listSelected = g.listTop = 0;
    // Needed after showingResults changes: for a lone plain text file the left pane had no width
    // until now, and it must have one before it takes the focus.
    PlacePanes();
    SetFocus(g.contentsPane);
    Refresh();
}

// --- The client and the frame ----------------------------------------------------------------

// A plain text file alone has nothing to list: its text takes the whole width (a read-me's
// lines then stand as written), and the left pane comes back only for search results.
bool ContentsHidden() {
    const auto& topics = g.shelf.Topics();
    return topics.size() == 1 && topics.front().plain && !g.showingResults;
}

// The pane that takes the keys: the contents, unless they are hidden.
Window ListOrTopicPane() { return ContentsHidden() ? g.topicPane : g.contentsPane; }

void PlacePanes() {
    Rect r{};
    GetBounds(g.client, &r);
    const int w = r.right - r.left, h = r.top - r.bottom - kCellH;   // the last row: the keys
    // At most half the client, rounded down to whole cells. A client 640 wide gives min(208, 320)
    // = 208; one 300 wide gives 144, which is 18 columns.
    const int left = ContentsHidden() ? 0 : std::min(kContentsCols * kCellW, w / 2 / kCellW * kCellW);
    PlaceWindow(g.contentsPane, kTop, 0, kCellH, left, std::max(0, h), place::Move | place::Size);
    PlaceWindow(g.topicPane, kTop, left, kCellH, std::max(0, w - left), std::max(0, h), place::Move | place::Size);
}

void AskHelp(MessageId request) {
    // Empty when the help library could not be opened at the start; RunViewer clears it then, so
    // the user gets a message instead.
    if (g.helpInstance) {
        Send(g.helpInstance, request, 0, 0);
        return;
    }
    const std::string text = "Help is not available: " + HelpLibrary() + " cannot be read.";
    MessageBox(kDesktop, g.frame, text.c_str(), "Help", kFrameId, msgbox::Ok | msgbox::IconWarning | msgbox::Movable);
}

Reply ClientProc(Window h, MessageId m, Param param1, Param param2) {
    switch (m) {
    case msg::Paint: {
        Rect all{};
        Canvas ps = BeginPaint(h, {}, &all);
        GetBounds(h, &all);
        Cells c = Measure(h);
        FillRow(ps, c, 0, c.rows - 1, c.cols, colour::WindowBackground);
        Put(ps, c, 1, c.rows - 1, StatusText(c.cols), colour::WindowText, colour::WindowBackground);
        EndPaint(ps);
        return 0;
    }
    case msg::Size:
        // The client can be sized while the frame is being created, before the panes exist;
        // RunViewer places them itself once they do.
        if (g.contentsPane) PlacePanes();
        Invalidate(h, nullptr, false);
        return 0;
    case msg::Command:
        switch (Low16(param1)) {
        case cmd::Search: Search(); return 0;
        case cmd::Exit: Post(g.frame, msg::Quit, 0, 0); return 0;
        case cmd::Contents:
            // Leaves the results. The panes are placed again because the left one may now be
            // hidden, and Present puts the list's choice, until now an index into the results, on
            // the topic shown. Present also scrolls that topic back to its top.
            g.showingResults = false;
            PlacePanes();
            if (g.topic != kNoTopic) Present(g.topic);
            SetFocus(ListOrTopicPane());
            Refresh();
            return 0;
        case cmd::Back:
            // Tested here as well as through the disabled menu item, since Back answers kNoTopic
            // when there is nowhere to go.
            if (g.history.CanGoBack()) Present(g.history.Back());
            return 0;
        case cmd::Forward:
            if (g.history.CanGoForward()) Present(g.history.Forward());
            return 0;
        // With the contents hidden both choices are the topic pane, so the focus never goes to a
        // pane without width.
        case cmd::SwitchPane: SetFocus(GetFocus() == g.topicPane ? ListOrTopicPane() : g.topicPane); return 0;
        case cmd::GeneralHelp: AskHelp(help::msg::ShowGeneralHelp); return 0;
        case cmd::UsingHelp: AskHelp(help::msg::ShowUsingHelp); return 0;
        case cmd::KeysHelp: AskHelp(help::msg::ShowKeysHelp); return 0;
        case cmd::HelpIndex: AskHelp(help::msg::ShowIndex); return 0;
        default: return 0;
        }
    case help::msg::Error: return 0;   // help that cannot be shown is no reason to stop reading
    case help::msg::AskKeysHelp: return kKeysPanel;
    default: return DefaultWindowProc(h, m, param1, param2);
    }
}

}  // namespace

int RunViewer(Shelf shelf) {
    g.shelf = std::move(shelf);
    // Taken once, after the shelf has moved into g; no book is added later, so the topic indexes
    // stay valid.
    g.contents = g.shelf.Contents();
    // Must come before the frame is created, as its menu, keys and icon are found in these tables
    // under kFrameId.
    RegisterResources(ViewerResources());
    g.anchor = Initialize();
    if (!g.anchor) return 1;
    Queue queue = CreateQueue(g.anchor);
    if (!queue) return 1;
    RegisterWindowClass(g.anchor, kClientClass, ClientProc, classstyle::SizeRedraw, 0);
    RegisterWindowClass(g.anchor, kPaneClass, PaneProc, classstyle::SizeRedraw, 0);
    std::uint32_t flags = frameflag::TitleBar | frameflag::SystemMenu | frameflag::Menu | frameflag::SizeBorder |
                          frameflag::MinMax | frameflag::Icon | frameflag::KeyTable | frameflag::TaskList;
    g.frame = CreateFrame(kDesktop, 0, &flags, kClientClass, g.shelf.Title().c_str(), 0, nullptr, kFrameId, &g.client);
    if (!g.frame) return 1;
    // Both panes start without a size; PlacePanes below gives them one once the frame has its own.
    g.contentsPane = CreateWindow(g.client, kPaneClass, "Contents", style::Visible, 0, 0, 0, 0, g.client, kTop,
                                  kContentsPane, nullptr, nullptr);
    g.topicPane = CreateWindow(g.client, kPaneClass, "", style::Visible, 0, 0, 0, 0, g.client, kTop, kTopicPane,
                               nullptr, nullptr);
    PlaceWindow(g.frame, kTop, 0, 0, SystemValue(sysvalue::ScreenWidth), SystemValue(sysvalue::ScreenHeight),
                place::Move | place::Size | place::ZOrder);
    PlacePanes();

    help::InstanceInit init;
    const std::string library = HelpLibrary();
    init.library = library.c_str();
    init.title = "Book Viewer Help";
    init.helpTable = kHelpTable;
    g.helpInstance = help::CreateInstance(g.anchor, &init);
    // An instance can come back along with a failure code. It is destroyed and the handle cleared,
    // so AskHelp explains the lack and the cleanup at the end does not destroy it a second time.
    if (g.helpInstance && init.result != 0) {
        help::DestroyInstance(g.helpInstance);
        g.helpInstance = {};
    }
    if (g.helpInstance) help::AssociateInstance(g.helpInstance, g.frame);

    // The first topic is shown, the contents have the focus.
    if (!g.shelf.Topics().empty()) Open(0);
    // Shown only now, with the panes placed and the first topic laid out, so no empty frame
    // appears first.
    PlaceWindow(g.frame, kTop, 0, 0, 0, 0, place::Show | place::Activate | place::ZOrder);
    SetActiveWindow(g.frame);
    SetFocus(ListOrTopicPane());

    Message q;
    while (NextMessage(g.anchor, &q, {}, 0, 0)) Dispatch(g.anchor, &q);
    // Taken down in reverse order: help before the frame it is tied to, the windows before their
    // queue, and the anchor last, because the others were made with it.
    if (g.helpInstance) help::DestroyInstance(g.helpInstance);
    DestroyWindow(g.frame);
    DestroyQueue(queue);
    Terminate(g.anchor);
    return 0;
}

}  // namespace view
