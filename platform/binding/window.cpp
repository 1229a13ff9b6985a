// The window part of the kit's C interface (the kit's VYRGX.H) on the window system gx.
//
// A class defined here is a gx class whose window procedure is one trampoline: it turns the
// gx message into the kit's VyrMessage, calls the class's handler and, when the handler
// leaves the message to GxDefaultHandler, hands the gx message on unchanged. Handles of the
// kit are gx handle values carried in pointers; the window data of a class lives here, one
// block a window, made on Create and freed after Destroy. A program's message numbers
// (VYR_MSG_PROGRAM_FIRST up) are gx's own (msg::User up) and pass through as they are.
#include <vyrgx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/gx.h"

struct VyrAppObject {
    gx::Anchor anchor;
    gx::Queue queue;
};

namespace {

struct ClassEntry {
    VyrHandler handler = nullptr;
    VyrUInt32 dataBytes = 0;
};

struct WindowEntry {
    VyrHandler handler = nullptr;
    std::vector<unsigned char> data;
};

// What every thread of the program shares: the classes and the windows' handlers and data.
struct Registry {
    std::mutex mu;
    std::map<std::string, ClassEntry> classes;
    std::map<std::uint32_t, WindowEntry> windows;
};
Registry& R() {
    static Registry r;
    return r;
}

// The message being handled on this thread, so that the default handlers can pass on the gx
// message itself (with its own parameters) rather than the kit's translation.
struct Current {
    gx::Window window;
    gx::MessageId id;
    gx::Param param1, param2;
    bool dialog;
    const Current* outer;
};
thread_local const Current* t_current = nullptr;
thread_local VyrApp t_app = nullptr;
// The handler of the dialog GxRunDialog is loading: the dialog's first message binds it.
thread_local VyrHandler t_pendingDialog = nullptr;

gx::Window W(VyrWindow w) { return gx::Window{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(w))}; }
VyrWindow V(gx::Window w) { return reinterpret_cast<VyrWindow>(static_cast<std::uintptr_t>(w.value)); }

// The kit's standard button numbers and gx's dialog ids (Enter and Esc answer with them).
struct IdPair {
    VyrUInt32 kit;
    std::uint32_t gx;
};
constexpr IdPair kIds[] = {{VYR_ID_OK, gx::dialogid::Ok},
                           {VYR_ID_CANCEL, gx::dialogid::Cancel},
                           {VYR_ID_YES, gx::answer::Yes},
                           {VYR_ID_NO, gx::answer::No}};
std::uint32_t ToGxId(VyrUInt32 id) {
    for (const IdPair& p : kIds)
        if (p.kit == id) return p.gx;
    return id;
}
VyrUInt32 ToKitId(std::uint32_t id) {
    for (const IdPair& p : kIds)
        if (p.gx == id) return p.kit;
    return id;
}

std::uint16_t KitKey(std::uint16_t k) {
    using namespace gx::key;
    switch (k) {
    case Left: return VYR_KEY_LEFT;
    case Right: return VYR_KEY_RIGHT;
    case Up: return VYR_KEY_UP;
    case Down: return VYR_KEY_DOWN;
    case Home: return VYR_KEY_HOME;
    case End: return VYR_KEY_END;
    case PageUp: return VYR_KEY_PAGE_UP;
    case PageDown: return VYR_KEY_PAGE_DOWN;
    case Enter:
    case PadEnter: return VYR_KEY_ENTER;
    case Esc: return VYR_KEY_ESCAPE;
    case Tab: return VYR_KEY_TAB;
    case Space: return VYR_KEY_SPACE;
    case Backspace: return VYR_KEY_BACKSPACE;
    default:
        if (k >= F1 && k <= F12) return static_cast<std::uint16_t>(VYR_KEY_F1 + (k - F1));
        return 0;
    }
}

