// The pixel display: a window on the host's desktop (SDL). One display thread owns the window:
// it takes a scene of the windows under the window-system lock, paints it without the lock,
// and turns the host's pointer and key events into input. It sleeps in SDL_WaitEvent until an
// event of the host or a change of the windows wakes it: no polling loop.
#include <SDL2/SDL.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/kernel/machine.h"
#include "platform/window/display/display.h"
#include "platform/window/display/pixelfont.h"
#include "platform/window/display/pixelpaint.h"
#include "platform/window/display/pixelpng.h"
#include "platform/window/display/player.h"
#include "platform/window/internal.h"

namespace gx::detail {

namespace {

using pixel::Font;

// The tone of an alarm: pitch and length.
struct Tone {
    int hz, ms;
};
// Any style other than Note and Warning gets the lowest and longest tone.
Tone ToneOf(std::uint32_t style) {
    switch (style) {
    case alarm::Note: return {880, 90};
    case alarm::Warning: return {660, 160};
    default: return {440, 260};
    }
}

// VYR_SCREEN=WxH in pixels for this display.
bool ScreenFromEnvironment(int& w, int& h, std::string& error) {
    const char* size = std::getenv("VYR_SCREEN");
    // Unset or empty is no error: w and h keep the caller's values.
    if (!size || !*size) return true;
    int cw = 0, ch = 0;
    char x = 0;
    std::istringstream in(size);
    std::string rest;
    // The second read must fail, so that "640x480 a" is refused for what follows the size. w and h
    // are written only once the whole text has passed.
    if ((in >> cw >> x >> ch) && !(in >> rest) && (x == 'x' || x == 'X') && cw >= 320 && ch >= 200 && cw <= 4096 &&
        ch <= 4096) {
        w = cw;
        h = ch;
        return true;
    }
    error = "VYR_SCREEN must read WIDTHxHEIGHT in pixels (320x200 to 4096x4096), not \"" + std::string(size) + "\"";
    return false;
}

// Other threads reach the display thread through Wake, which posts an SDL event; Loop receives it
// and Handle does the work. Start-up is handed over under startMu_, pictures under pictureMu_, and
// the flags and the alarm style are atomic. The fields marked as the display thread's own have no
// lock and must not be touched from elsewhere.
class PixelWindow final : public Display {
public:
    // Checks what can fail without a window first, then starts the thread and waits for its
    // verdict. The shared screen state is changed only after the window is up, so a failed start
    // leaves it as it was. The player comes last because its pictures need the running display
    // thread.
    bool Open(const std::string& scenarioFile, std::string& error) {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if ((!x11 || !*x11) && (!wayland || !*wayland)) {
            error = "no display server (neither DISPLAY nor WAYLAND_DISPLAY is set)";
            return false;
        }
        int w = 640, h = 480;
        if (!ScreenFromEnvironment(w, h, error)) return false;
        Scenario sc;
        if (!scenarioFile.empty() && !LoadScenario(scenarioFile, sc, error)) return false;
        if (!font_.Open(error)) return false;
        std::string machineError;
        // A machine that can't be opened doesn't stop the display; it only turns off the
        // diskette's part of the title and Ctrl+F4.
        haveMachine_ = krn::OpenMachine(machineError);
        width_ = w;
        height_ = h;
        // width_ and height_ must be set before this, as Loop creates the window from them.
        thread_ = std::thread([this] { Loop(); });
        {
            std::unique_lock lk(startMu_);
            // The condition also covers a thread that has answered before this wait begins.
            startCv_.wait(lk, [&] { return started_ != 0; });
        }
        if (started_ < 0) {
            // Loop returns soon after reporting a failure; the join waits for its last SDL calls.
            thread_.join();
            error = startError_;
            return false;
        }
        {
            std::lock_guard lk(S().mu);
            S().pixelScreen = true;
            S().pixelFont = font_.Metrics();
            S().screenW = w;
            S().screenH = h;
            // The desktop window is resized along with the screen, so that both keep the same
            // size.
            if (WindowRec* d = DesktopL()) {
                d->width = w;
                d->height = h;
            }
            ++S().generation;
        }
        // Loop starts with dirty_ set and may already have drawn with the old screen size; this
        // makes it draw again.
        Wake(Wakeup::Change);
        player_ = std::make_unique<ScenarioPlayer>(std::move(sc), [this](const std::string& path) { return Picture(path); });
        return true;
    }

