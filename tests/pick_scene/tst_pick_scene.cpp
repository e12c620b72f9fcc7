// PickScene, the panorama's picking on the CPU, against what it stands in
// for: Mesa's fixed-function selection (glRenderMode(GL_SELECT) under a
// gluPickMatrix box, the first hit record's name) of the same scene. Each
// scene is random: nested scale-and-translate frames (flipped axes too),
// named rectangles and vertical segments placed around the pick box, some
// touching it and some not, names reused as the panorama reuses them. A
// scene whose answer would change with the box a hundredth of a pixel
// larger or smaller is left out: there the driver's single-precision
// matrices decide, not the rule.
#include "PickScene.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QtTest>

#include <GL/gl.h>
#include <GL/glu.h>

#include <functional>
#include <random>
#include <vector>

namespace {

// What a scene does, as both the GL selection and PickScene are told it.
struct Op
{
    enum Kind { Push, Pop, Translate, Scale, Name, Quad, Line } kind;
    double a = 0, b = 0, c = 0, d = 0;
};

struct Affine
{
    double ax = 1, bx = 0, ay = 1, by = 0;
};

// A random scene around the window point (px, py) of a w x h viewport.
std::vector<Op> randomScene(std::mt19937& random, int w, int h, double px, double py)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Op> ops;
    std::vector<Affine> stack{Affine()};
    // Window pixels of a point in the current frame, and back.
    auto toObject = [&](double wx, double wy, double& x, double& y) {
        const Affine& f = stack.back();
        x = ((wx * 2.0 / w - 1.0) - f.bx) / f.ax;
        y = ((wy * 2.0 / h - 1.0) - f.by) / f.ay;
    };
    // Near the box: mostly within a few pixels of it, where hits and misses meet.
    auto near = [&](double centre) { return centre + (unit(random) - 0.5) * 30.0; };
    const int count = 6 + int(unit(random) * 14);
    for (int i = 0; i < count; ++i) {
        const double roll = unit(random);
        if (roll < 0.15 && stack.size() < 4) {
            ops.push_back({Op::Push});
            stack.push_back(stack.back());
            // A frame as the panorama's: a span or pixel scale, flipped or not.
            const double sx = (unit(random) < 0.5 ? 1.0 : -1.0) * std::pow(10.0, unit(random) * 6.0 - 5.0);
            const double sy = (unit(random) < 0.5 ? 1.0 : -1.0) * std::pow(10.0, unit(random) * 4.0 - 3.0);
            const double tx = (unit(random) - 0.5) * 2.0;
            const double ty = (unit(random) - 0.5) * 2.0;
            ops.push_back({Op::Translate, tx, ty});
            stack.back().bx += stack.back().ax * tx;
            stack.back().by += stack.back().ay * ty;
            ops.push_back({Op::Scale, sx, sy});
            stack.back().ax *= sx;
            stack.back().ay *= sy;
        } else if (roll < 0.22 && stack.size() > 1) {
            ops.push_back({Op::Pop});
            stack.pop_back();
        } else if (roll < 0.40) {
            ops.push_back({Op::Name, double(1 + int(unit(random) * 40))});
        } else if (roll < 0.70) {
            double x1, y1, x2, y2;
            const double cx = near(px), cy = near(py);
            const double hw = 0.3 + unit(random) * 4.0, hh = 0.3 + unit(random) * 4.0;
            toObject(cx - hw, cy - hh, x1, y1);
            toObject(cx + hw, cy + hh, x2, y2);
            // Corners in either order, as the panorama gives them.
            if (unit(random) < 0.5)
                std::swap(x1, x2);
            ops.push_back({Op::Quad, x1, y1, x2, y2});
        } else {
            double x, y1, y2, ignored;
            const double cy = near(py);
            const double half = 0.5 + unit(random) * 8.0;
            toObject(near(px), cy - half, x, y1);
            toObject(near(px), cy + half, ignored, y2);
            if (unit(random) < 0.5)
                std::swap(y1, y2);
            ops.push_back({Op::Line, x, y1, y2});
        }
    }
    while (stack.size() > 1) {
        ops.push_back({Op::Pop});
        stack.pop_back();
    }
    return ops;
}

// The first hit's name by Mesa's selection; -1 for no hit.
long glSelection(const std::vector<Op>& ops, const int viewport[4], double px, double py, double box)
{
    GLuint buffer[4096];
    glSelectBuffer(4096, buffer);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    GLint vp[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    gluPickMatrix(px, py, box, box, vp);
    glOrtho(-1, 1, -1, 1, 0, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    for (const Op& op : ops) {
        switch (op.kind) {
        case Op::Push: glPushMatrix(); break;
        case Op::Pop: glPopMatrix(); break;
        case Op::Translate: glTranslated(op.a, op.b, 0); break;
        case Op::Scale: glScaled(op.a, op.b, 1); break;
        case Op::Name: glLoadName(GLuint(op.a)); break;
        case Op::Quad:
            glBegin(GL_QUADS);
            glVertex3d(op.a, op.b, -5);
            glVertex3d(op.a, op.d, -5);
            glVertex3d(op.c, op.d, -5);
            glVertex3d(op.c, op.b, -5);
            glEnd();
            break;
        case Op::Line:
            glBegin(GL_LINES);
            glVertex3d(op.a, op.b, -5);
            glVertex3d(op.a, op.c, -5);
            glEnd();
            break;
        }
    }
    const GLint hits = glRenderMode(GL_RENDER);
    return hits > 0 ? long(buffer[3]) : -1;
}

long cpuPick(const std::vector<Op>& ops, const int viewport[4], double px, double py, double box)
{
    PickScene scene(viewport, px, py, box, box);
    for (const Op& op : ops) {
        switch (op.kind) {
        case Op::Push: scene.push(); break;
        case Op::Pop: scene.pop(); break;
        case Op::Translate: scene.translate(op.a, op.b); break;
        case Op::Scale: scene.scale(op.a, op.b); break;
        case Op::Name: scene.name(unsigned(op.a)); break;
        case Op::Quad: scene.quad(op.a, op.b, op.c, op.d); break;
        case Op::Line: scene.line(op.a, op.b, op.c); break;
        }
    }
    return scene.hasHit() ? long(scene.firstHit()) : -1;
}

} // namespace

class TestPickScene : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void likeTheSelection_data();
    void likeTheSelection();
    void firstInOrderWins();

private:
    QOffscreenSurface m_surface;
    QOpenGLContext m_context;
};

