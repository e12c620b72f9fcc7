#pragma once

#include <algorithm>
#include <array>

// The picking scene of the panorama and of the band scope, worked out on
// the CPU: the objects the mouse can hover are axis-aligned rectangles and
// vertical segments under scale-and-translate frames, so the first one
// drawn that touches a small box around the pointer is found by comparing
// intervals. This is what the fixed-function selection mode
// (glRenderMode(GL_SELECT) under a pick matrix) reports as its first hit
// record, without a selection pass in the driver: Mesa's software
// rasteriser keeps memory for every such pass, so one per frame grew a
// shown program by megabytes a minute.
//
// Coordinates go as in the fixed-function pipeline with an identity
// projection: a frame maps object x, y to normalised device coordinates,
// the viewport maps those to window pixels (origin bottom-left). A hit is a
// primitive that intersects the closed box, as clipping to the pick
// volume decides it; line width plays no part there.
class PickScene
{
public:
    // The viewport (as GL_VIEWPORT gives it) and the pick box: centre in
    // window pixels and its width and height.
    PickScene(const int viewport[4], double x, double y, double width, double height)
        : m_vx(viewport[0]), m_vy(viewport[1]), m_vw(viewport[2]), m_vh(viewport[3]),
          m_left(x - width / 2), m_right(x + width / 2), m_bottom(y - height / 2), m_top(y + height / 2)
    {
    }

    void push()
    {
        if (m_depth + 1 < int(m_stack.size())) {
            m_stack[size_t(m_depth + 1)] = m_stack[size_t(m_depth)];
            ++m_depth;
        }
    }
    void pop()
    {
        if (m_depth > 0)
            --m_depth;
    }
    // As glTranslate and glScale: the new step applies first to what is drawn.
    void translate(double x, double y)
    {
        Frame& f = m_stack[size_t(m_depth)];
        f.bx += f.ax * x;
        f.by += f.ay * y;
    }
    void scale(double x, double y)
    {
        Frame& f = m_stack[size_t(m_depth)];
        f.ax *= x;
        f.ay *= y;
    }
    // As glLoadName: the name of what is drawn next.
    void name(unsigned n) { m_name = n; }

    void quad(double x1, double y1, double x2, double y2)
    {
        if (m_hit)
            return;
        double wx1, wy1, wx2, wy2;
        toWindow(x1, y1, wx1, wy1);
        toWindow(x2, y2, wx2, wy2);
        if (overlaps(wx1, wx2, m_left, m_right) && overlaps(wy1, wy2, m_bottom, m_top))
            hit();
    }
    void line(double x, double y1, double y2)
    {
        if (m_hit)
            return;
        double wx, wy1, wy2;
        toWindow(x, y1, wx, wy1);
        toWindow(x, y2, wx, wy2);
        if (wx >= m_left && wx <= m_right && overlaps(wy1, wy2, m_bottom, m_top))
            hit();
    }

    // Whether anything was hit, and the name it was drawn under.
    bool hasHit() const { return m_hit; }
    unsigned firstHit() const { return m_firstName; }

private:
    struct Frame
    {
        double ax = 1.0, bx = 0.0, ay = 1.0, by = 0.0;
    };

    void toWindow(double x, double y, double& wx, double& wy) const
    {
        const Frame& f = m_stack[size_t(m_depth)];
        wx = m_vx + (f.ax * x + f.bx + 1.0) * m_vw / 2.0;
        wy = m_vy + (f.ay * y + f.by + 1.0) * m_vh / 2.0;
    }
    static bool overlaps(double a, double b, double lo, double hi)
    {
        return std::max(a, b) >= lo && std::min(a, b) <= hi;
    }
    void hit()
    {
        m_hit = true;
        m_firstName = m_name;
    }

    double m_vx, m_vy, m_vw, m_vh;
    double m_left, m_right, m_bottom, m_top;
    // As deep as the fixed-function model-view stack is at the least.
    std::array<Frame, 32> m_stack{};
    int m_depth = 0;
    unsigned m_name = 0;
    bool m_hit = false;
    unsigned m_firstName = 0;
};