    const char* Name() const override { return "window"; }
    void Changed() override { Wake(Wakeup::Change); }
    void Bell() override {
        // Called with the lock held, just after the alarm was noted.
        if (!S().alarms.empty()) alarm_ = S().alarms.back();
        Wake(Wakeup::Bell);
    }
    void Stop() override {
        // The player goes first, while the display thread can still answer a picture it asks for.
        if (player_) player_->Stop();
        Shut();
    }
    void StopForSignal() override {
        if (player_) player_->StopForSignal();
        Shut();
    }
    ~PixelWindow() override { Shut(); }

    // The screen as a PNG file, painted afresh from the windows as they are. The display thread
    // paints and writes it (it alone touches SDL); the caller waits for its answer.
    std::string Picture(const std::string& path) {
        std::unique_lock lk(pictureMu_);
        // There is one request slot, so a second caller waits here until the first request has
        // been answered.
        pictureCv_.wait(lk, [&] { return !picturePending_; });
        picturePath_ = path;
        pictureAnswer_.clear();
        picturePending_ = true;
        // Sent with pictureMu_ held: TakePicture blocks on that mutex until the wait below
        // releases it, so the answer can't come too early.
        Wake(Wakeup::Picture);
        // stopped_ lets the caller out when the display ends; a request still pending then means
        // that no picture was taken.
        pictureCv_.wait(lk, [&] { return !picturePending_ || stopped_; });
        return picturePending_ ? "the display ended before the picture was taken" : pictureAnswer_;
    }

private:
    enum class Wakeup { Change, Bell, Picture, Quit };

    void Wake(Wakeup what) {
        // Until ready_ is set the event number may not be registered, and after it is cleared SDL
        // is being shut down. A change dropped before the start costs nothing, since the first
        // turn of Loop draws anyway.
        if (!ready_) return;
        // The first change sets pending_ and posts an event; further ones are skipped until Draw
        // clears the flag. The other kinds are posted each time.
        if (what == Wakeup::Change && pending_.exchange(true)) return;   // one wake-up is enough
        SDL_Event ev{};
        ev.type = wakeEvent_;
        ev.user.code = static_cast<Sint32>(what);
        // SDL allows this call from any thread, and it ends the display thread's SDL_WaitEvent.
        SDL_PushEvent(&ev);
    }

    void Shut() {
        // Stop, StopForSignal and the destructor all come here; only the first call goes on.
        if (stopped_.exchange(true)) return;
        Wake(Wakeup::Quit);
        {
            // stopped_ is set without this mutex. Taking it before notifying closes the gap in
            // which a waiter has tested stopped_ but is not yet asleep and would miss the call.
            std::lock_guard lk(pictureMu_);
            pictureCv_.notify_all();
        }
        if (thread_.joinable()) {
            // A thread can't join itself, so a stop that comes from the display thread lets it run
            // out on its own.
            if (thread_.get_id() == std::this_thread::get_id())
                thread_.detach();
            else
                thread_.join();
        }
    }

    void Started(int how, const std::string& error = {}) {
        std::lock_guard lk(startMu_);
        started_ = how;
        startError_ = error;
        startCv_.notify_all();
    }

