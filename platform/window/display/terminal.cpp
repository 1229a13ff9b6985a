// The terminal display (ncursesw). One display thread owns the terminal: it draws the frame
// buffer when the windows change and turns keys and mouse clicks into input messages. It
// sleeps in poll() until a key, a change, a bell or a resize wakes it: no polling loop.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

// Other threads talk to the display thread only through one-letter messages in a pipe, which the
// resize signal handler uses too. Loop collects those letters, compares the window system's
// generation counter with the one last drawn, and composes and sends a frame when they differ.
// Input goes the other way: ReadKeys takes what curses has, Key translates it, and the Inject
// functions pass it on. Lending the terminal to another program is a handshake on lent_ under
// lendMu_. Open must succeed before the other calls, and after Stop the display cannot be started
// again.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>

#include <atomic>
#include <clocale>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/kernel/machine.h"
#include "platform/window/display/display.h"
#include "platform/window/internal.h"

namespace gx::detail {

namespace {

// The writing end of the open display's wake pipe, or -1 when there is none. It is global because
// a signal handler gets no object.
std::atomic<int> gResizeFd{-1};

// Runs inside a signal, where curses calls and locks are not allowed; write() is. The letter 'r'
// makes Loop do the real work on the display thread.
void OnResize(int) {
    int fd = gResizeFd.load();
    if (fd >= 0) {
        char c = 'r';
        [[maybe_unused]] ssize_t n = ::write(fd, &c, 1);
    }
}

class Terminal final : public Display {
public:
    bool Open(std::string& error) {
        if (::pipe(wake_) != 0) {
            error = "no pipe";
            return false;
        }
        // Non-blocking at both ends: the loops that drain the pipe end when it is empty, and a
        // full pipe holds up neither a caller nor the signal handler.
        for (int fd : wake_) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        // Wide characters need a UTF-8 character type; numbers keep the C conventions.
        std::setlocale(LC_CTYPE, "");
        if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
        // Our own resize handler, installed before the terminal library looks for one.
        gResizeFd = wake_[1];
        struct sigaction sa {};
        sa.sa_handler = OnResize;
        sigemptyset(&sa.sa_mask);
        // Blocking calls elsewhere in the program go on after a resize. poll() is interrupted all
        // the same, so the loops here take a negative result as a reason to go round again.
        sa.sa_flags = SA_RESTART;
        sigaction(SIGWINCH, &sa, nullptr);
        set_escdelay(25);
        screen_ = newterm(nullptr, stdout, stdin);
        if (!screen_) {
            error = "the terminal cannot be set up (TERM?)";
            return false;
        }
        set_term(screen_);
        cbreak();
        noecho();
        nonl();
        keypad(stdscr, TRUE);
        // Reads answer ERR at once when no key waits. ReadKeys relies on this to end its loop and
        // to tell a lone Esc from Alt with a key.
        nodelay(stdscr, TRUE);
        meta(stdscr, TRUE);
        mousemask(BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED, nullptr);
        mouseinterval(250);
        if (has_colors()) {
            start_color();
            colors16_ = COLORS >= 16 && COLOR_PAIRS >= 256;
        }
        std::string machineError;
        // A failure here does not fail Open: the display then runs with no diskette part in its
        // status line, and Ctrl+F4 does nothing.
        haveMachine_ = krn::OpenMachine(machineError);
        SetScreenSize(COLS, LINES);
        UpdateStatus();
        // Started last, since Loop uses everything set up above. From here on curses belongs to
        // that thread, until Stop has ended it.
        thread_ = std::thread([this] { Loop(); });
        return true;
    }

