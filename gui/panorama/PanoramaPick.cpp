// The picking scene: every object the mouse can hover, press or drag, drawn
// under its name for the selection pass of numObject. The drawing order is
// the priority: the first hit record wins.
#include "Panorama.h"

#include "TextGL2.h"
#include "ui_PanoramaOptions.h"

#include <QOpenGLFunctions_1_5>

#include <algorithm>

namespace {

struct Piece
{
    int top;
    int bottom;
};

void quad(QOpenGLFunctions_1_5* gl, double x1, double y1, double x2, double y2, double z)
{
    gl->glBegin(GL_QUADS);
    gl->glVertex3d(x1, y1, z);
    gl->glVertex3d(x1, y2, z);
    gl->glVertex3d(x2, y2, z);
    gl->glVertex3d(x2, y1, z);
    gl->glEnd();
}

void line(QOpenGLFunctions_1_5* gl, double x, double y1, double y2, double z)
{
    gl->glBegin(GL_LINES);
    gl->glVertex3d(x, y1, z);
    gl->glVertex3d(x, y2, z);
    gl->glEnd();
}

} // namespace

void Panorama::renderObjects()
{
    const int W = m_viewWidth;
    const int H = m_viewHeight;
    const int D = int(m_rulePos.value);
    const int S = D - m_ruleHeight;
    const std::int64_t span = m_currentSampleRate;
    const std::int64_t A = m_zoomPos.value;
    const float Z = m_zoomScale.value;
    const std::int64_t C = -m_ddsPos.value;
    auto spanFrame = [&](bool zoomed) {
        m_gl->glPushMatrix();
        m_gl->glTranslatef(0, 1, 0);
        m_gl->glScaled(2.0 / double(span), -2.0 / H, 1);
        if (zoomed) {
            m_gl->glTranslated(double(A), 0, 0);
            m_gl->glScaled(Z, 1, 1);
        }
    };

    // 1. Zoom cursor (unzoomed span frame).
    spanFrame(false);
    const std::int64_t hz = 9 * span / W;
    m_gl->glLoadName(13);
    quad(m_gl, double(A - hz), S, double(A + hz), D, -3);
    m_gl->glPopMatrix();
    m_gl->glDisable(GL_TEXTURE_2D);

    // 2. Rule band.
    m_gl->glPushMatrix();
    m_gl->glTranslatef(0, 1, 0);
    m_gl->glScalef(1, -2.0f / float(H), 1);
    m_gl->glLoadName(1);
    quad(m_gl, -1, D, 1, S, -4);
    m_gl->glPopMatrix();

    // 3. Spot labels, 4. dBm scale.
    pixelFrame();
    for (size_t i = 0; i < m_spotRects.size(); ++i) {
        const SpotRect& r = m_spotRects[i];
        m_gl->glLoadName(GLuint(100 + i));
        quad(m_gl, r.x1, r.y1, r.x2 + 1, r.y2 + 1, -3.1);
    }
    m_gl->glLoadName(2);
    quad(m_gl, 0, 10, m_scaleWidth, S, -5);
    m_gl->glPopMatrix();

    // 5. Notches.
    if (m_notchFiltersOn || !(m_ui && m_ui->chbHideDisabledNF->isChecked())) {
        spanFrame(true);
        for (size_t j = 0; j < m_notches.size(); ++j) {
            const NotchFilter& n = m_notches[j];
            if (!n.enabled)
                continue;
            const double c = double(n.freq - C - A);
            const double h = double(n.width / 2);
            m_gl->glLoadName(GLuint(20 + j));
            m_gl->glLineWidth(2);
            line(m_gl, c, 9, S + 1, -6);
            m_gl->glLoadName(GLuint(30 + 2 * j));
            m_gl->glLineWidth(1);
            line(m_gl, c - h, S + 1, 9, -6);
            m_gl->glLoadName(GLuint(31 + 2 * j));
            line(m_gl, c + h, 9, S + 1, -6);
            m_gl->glLoadName(GLuint(20 + j));
            quad(m_gl, c + h, 9, c - h, S + 1, -6);
        }
        m_gl->glPopMatrix();
    }

    // 6. "RX"/"TX" tags of the RX/TX switcher, where the label blocks of
    // the last frame put them.
    if (!m_lockTrxFilter && m_rxTxSwitcherVisible) {
        pixelFrame();
        for (int channel = 0; channel < 2; ++channel) {
            const QRect& r = m_labelBlocks[channel].tag;
            if (r.isEmpty())
                continue;
            m_gl->glLoadName(GLuint(channel == 0 ? 15 : 16));
            quad(m_gl, r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), channel == 0 ? -13 : -15);
        }
        m_gl->glPopMatrix();
    }

    // 7. Filters.
    const std::int64_t dig = digitalShift();
    const bool aActive = !(m_txEnabled && m_filterB.isTx);
    auto pieces = [&](const Filter& f, Piece* out) {
        const int M = D + (3 * m_ruleHeight) / 2;
        if (f.showOnWaterfall) {
            out[0] = {9, S};
            out[1] = {H + 1, M};
            return 2;
        }
        out[0] = D > 49 ? Piece{9, S} : Piece{H, M};
        return 1;
    };
    auto filterBlock = [&](int channel) {
        const Filter& f = channel == 0 ? m_filterA : m_filterB;
        if (!f.visible || (channel == 0 && !aActive))
            return;
        Piece ps[2];
        const int np = pieces(f, ps);
        const std::int64_t p = channel == 0 ? f.freq.value + (f.ritEnable ? f.rit.value : 0) - A
                                            : f.freq.value - C - A;
        const double lo = double(p + dig + f.low.value);
        const double hi = double(p + dig + f.high.value);
        const int base = channel == 0 ? 4 : 8;
        auto edges = [&]() {
            m_gl->glLineWidth(3);
            m_gl->glLoadName(GLuint(base + 2));
            for (int i = 0; i < np; ++i)
                line(m_gl, lo, ps[i].top, ps[i].bottom, -5);
            m_gl->glLoadName(GLuint(base + 3));
            for (int i = 0; i < np; ++i)
                line(m_gl, hi, ps[i].top, ps[i].bottom, -5);
        };
        if (m_pressObject == base + 1)
            edges();
        m_gl->glLoadName(GLuint(base));
        m_gl->glLineWidth(2);
        for (int i = 0; i < np; ++i)
            line(m_gl, double(p), ps[i].top, ps[i].bottom, -5);
        if (m_pressObject != base + 1)
            edges();
        m_gl->glLoadName(GLuint(base + 1));
        for (int i = 0; i < np; ++i)
            quad(m_gl, lo, ps[i].top, hi, ps[i].bottom, -5);
        if (channel != 0)
            return;
        const bool xit = f.xitEnable && f.isTx;
        if (xit) {
            m_gl->glLoadName(18);
            m_gl->glLineWidth(4);
            for (int i = 0; i < np; ++i)
                line(m_gl, double(f.freq.value + f.xit.value - A), ps[i].top, ps[i].bottom, -5);
            m_gl->glLoadName(19);
            for (int i = 0; i < np; ++i)
                quad(m_gl, double(f.freq.value + f.xit.value + dig + f.txLow.value - A), ps[i].top,
                     double(f.freq.value + f.xit.value + dig + f.txHigh.value - A), ps[i].bottom, -5);
        }
        if (f.ritEnable || xit) {
            m_gl->glLoadName(17);
            for (int i = 0; i < np; ++i)
                quad(m_gl, double(f.freq.value - 500000 - A), ps[i].top, double(f.freq.value + 500000 - A),
                     ps[i].bottom, -15);
        }
    };
    spanFrame(true);
    if ((m_filterB.visible || m_filterB.isTx) && !m_clickTunesA) {
        filterBlock(1);
        filterBlock(0);
    } else {
        filterBlock(0);
        filterBlock(1);
    }
    m_gl->glLineWidth(1);
    m_gl->glPopMatrix();

    // 8. Free areas.
    pixelFrame();
    m_gl->glLoadName(3);
    quad(m_gl, 0, 10, W, S, -5);
    m_gl->glLoadName(12);
    quad(m_gl, 0, S, W, H, -5);
    m_gl->glPopMatrix();
}