    // The window lives and dies on this thread, from SDL_Init to SDL_Quit. Each turn draws if
    // something changed, sleeps until an event comes, and empties the queue before drawing again,
    // so a burst of events costs one repaint.
    void Loop() {
        // The kernel takes the signals; SDL must not install handlers of its own.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // The close box is answered in Handle with a message to a frame, so SDL need not add a
        // quit event.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // The window's own surface, shown through the X server's shared memory: no renderer
        // with threads of its own for a picture painted in memory anyway.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            Started(-1, std::string("the display server cannot be reached: ") + SDL_GetError());
            return;
        }
        wakeEvent_ = SDL_RegisterEvents(1);
        const std::string name = krn::RunningProgramName();
        window_ = SDL_CreateWindow(name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_, height_,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
        if (!window_ || wakeEvent_ == static_cast<Uint32>(-1)) {
            Started(-1, std::string("no window can be opened: ") + SDL_GetError());
            SDL_Quit();
            return;
        }
        OpenAudio();
        // Set after the event number is registered, so a thread that sees ready_ also sees the
        // number, and before Started(1), so that the wake-up sent by Open gets through.
        ready_ = true;
        Started(1);
        while (!stopped_) {
            if (dirty_) Draw();
            SDL_Event ev;
            if (!SDL_WaitEvent(&ev)) continue;
            do Handle(ev);
            while (!stopped_ && SDL_PollEvent(&ev));
            // Placed once the queue is empty, so a fast drag moves the frame once a turn and not
            // once for each motion event.
            if (dragPending_) {
                dragPending_ = false;
                DragFrame(grab_, dragX_, dragY_);
            }
        }
        // Cleared before SDL is taken down, so that later calls of Wake return at once.
        ready_ = false;
        if (audio_) SDL_CloseAudioDevice(audio_);
        if (canvas_) SDL_FreeSurface(canvas_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
    }

    void OpenAudio() {
        // Through the desktop's sound server; without one the alarms are silent (the sound
        // card's library alone would only complain on standard error).
        // SDL_AUDIODRIVER, when set, names the driver.
        const char* asked = std::getenv("SDL_AUDIODRIVER");
        bool up = false;
        if (asked && *asked) {
            // A driver named by the user is the only one tried; if it fails, the display stays
            // silent.
            up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        } else {
            for (const char* driver : {"pipewire", "pulseaudio"})
                if (SDL_AudioInit(driver) == 0) {
                    up = true;
                    break;
                }
        }
        if (!up) return;
        if (SDL_GetNumAudioDevices(0) <= 0) {
            // No device to play on (a machine without sound, a virtual display).
            SDL_AudioQuit();
            return;
        }
        SDL_AudioSpec want{}, have{};
        want.freq = 22050;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        // The last argument allows no changes to the format: SDL converts for the device where
        // needed, and Sound can rely on 16-bit mono. Without a callback the device plays what
        // SDL_QueueAudio gives it.
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (audio_) {
            audioRate_ = have.freq;
            // SDL opens devices paused; queued samples would not be heard without this.
            SDL_PauseAudioDevice(audio_, 0);
        }
    }

    void Sound(std::uint32_t style) {
        if (!audio_) return;
        const Tone t = ToneOf(style);
        // At 22050 samples a second the 90 ms of a Note make 1984 samples.
        const int n = audioRate_ * t.ms / 1000;
        std::vector<Sint16> samples(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // A square wave at a quarter of full scale, faded out over its last tenth.
            const int period = std::max(2, audioRate_ / t.hz);
            // For 1984 samples the fade begins after sample 1785 and falls from 198/199 to 1/199,
            // so the tone ends without a click.
            const double fade = i > n * 9 / 10 ? static_cast<double>(n - i) / (n / 10 + 1) : 1.0;
            samples[static_cast<std::size_t>(i)] = static_cast<Sint16>(((i % period) < period / 2 ? 8000 : -8000) * fade);
        }
        // SDL copies the samples and returns at once; a tone queued while another plays follows
        // it.
        SDL_QueueAudio(audio_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(Sint16)));
    }

