// Help instances: creation from the help table and the library, association with frames, the
// requests, the window system's help hook, and error notifications.
#include <algorithm>
#include <map>
#include <mutex>
#include <new>

#include "platform/help/internal.h"
#include "platform/kernel/files.h"

namespace help {

namespace detail {

namespace {

// Sent by the help hook to the instance window: param1 points at a HookRequest.
constexpr gx::MessageId kHookMsg = gx::msg::HelpBase + 0x40;

// Carries the hook's arguments to the instance window in one message parameter. It lives on
// HelpHook's stack, so it is valid only until Send returns, and the receiver must not keep the
// pointer.
struct HookRequest {
    std::uint32_t mode, topic, subtopic;
    gx::Window window;
};

// Guards the map, the memory limit and changes to an instance's associated frame. It is not
// recursive, so ByHandle, Find, InstanceOf and MemoryLimit must not be called while it is held.
std::mutex gMu;
// Keyed by instance window. Lookups hand out shared copies, so erasing an entry does not free an
// Instance that a running request still uses.
std::map<gx::Window, std::shared_ptr<Instance>> gInstances;
// 16 MiB, applied to each instance separately: its library plus the lines of the panel laid out.
std::uint64_t gMemoryLimit = 16ull << 20;

// Accepts only the instance window itself, whereas Find also accepts the help window's frame and
// client.
std::shared_ptr<Instance> ByHandle(gx::Window h) {
    std::lock_guard lk(gMu);
    auto it = gInstances.find(h);
    return it == gInstances.end() ? nullptr : it->second;
}

// The window that gets the notifications: the associated frame's client, else the frame.
gx::Window AppWindow(const Instance& in) {
    // The frame may have been destroyed since it was associated; the empty result then means there
    // is nobody to notify or ask.
    if (!in.frame || !gx::IsWindow(in.anchor, in.frame)) return {};
    gx::Window client = gx::ChildById(in.frame, gx::frameid::Client);
    return client ? client : in.frame;
}

// The first entry with the number wins. The result points into the help table and is null when
// there is no table or no entry.
const gx::HelpItemDef* TableEntry(const Instance& in, std::uint32_t window) {
    if (!in.table) return nullptr;
    for (const gx::HelpItemDef& e : in.table->items)
        if (e.window == window) return &e;
    return nullptr;
}

// Starts a new history, so Esc closes the window instead of returning to an earlier panel. Panel 0
// counts as not found.
std::uint32_t ShowPanel(Instance& in, std::uint32_t panel) {
    if (panel == 0) return error::PanelNotFound;
    return ShowView(in, View{panel}, true);
}

// The extended-help panel of a window number.
std::uint32_t WindowHelp(Instance& in, std::uint32_t window) {
    const gx::HelpItemDef* e = TableEntry(in, window);
    if (!e) return error::WindowNotInTable;
    return ShowPanel(in, e->extendedPanel);
}

// Item help: the panel of `item` in the window's sub-table, else the window's extended help.
std::uint32_t ItemHelp(Instance& in, std::uint32_t window, std::uint32_t item) {
    const gx::HelpItemDef* e = TableEntry(in, window);
    if (!e) return error::WindowNotInTable;
    // Item 0, a missing sub-table and an unlisted item all end at the extended help below. A
    // listed item whose panel cannot be shown returns its error and does not fall back.
    if (item != 0)
        if (const gx::HelpSubTableDef* sub = gx::FindHelpSubTable(in.module, e->subTable))
            for (const gx::HelpSubItemDef& s : sub->items)
                if (s.item == item) return ShowPanel(in, s.panel);
    return ShowPanel(in, e->extendedPanel);
}

std::uint32_t ExtendedHelp(Instance& in) {
    if (!in.frame) return error::NotAssociated;
    // The active window when it has an entry of its own (a dialog of the application), else
    // the associated frame.
    gx::Window active = gx::GetActiveWindow();
    // The help window may itself be the active one; it is passed over so that the request still
    // concerns the application.
    if (active && active != in.helpFrame)
        if (TableEntry(in, gx::GetId(active))) return WindowHelp(in, gx::GetId(active));
    return WindowHelp(in, gx::GetId(in.frame));
}

// Lets the application choose the panel by its reply to AskKeysHelp, where 0 means it has none.
// The caller must hold a shared pointer to the instance, because the application's code runs
// during Send and may destroy it.
std::uint32_t KeysHelp(Instance& in, gx::Window self) {
    gx::Window app = AppWindow(in);
    if (!app) return error::NotAssociated;
    auto panel = static_cast<std::uint32_t>(gx::Send(app, msg::AskKeysHelp, 0, 0));
    if (!ByHandle(self)) return error::Ok;   // the application ended help meanwhile
    if (panel == 0) return error::NoKeysHelp;
    return ShowPanel(in, panel);
}

std::uint32_t HookHelp(Instance& in, const HookRequest& r) {
    // F1 in the help window itself: how to use it.
    if (r.window && (r.window == in.helpFrame || r.window == in.helpClient))
        return ShowView(in, View{panel::UsingHelp}, false);
    // A message box has one number, looked up like a window number. For menus and windows the
    // topic is the window number and the subtopic the item in its sub-table.
    switch (r.mode) {
    case gx::helpmode::MessageBox: return WindowHelp(in, r.topic);
    case gx::helpmode::Menu:
    case gx::helpmode::Window: return ItemHelp(in, r.topic, r.subtopic);
    default: return error::InvalidInstance;
    }
}

// Looks the instance up again by handle, since the request that failed may also have ended it;
// then nothing is sent.
void Notify(gx::Window self, std::uint32_t code) {
    if (code == error::Ok) return;
    std::shared_ptr<Instance> in = ByHandle(self);
    if (!in) return;
    if (gx::Window app = AppWindow(*in)) gx::Send(app, msg::Error, code, 0);
}

// Runs each request and answers with its error code, which Notify also sends to the application if
// it is not Ok. The shared pointer taken here keeps the Instance alive for the whole request, even
// if it is destroyed on the way.
gx::Reply InstanceProc(gx::Window h, gx::MessageId m, gx::Param param1, gx::Param param2) {
    if (m < gx::msg::HelpBase || m > gx::msg::HelpBase + 0xFF) return gx::DefaultWindowProc(h, m, param1, param2);
    std::shared_ptr<Instance> in = ByHandle(h);
    if (!in) return error::InvalidInstance;
    std::uint32_t rc;
    // A failed allocation becomes an error code here, so that it does not leave the window
    // procedure as an exception.
    try {
        switch (m) {
        case msg::ShowIndex: rc = ShowView(*in, View{panel::Index}, true); break;
        case msg::ShowGeneralHelp: rc = ExtendedHelp(*in); break;
        case msg::ShowPanel:
            // Panel number 0 asks for the text on using help, so it must be caught before
            // ShowPanel, which would refuse it.
            rc = gx::Low32(param1) == 0 ? ShowView(*in, View{panel::UsingHelp}, true) : ShowPanel(*in, gx::Low32(param1));
            break;
        case msg::ShowUsingHelp: rc = ShowView(*in, View{panel::UsingHelp}, true); break;
        case msg::ShowKeysHelp: rc = KeysHelp(*in, h); break;
        case msg::ShowWindowHelp: rc = WindowHelp(*in, gx::Low32(param1)); break;
        case msg::Hide:
            CloseHelpWindow(*in);
            rc = error::Ok;
            break;
        case kHookMsg: {
            const HookRequest* r = gx::PointerFromParam<const HookRequest>(param1);
            rc = HookHelp(*in, *r);
            Notify(h, rc);
            return 1;   // the request was the help manager's, whatever came of it
        }
        default: return gx::DefaultWindowProc(h, m, param1, param2);
        }
    } catch (const std::bad_alloc&) {
        rc = error::NoMemory;
    }
    Notify(h, rc);
    return rc;
}

// Finds the instance responsible for the window and passes the request to it, answering 0 if there
// is none. An instance's own windows come first, then a frame associated further up the chain.
int HelpHook(gx::Anchor, std::uint32_t mode, gx::Window window, std::uint32_t topic, std::uint32_t subtopic) {
    gx::Window target{};
    if (std::shared_ptr<Instance> in = Find(window)) target = in->window;
    if (!target) target = InstanceOf(window);
    if (!target) {
        std::lock_guard lk(gMu);
        // A window that leads to no instance can still be served when only one exists; with two or
        // more the choice would be arbitrary.
        if (gInstances.size() == 1) target = gInstances.begin()->first;
    }
    if (!target) return 0;
    HookRequest r{mode, topic, subtopic, window};
    return gx::Send(target, kHookMsg, gx::PointerParam(&r), 0) ? 1 : 0;
}

}  // namespace

// The help window's handles are compared only while one is open, and an empty handle matches
// nothing.
std::shared_ptr<Instance> Find(gx::Window window) {
    if (!window) return nullptr;
    std::lock_guard lk(gMu);
    for (auto& [h, in] : gInstances)
        if (h == window || (in->helpFrame.load() && (window == in->helpFrame || window == in->helpClient))) return in;
    return nullptr;
}

}  // namespace detail

using namespace detail;

// Loads and checks everything before creating the window, so a failure leaves no window, map entry
// or hook behind. The reason goes into init->result; with a null init only the empty handle tells
// of the failure.
gx::Window CreateInstance(gx::Anchor anchor, InstanceInit* init) {
    if (!init) return {};
    auto fail = [&](std::uint32_t code) -> gx::Window {
        init->result = code;
        return {};
    };
    if (!init->library || !*init->library)
        return fail(error::InvalidInit);
    init->result = error::Ok;
    if (!gx::CurrentQueue()) return fail(error::NoQueue);

    auto in = std::make_shared<Instance>();
    try {
        in->anchor = anchor;
        in->module = init->helpTableModule;
        in->table = gx::FindHelpTable(init->helpTableModule, init->helpTable);
        if (!in->table) return fail(error::HelpTableNotFound);
        in->windowTitle = init->title ? init->title : "Help";
        in->showPanelId = init->showPanelNumbers != 0;

        krn::FileStatus st;
        if (krn::QueryPathInfo(init->library, st) != krn::err::Ok || (st.attributes & krn::attr::Directory))
            return fail(error::LibraryNotFound);
        // The size is checked before reading, so that an oversized file is not loaded at all.
        if (st.size > kMaxLibrary) return fail(error::LibraryUnreadable);
        std::string bytes;
        if (krn::ReadWholeFile(init->library, bytes) != krn::err::Ok) return fail(error::LibraryNotFound);
        std::string error;
        if (!ReadLibrary(bytes, in->library, error)) return fail(error::LibraryUnreadable);
        in->libraryBytes = bytes.size();
        // Counts the file's bytes as well as each panel's title, text and record. LayOut adds its
        // lines to this sum, so a library that is over the limit by itself is refused at once.
        for (const Panel& p : in->library.panels) in->libraryBytes += p.title.size() + p.text.size() + sizeof(Panel);
        if (in->libraryBytes > MemoryLimit()) return fail(error::NoMemory);
    } catch (const std::bad_alloc&) {
        return fail(error::NoMemory);
    }

    gx::RegisterWindowClass(anchor, kInstanceClass, InstanceProc, 0, 0);
    RegisterTextClass(anchor);
    gx::Window h = gx::CreateWindow(gx::kDesktop, kInstanceClass, "", 0, 0, 0, 0, 0, {}, gx::kBottom, 0, nullptr,
                                  nullptr);
    if (!h) return fail(error::NoMemory);
    // The handle is the map key, so the instance can be entered only now. Until then InstanceProc
    // finds no instance for this window.
    in->window = h;
    {
        std::lock_guard lk(gMu);
        gInstances[h] = in;
    }
    gx::SetHelpHook(anchor, HelpHook);
    return h;
}

// Answers false for an unknown handle, and so also for a second call with the same one.
bool DestroyInstance(gx::Window instance) {
    std::shared_ptr<Instance> in;
    {
        std::lock_guard lk(gMu);
        auto it = gInstances.find(instance);
        if (it == gInstances.end()) return false;
        in = it->second;
    }
    // Done without the lock, because destroying the window can bring messages whose handlers call
    // Find, which takes it.
    CloseHelpWindow(*in);
    bool last;
    {
        std::lock_guard lk(gMu);
        gInstances.erase(instance);
        // Read under the same lock as the erase, so the answer belongs to this removal. The hook
        // serves all instances and goes only with the last one.
        last = gInstances.empty();
    }
    if (last) gx::SetHelpHook(in->anchor, nullptr);
    gx::DestroyWindow(instance);
    return true;
}

// Accepts only an existing window of the frame class. An empty frame ends the association.
bool AssociateInstance(gx::Window instance, gx::Window frame) {
    std::shared_ptr<Instance> in = ByHandle(instance);
    if (!in) return false;
    if (frame) {
        char cls[16] = "";
        if (!gx::IsWindow(in->anchor, frame) || gx::ClassNameOf(frame, sizeof cls, cls) <= 0 ||
            std::string_view(cls) != gx::classname::Frame)
            return false;
    }
    // InstanceOf compares this field under the lock from whatever thread calls it.
    std::lock_guard lk(gMu);
    in->frame = frame;
    return true;
}

// Answers with the instance window for the nearest associated frame, the window itself included,
// or an empty handle if 64 steps find none.
gx::Window InstanceOf(gx::Window window) {
    // Up the chain of owners (else parents) to a frame an instance is associated with.
    for (int depth = 0; window && window != gx::kDesktop && depth < 64; ++depth) {
        {
            std::lock_guard lk(gMu);
            for (auto& [h, in] : gInstances)
                if (in->frame == window) return h;
        }
        // The lock is released before the window system is asked. An owner is preferred, so a
        // dialog leads to the window it belongs to.
        gx::Window owner = gx::RelatedWindow(window, gx::relation::Owner);
        window = owner ? owner : gx::RelatedWindow(window, gx::relation::Parent);
    }
    return {};
}

// Checks that the window still exists, because the stored handle can outlast it.
gx::Window HelpWindowOf(gx::Window instance) {
    std::shared_ptr<Instance> in = ByHandle(instance);
    if (!in) return {};
    gx::Window frame = in->helpFrame;
    return frame && gx::IsWindow(in->anchor, frame) ? frame : gx::Window{};
}

// Answers 0 also when the frame has gone without CloseHelpWindow having reset the number.
std::uint32_t ShownPanel(gx::Window instance) {
    std::shared_ptr<Instance> in = ByHandle(instance);
    if (!in || !HelpWindowOf(instance)) return 0;
    return in->shownPanel;
}

std::uint64_t MemoryLimit() {
    std::lock_guard lk(gMu);
    return gMemoryLimit;
}

// Applies from the next layout or instance creation; lines already laid out are reused without a
// new check.
void SetMemoryLimit(std::uint64_t bytes) {
    std::lock_guard lk(gMu);
    gMemoryLimit = bytes;
}


}  // namespace help
