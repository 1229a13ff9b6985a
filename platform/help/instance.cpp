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

// Sent by the help hook to the instance window: mp1 points at a HookRequest.
constexpr gx::MSGID kHookMsg = gx::msg::HelpBase + 0x40;

struct HookRequest {
    std::uint32_t mode, topic, subtopic;
    gx::HWND hwnd;
};

std::mutex gMu;
std::map<gx::HWND, std::shared_ptr<Instance>> gInstances;
std::uint64_t gMemoryLimit = 16ull << 20;

std::shared_ptr<Instance> ByHandle(gx::HWND h) {
    std::lock_guard lk(gMu);
    auto it = gInstances.find(h);
    return it == gInstances.end() ? nullptr : it->second;
}

// The window that gets the notifications: the associated frame's client, else the frame.
gx::HWND AppWindow(const Instance& in) {
    if (!in.frame || !gx::IsWindow(in.hab, in.frame)) return 0;
    gx::HWND client = gx::WindowFromID(in.frame, gx::fid::Client);
    return client ? client : in.frame;
}

const gx::HelpItemDef* TableEntry(const Instance& in, std::uint32_t window) {
    if (!in.table) return nullptr;
    for (const gx::HelpItemDef& e : in.table->items)
        if (e.window == window) return &e;
    return nullptr;
}

std::uint32_t ShowPanel(Instance& in, std::uint32_t panel) {
    if (panel == 0) return hmerr::PanelNotFound;
    return ShowView(in, View{panel}, true);
}

// The extended-help panel of a window number.
std::uint32_t WindowHelp(Instance& in, std::uint32_t window) {
    const gx::HelpItemDef* e = TableEntry(in, window);
    if (!e) return hmerr::WindowNotInTable;
    return ShowPanel(in, e->extendedPanel);
}

// Item help: the panel of `item` in the window's sub-table, else the window's extended help.
std::uint32_t ItemHelp(Instance& in, std::uint32_t window, std::uint32_t item) {
    const gx::HelpItemDef* e = TableEntry(in, window);
    if (!e) return hmerr::WindowNotInTable;
    if (item != 0)
        if (const gx::HelpSubTableDef* sub = gx::FindHelpSubTable(in.module, e->subTable))
            for (const gx::HelpSubItemDef& s : sub->items)
                if (s.item == item) return ShowPanel(in, s.panel);
    return ShowPanel(in, e->extendedPanel);
}

std::uint32_t ExtendedHelp(Instance& in) {
    if (!in.frame) return hmerr::NotAssociated;
    // The active window when it has an entry of its own (a dialog of the application), else
    // the associated frame.
    gx::HWND active = gx::QueryActiveWindow(gx::HWND_DESKTOP);
    if (active && active != in.helpFrame)
        if (TableEntry(in, gx::QueryWindowId(active))) return WindowHelp(in, gx::QueryWindowId(active));
    return WindowHelp(in, gx::QueryWindowId(in.frame));
}

std::uint32_t KeysHelp(Instance& in, gx::HWND self) {
    gx::HWND app = AppWindow(in);
    if (!app) return hmerr::NotAssociated;
    auto panel = static_cast<std::uint32_t>(gx::SendMsg(app, hm::QueryKeysHelp, 0, 0));
    if (!ByHandle(self)) return hmerr::Ok;   // the application ended help meanwhile
    if (panel == 0) return hmerr::NoKeysHelp;
    return ShowPanel(in, panel);
}

std::uint32_t HookHelp(Instance& in, const HookRequest& r) {
    // F1 in the help window itself: how to use it.
    if (r.hwnd && (r.hwnd == in.helpFrame || r.hwnd == in.helpClient))
        return ShowView(in, View{panel::UsingHelp}, false);
    switch (r.mode) {
    case gx::hlpm::MessageBox: return WindowHelp(in, r.topic);
    case gx::hlpm::Menu:
    case gx::hlpm::Window: return ItemHelp(in, r.topic, r.subtopic);
    default: return hmerr::InvalidInstance;
    }
}