    const char* Name() const override { return "terminal"; }
    bool Lend() override { return HandOver('l', true); }
    void TakeBack() override { HandOver('t', false); }
    void Changed() override { Wake('c'); }
    void Bell() override { Wake('b'); }
    void Stop() override {
        // The first caller does the work; a second call, or the destructor after Stop, returns at
        // once.
        if (stopped_.exchange(true)) return;
        Wake('q');
        {
            // Taking the mutex after stopped_ is set means a waiter has either seen the flag or is
            // already asleep, so the notification below cannot fall between its test and its
            // sleep.
            std::lock_guard lk(lendMu_);   // a hand-over waiting for the thread ends too
        }
        lendCv_.notify_all();
        if (thread_.joinable()) {
            // A thread cannot join itself, so a Stop that comes from the display thread lets it
            // run out instead.
            if (thread_.get_id() == std::this_thread::get_id())
                thread_.detach();
            else
                thread_.join();
        }
        // Before the destructor closes the pipe: a late resize signal must not write to a
        // descriptor that is closed or in use for something else.
        gResizeFd = -1;
        if (screen_) {
            // The program's windows leave with it, also from a terminal that keeps what was
            // drawn when the program ends (no second screen to go back from).
            erase();
            refresh();
            endwin();
            delscreen(screen_);
            screen_ = nullptr;
        }
    }
    ~Terminal() override {
        if (screen_ && !stopped_) Stop();
        for (int fd : wake_)
            if (fd >= 0) ::close(fd);
    }

private:
    // Asks the display thread to lend the terminal ('l') or take it back ('t') and waits until
    // it has.
    bool HandOver(char request, bool lent) {
        // Held from before the request until the wait, so SetLent cannot answer in between. The
        // display thread gives the answer, so calling this from that thread would wait for itself.
        std::unique_lock lk(lendMu_);
        if (stopped_) return false;
        Wake(request);
        lendCv_.wait(lk, [&] { return lent_ == lent || stopped_; });
        // False when Stop ended the wait before the terminal changed hands.
        return lent_ == lent;
    }
    void SetLent(bool lent) {
        {
            std::lock_guard lk(lendMu_);
            lent_ = lent;
        }
        lendCv_.notify_all();
    }

    // While the terminal is lent: no drawing and no keys read, only the wake pipe, until the
    // terminal is taken back or the driver stops.
    void WhileLent() {
        // The terminal gets its ordinary modes back before SetLent lets the borrower go on.
        endwin();
        SetLent(true);
        bool back = false;
        // Only 't' or Stop ends the loop. Other letters are dropped without loss of a redraw or
        // resize, because Loop does both afterwards.
        while (!back && !stopped_) {
            struct pollfd w = {wake_[0], POLLIN, 0};
            if (::poll(&w, 1, -1) < 0) continue;
            char buf[64];
            ssize_t got;
            while ((got = ::read(wake_[0], buf, sizeof buf)) > 0)
                for (ssize_t i = 0; i < got; ++i)
                    if (buf[i] == 't') back = true;
        }
        // The terminal's own modes again (the other program may have left them changed): the
        // keypad's keys and the mouse; the terminal may have changed size meanwhile, and the
        // whole screen is drawn again.
        refresh();
        keypad(stdscr, TRUE);
        mousemask(BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED, nullptr);
        // Only now may TakeBack return: curses has the terminal again.
        SetLent(false);
    }

    void Wake(char c) {
        [[maybe_unused]] ssize_t n = ::write(wake_[1], &c, 1);
    }

    void UpdateStatus() {
        char requestDrive = 0;
        std::string request;
        {
            std::lock_guard lk(S().mu);
            requestDrive = S().requestDrive;
            request = S().requestWhat;
        }
        // The machine is read without the window system's lock held.
        const std::string diskette = haveMachine_ ? DisketteStatus(requestDrive, request) : std::string();
        std::lock_guard lk(S().mu);
        const std::string s = StatusLine(diskette, S().screenW / kCellW, S().screenH / kCellH, S().suggestedW,
                                         S().suggestedH);
        // The generation goes up only for a changed text; otherwise each drawing, which updates
        // the status first, would call for another.
        if (S().statusText != s) {
            S().statusText = s;
            ++S().generation;
        }
    }