// The kit's message for a gx message; false when the kit has none (the gx default acts).
bool Translate(gx::Window w, gx::MessageId id, gx::Param p1, gx::Param p2, VyrMessage& m) {
    m.window = V(w);
    m.first = m.second = 0;
    switch (id) {
    case gx::msg::Create: m.id = VYR_MSG_CREATED; return true;
    case gx::msg::InitDialog: m.id = VYR_MSG_DIALOG_START; return true;
    case gx::msg::Destroy: m.id = VYR_MSG_DESTROYING; return true;
    case gx::msg::Close: m.id = VYR_MSG_CLOSE; return true;
    case gx::msg::Quit: m.id = VYR_MSG_QUIT; m.first = static_cast<VyrParam>(p1); return true;
    case gx::msg::Paint: m.id = VYR_MSG_PAINT; return true;
    case gx::msg::Size:
        m.id = VYR_MSG_RESIZED;
        m.first = gx::Low16(p2);
        m.second = gx::High16(p2);
        return true;
    case gx::msg::Timer: m.id = VYR_MSG_TICK; m.first = static_cast<VyrParam>(p1); return true;
    case gx::msg::Command: m.id = VYR_MSG_COMMAND; m.first = ToKitId(gx::Low16(p1)); return true;
    case gx::msg::ButtonDown:
    case gx::msg::ButtonUp:
        m.id = id == gx::msg::ButtonDown ? VYR_MSG_MOUSE_DOWN : VYR_MSG_MOUSE_CLICK;
        m.first = static_cast<VyrParam>(gx::Low32(p1));
        m.second = 1;
        return true;
    case gx::msg::Char: {
        const std::uint16_t f = gx::Low16(p1);
        std::uint32_t flags = 0;
        if (f & gx::keyflag::Char) flags |= VYR_KEYFLAG_CHAR;
        if (f & gx::keyflag::Release) flags |= VYR_KEYFLAG_RELEASED;
        if (f & gx::keyflag::Shift) flags |= VYR_KEYFLAG_SHIFT;
        if (f & gx::keyflag::Ctrl) flags |= VYR_KEYFLAG_CTRL;
        if (f & gx::keyflag::Alt) flags |= VYR_KEYFLAG_ALT;
        std::uint16_t vk = (f & gx::keyflag::VirtualKey) ? KitKey(gx::High16(p2)) : 0;
        if (vk) flags |= VYR_KEYFLAG_VIRTUAL;
        m.id = VYR_MSG_KEY;
        m.first = flags;
        m.second = VYR_JOIN16(gx::Low16(p2), vk);
        return true;
    }
    default:
        if (id >= gx::msg::User && id < 0x10000) {
            m.id = id;
            m.first = static_cast<VyrParam>(p1);
            m.second = static_cast<VyrParam>(p2);
            return true;
        }
        return false;
    }
}

VyrHandler HandlerOf(gx::Window w) {
    std::lock_guard lk(R().mu);
    auto it = R().windows.find(w.value);
    return it == R().windows.end() ? nullptr : it->second.handler;
}

gx::Reply Call(VyrHandler handler, gx::Window w, gx::MessageId id, gx::Param p1, gx::Param p2, bool dialog) {
    VyrMessage m;
    if (!handler || !Translate(w, id, p1, p2, m))
        return dialog ? gx::DefaultDialogProc(w, id, p1, p2) : gx::DefaultWindowProc(w, id, p1, p2);
    Current c{w, id, p1, p2, dialog, t_current};
    t_current = &c;
    gx::Reply r = handler(V(w), &m);
    t_current = c.outer;
    // Create: a nonzero answer refuses the window in gx; the kit's handlers answer 0 there.
    return id == gx::msg::Create ? 0 : r;
}

gx::Reply WindowTrampoline(gx::Window w, gx::MessageId id, gx::Param p1, gx::Param p2) {
    if (id == gx::msg::Create) {
        char name[128] = {};
        gx::ClassNameOf(w, sizeof name, name);
        std::lock_guard lk(R().mu);
        auto it = R().classes.find(name);
        if (it != R().classes.end()) {
            WindowEntry& e = R().windows[w.value];
            e.handler = it->second.handler;
            e.data.assign(it->second.dataBytes, 0);
        }
    }
    gx::Reply r = Call(HandlerOf(w), w, id, p1, p2, false);
    if (id == gx::msg::Destroy) {
        std::lock_guard lk(R().mu);
        R().windows.erase(w.value);
    }
    return r;
}