void Notify(gx::HWND self, std::uint32_t code) {
    if (code == hmerr::Ok) return;
    std::shared_ptr<Instance> in = ByHandle(self);
    if (!in) return;
    if (gx::HWND app = AppWindow(*in)) gx::SendMsg(app, hm::Error, code, 0);
}

gx::MRESULT InstanceProc(gx::HWND h, gx::MSGID m, gx::MPARAM mp1, gx::MPARAM mp2) {
    if (m < gx::msg::HelpBase || m > gx::msg::HelpBase + 0xFF) return gx::DefWindowProc(h, m, mp1, mp2);
    std::shared_ptr<Instance> in = ByHandle(h);
    if (!in) return hmerr::InvalidInstance;
    std::uint32_t rc;
    try {
        switch (m) {
        case hm::HelpIndex: rc = ShowView(*in, View{panel::Index}, true); break;
        case hm::ExtHelp: rc = ExtendedHelp(*in); break;
        case hm::DisplayHelp:
            rc = gx::Long(mp1) == 0 ? ShowView(*in, View{panel::UsingHelp}, true) : ShowPanel(*in, gx::Long(mp1));
            break;
        case hm::UsingHelp: rc = ShowView(*in, View{panel::UsingHelp}, true); break;
        case hm::KeysHelp: rc = KeysHelp(*in, h); break;
        case hm::WindowHelp: rc = WindowHelp(*in, gx::Long(mp1)); break;
        case hm::HideHelp:
            CloseHelpWindow(*in);
            rc = hmerr::Ok;
            break;
        case kHookMsg: {
            const HookRequest* r = gx::PtrFromMp<const HookRequest>(mp1);
            rc = HookHelp(*in, *r);
            Notify(h, rc);
            return 1;   // the request was the help manager's, whatever came of it
        }
        default: return gx::DefWindowProc(h, m, mp1, mp2);
        }
    } catch (const std::bad_alloc&) {
        rc = hmerr::NoMemory;
    }
    Notify(h, rc);
    return rc;
}

int HelpHook(gx::HAB, std::uint32_t mode, gx::HWND hwnd, std::uint32_t topic, std::uint32_t subtopic) {
    gx::HWND target = 0;
    if (std::shared_ptr<Instance> in = Find(hwnd)) target = in->hwnd;
    if (!target) target = QueryHelpInstance(hwnd);
    if (!target) {
        std::lock_guard lk(gMu);
        if (gInstances.size() == 1) target = gInstances.begin()->first;
    }
    if (!target) return 0;
    HookRequest r{mode, topic, subtopic, hwnd};
    return gx::SendMsg(target, kHookMsg, gx::MpFromPtr(&r), 0) ? 1 : 0;
}

}  // namespace

std::shared_ptr<Instance> Find(gx::HWND window) {
    if (!window) return nullptr;
    std::lock_guard lk(gMu);
    for (auto& [h, in] : gInstances)
        if (h == window || (in->helpFrame && (window == in->helpFrame || window == in->helpClient))) return in;
    return nullptr;
}

std::uint64_t MemoryLimit() {
    std::lock_guard lk(gMu);
    return gMemoryLimit;
}

}  // namespace detail

using namespace detail;

