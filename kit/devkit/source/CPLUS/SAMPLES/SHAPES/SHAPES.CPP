// SHAPES.CPP - draws a few shapes; arrow keys move them all.
#include "shapes.hpp"

void Circle::draw(GxPresSpace& ps) const { ps.arc(x_, y_, r_); }
void Box::draw(GxPresSpace& ps) const { ps.box(x_, y_, x_ + w_, y_ + h_); }

class ShapesWindow : public GxFrameWindow {
public:
    ShapesWindow() : GxFrameWindow("Shapes") {
        shapes_[0] = new Circle(80, 80, 40);
        shapes_[1] = new Box(160, 40, 90, 60);
        shapes_[2] = new Circle(300, 120, 25);
    }
    ~ShapesWindow() { for (int i = 0; i < 3; i++) delete shapes_[i]; }
protected:
    void paint(GxPresSpace& ps) {
        ps.erase();
        for (int i = 0; i < 3; i++) shapes_[i]->draw(ps);
    }
    bool key(const GxKey& k) {
        long dx = 0, dy = 0;
        switch (k.virtualKey()) {
        case VK_LEFT:  dx = -8; break;
        case VK_RIGHT: dx = 8;  break;
        case VK_UP:    dy = 8;  break;
        case VK_DOWN:  dy = -8; break;
        default:       return false;
        }
        for (int i = 0; i < 3; i++) shapes_[i]->moveBy(dx, dy);
        invalidate();
        return true;
    }
private:
    Shape* shapes_[3];
};

int main()
{
    GxApplication app;
    ShapesWindow w;
    w.show();
    return app.run();
}