    void Draw() {
        dirty_ = false;
        // Cleared before the capture: a change made while the scene is taken or painted then posts
        // a new wake-up. Cleared afterwards, that change could stay off the screen.
        pending_ = false;
        pixel::Scene sc = pixel::CaptureScene();
        // The canvas follows the scene's size, so it is made anew after the screen has been
        // resized.
        if (!canvas_ || canvas_->w != sc.width || canvas_->h != sc.height) {
            if (canvas_) SDL_FreeSurface(canvas_);
            canvas_ = SDL_CreateRGBSurfaceWithFormat(0, sc.width, sc.height, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!canvas_) return;
        }
        pixel::Paint(sc, canvas_, font_);
        Present();
        UpdateTitle();
    }

    void TakePicture() {
        std::string path;
        {
            std::lock_guard lk(pictureMu_);
            if (!picturePending_) return;
            path = picturePath_;
        }
        // Captured and painted without pictureMu_, on a surface of its own, so the canvas shown in
        // the window is left alone.
        pixel::Scene sc = pixel::CaptureScene();
        std::string why;
        if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, sc.width, sc.height, 32, SDL_PIXELFORMAT_ARGB8888)) {
            pixel::Paint(sc, s, font_);
            why = pixel::WritePng(path, s);
            SDL_FreeSurface(s);
        } else {
            why = std::string("no surface for the picture: ") + SDL_GetError();
        }
        // The answer and the end of the request are set under one lock, so the caller wakes to a
        // complete answer.
        std::lock_guard lk(pictureMu_);
        pictureAnswer_ = why;
        picturePending_ = false;
        pictureCv_.notify_all();
    }

    void Present() {
        // Asked for each time, because SDL drops the window's surface when the window is resized.
        SDL_Surface* ws = SDL_GetWindowSurface(window_);
        if (!ws || !canvas_) return;
        SDL_BlitSurface(canvas_, nullptr, ws, nullptr);
        SDL_UpdateWindowSurface(window_);
    }

    // The host window's title: the program and the diskette drive's medium (read without the
    // window-system lock).
    void UpdateTitle() {
        char requestDrive = 0;
        std::string request;
        {
            // Only copies are taken here; the drive's status is read after the lock is released.
            std::lock_guard lk(S().mu);
            requestDrive = S().requestDrive;
            request = S().requestWhat;
        }
        std::string title = krn::RunningProgramName();
        if (haveMachine_) {
            std::string d = DisketteStatus(requestDrive, request);
            if (!d.empty()) title += " - " + d;
        }
        // Draw calls this after every repaint, so the host is told only of a title that differs.
        if (title != title_) {
            title_ = title;
            SDL_SetWindowTitle(window_, title.c_str());
        }
    }

    static std::uint16_t Mods(Uint16 m) {
        std::uint16_t f = 0;
        if (m & KMOD_SHIFT) f |= keyflag::Shift;
        if (m & KMOD_CTRL) f |= keyflag::Ctrl;
        if (m & KMOD_ALT) f |= keyflag::Alt;
        return f;
    }