gx::Reply DialogTrampoline(gx::Window w, gx::MessageId id, gx::Param p1, gx::Param p2) {
    VyrHandler h = HandlerOf(w);
    if (!h && t_pendingDialog) {
        h = t_pendingDialog;
        std::lock_guard lk(R().mu);
        R().windows[w.value].handler = h;
    }
    gx::Reply r = Call(h, w, id, p1, p2, true);
    if (id == gx::msg::Destroy) {
        std::lock_guard lk(R().mu);
        R().windows.erase(w.value);
    }
    return r;
}

// The default of a message the kit names: closing quits, F3 asks to close.
gx::Reply KitDefault(VyrWindow window, const VyrMessage* m, bool dialog) {
    if (!m) return 0;
    const Current* c = t_current;
    if (m->id == VYR_MSG_KEY && VYR_KEY_VIRTUAL(m) == VYR_KEY_F3 && !(VYR_KEY_FLAGS(m) & VYR_KEYFLAG_RELEASED)) {
        gx::Window top = dialog ? W(window) : gx::RelatedWindow(W(window), gx::relation::Parent);
        gx::Post(top ? top : W(window), gx::msg::Close, 0, 0);
        return VYR_TRUE;
    }
    if (c && c->window == W(window))
        return c->dialog ? gx::DefaultDialogProc(c->window, c->id, c->param1, c->param2)
                         : gx::DefaultWindowProc(c->window, c->id, c->param1, c->param2);
    return 0;
}

std::int32_t DisplayColour(VyrColour c) {
    const bool r = ((c >> 16) & 0xFF) > 96, g = ((c >> 8) & 0xFF) > 96, b = (c & 0xFF) > 96;
    return (r ? gx::colour::Red : 0) | (g ? gx::colour::Green : 0) | (b ? gx::colour::Blue : 0);
}

// A canvas: the gx canvas and the paper that text and lines go on (the last fill's colour).
struct CanvasState {
    gx::Canvas canvas;
    gx::Window window;
    std::int32_t paper = gx::colour::WindowBackground;
};

}  // namespace

struct VyrCanvasObject : CanvasState {};

namespace {

// One cell's worth of drawing at pixel (x, y): a mark in the colour, on the paper.
void Mark(VyrCanvas canvas, VyrInt32 x, VyrInt32 y, const char* mark, VyrColour colour) {
    if (!canvas) return;
    const std::int32_t cx = x / 8 * 8, cy = y / 16 * 16;
    gx::DrawText(canvas->canvas, cx, cy, mark, DisplayColour(colour), canvas->paper);
}

}  // namespace

