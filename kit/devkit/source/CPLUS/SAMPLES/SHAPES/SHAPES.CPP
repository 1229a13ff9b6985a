// SHAPES.CPP - draws a few shapes; the arrow keys move them all.
#include "shapes.hpp"

void Circle::draw(GxPainter& painter) const { painter.circle(x_, y_, radius_, VYR_BLUE); }
void Box::draw(GxPainter& painter) const { painter.outline(x_, y_, x_ + width_, y_ + height_); }

class ShapesWindow : public GxMainWindow {
public:
    explicit ShapesWindow(GxApplication& app) : GxMainWindow(app, "Shapes") {
        shapes_[0] = new Circle(80, 80, 40);
        shapes_[1] = new Box(160, 40, 90, 60);
        shapes_[2] = new Circle(300, 120, 25);
    }
    ~ShapesWindow() {
        for (int i = 0; i < count; i++) delete shapes_[i];
    }
protected:
    void paint(GxPainter& painter, const VyrRect& area) {
        painter.fill(area, VYR_WHITE);
        for (int i = 0; i < count; i++) shapes_[i]->draw(painter);
    }
    bool key(const GxKeyPress& k) {
        long dx = 0, dy = 0;
        if (k.released()) return false;
        switch (k.virtualKey()) {
        case VYR_KEY_LEFT:  dx = -8; break;
        case VYR_KEY_RIGHT: dx = 8;  break;
        case VYR_KEY_UP:    dy = 8;  break;
        case VYR_KEY_DOWN:  dy = -8; break;
        default:           return false;
        }
        for (int i = 0; i < count; i++) shapes_[i]->moveBy(dx, dy);
        repaint();
        return true;
    }
private:
    enum { count = 3 };
    Shape* shapes_[count];
};

int main()
{
    GxApplication app;
    ShapesWindow window(app);
    window.show();
    return app.run();
}
