// The panorama's overlays above the spectrum: filter passbands with their
// label blocks, band brackets, station dots, notches, the dBm scale, the
// rule, the frequency grid, spots, the cursor readout and the S-meter.
#include "Panorama.h"

#include "OGLText2.h"
#include "StyleSheetControl.h"
#include "TarvConverter.h"
#include "TextGL2.h"
#include "ui_PanoramaOptions.h"

#include <QLocale>
#include <QCursor>
#include <QGuiApplication>
#include <QOpenGLFunctions_1_5>
#include <QOpenGLTexture>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

double textScale()
{
    return TextGL2::scaleFactor();
}

void color(QOpenGLFunctions_1_5* gl, const QColor& c, double alpha)
{
    gl->glColor4d(c.redF(), c.greenF(), c.blueF(), alpha);
}

void color(QOpenGLFunctions_1_5* gl, const QColor& c)
{
    gl->glColor4d(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

} // namespace

// Pushes a matrix in which one unit is one pixel, with the origin at the top left and y growing
// downwards, and leaves it pushed: each caller owes one glPopMatrix on every path out. With a
// width of 1000, x = 250 maps to -1 + 250 * 0.002 = -0.5.
void Panorama::pixelFrame()
{
    m_gl->glPushMatrix();
    m_gl->glTranslatef(-1, 1, 0);
    m_gl->glScalef(2.0f / float(m_viewWidth), -2.0f / float(m_viewHeight), 1);
}

// Maps an offset from the centre frequency to a pixel column. Offsets, like the span in
// m_currentSampleRate, are in tenths of a hertz. Zoom stretches distances from the zoom position
// A, so A's own column is the same at any scale. With W = 1000, S = 1000000, A = 100000 and scale
// 2, p = 150000 gives 500 + 0.001 * (100000 + 2 * 50000) = 700, while p = A gives 600.
double Panorama::pixelOfFreq(std::int64_t p) const
{
    const double W = m_viewWidth;
    const double S = double(m_currentSampleRate);
    const double A = double(zoomPosView());
    return W / 2.0 + (W / S) * (A + double(zoomScaleView()) * (double(p) - A));
}

// The inverse of pixelOfFreq: with the numbers used there, column 700 is 100 px right of the zoom
// position's column 600, which is 100 * 1000000 / 1000 / 2 = 50000, and so gives 150000.
std::int64_t Panorama::freqAtPixel(double x) const
{
    const double W = m_viewWidth;
    const double S = double(m_currentSampleRate);
    const std::int64_t A = zoomPosView();
    // floor rather than a plain cast, because a cast rounds towards zero and would pull values on
    // both sides of the zoom position onto it.
    const double t = std::floor((x - (double(m_viewWidth * A) / S + double(m_viewWidth / 2))) * S / W /
                                double(zoomScaleView()));
    return A + std::int64_t(t);
}

// ---------------------------------------------------------------- filters

namespace {

// The vertical extent of a filter in pixels from the top of the view: one stretch, or two when the
// filter also runs over the waterfall. Filled by filterBands and used by the three draw helpers,
// so that fills, outlines and markers of one filter end at the same rows.
struct Bands
{
    int top1, bottom1;
    bool second;
    int top2, bottom2;
};

// D is the bottom of the rule, L its height and H the view height. With D = 300, L = 30, H = 800
// the first stretch is 9..271, ending just inside the rule's top at 270; with onWaterfall the
// second covers 345..801.
Bands filterBands(int D, int L, int H, bool onWaterfall)
{
    Bands b{};
    // With the rule within 49 px of the top there is too little spectrum to draw in, so a filter
    // not shown on the waterfall moves below the rule: D = 40, L = 30 gives 85..H. The label
    // columns choose their starting row by the same limit of 49.
    if (D > 49 || onWaterfall) {
        b.top1 = 9;
        b.bottom1 = D - L + 1;
    } else {
        b.top1 = D + (3 * L) / 2;
        b.bottom1 = H;
    }
    b.second = onWaterfall;
    // The second stretch is stored bottom first: top2 is the larger y. Fills and lines come out
    // the same, but its quad winds the other way round from the first, which matters if face
    // culling is ever switched on.
    b.top2 = H + 1;
    b.bottom2 = D + (3 * L) / 2;
    return b;
}

// Needs the caller's filter matrix, where x is an offset from the zoom position and y is in
// pixels, and the colour already set.
void quadBands(QOpenGLFunctions_1_5* gl, const Bands& b, double x1, double x2, double z)
{
    gl->glBegin(GL_QUADS);
    gl->glVertex3d(x1, b.top1, z);
    gl->glVertex3d(x1, b.bottom1, z);
    gl->glVertex3d(x2, b.bottom1, z);
    gl->glVertex3d(x2, b.top1, z);
    if (b.second) {
        gl->glVertex3d(x1, b.top2, z);
        gl->glVertex3d(x1, b.bottom2, z);
        gl->glVertex3d(x2, b.bottom2, z);
        gl->glVertex3d(x2, b.top2, z);
    }
    gl->glEnd();
}

void loopBands(QOpenGLFunctions_1_5* gl, const Bands& b, double x1, double x2, double z)
{
    // A line loop closes itself at glEnd, so each stretch needs its own begin and end; in one pair
    // the two outlines would be joined.
    for (int i = 0; i < (b.second ? 2 : 1); ++i) {
        const int top = i == 0 ? b.top1 : b.top2;
        const int bottom = i == 0 ? b.bottom1 : b.bottom2;
        gl->glBegin(GL_LINE_LOOP);
        gl->glVertex3d(x1, top, z);
        gl->glVertex3d(x1, bottom, z);
        gl->glVertex3d(x2, bottom, z);
        gl->glVertex3d(x2, top, z);
        gl->glEnd();
    }
}

void lineBands(QOpenGLFunctions_1_5* gl, const Bands& b, double x, double z)
{
    gl->glBegin(GL_LINES);
    gl->glVertex3d(x, b.top1, z);
    gl->glVertex3d(x, b.bottom1, z);
    if (b.second) {
        gl->glVertex3d(x, b.top2, z);
        gl->glVertex3d(x, b.bottom2, z);
    }
    gl->glEnd();
}

} // namespace

// The offset that DIGL and DIGU put on the passband edges, 0 in the other modes. The filter code
// adds it to the edges but not to the marker line: a diguShift of 15000 draws the passband 1.5 kHz
// further left while the marker stays on the frequency.
std::int32_t Panorama::digitalShift() const
{
    if (m_mode == DeviceFunctionsAbstract::DIGL)
        return -m_filterA.diglShift;
    if (m_mode == DeviceFunctionsAbstract::DIGU)
        return -m_filterA.diguShift;
    return 0;
}

// Draws channel A from back to front, with z rising from -14.4 for the RIT range to -13.99 for the
// transmit marker; channel B keeps to -16.3..-16.0. A new layer needs a z between its neighbours.
// While transmitting on B, channel A is left out altogether.
void Panorama::renderFilterA()
{
    const Filter& a = m_filterA;
    if (!a.visible || (m_txEnabled && m_filterB.isTx))
        return;
    const int D = int(m_rulePos.value);
    const Bands b = filterBands(D, m_ruleHeight, m_viewHeight, a.showOnWaterfall);
    const std::int64_t A = m_zoomPos.value;
    // The same mapping as pixelOfFreq, built as a matrix: a vertex x is an offset from the zoom
    // position, scaled by the zoom and then moved to that position. Hence X() subtracts A from
    // each frequency before it is passed on.
    m_gl->glPushMatrix();
    m_gl->glTranslatef(0, 1, 0);
    m_gl->glScaled(2.0 / double(m_currentSampleRate), -2.0 / m_viewHeight, 1);
    m_gl->glTranslated(double(A), 0, 0);
    m_gl->glScaled(m_zoomScale.value, 1, 1);
    m_gl->glLineWidth(1);
    const std::int64_t P = a.freq.value;
    // d is where reception takes place: the frequency itself, or moved by the RIT. The receive
    // passband and the main marker follow d, while the transmit band is placed from P.
    const std::int64_t d = a.ritEnable ? P + a.rit.value : P;
    const std::int64_t f = digitalShift();
    auto X = [A](std::int64_t v) { return double(v - A); };
    // The range spans 500000 tenths of a hertz, or 50 kHz, to each side of the unshifted
    // frequency.
    auto ritRange = [&]() {
        color(m_gl, a.ritColor, a.ritTransparency / 255.0);
        quadBands(m_gl, b, X(P - 500000), X(P + 500000), -14.4);
        color(m_gl, a.color, a.flashAlpha);
        lineBands(m_gl, b, X(P - 500000), -14.37);
        lineBands(m_gl, b, X(P + 500000), -14.37);
    };
    auto dotted = [&](std::int64_t at) {
        m_gl->glLineWidth(1);
        m_gl->glLineStipple(1, 0xAAAA);
        m_gl->glEnable(GL_LINE_STIPPLE);
        color(m_gl, a.color, 1.0);
        lineBands(m_gl, b, X(at), -14.35);
        m_gl->glDisable(GL_LINE_STIPPLE);
    };
    // With RIT on the main marker moves to d, so the dotted line keeps the unshifted frequency
    // visible.
    if (a.ritEnable) {
        ritRange();
        dotted(P);
    }
    if (a.xitEnable && a.isTx) {
        // The range is translucent; with RIT on it has been drawn already, and a second pass would
        // blend it twice as strong.
        if (!a.ritEnable)
            ritRange();
        dotted(d);
    }
    if (a.isTx) {
        // The transmit band is moved by the XIT but not by the RIT.
        const std::int64_t x = a.xitEnable ? a.xit.value : 0;
        const double lo = X(P + f + a.txLow.value + x);
        const double hi = X(P + f + a.txHigh.value + x);
        m_gl->glLineWidth(1);
        color(m_gl, a.txBandColor, a.txTransparency > 0 && m_txAvailable ? 0.5 : 0.0);
        loopBands(m_gl, b, lo, hi, -14.31);
        color(m_gl, a.txBandColor, m_txAvailable ? a.txTransparency : 0.0);
        quadBands(m_gl, b, lo, hi, -14.31);
        // Without RIT and XIT the transmit marker would lie on the main one, so it gets no line of
        // its own; the main marker then takes the transmit colour further down.
        if (a.xitEnable || a.ritEnable) {
            m_gl->glLineWidth(4);
            m_gl->glColor4f(0, 0, 0, 1);
            lineBands(m_gl, b, X(P + x), -14.305);
            m_gl->glLineWidth(2);
            color(m_gl, m_filterAXitColor);
            lineBands(m_gl, b, X(P + x), -13.99);
        }
    }
    m_gl->glLineWidth(1);
    color(m_gl, a.bandColor, a.transparency / 255.0);
    quadBands(m_gl, b, X(d + f + a.low.value), X(d + f + a.high.value), -14.3);
    color(m_gl, a.edgeColor, a.edgeHoverAlpha);
    loopBands(m_gl, b, X(d + f + a.low.value), X(d + f + a.high.value), -14.2);
    // While the marker or an edge of channel A is held, a faint line follows the mouse, converted
    // back to an offset by freqAtPixel.
    if (m_pressObject == 4 || m_pressObject == 6 || m_pressObject == 7) {
        m_gl->glColor4f(1, 1, 1, 0.3f);
        lineBands(m_gl, b, X(freqAtPixel(m_mousePos.x())), -14.15);
    }
    m_gl->glLineWidth(4);
    m_gl->glBegin(GL_LINES);
    // The black rim and the white hover glow share one width, so both fit into one begin and end
    // pair with the colour changed between vertices.
    for (int i = 0; i < (b.second ? 2 : 1); ++i) {
        const int top = i == 0 ? b.top1 : b.top2;
        const int bottom = i == 0 ? b.bottom1 : b.bottom2;
        m_gl->glColor4f(0, 0, 0, 1);
        m_gl->glVertex3d(X(d), top, -14.1);
        m_gl->glVertex3d(X(d), bottom, -14.1);
        m_gl->glColor4f(1, 1, 1, a.bodyHoverAlpha);
        m_gl->glVertex3d(X(d), top, -14.05);
        m_gl->glVertex3d(X(d), bottom, -14.05);
    }
    m_gl->glEnd();
    m_gl->glLineWidth(2);
    color(m_gl, m_txAvailable && a.isTx && !a.ritEnable && !a.xitEnable ? m_filterAXitColor : a.color);
    lineBands(m_gl, b, X(d), -14.0);
    m_gl->glPopMatrix();
    m_gl->glLineWidth(1);
    // Comes after the pop because the labels set up their own pixel matrix.
    renderFilterLabels(0);
}

// Channel B is drawn when it is visible, and also when it is hidden but transmits; in that case
// the transmit edges stand in for the receive edges and the hover outline is left out.
void Panorama::renderFilterB()
{
    const Filter& fb = m_filterB;
    if (!fb.visible && !fb.isTx)
        return;
    const int D = int(m_rulePos.value);
    const Bands b = filterBands(D, m_ruleHeight, m_viewHeight, fb.showOnWaterfall);
    const std::int64_t A = zoomPosView();
    m_gl->glPushMatrix();
    m_gl->glTranslatef(0, 1, 0);
    m_gl->glScaled(2.0 / double(m_currentSampleRate), -2.0 / m_viewHeight, 1);
    m_gl->glTranslated(double(A), 0, 0);
    m_gl->glScaled(zoomScaleView(), 1, 1);
    m_gl->glLineWidth(1);
    // B's frequency is absolute while A's is an offset from the centre, so the centre,
    // -m_ddsPos.value, is taken off here. The subtraction is done in integers before the cast: a
    // float holds whole numbers exactly up to 16777216, and 14.125 MHz is already 141250000
    // tenths. While transmitting, the offset is 0, which puts the marker on the zoom position.
    const float xB = m_txEnabled ? 0.0f : float(fb.freq.value + m_ddsPos.value - A);
    const float f = float(digitalShift());
    const float lo = float(fb.visible ? fb.low.value : fb.txLow.value);
    const float hi = float(fb.visible ? fb.high.value : fb.txHigh.value);
    const float T = m_txBAlpha;
    if (!fb.visible && fb.isTx)
        color(m_gl, m_txBBandColor, m_txAvailable ? std::max(fb.showOnWaterfall ? 0.3f : 0.15f, T) : 0.0f);
    else
        color(m_gl, fb.bandColor, fb.transparency / 255.0);
    quadBands(m_gl, b, xB + f + lo, xB + f + hi, -16.3);
    if (fb.isTx) {
        const double tlo = xB + f + fb.txLow.value;
        const double thi = xB + f + fb.txHigh.value;
        const double fill = fb.visible ? T : std::max(0.15f, T);
        color(m_gl, m_txBBandColor, fb.showOnWaterfall ? (T > 0 && m_txAvailable ? 0.4 : 0.0) : fill);
        loopBands(m_gl, b, tlo, thi, -16.25);
        color(m_gl, m_txBBandColor, fill);
        quadBands(m_gl, b, tlo, thi, -16.25);
    }
    if (fb.visible) {
        color(m_gl, fb.edgeColor, fb.edgeHoverAlpha);
        loopBands(m_gl, b, xB + f + lo, xB + f + hi, -16.2);
    }
    if (m_pressObject == 8 || m_pressObject == 10 || m_pressObject == 11) {
        m_gl->glColor4f(1, 1, 1, 0.3f);
        lineBands(m_gl, b, double(freqAtPixel(m_mousePos.x()) - A), -16.15);
    }
    m_gl->glLineWidth(4);
    m_gl->glBegin(GL_LINES);
    // As for channel A, the rim and the glow come first and the coloured 2 px line goes over them.
    for (int i = 0; i < (b.second ? 2 : 1); ++i) {
        const int top = i == 0 ? b.top1 : b.top2;
        const int bottom = i == 0 ? b.bottom1 : b.bottom2;
        m_gl->glColor4f(0, 0, 0, 1);
        m_gl->glVertex3d(xB, top, -16.1);
        m_gl->glVertex3d(xB, bottom, -16.1);
        m_gl->glColor4f(1, 1, 1, fb.bodyHoverAlpha);
        m_gl->glVertex3d(xB, top, -16.05);
        m_gl->glVertex3d(xB, bottom, -16.05);
    }
    m_gl->glEnd();
    m_gl->glLineWidth(2);
    color(m_gl, (fb.isTx && (m_txAvailable || !fb.showOnWaterfall)) ? m_txBColor : fb.color);
    lineBands(m_gl, b, xB, -16.0);
    m_gl->glPopMatrix();
    m_gl->glLineWidth(1);
    renderFilterLabels(1);
}

namespace {

// One number form in every label, whatever the locale: digits grouped by
// "," with "." for the decimals. The locale's own separators mixed with a
// fixed decimal point ("14.025.123.0" under de_DE), and some (fr_FR's
// narrow no-break space) are not in the label fonts.
const QLocale& labelLocale()
{
    static const QLocale c = [] {
        QLocale l = QLocale::c();
        // The C locale leaves out group separators by default; the default number options bring
        // them back, so 14025123 becomes "14,025,123".
        l.setNumberOptions(QLocale::DefaultNumberOptions);
        return l;
    }();
    return c;
}

QString grouped(qlonglong v)
{
    return labelLocale().toString(v);
}

QString groupedReal(double v)
{
    return labelLocale().toString(v, 'g', QLocale::FloatingPointShortest);
}

bool isOneOf(int v, int a, int b, int c)
{
    return v == a || v == b || v == c;
}

} // namespace

// Draws one line of a column and records its text, place and width in the channel's label block,
// so the block describes what is on screen. y is the baseline; it is cut to an int for both the
// drawing and the record, which keeps the two in step.
void Panorama::labelText(int channel, TextGL2* text, int x, double y, int z, const QString& s)
{
    const int w = text->getWidth(s);
    text->drawText(x, int(y), z, s, false);
    m_labelBlocks[channel].lines.push_back(LabelText{s, x, int(y), w});
}

// The baseline of a label column at x..x+w whose first line would lie at y:
// below the band labels that line would cover.
double Panorama::belowBandLabels(int x, int w, double y, int lineAdvance) const
{
    // Moving below one band label can bring the line onto another that was tested earlier in the
    // list, hence the second pass. With a 16 px advance and a band label at rows 11..26, a
    // baseline of 26 covers rows 10..25, meets the label and moves to 26 + 1 + 16 = 43.
    for (int pass = 0; pass < 2; ++pass) {
        const QRect line(x, int(y) - lineAdvance, w, lineAdvance);
        for (const QRect& band : m_bandLabelRects)
            if (band.intersects(line))
                y = std::max(y, double(band.bottom() + 1 + lineAdvance));
    }
    return y;
}

// Wraps one channel's column: clears its label block, sets up the pixel matrix, lets renderLabelsA
// or renderLabelsB draw, and restores matrix, texturing and line width. Their early returns are
// harmless because all clean-up is done here.
void Panorama::renderFilterLabels(int channel)
{
    // Cleared before any early return, so that a column that is not drawn leaves no old rectangles
    // behind.
    m_labelBlocks[channel & 1] = LabelBlock();
    TextGL2* text = m_texts[channel == 0 ? FilterAText : FilterBText].active;
    // Both tag fonts are needed as well as the channel's own, since the columns use the tags'
    // fonts without testing them.
    if (!text || !m_texts[RxTagText].active || !m_texts[TxTagText].active)
        return;
    const Filter& f = channel == 0 ? m_filterA : m_filterB;
    pixelFrame();
    m_gl->glColor4f(1, 1, 1, 1);
    if (channel == 0)
        renderLabelsA(f.showText);
    else
        renderLabelsB(f.showText);
    m_gl->glDisable(GL_TEXTURE_2D);
    m_gl->glPopMatrix();
    m_gl->glLineWidth(1);
}

// Channel A's column beside its marker: frequency, RIT and XIT, the S-meter
// reading and bar, the "RX"/"TX" tag and, while the mouse is on the marker
// or an edge, the edges and the mouse offset. The compact form keeps only
// the S-meter and the edges.
void Panorama::renderLabelsA(bool full)
{
    LabelBlock& out = m_labelBlocks[0];
    TextGL2* text = m_texts[FilterAText].active;
    const Filter& a = m_filterA;
    const float k = float(TextGL2::scaleFactor());
    const int adv = int(float(text->lineHeight) * k);
    const int D = int(m_rulePos.value);
    const int W = m_viewWidth;
    const double S = double(m_currentSampleRate);
    // P is an offset from the centre C, whereas B's frequency is absolute; bOffset puts B on the
    // same footing so that the two can be compared.
    const std::int64_t P = a.freq.value;
    const std::int64_t C = -m_ddsPos.value;
    const std::int64_t bOffset = m_filterB.freq.value - C; // Fb - C
    const std::int64_t A = m_zoomPos.value;
    const float Z = m_zoomScale.value;
    // y is a baseline. It follows filterBands: the column begins in the spectrum when the rule is
    // more than 49 px down, otherwise below the rule.
    double y = D > 49 ? adv + 10 : D + (3 * m_ruleHeight) / 2 + adv;
    // pixelOfFreq written out with m_zoomPos and m_zoomScale, the values renderFilterA draws with,
    // so that the column stays beside the marker.
    const double xm = W / 2.0 + W * double(A) / S + W * double(P - A) * double(Z) / S;
    const int xi = int(xm);
    const bool bShown = m_filterB.visible || m_filterB.isTx;

    // The absolute frequency in tenths of a hertz. The whole hertz are grouped and the last digit
    // goes after the point: 141250003 is shown as "A: 14,125,000.3 Hz".
    const std::int64_t F = P + C;
    const QString freqLine = QStringLiteral("A: ") + grouped(qlonglong(F / 10)) + QLatin1Char('.') +
                             QString::number(qlonglong(F - 10 * (F / 10))) + QStringLiteral(" Hz");
    const QString lowLine = QStringLiteral("L: ") + grouped(a.low.value / 10) + QStringLiteral(" Hz");
    const QString highLine = QStringLiteral("H: ") + grouped(a.high.value / 10) + QStringLiteral(" Hz");
    const QString ritLine = QStringLiteral("RIT: ") + grouped(a.rit.value / 10) + QStringLiteral(" Hz");
    const QString xitLine = QStringLiteral("XIT: ") + grouped(a.xit.value / 10) + QStringLiteral(" Hz");
    const int z = -13;

    if (full) {
        // The frequency under the mouse, found as in freqAtPixel. The offset line measures it from
        // the receive position, so the RIT is taken off too.
        const std::int64_t m = A + std::int64_t(std::floor((m_mousePos.x() - (double(W * A) / S + double(W / 2))) *
                                                           S / W / double(Z)));
        const QString offsetLine = QStringLiteral("O: ") + grouped(qlonglong((m - P - (a.ritEnable ? a.rit.value : 0)) / 10)) +
                                   QStringLiteral(" Hz");
        // The widest of these lines settles the side for the whole column, including lines not
        // shown at the moment, so switching RIT or XIT on does not change the width used.
        int w = 0;
        for (const QString* l : {&freqLine, &lowLine, &highLine, &ritLine, &xitLine})
            w = std::max(w, text->getWidth(*l));
        bool left;
        // With B shown, A's column goes left of its marker when A is the lower of the two and
        // there is room, and B's full column uses the opposite comparison, so the two face away
        // from each other. Either way it goes left when the right side is too narrow: W = 1000, xi
        // = 900 and w = 180 would end at 1080.
        if (bShown)
            left = (w < xi + 5 && P < bOffset) || W < w + xi;
        else
            left = W < w + xi;
        y = belowBandLabels(left ? xi - 5 - w : xi + 5, w, y, adv);
        if (bShown) {
            if (m_rxTxSwitcherVisible) {
                y += 5;
                TextGL2* tag = m_texts[a.isTx ? TxTagText : RxTagText].active;
                const QString s = a.isTx ? QStringLiteral("TX") : QStringLiteral("RX");
                const int tw = tag->getWidth(s);
                const int tx = left ? xi - tw - 5 : xi + 5;
                labelText(0, tag, tx, y, z, s);
                // The height comes from the RX font for either tag, so the lines below start at
                // the same row whichever is shown. y is the tag's baseline, and the recorded
                // rectangle therefore reaches upwards from it.
                const int tagAdv = int(float(m_texts[RxTagText].active->lineHeight) * k);
                out.tag = QRect(tx, int(y) - tagAdv, tw, tagAdv);
                y += tagAdv;
            }
        }
        out.left = left;
        // On the left each line is aligned by its own width, so it ends 5 px before the marker; on
        // the right they all start 5 px after it.
        auto at = [&](const QString& s) { return left ? xi - 5 - text->getWidth(s) : xi + 5; };
        labelText(0, text, at(freqLine), y, z, freqLine);
        y += adv;
        if (a.ritEnable) {
            labelText(0, text, at(ritLine), y, z, ritLine);
            y += adv;
        }
        if (a.xitEnable) {
            labelText(0, text, at(xitLine), y, z, xitLine);
            y += adv;
        }
        labelText(0, text, at(shownSmeterText(0)), y, z, shownSmeterText(0));
        // The meter hangs 10 px below the baseline of its reading and is left out if it would
        // reach the rule. On the left it starts 120 px before the marker, the width smeterRect
        // reserves.
        if (m_smeterAvailable && smeterFits(int(10 + y))) {
            const int xb = left ? xi - 120 : xi + 5;
            renderSmeter(0, xb, int(10 + y), -13.95f);
            out.smeterBar = QPoint(xb, int(10 + y));
            out.smeter = smeterRect(xb, int(10 + y));
        }
        if (isOneOf(m_pressObject, 4, 6, 7)) {
            // Leaves room for the bar and its scale before the edge lines.
            if (m_smeterAvailable)
                y += 30;
            y += adv * 1.5;
            labelText(0, text, at(lowLine), y, z, lowLine);
            y += adv;
            labelText(0, text, at(highLine), y, z, highLine);
            y += adv;
            labelText(0, text, at(offsetLine), y, z, offsetLine);
        }
        return;
    }

    const int xg = xi + 5;
    int e = 0;
    if (m_smeterAvailable) {
        // The frequency is not drawn in the compact form, but its width still serves as the
        // measure for choosing the side.
        e = std::max(0, text->getWidth(freqLine));
        const QString& s = shownSmeterText(0);
        const bool left = (bShown && e < xg && P < bOffset) || W < xi + e;
        const int tx = left ? xi - text->getWidth(s) - 5 : xg;
        const int xb = left ? xi - 120 : xg;
        y = belowBandLabels(tx, text->getWidth(s), y, adv);
        labelText(0, text, tx, y, z, s);
        if (smeterFits(int(10 + y))) {
            renderSmeter(0, xb, int(10 + y), -13.95f);
            out.smeterBar = QPoint(xb, int(10 + y));
            out.smeter = smeterRect(xb, int(10 + y));
        }
        out.left = left;
        y += adv + 30;
    }
    // e stays 0 without an S-meter, so the edge lines alone decide then.
    const int w = std::max({text->getWidth(lowLine), text->getWidth(highLine), e});
    // During a mouse action the object that was pressed counts, not the one the pointer happens to
    // be over, so the edges stay up throughout a drag.
    const int object = m_mouseMode != 0 ? m_pressObject : m_hoverObject;
    if (!isOneOf(object, 4, 6, 7))
        return;
    // The side is chosen again with w, which can be wider than the width used for the meter.
    if ((bShown && w < xg && P < bOffset) || W < xi + w) {
        if (a.ritEnable) {
            labelText(0, text, xi - text->getWidth(ritLine) - 5, y, z, ritLine);
            y += adv;
        }
        if (a.xitEnable) {
            labelText(0, text, xi - text->getWidth(xitLine) - 5, y, z, xitLine);
            y += adv;
        }
        labelText(0, text, xi - 5 - text->getWidth(lowLine), y, z, lowLine);
        labelText(0, text, xi - 5 - text->getWidth(highLine), y + adv, z, highLine);
    } else {
        labelText(0, text, xg, y, z, lowLine);
        labelText(0, text, xg, y + adv, z, highLine);
    }
}

// Channel B's column: frequency (tenths always 0), the S-meter, the tag and
// while the mouse is on its marker or an edge the edges with their tenths
// and the mouse offset from VFO B.
void Panorama::renderLabelsB(bool full)
{
    LabelBlock& out = m_labelBlocks[1];
    TextGL2* text = m_texts[FilterBText].active;
    const Filter& b = m_filterB;
    const float k = float(TextGL2::scaleFactor());
    const int adv = int(float(text->lineHeight) * k);
    const int D = int(m_rulePos.value);
    const int W = m_viewWidth;
    const double S = double(m_currentSampleRate);
    const std::int64_t P = m_filterA.freq.value;
    const std::int64_t C = -m_ddsPos.value;
    const std::int64_t Fb = b.freq.value;
    const std::int64_t A = zoomPosView();
    const float Z = zoomScaleView();
    double y = D > 49 ? adv + 10 : D + (3 * m_ruleHeight) / 2 + adv;
    // Matches the marker in renderFilterB, including the 0 while transmitting; the two must change
    // together or the column leaves its marker.
    const float xB = m_txEnabled ? 0.0f : float(Fb + m_ddsPos.value - A);
    const double xm = W / 2.0 + W * double(A) / S + double(xB) * W * double(Z) / S;
    const int xi = int(xm);
    const int xg = xi + 5;
    const bool tx = !b.visible && b.isTx;
    // A hidden channel that transmits shows its transmit edges. Dividing by 10.0 keeps the tenths,
    // so 155 is shown as 15.5, where channel A's integer division drops them.
    const double lo = double(tx ? b.txLow.value : b.low.value) / 10.0;
    const double hi = double(tx ? b.txHigh.value : b.high.value) / 10.0;
    const QString freqLine = QStringLiteral("B: ") + grouped(qlonglong(Fb / 10)) + QStringLiteral(".0 Hz");
    const QString lowLine = QStringLiteral("L: ") + groupedReal(lo) + QStringLiteral(" Hz");
    const QString highLine = QStringLiteral("H: ") + groupedReal(hi) + QStringLiteral(" Hz");
    const int w = std::max({text->getWidth(freqLine), text->getWidth(lowLine), text->getWidth(highLine)});
    const int z = -15;

    if (full) {
        const std::int64_t m = m_zoomPos.value +
                               std::int64_t(std::floor((m_mousePos.x() - (double(W * m_zoomPos.value) / S + double(W / 2))) *
                                                       S / W / double(Z)));
        const QString offsetLine = QStringLiteral("O: ") + grouped(qlonglong((m - (Fb - C)) / 10)) + QStringLiteral(" Hz");
        // The mirror of channel A's choice: B goes left when it is at or below A and there is
        // room, or when the right side is too narrow. Fb - C turns B's absolute frequency into an
        // offset comparable with P.
        const bool left = (w < xg && P >= Fb - C) || W < w + xi;
        out.left = left;
        m_gl->glEnable(GL_TEXTURE_2D);
        if (m_rxTxSwitcherVisible) {
            y += 5;
            TextGL2* tag = m_texts[b.isTx ? TxTagText : RxTagText].active;
            const QString s = b.isTx ? QStringLiteral("TX") : QStringLiteral("RX");
            const int tw = tag->getWidth(s);
            const int tx0 = left ? xi - tw - 5 : xg;
            labelText(1, tag, tx0, y, left && !b.isTx ? -13 : z, s);
            const int tagAdv = int(float(m_texts[RxTagText].active->lineHeight) * k);
            out.tag = QRect(tx0, int(y) - tagAdv, tw, tagAdv);
            y += tagAdv;
        }
        auto at = [&](const QString& s) { return left ? xi - 5 - text->getWidth(s) : xg; };
        labelText(1, text, at(freqLine), y, z, freqLine);
        y += adv;
        labelText(1, text, at(shownSmeterText(1)), y, z, shownSmeterText(1));
        if (m_smeterAvailable && smeterFits(int(10 + y))) {
            const int xb = left ? xi - 120 : xg;
            renderSmeter(1, xb, int(10 + y), -13.95f);
            out.smeterBar = QPoint(xb, int(10 + y));
            out.smeter = smeterRect(xb, int(10 + y));
        }
        if (isOneOf(m_pressObject, 8, 10, 11)) {
            if (m_smeterAvailable)
                y += 30;
            y += adv * 1.5;
            labelText(1, text, at(lowLine), y, z, lowLine);
            y += adv;
            labelText(1, text, at(highLine), y, z, highLine);
            labelText(1, text, at(offsetLine), y + adv, -13, offsetLine);
        }
        return;
    }

    if (m_smeterAvailable) {
        const QString& s = shownSmeterText(1);
        const bool left = (w < xg && P >= Fb - C) || W < w + xi;
        const int tx0 = left ? xi - text->getWidth(s) - 5 : xg;
        const int xb = left ? xi - 120 : xg;
        labelText(1, text, tx0, y, z, s);
        if (smeterFits(int(10 + y))) {
            renderSmeter(1, xb, int(10 + y), -13.95f);
            out.smeterBar = QPoint(xb, int(10 + y));
            out.smeter = smeterRect(xb, int(10 + y));
        }
        out.left = left;
        y += adv + 30;
    }
    const int object = m_mouseMode != 0 ? m_pressObject : m_hoverObject;
    if (!isOneOf(object, 8, 10, 11))
        return;
    // For the edges a hidden transmitting B goes left just when the right side is too narrow; its
    // order relative to A counts while it is visible.
    if ((b.visible && w < xg && Fb - C < P) || W < w + xi) {
        labelText(1, text, xi - text->getWidth(lowLine) - 5, y, z, lowLine);
        labelText(1, text, xi - text->getWidth(highLine) - 5, y + adv, z, highLine);
    } else {
        labelText(1, text, xg, y, z, lowLine);
        labelText(1, text, xg, y + adv, z, highLine);
    }
}

// ---------------------------------------------------------------- bands, stations, notches

void Panorama::renderBandList()
{
    // Emptied before the first return, so that columns do not avoid labels that are no longer
    // drawn.
    m_bandLabelRects.clear();
    if (!m_ui)
        return;
    const std::int64_t S = m_currentSampleRate;
    const std::int64_t C10 = -m_ddsPos.value;
    const double k = textScale();
    for (int pass = 0; pass < 2; ++pass) {
        const bool on = pass == 0 ? m_ui->chbRenderBands->isChecked() : m_ui->chbRenderBroadcastBands->isChecked();
        if (!on)
            continue;
        const auto& list = pass == 0 ? m_bandList : m_broadcastBands;
        TextGL2* text = m_texts[pass == 0 ? BandText : BroadcastText].active;
        const double rgba[2][4] = {{0, 0.85, 1.0, 0.67}, {0, 0.89, 0.04, 0.7}};
        for (const auto& band : list) {
            // Band limits are in hertz; the view works in tenths, hence the division in the test
            // below and the factor of 10 further down.
            const auto begin = std::int64_t(band.begin);
            const auto end = std::int64_t(band.end);
            if (end < (C10 - S / 2) / 10 || begin > (C10 + S / 2) / 10)
                continue;
            const int t = int(text->lineHeight * k) + 11;
            // Only x is scaled in the matrix below, so the rows are converted to GL coordinates by
            // hand: 11 px in a view 800 high is 1 - 22 / 800 = 0.9725.
            const double y11 = 1.0 - 2.0 * 11 / m_viewHeight;
            const double yt = 1.0 - 2.0 * t / m_viewHeight;
            const std::int64_t xb = begin * 10 - C10 - zoomPosView();
            const std::int64_t xe = end * 10 - C10 - zoomPosView();
            m_gl->glPushMatrix();
            m_gl->glScaled(2.0 / double(S), 1, 1);
            m_gl->glTranslated(double(zoomPosView()), 0, 0);
            m_gl->glScaled(zoomScaleView(), 1, 1);
            m_gl->glLineWidth(1);
            m_gl->glColor4dv(rgba[pass]);
            // Three segments make the bracket: a leg at each end and the bar between them.
            m_gl->glBegin(GL_LINES);
            m_gl->glVertex3d(double(xb), y11, -25);
            m_gl->glVertex3d(double(xb), yt, -25);
            m_gl->glVertex3d(double(xb), y11, -25);
            m_gl->glVertex3d(double(xe), y11, -25);
            m_gl->glVertex3d(double(xe), y11, -25);
            m_gl->glVertex3d(double(xe), yt, -25);
            m_gl->glEnd();
            m_gl->glPopMatrix();
            pixelFrame();
            m_gl->glColor4f(1, 1, 1, 1);
            const int px0 = int(pixelOfFreq(begin * 10 - C10));
            const int px1 = int(pixelOfFreq(end * 10 - C10));
            // The name starts 3 px inside the band but not over the dB column, and the band's
            // right end has the last word. With px0 = -200, a scale 50 px wide, px1 = 400 and a
            // name of 60 px, x is min(max(-197, 53), 340) = 53, so the name stays in view when the
            // band begins left of it.
            const int x = std::min(std::max(px0 + 3, m_scaleWidth + 3), px1 - text->getWidth(band.name));
            text->drawText(x, t, -26, band.name, false);
            const int lh = int(text->lineHeight * k);
            // t is the baseline, so the rectangle covers the text line above it.
            m_bandLabelRects << QRect(x, t - lh, text->getWidth(band.name), lh);
            m_gl->glPopMatrix();
        }
    }
    m_gl->glDisable(GL_TEXTURE_2D);
}

// Draws the dots of one station list, at row 5 for EiBi and row 18 for the memories, and remembers
// the station under the pointer for renderCursor. Of several within reach the last in the list is
// remembered, though each of them is highlighted and named.
void Panorama::renderStations(bool eibi)
{
    const QVector<Station>& list = eibi ? m_eibiStations : m_memStations;
    if (list.isEmpty())
        return;
    // A reference, so the result goes straight into the member. A frequency of 0 means no EiBi
    // station is hovered, whereas renderCursor tests the memory entry by its name, which is why
    // that one is cleared as well.
    Station& remembered = eibi ? m_hoveredEiBi : m_hoveredMem;
    remembered.frequency = 0.0;
    if (!eibi)
        remembered.name.clear();
    // Stations react while nothing is pressed and the mouse is inside, or while object 3 or 12 is
    // held; dragging anything else does not light them up.
    const bool eligible = m_pressObject == 3 || m_pressObject == 12 || (m_pressObject == 0 && m_mouseInside);
    const std::int64_t S = m_currentSampleRate;
    const std::int64_t C10 = -m_ddsPos.value;
    const double low = double(C10 - S / 2) * 0.1;
    const double high = double(C10 + S / 2) * 0.1;
    pixelFrame();
    m_gl->glPointSize(7);
    const double k = textScale();
    for (const Station& st : list) {
        if (st.frequency < low || st.frequency > high)
            continue;
        // Station frequencies are in hertz: the difference from the centre is taken in hertz and
        // then turned into tenths for pixelOfFreq.
        const std::int64_t p = std::int64_t(10.0 * (st.frequency - double(C10) * 0.1));
        const double x = pixelOfFreq(p);
        // The pointer must be less than 3 px from the dot in x; y is not tested here. renderCursor
        // checks the row before it shows the hand over a memory dot.
        const bool hovered = m_mousePos.x() - 3 < x && x < m_mousePos.x() + 3 && eligible && m_cursorShown;
        if (hovered)
            remembered = st;
        if (eibi)
            m_gl->glColor4f(hovered ? 1.0f : 0.28f, hovered ? 0.65f : 0.53f, hovered ? 0.44f : 0.92f, 1);
        else
            m_gl->glColor4f(hovered ? 1.0f : 0.27f, hovered ? 0.92f : 0.87f, hovered ? 0.23f : 0.41f, 1);
        m_gl->glBegin(GL_POINTS);
        m_gl->glVertex3d(x, eibi ? 5 : 18, -1.5);
        m_gl->glEnd();
        if (!hovered)
            continue;
        if (eibi) {
            TextGL2* text = m_texts[EiBiText].active;
            m_gl->glColor4f(1, 1, 1, 1);
            // The name is centred on the dot. While something is pressed it is given a z beyond
            // the filter layers instead of -2.
            text->drawText(int(x) - text->getWidth(st.name) / 2, 2 * int(text->lineHeight * k) + 20,
                           m_pressObject != 0 ? -18 : -2, st.name, false);
        } else if (m_memText) {
            m_memText->renderText(float(int(x - m_memText->getWidth(st.name) / 2)),
                                  float(m_memText->fontMetrics().height() + 25),
                                  m_pressObject != 0 ? -18.9f : -2.0f, st.name);
        }
    }
    m_gl->glDisable(GL_TEXTURE_2D);
    m_gl->glPopMatrix();
}

void Panorama::renderEiBi()
{
    renderStations(true);
}

void Panorama::renderMemList()
{
    renderStations(false);
}

// Draws the notches in two rounds with different matrices: first body, edges and centre line of
// the enabled ones in frequency units, then a dot for each selected one in pixels, whether enabled
// or not.
void Panorama::renderNotchFilters()
{
    const std::int64_t A = m_zoomPos.value;
    m_gl->glPushMatrix();
    m_gl->glTranslatef(0, 1, 0);
    m_gl->glScaled(2.0 / double(m_currentSampleRate), -2.0 / m_viewHeight, 1);
    m_gl->glTranslated(double(A), 0, 0);
    m_gl->glScaled(m_zoomScale.value, 1, 1);
    // One row past the top of the rule, where the filter passbands also end.
    const int c = int(m_rulePos.value) - m_ruleHeight + 1;
    for (const NotchFilter& n : m_notches) {
        if (!n.enabled)
            continue;
        // Notch frequencies are absolute. The centre and the zoom position come off in integers,
        // so the float holds a small offset and not the full frequency.
        const float u = float(n.freq + m_ddsPos.value - A);
        const std::int64_t h = n.width / 2;
        color(m_gl, n.color, 0.15);
        m_gl->glBegin(GL_QUADS);
        m_gl->glVertex3d(u + h, 9, -15.35);
        m_gl->glVertex3d(u + h, c, -15.35);
        m_gl->glVertex3d(u - h, c, -15.35);
        m_gl->glVertex3d(u - h, 9, -15.35);
        m_gl->glEnd();
        m_gl->glLineWidth(1);
        color(m_gl, n.shadeColor);
        // Four vertices drawn as separate lines give the two vertical sides; top and bottom stay
        // open.
        m_gl->glBegin(GL_LINES);
        m_gl->glVertex3d(u + h, 9, -15.34);
        m_gl->glVertex3d(u + h, c, -15.34);
        m_gl->glVertex3d(u - h, c, -15.34);
        m_gl->glVertex3d(u - h, 9, -15.34);
        m_gl->glEnd();
        m_gl->glColor4f(0, 0, 0, 1);
        m_gl->glLineWidth(4);
        m_gl->glBegin(GL_LINES);
        m_gl->glVertex3d(u, 9, -15.21);
        m_gl->glVertex3d(u, c, -15.21);
        m_gl->glEnd();
        color(m_gl, n.color);
        m_gl->glLineWidth(2);
        m_gl->glBegin(GL_LINES);
        m_gl->glVertex3d(u, 9, -15.2);
        m_gl->glVertex3d(u, c, -15.2);
        m_gl->glEnd();
    }
    m_gl->glPopMatrix();
    m_gl->glLineWidth(1);
    pixelFrame();
    m_gl->glPointSize(8);
    // The dots share the first notch's colour, set once; front() on an empty container would be
    // undefined, hence the test.
    if (!m_notches.empty())
        color(m_gl, m_notches.front().color);
    const double W = m_viewWidth;
    const double S = double(m_currentSampleRate);
    for (const NotchFilter& n : m_notches) {
        if (!n.selected)
            continue;
        // The mapping of pixelOfFreq with the same zoom values as the matrix above. Working in
        // pixels allows a fixed distance of 10 px from the centre line at any zoom.
        const double p = double(n.freq + m_ddsPos.value);
        const int x = int(W / 2 + (W / S) * (double(A) + double(m_zoomScale.value) * (p - double(A))));
        m_gl->glBegin(GL_POINTS);
        m_gl->glVertex3d(x + 10, 20, -2);
        m_gl->glEnd();
    }
    m_gl->glPopMatrix();
}

// ---------------------------------------------------------------- dBm scale, rule, grid

void Panorama::renderDbm()
{
    TextGL2* text = m_texts[ScaleText].active;
    const double W = m_viewWidth;
    const double H = m_viewHeight;
    const float O = m_txEnabled ? m_dbmOffsetTx.value : m_dbmOffset.value;
    // At least 1, because R is a divisor below.
    const float R = std::max(m_txEnabled ? m_dbmScaleTx.value : m_dbmScale.value, 1.0f);
    const int S = int(m_rulePos.value) - m_ruleHeight;
    // A step of 0 would keep the loops over v from ending.
    const int step = int(std::max<std::uint32_t>(m_txEnabled ? m_dbmStepTx : m_dbmStep, 1));
    const double c = 1.0 - 2.0 * S / H;
    // After these transforms y is a level in dBm: v lands at c + (1 - c) * (v + O) / R, where c is
    // the GL height of the rule's top.
    m_gl->glPushMatrix();
    m_gl->glTranslated(-1, c, 0);
    m_gl->glScaled(1, 1 - c, 1);
    m_gl->glScaled(2.0 / W, 1.0 / R, 1);
    m_gl->glTranslated(0, O, 0);
    m_gl->glLineWidth(1);
    for (int v = -220; v <= 199; v += step) {
        if (v < -O || v > R)
            continue;
        // Only where the dB column is, from 10 px down: a level in the
        // strip above it drew its tick there as a stub under the tool rows.
        if (float(S) - float(S) * (float(v) + O) / R < 10.0f)
            continue;
        // The short tick in the column is opaque, while the line across the spectrum keeps the
        // alpha of the grid colour.
        color(m_gl, m_gridColor, 1.0);
        m_gl->glBegin(GL_LINES);
        m_gl->glVertex3d(m_scaleWidth - 10, v, -5);
        m_gl->glVertex3d(m_scaleWidth - 3, v, -5);
        m_gl->glEnd();
        color(m_gl, m_gridColor);
        m_gl->glBegin(GL_LINES);
        m_gl->glVertex3d(m_scaleWidth, v, -5);
        m_gl->glVertex3d(W, v, -5);
        m_gl->glEnd();
    }
    m_gl->glPopMatrix();
    pixelFrame();
    m_gl->glColor4f(1, 1, 1, m_dbmScaleAlpha);
    m_gl->glBegin(GL_QUADS);
    m_gl->glVertex3i(0, 10, -5);
    m_gl->glVertex3i(0, S, -5);
    m_gl->glVertex3i(m_scaleWidth, S, -5);
    m_gl->glVertex3i(m_scaleWidth, 10, -5);
    m_gl->glEnd();
    m_gl->glColor4f(1, 1, 1, 1);
    const int th = text ? int(text->lineHeight * textScale()) : 0;
    m_dbmLabels.clear();
    if (text) {
        for (int v = -220; v <= 199; v += step) {
            if (v < -O || v > R)
                continue;
            // The same level in pixels: with S = 400, O = 140 and R = 100, -90 dBm is at 400 - 400
            // * 50 / 100 = 200. A figure is left out if half its height would reach into the rule
            // or if its baseline would be 22 px or less from the top; for a 16 px font that allows
            // rows above 14 and up to 392.
            const float y = float(S) - float(S) * (float(v) + O) / R;
            if (y > float(S) - float(th) / 2.0f || !(y + float(th / 2) - 12.0f > 10.0f))
                continue;
            const QString s = QString::number(v);
            // Right-aligned 12 px before the column's edge, which leaves the ticks, starting 10 px
            // before it, free.
            text->drawText(m_scaleWidth - text->getWidth(s) - 12, int(y + float(th / 2)), -4, s, false);
            m_dbmLabels << s;
        }
        // Reset first, so the rectangle is empty unless the tag is drawn in this call.
        m_wfmTagRect = QRect();
        if (m_mode == DeviceFunctionsAbstract::WFM) {
            // Only where the spectrum has room for it above the axis.
            TextGL2* tag = m_texts[SecondDbmText].active;
            const QString s = m_wfmStereo ? QStringLiteral("Stereo") : QStringLiteral("Mono");
            const int tagHeight = int(tag->lineHeight * textScale());
            if (2 * th <= S) {
                tag->drawText(m_scaleWidth + 10, 2 * th, -3, s, false);
                m_wfmTagRect = QRect(m_scaleWidth + 10, 2 * th - tagHeight, tag->getWidth(s), tagHeight);
            }
        }
    }
    m_gl->glDisable(GL_TEXTURE_2D);
    m_gl->glPopMatrix();
}

// Draws the rule's gradient bar, the dark strip along the top 10 px, and the zoom cursor with its
// guide line. The zoom position is drawn without the zoom scale, since its column does not depend
// on the scale.
void Panorama::renderRule()
{
    const QColor top = StyleSheetControl::instance()->firstRulerColor();
    const QColor bottom = StyleSheetControl::instance()->secondRulerColor();
    m_ruleColor1 = top;
    m_ruleColor2 = bottom;
    const int S = int(m_rulePos.value) - m_ruleHeight;
    const int D = int(m_rulePos.value);
    m_gl->glPushMatrix();
    m_gl->glTranslatef(0, 1, 0);
    m_gl->glScalef(1, -2.0f / float(m_viewHeight), 1);
    m_gl->glBegin(GL_QUADS);
    // The gradient comes from the colours at the corners: the current colour holds until changed,
    // so the two upper vertices share one and each lower vertex gets the other.
    color(m_gl, bottom, 1.0);
    m_gl->glVertex3i(-1, D, -4);
    color(m_gl, top, 1.0);
    m_gl->glVertex3i(-1, S, -4);
    m_gl->glVertex3i(1, S, -4);
    color(m_gl, bottom, 1.0);
    m_gl->glVertex3i(1, D, -4);
    m_gl->glEnd();
    m_gl->glPopMatrix();
    pixelFrame();
    m_gl->glColor4f(0, 0, 0, 0.8f);
    m_gl->glBegin(GL_QUADS);
    m_gl->glVertex3i(0, 0, -4);
    m_gl->glVertex3i(0, 10, -4);
    m_gl->glVertex3i(m_viewWidth, 10, -4);
    m_gl->glVertex3i(m_viewWidth, 0, -4);
    m_gl->glEnd();
    m_gl->glPopMatrix();
    const std::int64_t span = m_currentSampleRate;
    const std::int64_t A = m_zoomPos.value;
    // Half the zoom cursor's width, converted from pixels to tenths of a hertz because the matrix
    // below works in those: a rule 30 px high, a span of 1000000 and a view of 1000 px give 14 *
    // 1000000 / 1000 = 14000, or 14 px. renderGrid uses the same 14 px to keep its labels clear.
    const std::int64_t h = (m_ruleHeight / 2 - 1) * span / m_viewWidth;
    m_gl->glPushMatrix();
    m_gl->glTranslatef(0, 1, 0);
    m_gl->glScaled(2.0 / double(span), -2.0 / m_viewHeight, 1);
    if (m_zoomCursorTexture) {
        m_gl->glEnable(GL_TEXTURE_2D);
        m_gl->glColor4f(1, 1, 1, 1);
        m_zoomCursorTexture->bind();
        // Replace mode takes the texture's colours as they are, whatever the current colour is.
        m_gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        m_gl->glBegin(GL_QUADS);
        m_gl->glTexCoord2f(0, 1);
        m_gl->glVertex3d(double(A - h), S + 1, -3);
        m_gl->glTexCoord2f(0, 0);
        m_gl->glVertex3d(double(A - h), D - 2, -3);
        m_gl->glTexCoord2f(1, 0);
        m_gl->glVertex3d(double(A + h), D - 2, -3);
        m_gl->glTexCoord2f(1, 1);
        m_gl->glVertex3d(double(A + h), S + 1, -3);
        m_gl->glEnd();
        m_zoomCursorTexture->release();
        m_gl->glDisable(GL_TEXTURE_2D);
    }
    if ((m_pressObject == 13 || m_pressObject == 1) && (m_mouseMode == 127 || m_mouseMode == 86)) {
        m_gl->glColor4f(1, 1, 1, 0.4f);
        m_gl->glLineWidth(1);
        // Two segments, above and below the rule, so the guide line does not run through the rule
        // itself.
        m_gl->glBegin(GL_LINES);
        m_gl->glVertex3d(double(A), 11, -4);
        m_gl->glVertex3d(double(A), S, -4);
        m_gl->glVertex3d(double(A), D, -4);
        m_gl->glVertex3d(double(A), m_viewHeight, -4);
        m_gl->glEnd();
    }
    m_gl->glPopMatrix();
}

// f10 and step are in tenths of a hertz. Steps below 1 kHz need whole hertz; from there on
// megahertz with three decimals are enough, 141250000 becoming "14.125". A step of 25000, 2.5 kHz,
// falls between two such decimals and so has its own form.
QString Panorama::gridLabel(std::int64_t f10, std::uint32_t step)
{
    const qlonglong f = qlonglong(f10 / 10);
    if (step <= 9999)
        return QStringLiteral("%1").arg(grouped(f), 3);
    if (step == 25000) {
        QString s = TarvConverter::freqToStr(double(f), false, true);
        s.chop(2);
        return s;
    }
    return QStringLiteral("%1").arg(double(f) * 1e-6, 0, 'f', 3);
}

// Walks outwards from the grid frequency next to the centre, one step to each side per round,
// drawing line, dot and label for each. The labels kept and their rectangles are collected for
// this call alone.
void Panorama::renderGrid()
{
    TextGL2* text = m_texts[ScaleText].active;
    // At least 1, since the remainder below divides by it and the loop advances by it.
    const std::int64_t step = std::max<std::int64_t>(m_gridStep, 1);
    const std::int64_t span = m_currentSampleRate;
    const double W = m_viewWidth;
    const std::int64_t C = -m_ddsPos.value;
    const std::int64_t A = m_zoomPos.value;
    const double Z = m_zoomScale.value;
    const int S = int(m_rulePos.value) - m_ruleHeight;
    const int th = text ? int(text->lineHeight * textScale()) : 0;
    m_gl->glPointSize(4);
    m_gl->glEnable(GL_POINT_SMOOTH);
    m_gl->glLineWidth(1);
    // The grid lies on round absolute frequencies, not on round offsets: a centre of 141253000
    // with a step of 50000 starts at 141250000, and the lines keep their frequencies as the centre
    // moves.
    const std::int64_t F0 = C - C % step;
    m_gridLabels.clear();
    m_gridLabelRects.clear();
    // The zoom cursor's columns in the rule (renderRule).
    const int cursorMiddle = int(W / 2 + W * double(A) / double(span));
    const int cursorLeft = cursorMiddle - (m_ruleHeight / 2 - 1);
    const int cursorRight = cursorMiddle + (m_ruleHeight / 2 - 1);
    for (std::int64_t k = 0;; ++k) {
        const std::int64_t FR = F0 + k * step;
        const std::int64_t FL = F0 - k * step;
        const std::int64_t dR = FR - C - A;
        const std::int64_t dL = FL - C - A;
        // Ends the walk once both sides are far outside the span, even if the test on pixels below
        // never applies.
        if (!(float(dL) > -float(span) / 2 || float(dR) < 1.2f * float(span)))
            break;
        const double xR = std::floor(W / 2 + (W / double(span)) * (double(A) + Z * double(dR)));
        const double xL = std::floor(W / 2 + (W / double(span)) * (double(A) + Z * double(dL)));
        if (W < xR && xL < 0)
            break;
        // Both lines are off the same side, which happens when the zoomed view is away from the
        // centre. The walk goes on, because a later round can bring one of them into view.
        if ((xR < 0 && xL < 0) || (xR > W && xL > W))
            continue;
        const bool right = xR < W;
        // In round 0 both sides are the same frequency, so the left one is skipped to avoid
        // drawing it twice.
        const bool left = k >= 1 && xL > 0;
        m_gl->glPushMatrix();
        m_gl->glTranslatef(0, 1, 0);
        m_gl->glScaled(2.0 / double(span), -2.0 / m_viewHeight, 1);
        m_gl->glTranslated(double(A), 0, 0);
        m_gl->glScaled(Z, 1, 1);
        color(m_gl, m_gridColor);
        m_gl->glBegin(GL_LINES);
        if (right) {
            m_gl->glVertex3d(double(dR), 10, -11);
            m_gl->glVertex3d(double(dR), S, -11);
        }
        if (left) {
            m_gl->glVertex3d(double(dL), 10, -11);
            m_gl->glVertex3d(double(dL), S, -11);
        }
        m_gl->glEnd();
        color(m_gl, m_gridColor, 1.0);
        m_gl->glBegin(GL_POINTS);
        if (right)
            m_gl->glVertex3d(double(dR), S + 4, -2);
        if (left)
            m_gl->glVertex3d(double(dL), S + 4, -2);
        m_gl->glEnd();
        m_gl->glPopMatrix();
        if (text && (right || left)) {
            pixelFrame();
            m_gl->glColor4f(1, 1, 1, 1);
            // A label the zoom cursor's triangle would cover is left out.
            auto label = [&](std::int64_t f, double x) {
                const QString s = gridLabel(f, std::uint32_t(step));
                const QRect r(int(x) - text->getWidth(s) / 2 + 1, S + 5, text->getWidth(s), th);
                // Tested only if the cursor has a texture, as renderRule draws no cursor without
                // one.
                if (m_zoomCursorTexture && r.left() <= cursorRight && cursorLeft <= r.right())
                    return;
                text->drawText(r.left(), S + th + 5, -2, s, true);
                m_gridLabels << s;
                m_gridLabelRects << r;
            };
            if (right)
                label(FR, xR);
            if (left)
                label(FL, xL);
            m_gl->glDisable(GL_TEXTURE_2D);
            m_gl->glPopMatrix();
        }
    }
}

// ---------------------------------------------------------------- spots

// DX spots above the spectrum: a dot at each spot's column, a leader line
// and the callsign, fading with age. Labels are stacked downwards until
// they overlap no earlier one; a label that would have to leave the view is
// left out (its dot stays). Every placed label is recorded in spotRects for
// the picking scene and the press handler.
void Panorama::renderTciSpots()
{
    m_hoveredSpot = Station();
    const bool mayHover = m_pressObject == 3 || m_pressObject == 12 || (m_pressObject == 0 && m_mouseInside);
    QString pressed;
    const int pi = m_pressObject - 100;
    // Objects from 100 on stand for spot labels, 103 being the fourth. The index refers to the
    // rectangles of the previous call, so the callsign has to be read before they are cleared; the
    // list may be ordered differently this time, and the callsign finds the spot again.
    const bool hasPressed = pi >= 0 && pi <= 4900 && size_t(pi) < m_spotRects.size();
    if (hasPressed)
        pressed = QString::fromStdString(m_spotRects[size_t(pi)].callsign);
    m_spotRects.clear();
    m_spotPlaced.clear();
    OGLText2* text = m_memText; // the spot labels share the memory labels' renderer
    if (!text)
        return;
    pixelFrame();
    m_gl->glPointSize(7);
    const std::int64_t C = -m_ddsPos.value;
    const std::int64_t half = m_currentSampleRate / 2;
    const double lo = double(C - half) * 0.1;
    const double hi = double(C + half) * 0.1;
    const float W = float(m_viewWidth);
    const float S = float(m_currentSampleRate);
    const std::int64_t A = m_zoomPos.value;
    const float Z = m_zoomScale.value;
    const float p = float(m_mousePos.x());
    const bool pointer = mayHover && m_cursorShown;
    auto inBand = [&](const Spot& s) { return lo <= double(s.frequency()) && double(s.frequency()) <= hi; };
    auto column = [&](const Spot& s) {
        // The frequency is in hertz. It is widened before the factor of 10 and brought down to an
        // offset in integers before it becomes a float, which could not hold the absolute value
        // exactly.
        const float d = float(std::int64_t(s.frequency()) * 10 - C - A);
        return (d * W) * Z / S + (W * 0.5f + W * float(A) / S);
    };
    auto pointed = [&](float x) { return pointer && p - 3 < x && x < p + 3; };

    // Finds the spot under the pointer, the last one in the list if several are within 3 px.
    for (const Spot& s : m_currentSpots) {
        if (inBand(s) && pointed(column(s))) {
            m_hoveredSpot.frequency = double(s.frequency());
            m_hoveredSpot.name = QStringLiteral("  ") + s.callsign() + QStringLiteral("  ");
        }
    }

    const float h = float(text->fontMetrics().height());
    for (const Spot& s : m_currentSpots) {
        if (!inBand(s))
            continue;
        const float x = column(s);
        const QString& cs = s.callsign();
        const bool hot = pointed(x) || (hasPressed && cs.compare(pressed, Qt::CaseInsensitive) == 0);
        const QColor& c = s.colour();
        // A spot that is pointed at or pressed is opaque yellow. The others fade with age but not
        // below 0.15: a life progress of 0.5 gives alpha 0.5, and 0.95 gives 0.15.
        const float rgba[4] = {hot ? 1.0f : float(c.redF()), hot ? 1.0f : float(c.greenF()),
                               hot ? 0.0f : float(c.blueF()),
                               hot ? 1.0f : std::max(1.0f - s.lifeProgress(), 0.15f)};
        m_gl->glColor4fv(rgba);
        m_gl->glBegin(GL_POINTS);
        m_gl->glVertex3f(x, 31, -1.98f);
        m_gl->glEnd();

        // A label never wider than the view: a longer one is cut.
        QString label = cs;
        int w = text->getWidth(label);
        if (w > m_viewWidth) {
            label = text->fontMetrics().elidedText(cs, Qt::ElideRight, std::max(0, m_viewWidth));
            w = std::min(text->getWidth(label), std::max(0, m_viewWidth));
        }
        // Centred on the dot, with the first row 25 px plus one text height down.
        QRectF r(double(x) - double(w / 2), double(h) + 25, double(w), double(h));
        float leader = x;
        bool placed = true;
        if (!m_spotPlaced.empty()) {
            leader = x + 0.1f;
            // After each move the search starts again from the first label, because the new place
            // may touch one already passed. The label only moves down, by h + 2 at a time, so the
            // loop ends. With h = 15 the rows are 40, 57, 74 and so on.
            for (size_t j = 0; j < m_spotPlaced.size();) {
                if (!r.intersects(m_spotPlaced[j])) {
                    ++j;
                    continue;
                }
                r.moveTop(r.top() + double(h) + 2);
                if (r.top() > double(m_viewHeight)) {
                    placed = false;
                    break;
                }
                j = 0;
            }
        }
        if (!placed)
            continue;
        m_spotPlaced.push_back(r);
        text->renderText(float(r.left()), float(r.top()), -3.0f, label);
        SpotRect rect;
        // The right and bottom edges are the last pixels inside the label, hence the - 1. Position
        // in the list matters: the object number is the index plus 100.
        rect.x1 = std::int32_t(std::lround(r.left()));
        rect.y1 = std::int32_t(std::lround(r.top()));
        rect.x2 = std::int32_t(std::lround(r.left() + double(w))) - 1;
        rect.y2 = std::int32_t(std::lround(r.top() + double(h))) - 1;
        rect.frequency = s.frequency();
        rect.callsign = cs.toStdString();
        m_spotRects.push_back(std::move(rect));
        m_gl->glColor4fv(rgba);
        m_gl->glBegin(GL_LINES);
        m_gl->glVertex3f(leader, 31, -3.1f);
        m_gl->glVertex3f(leader, float(r.top()), -3.1f);
        m_gl->glEnd();
    }
    m_gl->glPopMatrix();
}

// ---------------------------------------------------------------- cursor readout

void Panorama::renderCursor()
{
    m_gl->glColor4f(1, 1, 1, 1);
    const int object = m_mouseMode != 0 ? m_pressObject : m_hoverObject;
    const int mx = m_mousePos.x();
    const int my = m_mousePos.y();
    const int W = m_viewWidth;
    const int H = m_viewHeight;
    const std::int64_t span = m_currentSampleRate;
    const std::int64_t A = m_zoomPos.value;
    TextGL2* text = m_texts[CursorText].active;
    const int L = m_ruleHeight;
    if (object == 1) {
        applyCursor(m_mouseMode == 85 || m_mouseMode == 87 ? QCursor(Qt::ClosedHandCursor)
                    : m_mouseMode == 86 ? QCursor(QPixmap(QStringLiteral(":resource/Panorama/zoomScaleCursor.png")), 12, 10)
                                        : QCursor(Qt::OpenHandCursor));
        return;
    }
    if (object == 2) {
        applyCursor(m_mouseMode == 88 || m_mouseMode == 89 ? QCursor(Qt::ClosedHandCursor) : QCursor(Qt::OpenHandCursor));
        return;
    }
    if (object == 4 || object == 5 || object == 8 || object == 9 || object == 18 || object == 19) {
        applyCursor(QCursor(QPixmap(QStringLiteral(":resource/Panorama/FilterCursor.png")), 12, 10));
        return;
    }
    if (object == 6 || object == 7 || object == 10 || object == 11) {
        applyCursor(QCursor(QPixmap(QStringLiteral(":resource/Panorama/BandCursor.png")), 12, 10));
        return;
    }
    if (object == 15 || object == 16 || (object >= 100 && object <= 5000)) {
        applyCursor(QCursor(Qt::PointingHandCursor));
        return;
    }
    if (object == 13) {
        applyCursor(QCursor(Qt::PointingHandCursor));
        if (!text)
            return;
        const QString s = QStringLiteral("Zoom position");
        const int tw = text->getWidth(s);
        // The column of the zoom position in integer arithmetic: a span of 1000000, A = 100000 and
        // W = 1000 give 600. The text is centred there and then held inside the view.
        int x = int(((span / 2 + A) * W) / span) - tw / 2;
        if (x < 0)
            x = 0;
        else if (x > W - tw)
            x = W - tw;
        pixelFrame();
        m_gl->glColor4f(1, 1, 1, 1);
        text->drawText(x, int(m_rulePos.value) + 2 * L + 4, -2, s, false);
        m_gl->glPopMatrix();
        m_gl->glDisable(GL_TEXTURE_2D);
        return;
    }
    if ((object >= 20 && object < 30) || (object >= 30 && object < 50)) {
        // Notch objects are numbered from 20 for the centre lines, one each, and from 30 for the
        // edges, two each: 33 is an edge of notch 1.
        const size_t j = size_t(object < 30 ? object - 20 : (object - 30) / 2);
        applyCursor(object < 30 ? QCursor(QPixmap(QStringLiteral(":resource/Panorama/FilterCursor.png")), 12, 10)
                                : QCursor(QPixmap(QStringLiteral(":resource/Panorama/BandCursor.png")), 12, 10));
        // The number may refer to a notch that is no longer in the list, so the index is checked
        // before use.
        if (j >= m_notches.size() || !m_memText)
            return;
        const NotchFilter& n = m_notches[j];
        pixelFrame();
        color(m_gl, n.color);
        const int x = int(pixelOfFreq(n.freq + m_ddsPos.value));
        const int M = int(m_texts[FilterAText].active->lineHeight * textScale());
        m_memText->renderText(float(x), float(int(3.5 * M)), -2.0f,
                              QStringLiteral(" F: ") + TarvConverter::freqToStr(double(n.freq / 10), false, false) +
                                  QStringLiteral(" Hz"));
        m_memText->renderText(float(x), float(int(3.5 * M) + M), -2.0f,
                              QStringLiteral(" W: ") + TarvConverter::freqToStr(double(n.width / 10), false, false) +
                                  QStringLiteral(" Hz"));
        m_gl->glPopMatrix();
        m_gl->glDisable(GL_TEXTURE_2D);
        return;
    }
    if (object != 3 && object != 12 && object != 17) {
        applyCursor(m_eibiEnabled && m_hoveredEiBi.frequency != 0.0 ? QCursor(Qt::PointingHandCursor)
                                                                     : QCursor(Qt::ArrowCursor));
        return;
    }
    m_gl->glDisable(GL_LINE_SMOOTH);
    m_gl->glDisable(GL_POLYGON_SMOOTH);
    m_gl->glLineWidth(1);
    bool overLabel = false;
    const bool mem = m_ui && m_ui->chbShowStationsfromMem->isChecked();
    const bool spots = m_ui && m_ui->chbShowSpots->isChecked();
    if (mem) {
        // Rows 13..21 surround the memory dots, drawn at row 18; the pointer's column was tested
        // in renderStations.
        if (!m_hoveredMem.name.isEmpty() && my >= 13 && my <= 21) {
            applyCursor(QCursor(Qt::PointingHandCursor));
            overLabel = true;
        } else {
            applyCursor(QCursor(Qt::BlankCursor));
        }
    }
    if (spots) {
        // Rows 27..36 surround the spot dots at row 31. In the other branch the hand chosen for a
        // memory dot must not be replaced by the blank cursor.
        if (!m_hoveredSpot.name.isEmpty() && my >= 27 && my <= 36) {
            applyCursor(QCursor(Qt::PointingHandCursor));
            overLabel = true;
        } else if (!overLabel) {
            applyCursor(QCursor(Qt::BlankCursor));
        }
    }
    if (!mem && !spots)
        applyCursor(QCursor(Qt::BlankCursor));
    QColor cross(Qt::white);
    // With channel B in use the crosshair takes the colour of the channel a click would tune, or
    // the transmit colour if that channel transmits; otherwise it is white.
    if (m_filterB.visible || m_filterB.isTx) {
        if (m_clickTunesA)
            cross = m_filterA.isTx && m_txAvailable ? m_filterAXitColor : m_filterA.color;
        else
            cross = m_filterB.isTx && m_txAvailable ? m_filterAXitColor : m_filterB.color;
    }
    // The hand is showing, so no crosshair is drawn.
    if (overLabel)
        return;
    pixelFrame();
    color(m_gl, cross);
    m_gl->glBegin(GL_LINES);
    m_gl->glVertex3i(mx - 15, my, -2);
    m_gl->glVertex3i(mx + 15, my, -2);
    m_gl->glVertex3i(mx, my - 15, -2);
    m_gl->glVertex3i(mx, my + 15, -2);
    m_gl->glEnd();
    m_gl->glColor4f(1, 1, 1, 90.0f / 255.0f);
    m_gl->glBegin(GL_LINES);
    // Cursor style 1 has both long lines, 2 the horizontal and 3 the vertical one; with any other
    // value just the small cross remains.
    if (m_currentCursor == 1 || m_currentCursor == 2) {
        m_gl->glVertex3i(0, my, -2);
        m_gl->glVertex3i(W, my, -2);
    }
    if (m_currentCursor == 1 || m_currentCursor == 3) {
        m_gl->glVertex3i(mx, 0, -2);
        m_gl->glVertex3i(mx, H, -2);
    }
    m_gl->glEnd();
    // The matrix from pixelFrame is popped on this way out too. Past this point m_ui and text are
    // known to be set.
    if (!(m_ui && m_ui->chbShowCursorInfo->isChecked()) || !text) {
        m_gl->glPopMatrix();
        return;
    }
    const float t = std::floor((float(mx) - (float(std::int64_t(W) * A) / float(span) + float(W / 2))) *
                               float(span) / float(W) / m_zoomScale.value);
    const float f = float(A) + (t + float(-m_ddsPos.value));
    const std::int64_t hzv = std::int64_t(f) / 10;
    m_cursorFreqText = QStringLiteral("VFO: ") + TarvConverter::freqToStr(double(hzv), false, false) +
                       QStringLiteral(" Hz");
    const int vw = text->getWidth(m_cursorFreqText);
    int dw = 0;
    if (object == 3) {
        const int S = int(m_rulePos.value) - L;
        // The reverse of renderDbm's scale. With H = 800 and S = 400, c is 0; the pointer at row
        // 200 gives yn = 0.5, and with a range of 100 and an offset of 140 the level is 50 - 140 =
        // -90 dBm.
        const float c = float(1.0 - 2.0 * S / double(H));
        const double yn = 1.0 - 2.0 * my / double(H);
        const float level = float(double(m_dbmScale.value) * (yn - c) / (1.0 - c) - m_dbmOffset.value);
        m_cursorLevelText = QStringLiteral("%1").arg(double(level), 0, 'f', 1, QLatin1Char(' ')) +
                            QStringLiteral(" dBm");
        dw = text->getWidth(m_cursorLevelText + QStringLiteral("  "));
    }
    m_gl->glColor4f(1, 1, 1, 1);
    // The readout is right of the pointer if the frequency fits there with 10 px to spare,
    // otherwise left of it. The level follows the same choice, so the two stay together.
    if (vw + mx + 10 < W) {
        text->drawText(mx + 5, my - 5, -2, m_cursorFreqText, true);
        if (object == 3)
            text->drawText(mx + 5, my + L + 5, -2, m_cursorLevelText, false);
    } else {
        text->drawText(mx - vw - 5, my - 5, -2, m_cursorFreqText, true);
        if (object == 3)
            text->drawText(mx - dw + 5, my + L + 5, -2, m_cursorLevelText, false);
    }
    if (m_ui->chbShowDiffVfoaVfob->isChecked()) {
        // A is an offset from the centre and B is absolute, so A is made absolute before the
        // difference is taken.
        const qlonglong d = qlonglong((m_filterA.freq.value - m_ddsPos.base - m_filterB.freq.value) / 10);
        text->drawText(mx + 5, object == 3 ? my + 5 + 2 * L : my + 5 + L, -2,
                       QStringLiteral("A-B: ") + grouped(d) + QStringLiteral(" Hz"), true);
    }
    m_gl->glDisable(GL_TEXTURE_2D);
    m_gl->glPopMatrix();
}

// Sets the cursor only when it differs from the last one applied, as renderCursor asks for one on
// each call. Bitmap cursors all have the same shape value, so they are told apart by their
// pixmap's cache key; the hot spot is not compared.
void Panorama::applyCursor(const QCursor& c)
{
    const std::int64_t key = c.shape() == Qt::BitmapCursor ? c.pixmap().cacheKey() : 0;
    if (m_appliedCursorShape == int(c.shape()) && m_appliedCursorKey == key)
        return;
    m_appliedCursorShape = int(c.shape());
    m_appliedCursorKey = key;
    setCursor(c);
}

// ---------------------------------------------------------------- S-meter

int Panorama::smeterBarLength(double dBm) const
{
    double v = dBm;
    // From 60 MHz upwards the same reading stands for a level 20 dB lower, so -93 dBm there also
    // reaches S9. The limit is in tenths of a hertz.
    if (m_filterA.freq.value - m_ddsPos.value > 599999999)
        v += 20.0;
    return std::clamp(int((v + 127.0) * 1.1111), 0, 115);
}

int Panorama::leastSpectrum() const
{
    // A label block's first line under the band labels, the frequency line,
    // the S-meter with its scale (smeterRect), and a little room.
    const TextGL2* text = m_texts[FilterAText].active;
    // 19 px stands in for the line advance while the font is not there yet.
    const int adv = text ? int(float(text->lineHeight) * float(TextGL2::scaleFactor())) : 19;
    // With an advance of 16 and scale figures 12 px high, smeterRect(0, 0) ends at row 18 and the
    // result is 10 + 32 + 10 + 18 + 4 = 74.
    return std::max(64, 10 + 2 * adv + 10 + smeterRect(0, 0).bottom() + 4);
}

QRect Panorama::smeterRect(int x, int y) const
{
    // The level bar 5 px above the rail, the scale's figures below it.
    const TextGL2* red = m_texts[SmeterText2].active;
    const int th = red ? int(red->lineHeight * textScale()) : 0;
    // y is the rail. The level bar is 4 px wide around y - 5 and so begins at y - 7; the figures
    // have their baseline at y + 6 + th. Changes to renderSmeter's layout have to be repeated
    // here, since smeterFits and leastSpectrum rely on this rectangle.
    return QRect(x, y - 7, 120, 7 + 6 + th + 1);
}

// True if the meter lies wholly between the top of the view and the rule. A column that starts
// below the rule therefore has no bar, just its reading.
bool Panorama::smeterFits(int y) const
{
    const QRect r = smeterRect(0, y);
    return r.top() >= 0 && r.bottom() < int(m_rulePos.value) - m_ruleHeight;
}

// Draws rail, ticks, figures and level bar with (x, y) as the left end of the rail. Callers test
// smeterFits first; nothing is clipped here.
void Panorama::renderSmeter(unsigned channel, int x, int y, float z)
{
    if (!m_smeterAvailable)
        return;
    m_gl->glColor4f(1, 1, 1, 1);
    m_gl->glLineWidth(2);
    m_gl->glBegin(GL_LINES);
    m_gl->glColor4f(0.05f, 1.0f, 0.49f, 1);
    m_gl->glVertex3f(float(x), float(y), z);
    m_gl->glVertex3f(float(x + 60), float(y), z);
    // The ticks use smeterBarLength's scale: 6 dB, one S step, is 6.6666 px, so these are S1, S3,
    // S5, S7 and S9.
    for (double t : {6.6666, 19.9998, 33.333, 46.6662, 59.9994}) {
        m_gl->glVertex3d(x + t, y - 1, z);
        m_gl->glVertex3d(x + t, y + 6, z);
    }
    m_gl->glColor4f(1, 0, 0, 1);
    m_gl->glVertex3f(float(x + 62), float(y), z);
    m_gl->glVertex3f(float(x + 115), float(y), z);
    // 20 and 40 dB over S9: 74 * 1.1111 = 82.2214 and 94 * 1.1111 = 104.4434. A change to the
    // factor in smeterBarLength has to be carried over to all these positions.
    for (double t : {82.2214, 104.4434}) {
        m_gl->glVertex3i(int(x + t), y - 1, int(z));
        m_gl->glVertex3i(int(x + t), y + 6, int(z));
    }
    m_gl->glEnd();
    m_gl->glColor4f(1, 1, 1, 1);
    TextGL2* green = m_texts[SmeterText1].active;
    TextGL2* red = m_texts[SmeterText2].active;
    if (green && red) {
        const int th = int(red->lineHeight * textScale());
        const int zt = int(z + 0.01f);
        green->drawText(int(x + 59.9994 - 9), y + 6 + th, zt, QStringLiteral("S9"), false);
        green->drawText(int(x + 33.333 - 9), y + 6 + th, zt, QStringLiteral("S5"), false);
        red->drawText(int(x + 82.2214 - 15), y + 6 + th, zt, QStringLiteral(" 20"), false);
        red->drawText(int(x + 104.4434 - 15), y + 6 + th, zt, QStringLiteral(" 40"), false);
        // Texturing has to be off again before the level bar, which is a plain coloured line.
        m_gl->glDisable(GL_TEXTURE_2D);
    }
    const int L = smeterBarLength(m_smeterLevel[channel == 0 ? 0 : 1]);
    m_gl->glLineWidth(4);
    m_gl->glColor4f(1, 0, 0, 1);
    m_gl->glBegin(GL_LINES);
    m_gl->glVertex3f(float(x), float(y - 5), z);
    m_gl->glVertex3f(float(x + L), float(y - 5), z);
    m_gl->glEnd();
    m_gl->glLineWidth(1);
}