    // Function keys and named keys go out as virtual keys, and characters only with Ctrl or Alt.
    // Plain characters are left to Text, or each would arrive twice.
    void Key(const SDL_KeyboardEvent& k) {
        const SDL_Keycode sym = k.keysym.sym;
        const std::uint16_t mods = Mods(k.keysym.mod);
        auto vkey = [](std::uint16_t v, std::uint16_t m) { InjectKey(v, 0, static_cast<std::uint16_t>(keyflag::VirtualKey | m)); };
        if (sym >= SDLK_F1 && sym <= SDLK_F12) {
            const int n = sym - SDLK_F1 + 1;
            // The modifiers must be exactly Ctrl; Ctrl+Shift+F4, for example, is passed on as a
            // key.
            if (n == 4 && mods == keyflag::Ctrl) {
                // Ctrl+F4: the next diskette into the machine's diskette drive.
                if (haveMachine_) {
                    NextDiskette();
                    UpdateTitle();
                }
                return;
            }
            vkey(static_cast<std::uint16_t>(key::F1 + n - 1), mods);
            return;
        }
        switch (sym) {
        case SDLK_UP: vkey(key::Up, mods); return;
        case SDLK_DOWN: vkey(key::Down, mods); return;
        case SDLK_LEFT: vkey(key::Left, mods); return;
        case SDLK_RIGHT: vkey(key::Right, mods); return;
        case SDLK_HOME: vkey(key::Home, mods); return;
        case SDLK_END: vkey(key::End, mods); return;
        case SDLK_PAGEUP: vkey(key::PageUp, mods); return;
        case SDLK_PAGEDOWN: vkey(key::PageDown, mods); return;
        case SDLK_INSERT: vkey(key::Insert, mods); return;
        case SDLK_DELETE: vkey(key::Delete, mods); return;
        case SDLK_BACKSPACE: vkey(key::Backspace, mods); return;
        case SDLK_ESCAPE: vkey(key::Esc, mods); return;
        case SDLK_RETURN: vkey(key::Enter, mods); return;
        case SDLK_KP_ENTER: vkey(key::PadEnter, mods); return;
        case SDLK_TAB:
            if (mods & keyflag::Shift)
                vkey(key::Backtab, mods);
            else
                vkey(key::Tab, mods);
            return;
        // Sent as key and character in one; Text leaves out blanks for that reason.
        case SDLK_SPACE: InjectKey(key::Space, U' ', static_cast<std::uint16_t>(keyflag::VirtualKey | keyflag::Char | mods)); return;
        default: break;
        }
        // Characters with Ctrl or Alt; the others come as text.
        if (sym >= 32 && sym < 127 && (mods & (keyflag::Ctrl | keyflag::Alt))) {
            char32_t c = static_cast<char32_t>(sym);
            if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
            InjectKey(0, c, static_cast<std::uint16_t>(keyflag::Char | (mods & (keyflag::Ctrl | keyflag::Alt))));
        }
    }

    void Text(const char* utf8) {
        if (SDL_GetModState() & (KMOD_CTRL | KMOD_ALT)) return;   // taken as keys with their modifier
        for (char32_t c : FromUtf8(utf8))
            if (c != U' ') InjectKey(0, c, keyflag::Char);
    }

    void Click(int x, int y, int clicks) {
        // The second press of a double click arrives as the double click itself.
        InjectClick(x, y, clicks >= 2 && clicks % 2 == 0);
    }

    // Turns a row counted from the top into one counted from the bottom: with a height of 480, row
    // 0 becomes 479 and row 479 becomes 0.
    int ScreenY(int windowY) {
        std::lock_guard lk(S().mu);
        return S().screenH - 1 - windowY;
    }

