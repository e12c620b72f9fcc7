// The picking scene: every object the mouse can hover, press or drag, laid
// out under its name for numObject, which finds the first one under the
// pointer. The drawing order is the priority: the first hit wins.
#include "Panorama.h"

#include "PickScene.h"
#include "TextGL2.h"
#include "ui_PanoramaOptions.h"

#include <algorithm>

namespace {

// The two ends of one vertical stretch of a filter, in pixel rows. The stretch below the rule is
// stored from the bottom up, so top may be the larger number and nothing may rely on top < bottom.
struct Piece
{
    int top;
    int bottom;
};

} // namespace

// As pixelFrame for the drawing: widget pixels, origin top-left, y down.
void Panorama::pickPixelFrame(PickScene& scene) const
{
    // The frame stays pushed on return, so each caller pops it when its objects are laid.
    scene.push();
    scene.translate(-1, 1);
    scene.scale(2.0 / double(m_viewWidth), -2.0 / double(m_viewHeight));
}

void Panorama::renderObjects(PickScene& scene)
{
    const int W = m_viewWidth;
    const int H = m_viewHeight;
    const int D = int(m_rulePos.value);
    const int S = D - m_ruleHeight;
    const std::int64_t span = m_currentSampleRate;
    const std::int64_t A = m_zoomPos.value;
    const float Z = m_zoomScale.value;
    const std::int64_t C = -m_ddsPos.value;
    // Opens a frame with x in 0.1 Hz from the view's centre and y in pixel rows. The zoomed form
    // scales around A, so objects in it are given relative to A: with A = 1000 and Z = 2, an
    // object at 1500 is passed as 500 and lands at 1000 + 2 * 500 = 2000.
    auto spanFrame = [&](bool zoomed) {
        scene.push();
        scene.translate(0, 1);
        scene.scale(2.0 / double(span), -2.0 / H);
        if (zoomed) {
            scene.translate(double(A), 0);
            scene.scale(Z, 1);
        }
    };

    // 1. Zoom cursor (unzoomed span frame).
    spanFrame(false);
    // Nine pixels expressed in frequency units, so the cursor is equally easy to hit at any sample
    // rate: a span of 480000 over 960 pixels gives 4500 each side.
    const std::int64_t hz = 9 * span / W;
    scene.name(13);
    scene.quad(double(A - hz), S, double(A + hz), D);
    scene.pop();

    // 2. Rule band.
    scene.push();
    scene.translate(0, 1);
    scene.scale(1, -2.0f / float(H));
    scene.name(1);
    scene.quad(-1, D, 1, S);
    scene.pop();

    // 3. Spot labels, 4. dBm scale.
    pickPixelFrame(scene);
    for (size_t i = 0; i < m_spotRects.size(); ++i) {
        const SpotRect& r = m_spotRects[i];
        scene.name(unsigned(100 + i));
        scene.quad(r.x1, r.y1, r.x2 + 1, r.y2 + 1);
    }
    scene.name(2);
    scene.quad(0, 10, m_scaleWidth, S);
    scene.pop();

    // 5. Notches.
    if (m_notchFiltersOn || !(m_ui && m_ui->chbHideDisabledNF->isChecked())) {
        // Skipped only when the notches are switched off and the hide box is ticked; without m_ui
        // they stay pickable.
        spanFrame(true);
        for (size_t j = 0; j < m_notches.size(); ++j) {
            const NotchFilter& n = m_notches[j];
            if (!n.enabled)
                continue;
            // A notch stores its absolute frequency, so both the centre C and the zoom position A
            // come off.
            const double c = double(n.freq - C - A);
            const double h = double(n.width / 2);
            // Centre line and edges go before the body, which would otherwise swallow them. Notch
            // 2 answers to 22, with 34 and 35 for its edges.
            scene.name(unsigned(20 + j));
            scene.line(c, 9, S + 1);
            scene.name(unsigned(30 + 2 * j));
            scene.line(c - h, S + 1, 9);
            scene.name(unsigned(31 + 2 * j));
            scene.line(c + h, 9, S + 1);
            scene.name(unsigned(20 + j));
            scene.quad(c + h, 9, c - h, S + 1);
        }
        scene.pop();
    }

    // 6. "RX"/"TX" tags of the RX/TX switcher, where the label blocks of
    // the last frame put them.
    if (!m_lockTrxFilter && m_rxTxSwitcherVisible) {
        pickPixelFrame(scene);
        for (int channel = 0; channel < 2; ++channel) {
            const QRect& r = m_labelBlocks[channel].tag;
            if (r.isEmpty())
                continue;
            scene.name(unsigned(channel == 0 ? 15 : 16));
            // QRect::right() is left + width - 1, so the far corner is built from the size to
            // cover the last pixel.
            scene.quad(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
        }
        scene.pop();
    }

    // 7. Filters.
    const std::int64_t dig = digitalShift();
    const bool aActive = !(m_txEnabled && m_filterB.isTx);
    // Writes one or two stretches to out and returns how many; out must have room for two.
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
        // A's frequency is an offset from the centre and moves with RIT; B's is absolute, so C is
        // taken off.
        const std::int64_t p = channel == 0 ? f.freq.value + (f.ritEnable ? f.rit.value : 0) - A
                                            : f.freq.value - C - A;
        const double lo = double(p + dig + f.low.value);
        const double hi = double(p + dig + f.high.value);
        const int base = channel == 0 ? 4 : 8;
        auto edges = [&]() {
            scene.name(unsigned(base + 2));
            for (int i = 0; i < np; ++i)
                scene.line(lo, ps[i].top, ps[i].bottom);
            scene.name(unsigned(base + 3));
            for (int i = 0; i < np; ++i)
                scene.line(hi, ps[i].top, ps[i].bottom);
        };
        // With the body pressed the edges outrank the centre line, otherwise the line outranks
        // them. This matters when the filter is so narrow that they share pixels.
        if (m_pressObject == base + 1)
            edges();
        scene.name(unsigned(base));
        for (int i = 0; i < np; ++i)
            scene.line(double(p), ps[i].top, ps[i].bottom);
        if (m_pressObject != base + 1)
            edges();
        scene.name(unsigned(base + 1));
        for (int i = 0; i < np; ++i)
            scene.quad(lo, ps[i].top, hi, ps[i].bottom);
        if (channel != 0)
            return;
        const bool xit = f.xitEnable && f.isTx;
        if (xit) {
            scene.name(18);
            for (int i = 0; i < np; ++i)
                scene.line(double(f.freq.value + f.xit.value - A), ps[i].top, ps[i].bottom);
            scene.name(19);
            for (int i = 0; i < np; ++i)
                scene.quad(double(f.freq.value + f.xit.value + dig + f.txLow.value - A), ps[i].top,
                           double(f.freq.value + f.xit.value + dig + f.txHigh.value - A), ps[i].bottom);
        }
        // Reaches 50 kHz to each side, the widest offset clampOffset lets through, and comes last
        // so that it catches only what the filter itself left.
        if (f.ritEnable || xit) {
            scene.name(17);
            for (int i = 0; i < np; ++i)
                scene.quad(double(f.freq.value - 500000 - A), ps[i].top, double(f.freq.value + 500000 - A),
                           ps[i].bottom);
        }
    };
    spanFrame(true);
    // Where the filters overlap, the one laid first takes the mouse.
    if ((m_filterB.visible || m_filterB.isTx) && !m_clickTunesA) {
        filterBlock(1);
        filterBlock(0);
    } else {
        filterBlock(0);
        filterBlock(1);
    }
    scene.pop();

    // 8. Free areas.
    pickPixelFrame(scene);
    // These two cover nearly the whole view and must stay last, or they would hide everything laid
    // after them.
    scene.name(3);
    scene.quad(0, 10, W, S);
    scene.name(12);
    scene.quad(0, S, W, H);
    scene.pop();
}
