// SHAPES.HPP - a small class hierarchy drawn into a GX window.
#ifndef SHAPES_HPP
#define SHAPES_HPP
#include <gxwnd.hpp>

class Shape {
public:
    Shape(long x, long y) : x_(x), y_(y) {}
    virtual ~Shape() {}
    virtual void draw(GxPainter& painter) const = 0;
    void moveBy(long dx, long dy) { x_ += dx; y_ += dy; }
protected:
    long x_, y_;        // the shape's anchor point
};

class Circle : public Shape {
public:
    Circle(long x, long y, long radius) : Shape(x, y), radius_(radius) {}
    void draw(GxPainter& painter) const;
private:
    long radius_;
};

class Box : public Shape {
public:
    Box(long x, long y, long width, long height) : Shape(x, y), width_(width), height_(height) {}
    void draw(GxPainter& painter) const;
private:
    long width_, height_;
};
#endif