    // Answers the curses pair for two PC colours, making it at first use. With fewer than 16
    // colours the brightness bit is dropped here, and Draw shows it as bold or dim instead.
    short Pair(std::uint8_t fg, std::uint8_t bg) {
        if (!has_colors()) return 0;
        if (!colors16_) {
            fg &= 7;
            bg &= 7;
        }
        int key = fg * 16 + bg;
        auto it = pairs_.find(key);
        if (it != pairs_.end()) return it->second;
        // Numbers start at 1, as pair 0 is the terminal's own default. That default also serves
        // when no pairs are left.
        short n = static_cast<short>(pairs_.size() + 1);
        if (n >= COLOR_PAIRS) return 0;
        // Our colour numbers are in the PC order; the terminal's are in ANSI order.
        static const short ansi[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                      COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
        // For example, PC colour 9 is bright blue: 9 & 7 = 1 gives COLOR_BLUE, 4, and the bright
        // bit adds 8, so the terminal's colour is 12.
        short f = static_cast<short>(ansi[fg & 7] + ((fg & 8) ? 8 : 0));
        short b = static_cast<short>(ansi[bg & 7] + ((bg & 8) ? 8 : 0));
        init_pair(n, f, b);
        pairs_[key] = n;
        return n;
    }

    void Draw() {
        Compose(fb_, true);
        // A different size means shown_ says nothing about the screen, so every cell is sent.
        // Resize makes use of this by shrinking shown_ to one cell.
        bool full = shown_.Cols() != fb_.Cols() || shown_.Rows() != fb_.Rows();
        if (full) {
            shown_.Resize(fb_.Cols(), fb_.Rows());
            clearok(stdscr, TRUE);
        }
        // The frame and the terminal can differ in size for a moment; only the part they share is
        // drawn.
        int rows = std::min(fb_.Rows(), LINES), cols = std::min(fb_.Cols(), COLS);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const Cell& cell = fb_.At(c, r);
                if (!full && shown_.At(c, r) == cell) continue;
                shown_.At(c, r) = cell;
                attr_t a = A_NORMAL;
                std::uint8_t fg = cell.fg;
                if (!colors16_ && (fg & 8)) a |= A_BOLD;
                // Without 16 colours gray becomes dim black, or dim white on a black ground, where
                // black would not be seen.
                if (!colors16_ && fg == col::Gray) {
                    fg = col::Black;
                    a = (a & ~A_BOLD) | A_DIM;
                    if (cell.bg == col::Black) fg = col::White;
                }
                if (cell.attr & cattr::Bold) a |= A_BOLD;
                if (cell.attr & cattr::Underline) a |= A_UNDERLINE;
                if (cell.attr & cattr::Reverse) a |= A_REVERSE;
                if ((cell.attr & cattr::Dim) && !colors16_) a |= A_DIM;
                wchar_t wc[2] = {static_cast<wchar_t>(cell.ch), 0};
                cchar_t cc;
                setcchar(&cc, wc, a, Pair(fg, cell.bg), nullptr);
                // The bottom-right cell cannot be written without scrolling on some terminals.
                if (r == LINES - 1 && c == COLS - 1)
                    mvins_wch(r, c, &cc);
                else
                    mvadd_wch(r, c, &cc);
            }
        if (fb_.cursorCol >= 0 && fb_.cursorRow >= 0 && fb_.cursorRow < LINES && fb_.cursorCol < COLS) {
            curs_set(1);
            move(fb_.cursorRow, fb_.cursorCol);
        } else {
            curs_set(0);
        }
        refresh();
    }

    void Resize() {
        struct winsize ws {};
        // resizeterm queues a KEY_RESIZE of its own; it is only called for a real change.
        if (::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 && is_term_resized(ws.ws_row, ws.ws_col))
            resizeterm(ws.ws_row, ws.ws_col);
        SetScreenSize(COLS, LINES);
        clearok(stdscr, TRUE);
        shown_.Resize(1, 1);
    }