    void Handle(const SDL_Event& ev) {
        // The number is given out at run time, so it can't be a case label below.
        if (ev.type == wakeEvent_) {
            switch (static_cast<Wakeup>(ev.user.code)) {
            case Wakeup::Change: dirty_ = true; break;
            case Wakeup::Bell: Sound(alarm_.load()); break;
            case Wakeup::Picture: TakePicture(); break;
            // Nothing to do: the event has ended the wait, and Loop now sees stopped_.
            case Wakeup::Quit: break;
            }
            return;
        }
        switch (ev.type) {
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // A new screen size: maximized frames fill it, the others keep their tops on it.
                SetScreenPixels(ev.window.data1, ev.window.data2);
                dirty_ = true;
                break;
            // The canvas still holds the last picture, so it is copied again without a new
            // capture.
            case SDL_WINDOWEVENT_EXPOSED: Present(); break;
            case SDL_WINDOWEVENT_CLOSE:
                // The host window isn't closed here; the frame gets a close command as a message,
                // and without a target nothing happens.
                if (Window f = CloseBoxTarget()) Post(f, msg::SystemCommand, syscmd::Close, MakeParam(source::Other, 0));
                break;
            default: break;
            }
            return;
        case SDL_MOUSEBUTTONDOWN: {
            if (ev.button.button != SDL_BUTTON_LEFT) return;
            const int x = ev.button.x, y = ScreenY(ev.button.y);
            grab_ = GrabFrameAt(x, y);
            downX_ = x;
            downY_ = y;
            clicks_ = ev.button.clicks;
            dragging_ = false;
            // A press that grabs a frame is held back, since it may begin a drag; any other is a
            // click at once.
            if (!grab_.frame) Click(x, y, clicks_);
            return;
        }
        case SDL_MOUSEMOTION: {
            if (!grab_.frame || !(ev.motion.state & SDL_BUTTON_LMASK)) return;
            // Measured from the press and not from the last motion, so skipped positions lose
            // nothing.
            const int dx = ev.motion.x - downX_, dy = ScreenY(ev.motion.y) - downY_;
            // Less than 3 pixels in all still counts as a click: 1 across and 1 up is ignored, 2
            // and 1 starts a drag. Once dragging, small offsets count too, so the frame can return
            // to where it began.
            if (!dragging_ && std::abs(dx) + std::abs(dy) < 3) return;
            dragging_ = true;
            dragX_ = dx;
            dragY_ = dy;
            dragPending_ = true;   // only the last position of a burst of motion is placed
            return;
        }
        case SDL_MOUSEBUTTONUP:
            if (ev.button.button != SDL_BUTTON_LEFT) return;
            // The click held back at the press is delivered now, at the place of the press.
            if (grab_.frame && !dragging_) Click(downX_, downY_, clicks_);
            // Motion and release may come in the same burst. The last offset is placed here,
            // before grab_ is emptied, and the flag is cleared so that Loop doesn't place it
            // again.
            if (dragPending_) {
                dragPending_ = false;
                DragFrame(grab_, dragX_, dragY_);
            }
            grab_ = {};
            dragging_ = false;
            return;
        case SDL_MOUSEWHEEL:
            // Each step of the wheel becomes one press of Up or Down; SDL counts turns away from
            // the user as positive.
            if (ev.wheel.y != 0 && WheelGoesToList())
                for (int i = 0; i < std::abs(ev.wheel.y); ++i)
                    InjectKey(ev.wheel.y > 0 ? key::Up : key::Down, 0, keyflag::VirtualKey);
            return;
        case SDL_KEYDOWN: Key(ev.key); return;
        case SDL_TEXTINPUT: Text(ev.text.text); return;
        default: return;
        }
    }

    Font font_;
    int width_ = 640, height_ = 480;
    bool haveMachine_ = false;
    std::thread thread_;
    std::mutex startMu_;
    std::condition_variable startCv_;
    int started_ = 0;   // 1 running, -1 failed
    std::string startError_;
    std::atomic<bool> ready_{false}, stopped_{false}, pending_{false};
    // Written by Bell and read by the display thread; it holds only the latest alarm's style.
    std::atomic<std::uint32_t> alarm_{0};
    Uint32 wakeEvent_ = 0;
    std::unique_ptr<ScenarioPlayer> player_;
    // A picture asked for by the scenario's thread, taken by the display thread.
    std::mutex pictureMu_;
    std::condition_variable pictureCv_;
    // True from the request until TakePicture has answered; guarded by pictureMu_, like the two
    // strings below.
    bool picturePending_ = false;
    std::string picturePath_, pictureAnswer_;
    // The display thread's own.
    SDL_Window* window_ = nullptr;
    SDL_Surface* canvas_ = nullptr;
    SDL_AudioDeviceID audio_ = 0;
    int audioRate_ = 22050;
    // True at first, so that the window is painted before the first wait.
    bool dirty_ = true;
    std::string title_;
    FrameGrab grab_;
    // The press position and the offset from it, in screen pixels with y counted from the bottom.
    int downX_ = 0, downY_ = 0, clicks_ = 0, dragX_ = 0, dragY_ = 0;
    bool dragging_ = false, dragPending_ = false;
};

}  // namespace

std::unique_ptr<Display> StartPixelDisplay(const std::string& scenarioFile, std::string& error) {
    auto d = std::make_unique<PixelWindow>();
    // On failure error holds the reason, and the destructor's Shut copes with a thread that never
    // started or was already joined.
    if (!d->Open(scenarioFile, error)) return nullptr;
    return d;
}

}  // namespace gx::detail
