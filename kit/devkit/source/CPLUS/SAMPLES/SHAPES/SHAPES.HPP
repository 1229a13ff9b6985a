// SHAPES.HPP - a small class hierarchy drawn into a GX window.
#ifndef SHAPES_HPP
#define SHAPES_HPP
#include <gxwnd.hpp>

class Shape {
public:
    Shape(long x, long y) : x_(x), y_(y) {}
    virtual ~Shape() {}
    virtual void draw(GxPresSpace& ps) const = 0;
    void moveBy(long dx, long dy) { x_ += dx; y_ += dy; }
protected:
    long x_, y_;
};

class Circle : public Shape {
public:
    Circle(long x, long y, long r) : Shape(x, y), r_(r) {}
    void draw(GxPresSpace& ps) const;
private:
    long r_;
};

class Box : public Shape {
public:
    Box(long x, long y, long w, long h) : Shape(x, y), w_(w), h_(h) {}
    void draw(GxPresSpace& ps) const;
private:
    long w_, h_;
};
#endif