    void Key(int k) {
        auto vkey = [](std::uint16_t v, std::uint16_t mods = 0) { InjectKey(v, 0, static_cast<std::uint16_t>(keyflag::VirtualKey | mods)); };
        if (k >= KEY_F(1) && k <= KEY_F(60)) {
            // Curses numbers modified function keys in groups of twelve. KEY_F(31) gives n = 31,
            // base = 30 % 12 + 1 = 7 and group 30 / 12 = 2, so Ctrl+F7.
            int n = k - KEY_F(0);
            std::uint16_t mods = 0;
            int base = (n - 1) % 12 + 1;
            switch ((n - 1) / 12) {
            case 1: mods = keyflag::Shift; break;
            case 2: mods = keyflag::Ctrl; break;
            case 3: mods = keyflag::Ctrl | keyflag::Shift; break;
            case 4: mods = keyflag::Alt; break;
            default: break;
            }
            if (base == 4 && mods == keyflag::Ctrl) {
                // Ctrl+F4: the next diskette into the machine's diskette drive.
                if (haveMachine_) {
                    NextDiskette();
                    UpdateStatus();
                    Draw();
                }
                return;
            }
            vkey(static_cast<std::uint16_t>(key::F1 + base - 1), mods);
            return;
        }
        switch (k) {
        case KEY_UP: vkey(key::Up); return;
        case KEY_DOWN: vkey(key::Down); return;
        case KEY_LEFT: vkey(key::Left); return;
        case KEY_RIGHT: vkey(key::Right); return;
        case KEY_HOME: vkey(key::Home); return;
        case KEY_END: vkey(key::End); return;
        case KEY_PPAGE: vkey(key::PageUp); return;
        case KEY_NPAGE: vkey(key::PageDown); return;
        case KEY_IC: vkey(key::Insert); return;
        case KEY_DC: vkey(key::Delete); return;
        case KEY_BACKSPACE:
        case 127:
        case 8: vkey(key::Backspace); return;
        case KEY_BTAB: vkey(key::Backtab, keyflag::Shift); return;
        case KEY_ENTER:
        case '\r':
        case '\n': vkey(key::Enter); return;
        case '\t': vkey(key::Tab); return;
        case ' ': InjectKey(key::Space, U' ', keyflag::VirtualKey | keyflag::Char); return;
        case 0x1F: InjectKey(0, U'-', keyflag::Char | keyflag::Ctrl); return;   // Ctrl+-
        case KEY_RESIZE:
            SetScreenSize(COLS, LINES);
            clearok(stdscr, TRUE);
            shown_.Resize(1, 1);
            return;
        case KEY_MOUSE: {
            MEVENT ev;
            if (getmouse(&ev) != OK) return;
            // The middle of the clicked cell, in window units. Terminal rows count down from the
            // top while y counts up from the bottom, so y is taken from the screen height.
            int x = ev.x * kCellW + kCellW / 2;
            int y;
            {
                std::lock_guard lk(S().mu);
                y = S().screenH - (ev.y * kCellH + kCellH / 2);
            }
            // Curses reports a double-click as one event, but the windows get the first click and
            // then the double one.
            if (ev.bstate & BUTTON1_DOUBLE_CLICKED) {
                InjectClick(x, y, false);
                InjectClick(x, y, true);
            } else if (ev.bstate & BUTTON1_CLICKED) {
                InjectClick(x, y, false);
            }
            return;
        }
        default: break;
        }
        if (k > KEY_MAX || (k >= KEY_MIN && k <= KEY_MAX)) {
            // Modified cursor keys have names such as kDN3 (Alt+Down) or kLFT5 (Ctrl+Left).
            const char* name = keyname(k);
            if (!name) return;
            std::string n = name;
            static const std::pair<const char*, std::uint16_t> names[] = {
                {"kUP", key::Up}, {"kDN", key::Down}, {"kLFT", key::Left}, {"kRIT", key::Right},
                {"kHOM", key::Home}, {"kEND", key::End}};
            for (auto& [p, v] : names) {
                std::size_t len = std::strlen(p);
                if (n.size() == len + 1 && n.compare(0, len, p) == 0 && n[len] >= '2' && n[len] <= '8') {
                    // The digit less one is a set of bits: 1 Shift, 2 Alt, 4 Ctrl. So kLFT6 gives
                    // 5, Ctrl+Shift+Left.
                    int code = n[len] - '1';
                    std::uint16_t mods = 0;
                    if (code & 1) mods |= keyflag::Shift;
                    if (code & 2) mods |= keyflag::Alt;
                    if (code & 4) mods |= keyflag::Ctrl;
                    vkey(v, mods);
                    return;
                }
            }
            return;
        }
        // Control codes are letters with Ctrl: 3 becomes Ctrl+C. Codes 8, 9, 10 and 13 never get
        // here, as the switch takes them for Backspace, Tab and Enter.
        if (k >= 1 && k <= 26) {
            InjectKey(0, static_cast<char32_t>('a' + k - 1), keyflag::Char | keyflag::Ctrl);
            return;
        }
        if (k >= 32) InjectKey(0, static_cast<char32_t>(k), keyflag::Char);
    }