extern "C" {

VyrApp GxConnect(void) {
    if (t_app) return t_app;
    gx::Anchor a = gx::Initialize();
    if (!a) return nullptr;
    gx::Queue q = gx::CreateQueue(a);
    if (!q) {
        gx::Terminate(a);
        return nullptr;
    }
    t_app = new VyrAppObject{a, q};
    return t_app;
}

void GxDisconnect(VyrApp app) {
    if (!app) return;
    gx::DestroyQueue(app->queue);
    gx::Terminate(app->anchor);
    if (t_app == app) t_app = nullptr;
    delete app;
}

VyrBool GxDefineClass(VyrApp app, const char* name, VyrHandler handler, VyrUInt32 dataBytes) {
    if (!app || !name || !*name || !handler || dataBytes > (1u << 20)) return VYR_FALSE;
    {
        std::lock_guard lk(R().mu);
        R().classes[name] = ClassEntry{handler, dataBytes};
    }
    return gx::RegisterWindowClass(app->anchor, name, WindowTrampoline, gx::classstyle::SizeRedraw, 0) ? VYR_TRUE
                                                                                                     : VYR_FALSE;
}

VyrWindow GxCreateMainWindow(VyrApp app, const VyrMainWindowSetup* setup) {
    if (!app || !setup || !setup->className) return nullptr;
    std::uint32_t flags = gx::frameflag::Border;
    const VyrUInt32 parts = setup->frameParts;
    if (parts & VYR_FRAME_TITLE) flags |= gx::frameflag::TitleBar;
    if (parts & VYR_FRAME_CLOSE_BOX) flags |= gx::frameflag::SystemMenu;
    if (parts & VYR_FRAME_RESIZABLE) flags |= gx::frameflag::SizeBorder;
    if (parts & VYR_FRAME_MIN_MAX) flags |= gx::frameflag::MinMax;
    if (parts & VYR_FRAME_IN_TASK_LIST) flags |= gx::frameflag::TaskList;
    if (parts & VYR_FRAME_SHELL_PLACES) flags |= gx::frameflag::ShellPosition;
    gx::Window client;
    gx::Window frame = gx::CreateFrame(gx::kDesktop, gx::style::Visible, &flags, setup->className,
                                       setup->title ? setup->title : "", 0, nullptr, 0, &client);
    if (!frame) return nullptr;
    gx::SetActiveWindow(frame);
    gx::SetFocus(client);
    return V(client);
}

VyrWindow GxFrameOf(VyrWindow window) {
    gx::Window p = gx::RelatedWindow(W(window), gx::relation::Parent);
    return p == gx::kDesktop ? window : V(p);
}

void GxShowWindow(VyrWindow window, VyrBool show) {
    gx::Window frame = W(GxFrameOf(window));
    gx::ShowWindow(frame, show != 0);
    if (show) gx::SetActiveWindow(frame);
}

void GxDestroyWindow(VyrWindow window) {
    if (window) gx::DestroyWindow(W(window));
}

void* GxWindowData(VyrWindow window) {
    std::lock_guard lk(R().mu);
    auto it = R().windows.find(W(window).value);
    if (it == R().windows.end() || it->second.data.empty()) return nullptr;
    return it->second.data.data();
}

void GxGetArea(VyrWindow window, VyrRect* area) {
    if (!area) return;
    gx::Rect r{0, 0, 0, 0};
    gx::GetBounds(W(window), &r);
    area->left = 0;
    area->bottom = 0;
    area->right = r.right - r.left;
    area->top = r.top - r.bottom;
}

void GxRepaint(VyrWindow window) { gx::Invalidate(W(window), nullptr, false); }

VyrInt32 GxRunMessageLoop(VyrApp app) {
    if (!app) return -1;
    gx::Message m{};
    while (gx::NextMessage(app->anchor, &m)) gx::Dispatch(app->anchor, &m);
    return static_cast<VyrInt32>(gx::Low32(m.param1));
}

void GxQuit(VyrApp app, VyrInt32 exitCode) {
    if (app) gx::PostToQueue(app->queue, gx::msg::Quit, static_cast<std::uint32_t>(exitCode), 0);
}

VyrApp GxAppOf(VyrWindow window) { return window ? t_app : nullptr; }

VyrBool GxPostMessage(VyrWindow window, VyrMsgId id, VyrParam first, VyrParam second) {
    gx::MessageId gid = id == VYR_MSG_CLOSE ? gx::msg::Close : id;
    if (id != VYR_MSG_CLOSE && id < VYR_MSG_PROGRAM_FIRST) return VYR_FALSE;
    return gx::Post(W(window), gid, first, second) ? VYR_TRUE : VYR_FALSE;
}

VyrReply GxSendMessage(VyrWindow window, VyrMsgId id, VyrParam first, VyrParam second) {
    gx::MessageId gid = id == VYR_MSG_CLOSE ? gx::msg::Close : id;
    if (id != VYR_MSG_CLOSE && id < VYR_MSG_PROGRAM_FIRST) return 0;
    return static_cast<VyrReply>(gx::Send(W(window), gid, first, second));
}

VyrReply GxDefaultHandler(VyrWindow window, const VyrMessage* message) {
    if (message && message->id == VYR_MSG_CLOSE && t_current && t_current->window == W(window) &&
        t_current->id == gx::msg::Close) {
        GxQuit(t_app, 0);
        return 0;
    }
    return static_cast<VyrReply>(KitDefault(window, message, false));
}

VyrBool GxStartTicking(VyrWindow window, VyrUInt32 timerId, VyrUInt32 intervalMilliseconds) {
    if (!t_app || intervalMilliseconds == 0) return VYR_FALSE;
    return gx::StartTimer(t_app->anchor, W(window), timerId, intervalMilliseconds) ? VYR_TRUE : VYR_FALSE;
}

VyrCanvas GxBeginDrawing(VyrWindow window) {
    gx::Canvas c = gx::BeginPaint(W(window), {}, nullptr);
    if (!c) return nullptr;
    VyrCanvas canvas = new VyrCanvasObject;
    canvas->canvas = c;
    canvas->window = W(window);
    return canvas;
}

void GxEndDrawing(VyrCanvas canvas) {
    if (!canvas) return;
    gx::EndPaint(canvas->canvas);
    delete canvas;
}

void GxFill(VyrCanvas canvas, const VyrRect* area, VyrColour colour) {
    if (!canvas || !area) return;
    gx::Rect r{area->left, area->bottom, area->right, area->top};
    canvas->paper = DisplayColour(colour);
    gx::FillRect(canvas->canvas, &r, canvas->paper);
}

void GxLine(VyrCanvas canvas, VyrPoint from, VyrPoint to, VyrColour colour) {
    // One mark for every cell the line passes: steps of a cell along its longer extent.
    const double dx = to.x - from.x, dy = to.y - from.y;
    const int steps = std::max(1, static_cast<int>(std::max(std::abs(dx) / 8.0, std::abs(dy) / 16.0) * 2));
    const char* mark = std::abs(dx) * 2 < std::abs(dy)   ? "\u2502"
                       : std::abs(dy) * 4 < std::abs(dx) ? "\u2500"
                       : (dx > 0) == (dy > 0)            ? "/"
                                                         : "\\";
    for (int i = 0; i <= steps; ++i)
        Mark(canvas, from.x + static_cast<VyrInt32>(dx * i / steps), from.y + static_cast<VyrInt32>(dy * i / steps),
             mark, colour);
}

void GxOutline(VyrCanvas canvas, const VyrRect* area, VyrColour colour) {
    if (!area) return;
    const VyrInt32 l = area->left, b = area->bottom, r = area->right - 1, t = area->top - 1;
    // In the display's line characters, as its frames are drawn.
    for (VyrInt32 x = l; x <= r; x += 8) {
        Mark(canvas, x, b, "\u2500", colour);
        Mark(canvas, x, t, "\u2500", colour);
    }
    for (VyrInt32 y = b; y <= t; y += 16) {
        Mark(canvas, l, y, "\u2502", colour);
        Mark(canvas, r, y, "\u2502", colour);
    }
    Mark(canvas, l, b, "\u2514", colour);
    Mark(canvas, r, b, "\u2518", colour);
    Mark(canvas, l, t, "\u250C", colour);
    Mark(canvas, r, t, "\u2510", colour);
}

void GxCircle(VyrCanvas canvas, VyrPoint centre, VyrInt32 radius, VyrColour colour) {
    if (radius <= 0) return;
    const int steps = std::max(8, static_cast<int>(radius));
    for (int i = 0; i < steps; ++i) {
        const double a = 6.283185307179586 * i / steps;
        Mark(canvas, centre.x + static_cast<VyrInt32>(radius * std::cos(a)),
             centre.y + static_cast<VyrInt32>(radius * std::sin(a)), "o", colour);
    }
}

void GxText(VyrCanvas canvas, const VyrRect* area, const char* text, VyrColour colour, VyrUInt32 placement) {
    if (!canvas || !area || !text) return;
    const std::int32_t width = static_cast<std::int32_t>(std::strlen(text)) * 8;
    std::int32_t x = area->left, y = area->top - 16;
    if (placement & VYR_TEXT_CENTRE_ACROSS) x = area->left + std::max(0, (area->right - area->left - width) / 2);
    if (placement & VYR_TEXT_CENTRE_UP_DOWN) y = area->bottom + (area->top - area->bottom - 16) / 2;
    gx::DrawText(canvas->canvas, x / 8 * 8, y / 16 * 16, text, DisplayColour(colour), canvas->paper);
}

VyrInt32 GxRunDialog(VyrWindow owner, const VyrDialogSetup* dialog, VyrHandler handler) {
    if (!dialog || !handler || (dialog->controlCount && !dialog->controls) || dialog->controlCount > 256) return -1;
    std::vector<gx::DialogItemDef> items;
    for (VyrUInt32 i = 0; i < dialog->controlCount; ++i) {
        const VyrControlSetup& c = dialog->controls[i];
        gx::DialogItemDef d{};
        d.text = c.text ? c.text : "";
        d.x = c.x;
        d.y = c.y;
        d.width = c.width;
        d.height = c.height;
        d.id = static_cast<std::uint16_t>(ToGxId(c.id));
        switch (c.kind) {
        case VYR_CONTROL_LABEL:
            d.className = gx::classname::Static;
            d.style = gx::style::Visible | gx::staticstyle::Text;
            break;
        case VYR_CONTROL_BUTTON:
        case VYR_CONTROL_DEFAULT:
            d.className = gx::classname::Button;
            d.style = gx::style::Visible | gx::style::TabStop | gx::buttonstyle::PushButton |
                      (c.kind == VYR_CONTROL_DEFAULT ? gx::buttonstyle::Default : 0);
            break;
        case VYR_CONTROL_DROP_DOWN:
            d.className = gx::classname::ComboBox;
            d.style = gx::style::Visible | gx::style::TabStop | gx::style::Group | gx::combostyle::DropDownList;
            break;
        default: return -1;
        }
        items.push_back(d);
    }
    const gx::DialogDef def{1,
                            dialog->title ? dialog->title : "",
                            gx::frameflag::TitleBar | gx::frameflag::SystemMenu | gx::frameflag::DialogBorder,
                            gx::style::Visible,
                            dialog->x,
                            dialog->y,
                            dialog->width,
                            dialog->height,
                            items};
    const gx::ResourceModule module{"dialog", {}, {}, {}, std::span<const gx::DialogDef>(&def, 1), {}, {}, {}};
    VyrHandler outer = t_pendingDialog;
    t_pendingDialog = handler;
    // The dialog belongs to the owner's frame (a main window's client stands for its frame).
    gx::Window w = gx::LoadDialog(gx::kDesktop, owner ? W(GxFrameOf(owner)) : gx::Window{}, DialogTrampoline, &module, 1,
                                  nullptr);
    t_pendingDialog = outer;
    if (!w) return -1;
    std::uint32_t result = gx::RunDialog(w);
    gx::DestroyWindow(w);
    return result == gx::dialogid::Error ? -1 : static_cast<VyrInt32>(result);
}

void GxEndDialog(VyrWindow dialog, VyrInt32 result) { gx::DismissDialog(W(dialog), static_cast<std::uint32_t>(result)); }

VyrReply GxDefaultDialogHandler(VyrWindow dialog, const VyrMessage* message) {
    return static_cast<VyrReply>(KitDefault(dialog, message, true));
}

VyrWindow GxControl(VyrWindow dialog, VyrUInt32 controlId) { return V(gx::ChildById(W(dialog), ToGxId(controlId))); }

VyrUInt32 GxGetText(VyrWindow window, char* buffer, VyrUInt32 size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    std::int32_t n = gx::GetText(W(window), static_cast<std::int32_t>(std::min<VyrUInt32>(size, 1u << 20)), buffer);
    return n > 0 ? static_cast<VyrUInt32>(n) : 0;
}

void GxSetText(VyrWindow window, const char* text) { gx::SetText(W(window), text ? text : ""); }

void GxListAdd(VyrWindow list, const char* text) { gx::ListAppend(W(list), text ? text : ""); }

void GxListChoose(VyrWindow list, VyrInt32 index) {
    gx::Send(W(list), gx::listmsg::SelectItem, static_cast<gx::Param>(static_cast<std::uint32_t>(index)), 0);
}

VyrUInt32 GxShowMessage(VyrWindow owner, const char* title, const char* text, VyrUInt32 style) {
    std::uint32_t s = 0;
    switch (style & 0x000F) {
    case VYR_BOX_OK_CANCEL: s = gx::msgbox::OkCancel; break;
    case VYR_BOX_YES_NO: s = gx::msgbox::YesNo; break;
    default: s = gx::msgbox::Ok; break;
    }
    switch (style & 0x00F0) {
    case VYR_BOX_INFORMATION: s |= gx::msgbox::IconInformation; break;
    case VYR_BOX_WARNING: s |= gx::msgbox::IconWarning; break;
    case VYR_BOX_ERROR: s |= gx::msgbox::IconError; break;
    default: break;
    }
    gx::Window o = owner ? W(owner) : gx::Window{};
    std::uint32_t a = gx::MessageBox(gx::kDesktop, o, text ? text : "", title ? title : "", 0, s | gx::msgbox::Movable);
    return a == gx::answer::Error ? 0 : ToKitId(a);
}

}  // extern "C"
