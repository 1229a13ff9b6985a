// The help manager's state, shared by its source files.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/help/help.h"
#include "platform/help/layout.h"
#include "platform/help/library.h"

namespace help::detail {

// Window id of the help window's frame.
inline constexpr std::uint32_t kHelpFrameId = 0xFFF0;
inline constexpr const char* kInstanceClass = "HelpManagerInstance";
inline constexpr const char* kTextClass = "HelpManagerText";

// One entry of what the help window shows: a panel, with its scroll position.
struct View {
    std::uint32_t panel = 0;   // panel::Index, panel::UsingHelp or a library panel
    int top = 0;               // first text line shown
    int selected = 0;          // the index: the chosen entry
    int link = -1;             // a panel: the chosen link (index into Instance::links), -1 none
};

struct Instance {
    gx::Window window{};        // the instance window (hidden)
    gx::Anchor anchor{};
    gx::Module module = nullptr;
    const gx::HelpTableDef* table = nullptr;
    Library library;
    std::uint64_t libraryBytes = 0;   // what the library holds in memory
    std::string windowTitle;
    bool showPanelId = false;
    gx::Window frame{};         // the associated frame

    // The help window. Its handles and the panel it shows are also read by the queries for
    // tests and scenarios, from other threads; the rest belongs to the window thread.
    std::atomic<gx::Window> helpFrame{}, helpClient{};
    std::atomic<std::uint32_t> shownPanel{0};   // history.back().panel, 0 when closed
    std::vector<View> history;  // back() is shown; Esc returns to the one before
    LaidOutPanel laid;          // the shown panel laid out (the index: its titles)
    int laidOutWidth = -1;
    std::uint32_t laidOutPanel = 0;
    std::vector<std::uint32_t> indexOrder;   // library panels by title
    gx::Window returnFocus{};   // focus before the help window was shown
};

// The instance of an instance window or help window (nullptr when none); shared so that it
// survives a destruction while one of its requests runs.
std::shared_ptr<Instance> Find(gx::Window window);

// Help window (helpwindow.cpp). Each answers 0 or an error:: code.
std::uint32_t ShowView(Instance& in, const View& view, bool fresh);
void CloseHelpWindow(Instance& in);
void RegisterTextClass(gx::Anchor anchor);
// Lays the shown panel out for `width` characters; answers NoMemory past the limit.
std::uint32_t LayOut(Instance& in, int width);
// Title and text of a panel (own panels included); false when the library lacks it.
bool PanelContent(const Instance& in, std::uint32_t panel, std::string& title, std::string& text);

}  // namespace help::detail