    void ReadKeys() {
        // Reads until nothing is left: curses may hold keys in its own queue, such as the
        // KEY_RESIZE from resizeterm, and poll() cannot see those.
        for (;;) {
            wint_t wch;
            int r = wget_wch(stdscr, &wch);
            if (r == ERR) return;
            int k = static_cast<int>(wch);
            if (r == OK && k == 27) {
                // Esc alone, or Alt with the key that follows at once.
                wint_t next;
                int r2 = wget_wch(stdscr, &next);
                if (r2 == ERR) {
                    InjectKey(key::Esc, 0, keyflag::VirtualKey);
                } else if (r2 == KEY_CODE_YES) {
                    Key(static_cast<int>(next));
                } else if (next == 27) {
                    InjectKey(key::Esc, 0, keyflag::VirtualKey);
                    InjectKey(key::Esc, 0, keyflag::VirtualKey);
                } else if (next == '\r' || next == '\n') {
                    InjectKey(key::Enter, 0, keyflag::VirtualKey | keyflag::Alt);
                } else if (next == ' ') {
                    InjectKey(key::Space, U' ', keyflag::VirtualKey | keyflag::Char | keyflag::Alt);
                } else if (next >= 32) {
                    char32_t c = static_cast<char32_t>(next);
                    // Alt+F and Alt+f count as the same key; letters beyond ASCII stay as typed.
                    if (c < 0x80) c = static_cast<char32_t>(std::tolower(static_cast<int>(c)));
                    InjectKey(0, c, keyflag::Char | keyflag::Alt);
                }
                continue;
            }
            Key(k);
        }
    }

    void Loop() {
        // A value no real generation is expected to have, so the first pass draws; it is set again
        // after each resize.
        std::uint64_t drawn = ~0ull;
        bool resized = true;
        while (!stopped_) {
            if (resized) {
                Resize();
                resized = false;
                drawn = ~0ull;
            }
            std::uint64_t gen;
            {
                std::lock_guard lk(S().mu);
                gen = S().generation;
            }
            if (gen != drawn) {
                UpdateStatus();
                {
                    std::lock_guard lk(S().mu);
                    // Read again because UpdateStatus may have raised it. It is read before Draw,
                    // so a change during drawing leaves a difference and causes one more drawing,
                    // not a missed one.
                    gen = S().generation;
                }
                Draw();
                drawn = gen;
            }
            struct pollfd fds[2] = {{0, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            int n = ::poll(fds, 2, -1);
            if (n < 0) continue;
            if (fds[1].revents & POLLIN) {
                char buf[256];
                ssize_t got;
                bool lend = false;
                // Emptying the pipe turns many changes into one redraw. 'c' and 'q' need no case:
                // waking is enough, as the generation and stopped_ are tested on the next pass.
                while ((got = ::read(wake_[0], buf, sizeof buf)) > 0)
                    for (ssize_t i = 0; i < got; ++i) {
                        if (buf[i] == 'b') beep();
                        if (buf[i] == 'r') resized = true;
                        if (buf[i] == 'l') lend = true;
                    }
                if (lend && !stopped_) {
                    WhileLent();
                    resized = true;
                    // The poll result for the keyboard dates from before the loan, so it is not
                    // used; the next pass asks anew.
                    continue;
                }
            }
            if (stopped_) break;
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                ReadKeys();
                // On a closed terminal poll() would return at once each time and keep the
                // processor busy, so from here only the pipe is waited on until Stop.
                if (fds[0].revents & (POLLHUP | POLLERR)) {
                    // The terminal has gone; nothing more to read.
                    while (!stopped_) {
                        struct pollfd w = {wake_[0], POLLIN, 0};
                        ::poll(&w, 1, -1);
                        char buf[64];
                        while (::read(wake_[0], buf, sizeof buf) > 0) {
                        }
                    }
                }
            }
        }
    }

    // The display thread reads end 0; Wake and the signal handler write to end 1.
    int wake_[2] = {-1, -1};
    SCREEN* screen_ = nullptr;
    bool colors16_ = false;
    bool haveMachine_ = false;
    // Pair numbers by foreground * 16 + background; entries stay for the life of the display.
    std::map<int, short> pairs_;
    // fb_ is the frame just composed, shown_ the cells last given to curses; Draw sends the
    // difference. Only the display thread uses them.
    FrameBuffer fb_, shown_;
    std::thread thread_;
    std::atomic<bool> stopped_{false};
    std::mutex lendMu_;
    std::condition_variable lendCv_;
    bool lent_ = false;   // the display thread has given the terminal away (lendMu_)
};

}  // namespace

std::unique_ptr<Display> StartTerminalDisplay(std::string& error) {
    auto t = std::make_unique<Terminal>();
    // On failure the destructor closes the pipe ends already open; Stop is not run when there is
    // no screen.
    if (!t->Open(error)) return nullptr;
    return t;
}

}  // namespace gx::detail