gx::HWND CreateHelpInstance(gx::HAB hab, HELPINIT* init) {
    if (!init) return 0;
    auto fail = [&](std::uint32_t code) -> gx::HWND {
        init->ulReturnCode = code;
        return 0;
    };
    if (init->cb < sizeof(HELPINIT) || !init->pszHelpLibraryName || !*init->pszHelpLibraryName)
        return fail(hmerr::InvalidInit);
    init->ulReturnCode = hmerr::Ok;
    if (!gx::QueryQueue()) return fail(hmerr::NoQueue);

    auto in = std::make_shared<Instance>();
    try {
        in->hab = hab;
        in->module = init->hmodHelpTableModule;
        in->table = gx::FindHelpTable(init->hmodHelpTableModule, init->idHelpTable);
        if (!in->table) return fail(hmerr::HelpTableNotFound);
        in->windowTitle = init->pszHelpWindowTitle ? init->pszHelpWindowTitle : "Help";
        in->showPanelId = init->fShowPanelId != 0;

        krn::FileStatus st;
        if (krn::QueryPathInfo(init->pszHelpLibraryName, st) != krn::err::Ok || (st.attributes & krn::attr::Directory))
            return fail(hmerr::LibraryNotFound);
        if (st.size > kMaxLibrary) return fail(hmerr::LibraryUnreadable);
        std::string bytes;
        if (krn::ReadWholeFile(init->pszHelpLibraryName, bytes) != krn::err::Ok) return fail(hmerr::LibraryNotFound);
        std::string error;
        if (!ReadLibrary(bytes, in->library, error)) return fail(hmerr::LibraryUnreadable);
        in->libraryBytes = bytes.size();
        for (const Panel& p : in->library.panels) in->libraryBytes += p.title.size() + p.text.size() + sizeof(Panel);
        if (in->libraryBytes > MemoryLimit()) return fail(hmerr::NoMemory);
    } catch (const std::bad_alloc&) {
        return fail(hmerr::NoMemory);
    }

    gx::RegisterClass(hab, kInstanceClass, InstanceProc, 0, 0);
    RegisterTextClass(hab);
    gx::HWND h = gx::CreateWindow(gx::HWND_DESKTOP, kInstanceClass, "", 0, 0, 0, 0, 0, 0, gx::HWND_BOTTOM, 0, nullptr,
                                  nullptr);
    if (!h) return fail(hmerr::NoMemory);
    in->hwnd = h;
    {
        std::lock_guard lk(gMu);
        gInstances[h] = in;
    }
    gx::SetHelpHook(hab, HelpHook);
    return h;
}

bool DestroyHelpInstance(gx::HWND instance) {
    std::shared_ptr<Instance> in;
    {
        std::lock_guard lk(gMu);
        auto it = gInstances.find(instance);
        if (it == gInstances.end()) return false;
        in = it->second;
    }
    CloseHelpWindow(*in);
    bool last;
    {
        std::lock_guard lk(gMu);
        gInstances.erase(instance);
        last = gInstances.empty();
    }
    if (last) gx::SetHelpHook(in->hab, nullptr);
    gx::DestroyWindow(instance);
    return true;
}

bool AssociateHelpInstance(gx::HWND instance, gx::HWND frame) {
    std::shared_ptr<Instance> in = ByHandle(instance);
    if (!in) return false;
    if (frame) {
        char cls[16] = "";
        if (!gx::IsWindow(in->hab, frame) || gx::QueryClassName(frame, sizeof cls, cls) <= 0 ||
            std::string_view(cls) != gx::wc::Frame)
            return false;
    }
    std::lock_guard lk(gMu);
    in->frame = frame;
    return true;
}

gx::HWND QueryHelpInstance(gx::HWND window) {
    // Up the chain of owners (else parents) to a frame an instance is associated with.
    for (int depth = 0; window && window != gx::HWND_DESKTOP && depth < 64; ++depth) {
        {
            std::lock_guard lk(gMu);
            for (auto& [h, in] : gInstances)
                if (in->frame == window) return h;
        }
        gx::HWND owner = gx::QueryWindow(window, gx::qw::Owner);
        window = owner ? owner : gx::QueryWindow(window, gx::qw::Parent);
    }
    return 0;
}

gx::HWND QueryHelpWindow(gx::HWND instance) {
    std::shared_ptr<Instance> in = ByHandle(instance);
    if (!in) return 0;
    gx::HWND frame = in->helpFrame;
    return frame && gx::IsWindow(in->hab, frame) ? frame : 0;
}

std::uint32_t QueryShownPanel(gx::HWND instance) {
    std::shared_ptr<Instance> in = ByHandle(instance);
    if (!in || !QueryHelpWindow(instance)) return 0;
    return in->shownPanel;
}

void SetMemoryLimit(std::uint64_t bytes) {
    std::lock_guard lk(gMu);
    gMemoryLimit = bytes;
}

std::uint64_t QueryMemoryLimit() { return MemoryLimit(); }

}  // namespace help
