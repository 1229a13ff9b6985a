// GXWND.HPP - thin C++ classes over the window system (library GXCPP.LIB).
#ifndef GXWND_HPP
#define GXWND_HPP
#define INCL_GX
#include <vyr.h>

class GxPresSpace {
public:
    explicit GxPresSpace(HPS hps) : hps_(hps) {}
    void erase();
    void arc(long x, long y, long r);
    void box(long x1, long y1, long x2, long y2);
    void text(long x, long y, const char* psz);
    HPS handle() const { return hps_; }
private:
    HPS hps_;
};

class GxKey {
public:
    GxKey(MPARAM mp1, MPARAM mp2) : flags_(SHORT1FROMMP(mp1)), vk_(SHORT2FROMMP(mp2)) {}
    bool isVirtual() const { return (flags_ & 0x0002) != 0; }
    unsigned short virtualKey() const { return isVirtual() ? vk_ : 0; }
private:
    unsigned short flags_, vk_;
};

class GxApplication {
public:
    GxApplication();
    ~GxApplication();
    int run();
    HAB anchor() const { return hab_; }
private:
    HAB hab_;
    HMQ hmq_;
};

class GxFrameWindow {
public:
    explicit GxFrameWindow(const char* title);
    virtual ~GxFrameWindow();
    void show();
    void invalidate();
    HWND client() const { return client_; }
protected:
    virtual void paint(GxPresSpace& ps) = 0;
    virtual bool key(const GxKey&) { return false; }
private:
    static MRESULT GXENTRY procedure(HWND, MSGID, MPARAM, MPARAM);
    HWND frame_, client_;
};
#endif