void TestPickScene::initTestCase()
{
    m_surface.create();
    QVERIFY(m_context.create());
    QVERIFY(m_context.makeCurrent(&m_surface));
    QVERIFY2(!m_context.isOpenGLES(), "fixed-function selection needs desktop OpenGL");
}

void TestPickScene::likeTheSelection_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("seed");
    QTest::newRow("panorama-sized view") << 856 << 602 << 1;
    QTest::newRow("wide view") << 1900 << 400 << 2;
    QTest::newRow("a view at a device pixel ratio of 2") << 1712 << 1204 << 3;
    QTest::newRow("small view") << 200 << 150 << 4;
}

void TestPickScene::likeTheSelection()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, seed);
    std::mt19937 random{unsigned(seed)};
    const int viewport[4] = {0, 0, width, height};
    glViewport(0, 0, width, height);
    int compared = 0;
    int hits = 0;
    int later = 0; // scenes whose first hit is not their first primitive
    for (int round = 0; round < 400; ++round) {
        // Integer pick points, as the panorama's pointer gives them.
        const double px = std::floor(std::uniform_real_distribution<double>(0, width)(random));
        const double py = std::floor(std::uniform_real_distribution<double>(0, height)(random));
        const std::vector<Op> ops = randomScene(random, width, height, px, py);
        const long smaller = cpuPick(ops, viewport, px, py, 2.98);
        const long larger = cpuPick(ops, viewport, px, py, 3.02);
        if (smaller != larger)
            continue;
        const long ours = cpuPick(ops, viewport, px, py, 3);
        const long driver = glSelection(ops, viewport, px, py, 3);
        QCOMPARE(glGetError(), GLenum(GL_NO_ERROR));
        if (ours != driver) {
            QString scene;
            for (const Op& op : ops)
                scene += QStringLiteral("%1(%2 %3 %4 %5) ").arg(int(op.kind)).arg(op.a).arg(op.b).arg(op.c).arg(op.d);
            QFAIL(qPrintable(QStringLiteral("at %1,%2: ours %3, the selection %4; scene %5")
                                 .arg(px).arg(py).arg(ours).arg(driver).arg(scene)));
        }
        ++compared;
        if (driver >= 0) {
            ++hits;
            const auto first = std::find_if(ops.begin(), ops.end(), [](const Op& op) {
                return op.kind == Op::Quad || op.kind == Op::Line;
            });
            if (first != ops.end() && cpuPick({ops.begin(), first + 1}, viewport, px, py, 3) < 0)
                ++later;
        }
    }
    // The rounds cover both outcomes and the order rule, not a few easy cases.
    QVERIFY2(compared >= 360, qPrintable(QString::number(compared)));
    QVERIFY2(hits >= compared / 5 && hits <= compared * 4 / 5, qPrintable(QStringLiteral("%1 of %2").arg(hits).arg(compared)));
    QVERIFY2(later >= 20, qPrintable(QString::number(later)));
}

void TestPickScene::firstInOrderWins()
{
    // Two rectangles over the pointer: the one laid out first wins, also
    // when the later one lies nearer or is smaller; a segment beside the box
    // misses, one on its edge hits.
    const int viewport[4] = {0, 0, 100, 100};
    PickScene a(viewport, 50, 50, 3, 3);
    a.scale(0.02, 0.02); // window pixels about the view's centre
    a.name(7);
    a.line(1.6, -10, 10); // 1.6 px right of the pointer: outside
    a.name(8);
    a.quad(-20, -20, 20, 20);
    a.name(9);
    a.quad(-1, -1, 1, 1);
    QVERIFY(a.hasHit());
    QCOMPARE(a.firstHit(), 8u);

    PickScene b(viewport, 50, 50, 3, 3);
    b.scale(0.02, 0.02);
    b.name(5);
    b.line(1.5, 30, -30); // on the box's right edge
    b.name(6);
    b.quad(-20, -20, 20, 20);
    QCOMPARE(b.firstHit(), 5u);

    PickScene c(viewport, 50, 50, 3, 3);
    c.push();
    c.translate(0.5, 0); // the frame moves what follows 25 px to the right
    c.scale(0.02, 0.02);
    c.name(4);
    c.quad(-20, -20, 20, 20); // 5 to 45 px right of the pointer: a miss
    c.pop();
    c.name(3);
    c.quad(-0.04, -0.04, 0.04, 0.04); // back in the outer frame: 2 px about the pointer
    QVERIFY(c.hasHit());
    QCOMPARE(c.firstHit(), 3u);

    PickScene d(viewport, 50, 50, 3, 3);
    d.name(2);
    d.quad(0.5, 0.5, 0.9, 0.9);
    QVERIFY(!d.hasHit());
}

int main(int argc, char** argv)
{
    // An X display (xvfb-run) with Mesa: desktop OpenGL with selection.
    QGuiApplication app(argc, argv);
    TestPickScene test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pick_scene.moc"
