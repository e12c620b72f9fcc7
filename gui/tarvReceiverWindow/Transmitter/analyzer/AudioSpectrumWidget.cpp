/*
 * Draws an audio spectrum as a live trace, with optional peak-hold and pink-noise lines, over a
 * linear or logarithmic frequency axis. The sample rate fixes the x of the stored points, new
 * levels fill in their y, and the setters ask for a repaint. Painting first draws the curves in
 * OpenGL, then covers what sticks out of the plot with quads in the background colour, and finally
 * draws the axes with QPainter. Both steps use the same margins, frequency width and range, which
 * keeps the ticks in line with the curves.
 */
#include "AudioSpectrumWidget.h"

#include "AnalyzerPlotGL.h"

#include <QFontMetrics>
#include <QLine>
#include <QOpenGLContext>
#include <QOpenGLFunctions_1_5>
#include <QPainter>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace {

// The natural logarithm of 10. Subtracting it makes 10 Hz the left edge of the logarithmic axis.
const float Ln10 = 2.3025851f;
using AnalyzerPlotGL::BackB;
using AnalyzerPlotGL::BackG;
using AnalyzerPlotGL::BackR;
using AnalyzerPlotGL::pixelRatio;

struct FreqTick
{
    int hz;
    const char* label;
};

// The entries must stay in ascending order: logTicks stops at the first one above the width, and
// drawAxisX uses the position of a tick in its result to find the label here.
const FreqTick LogTicks[] = {{20, "20"},   {30, "30"},   {40, "40"},   {50, "50"},    {100, "100"},   {200, "200"},
                             {500, "500"}, {1000, "1k"}, {2000, "2k"}, {5000, "5k"}, {10000, "10k"}, {20000, "20k"}};

// One label for each 1000 Hz step. linearTicks stops at 10000 Hz, so its indexes stay inside these
// ten entries.
const char* const LinearLabels[] = {"1k", "2k", "3k", "4k", "5k", "6k", "7k", "8k", "9k", "10k"};

} // namespace

AudioSpectrumWidget::AudioSpectrumWidget(QWidget* parent)
    : QOpenGLWidget(parent)
    , m_binLog(Bins, 0.0f)
    , m_current(Bins, Point2D{0.0f, 0.0f})
    , m_hold(Bins, Point2D{0.0f, -100.0f})
    , m_logCurrent(Bins, Point2D{0.0f, 0.0f})
    , m_logHold(Bins, Point2D{0.0f, 0.0f})
    , m_pinkRef(PinkPoints)
    , m_pinkPos(PinkPoints)
    , m_masks(12)
{
    setWindowTitle(QStringLiteral("Spectrum analizer"));
    // The reference line has a point every 20 Hz from 10 Hz on and falls by 12 for each tenfold
    // frequency: -0.5 at 10 Hz and about -24.5 at 1010 Hz.
    for (int j = 0; j < PinkPoints; ++j) {
        const float f = 10.0f + 20.0f * static_cast<float>(j);
        m_pinkRef[j] = Point2D{f, 11.5f - 12.0f * std::log10(f)};
    }
    rebuildBins();
}

AudioSpectrumWidget::~AudioSpectrumWidget() = default;

// Gives the points their frequencies, sampleRate / 4096 apart: at 48000 Hz that is 11.71875 Hz.
// The live trace goes back to -100 until the next levels arrive.
void AudioSpectrumWidget::rebuildBins()
{
    const float step = m_sampleRate / 4096.0f;
    float f = 0.0f;
    for (int k = 0; k < FilledBins; ++k) {
        m_current[k] = Point2D{f, -100.0f};
        m_hold[k].x = f;
        // The first bin is at 0 Hz, whose logarithm is minus infinity. The floor of 0.0001 gives a
        // finite point far to the left of the axis instead.
        m_binLog[k] = std::log(std::max(f, 0.0001f));
        f += step;
    }
}

void AudioSpectrumWidget::setSampleRate(float rate)
{
    // Setting the same rate again must not reach rebuildBins, which would wipe the live trace.
    if (qFuzzyCompare(rate, m_sampleRate))
        return;
    m_sampleRate = rate;
    rebuildBins();
    update();
}

void AudioSpectrumWidget::setLogarihmic(bool on)
{
    m_log = on;
    update();
}

void AudioSpectrumWidget::setFreqWidth(float hz)
{
    m_freqWidth = hz;
    update();
}

void AudioSpectrumWidget::setDynamicRange(float db)
{
    // The range is kept as a positive number, so -60 and 60 mean the same and 5 becomes 10. NaN is
    // handled apart because std::clamp would pass it through.
    m_range = std::isnan(db) ? 10.0f : std::clamp(std::fabs(db), 10.0f, 100.0f);
    update();
}

void AudioSpectrumWidget::setAccumulate(bool on)
{
    m_accumulate = on;
    // Switching in either direction restarts the peaks from the live trace, so old peaks do not
    // return.
    m_hold = m_current;
    update();
}

void AudioSpectrumWidget::setPinkNoiseLine(bool on)
{
    m_pink = on;
    update();
}

void AudioSpectrumWidget::setPinkNoiseLevel(float db)
{
    m_pinkLevel = db;
    update();
}

// Uses the upper half of the levels: of 8 values, those at index 4 to 7 go to points 0 to 3.
// Points beyond the supplied count keep their old level, and an empty vector changes none. The
// vector itself is not modified.
void AudioSpectrumWidget::setSpectrum(std::vector<float>& levels)
{
    const std::size_t h = levels.size() / 2;
    const std::size_t n = std::min<std::size_t>(levels.size() - h, Bins);
    for (std::size_t i = 0; i < n; ++i) {
        const float v = levels[h + i] + 1.5f;
        // The order of the arguments matters: std::max returns its first one when the comparison
        // fails, so a NaN level becomes -m_range.
        m_current[i].y = std::max(-m_range, v);
        if (m_accumulate)
            m_hold[i].y = std::max(-m_range, std::max(m_hold[i].y, v));
    }
    if (!m_accumulate)
        m_hold = m_current;
    update();
}

// The number of points that cover the shown width, rounded to the nearest: at 48000 Hz a width of
// 3000 Hz gives 3000 / 11.71875 = 256.
int AudioSpectrumWidget::binCount() const
{
    const float binWidth = m_sampleRate * (1.0f / 4096.0f);
    // Written as a negated comparison so that NaN gives 0 as well; the same goes for the test of n
    // below.
    if (!(binWidth > 0.0f))
        return 0;
    const double n = std::floor(static_cast<double>(m_freqWidth) / binWidth + 0.5);
    if (!(n > 0.0))
        return 0;
    // Bins above half the sample rate carry no frequency.
    return static_cast<int>(std::min(n, static_cast<double>(FilledBins)));
}

QVector<int> AudioSpectrumWidget::levelTicks(float range)
{
    // The steps keep the labels apart: range 10 gives 0, -2, -4, -6 and -8, range 30 uses steps of
    // 5 and range 60 steps of 10. The bottom value itself gets no tick.
    const int step = range <= 15.0f ? 2 : (range < 31.0f ? 5 : 10);
    QVector<int> ticks;
    for (int t = 0; static_cast<float>(t) < range; t += step)
        ticks.append(-t);
    return ticks;
}

// A width of 3000 gives the nine ticks from 20 to 2000; below 20, or for NaN, the list is empty.
QVector<int> AudioSpectrumWidget::logTicks(float width)
{
    QVector<int> ticks;
    if (!(width >= 20.0f))
        return ticks;
    for (const FreqTick& t : LogTicks) {
        if (static_cast<float>(t.hz) > width)
            break;
        ticks.append(t.hz);
    }
    return ticks;
}

QVector<int> AudioSpectrumWidget::linearTicks(float width)
{
    QVector<int> ticks;
    const float top = std::min(width, 10000.0f);
    for (int f = 1000; static_cast<float>(f) <= top; f += 1000)
        ticks.append(f);
    return ticks;
}

// The margins follow the widget's font: the left one has room for a level label and the bottom one
// for a line of frequency labels.
void AudioSpectrumWidget::margins(double& left, double& top, double& right, double& bottom) const
{
    const QFontMetricsF fm(font());
    left = fm.horizontalAdvance(QStringLiteral("-0000"));
    right = fm.horizontalAdvance(QStringLiteral("00"));
    top = right;
    bottom = 1.5 * fm.height();
}

bool AudioSpectrumWidget::logSpan(double& d) const
{
    // 10 Hz and below give no axis: its span would be 0 or negative.
    if (!(m_freqWidth > 10.0f) || !std::isfinite(m_freqWidth))
        return false;
    // This is ln(width / 10), about 6.9 for 10000 Hz. Callers must not use d when the result is
    // false.
    d = static_cast<double>(std::log(m_freqWidth) - Ln10);
    return d > 0.0;
}

// Gives the widget x of a frequency with the same formula as the axis ticks. On the logarithmic
// axis, 100 Hz at a width of 10000 Hz lies one third across the plot; 0 Hz and below give its left
// edge.
double AudioSpectrumWidget::xOfFrequency(double hz) const
{
    double left, top, right, bottom;
    margins(left, top, right, bottom);
    const double plotW = width() - left - right;
    if (m_log) {
        double d = 0;
        if (!logSpan(d) || hz <= 0)
            return left;
        return (std::log(hz) - Ln10) * plotW / d + left;
    }
    return hz / m_freqWidth * plotW + left;
}

void AudioSpectrumWidget::initializeGL()
{
    initializeOpenGLFunctions();
    // The result is null when the context does not offer these functions, and paintGL tests m_gl
    // for that.
    m_gl = context()->versionFunctions<QOpenGLFunctions_1_5>();
    if (m_gl && !m_gl->initializeOpenGLFunctions())
        m_gl = nullptr;
}

void AudioSpectrumWidget::resizeGL(int, int)
{
    update();
}

void AudioSpectrumWidget::paintGL()
{
    if (width() < 10 || height() < 10)
        return;
    const double r = pixelRatio(this);
    double left, top, right, bottom;
    margins(left, top, right, bottom);
    const double plotW = width() - left - right;
    const double plotH = height() - top - bottom;

    QPainter painter(this);
    if (!m_gl) {
        // Without the fixed-function set only the background is drawn.
        painter.fillRect(rect(), QColor(80, 80, 80));
        return;
    }
    // Raw OpenGL calls must stay between the begin and end of native painting, or the painter's
    // own state and theirs would mix.
    painter.beginNativePainting();
    AnalyzerPlotGL::beginFrame(m_gl, this, r);
    if (m_log)
        drawLogarihmSpectr(left, top, plotW, plotH);
    else
        drawLinearSpectr(left, top, plotW, plotH);
    painter.endNativePainting();

    // The axes come after the curves because the masks would otherwise paint over the labels in
    // the margins. Y goes before X, which relies on the pen and font set there.
    drawAxisY(painter, left, top, right, bottom);
    drawAxisX(painter, left, top, right, bottom);
    painter.end();
}

void AudioSpectrumWidget::drawLinearSpectr(double left, double top, double plotW, double plotH)
{
    const int n = binCount();
    m_gl->glPushMatrix();
    m_gl->glTranslatef(-1.0f, 1.0f, 0.0f);
    m_gl->glScalef(static_cast<float>(2.0 / width()), static_cast<float>(2.0 / height()), 1.0f);
    m_gl->glTranslatef(static_cast<float>(left), static_cast<float>(-top), 0.0f);
    // From here on vertices are given in Hz and dB: with plotW 600 and a width of 3000 Hz, 1500 Hz
    // lies 300 units from the left edge. Level 0 is at the top of the plot and negative levels go
    // down.
    const float hzPerPixel = static_cast<float>(m_freqWidth / plotW);
    const float dbPerPixel = static_cast<float>(m_range / plotH);
    m_gl->glScalef(1.0f / hzPerPixel, 1.0f / dbPerPixel, 1.0f);

    m_gl->glColor3f(0.0f, 1.0f, 0.0f);
    m_gl->glLineWidth(1.5f);
    m_gl->glEnable(GL_LINE_SMOOTH);
    m_gl->glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    m_gl->glEnableClientState(GL_VERTEX_ARRAY);
    if (n > 0) {
        // OpenGL reads the points straight from the vector, with stride 0, so Point2D must remain
        // two packed floats and the vector must not be resized before the draw call.
        m_gl->glVertexPointer(2, GL_FLOAT, 0, m_current.data());
        m_gl->glDrawArrays(GL_LINE_STRIP, 0, n);
        if (m_accumulate) {
            m_gl->glColor3f(1.0f, 1.0f, 0.0f);
            m_gl->glVertexPointer(2, GL_FLOAT, 0, m_hold.data());
            m_gl->glDrawArrays(GL_LINE_STRIP, 0, n);
        }
    }
    if (m_pink) {
        m_gl->glColor3f(1.0f, 0.078f, 0.574f);
        for (int j = 0; j < PinkPoints; ++j)
            m_pinkPos[j] = Point2D{m_pinkRef[j].x, m_pinkRef[j].y + m_pinkLevel};
        m_gl->glVertexPointer(2, GL_FLOAT, 0, m_pinkPos.data());
        m_gl->glDrawArrays(GL_LINE_STRIP, 0, PinkPoints);
    }
    // Drawn last to cover the curves outside the plot. The x values are in the units of the
    // current matrix, which here means Hz.
    drawMasks(-100.0f, m_freqWidth);
    m_gl->glDisableClientState(GL_VERTEX_ARRAY);
    m_gl->glPopMatrix();
}

void AudioSpectrumWidget::drawLogarihmSpectr(double left, double top, double plotW, double plotH)
{
    m_gl->glPushMatrix();
    m_gl->glTranslatef(-1.0f, 1.0f, 0.0f);
    m_gl->glScalef(static_cast<float>(2.0 / width()), static_cast<float>(2.0 / height()), 1.0f);
    m_gl->glTranslatef(static_cast<float>(left), static_cast<float>(-top), 0.0f);
    // Only y is scaled, since the loop below already works out x in plot pixels.
    m_gl->glScalef(1.0f, static_cast<float>(plotH / m_range), 1.0f);
    m_gl->glLineWidth(1.5f);
    m_gl->glEnable(GL_LINE_SMOOTH);
    m_gl->glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    m_gl->glColor3f(0.0f, 1.0f, 0.0f);
    m_gl->glEnableClientState(GL_VERTEX_ARRAY);

    double d = 0;
    if (logSpan(d)) {
        const float scale = static_cast<float>(plotW / d);
        const int n = binCount();
        for (int k = 0; k < n; ++k) {
            const float x = (m_binLog[k] - Ln10) * scale;
            // The level is floored again because the range may have shrunk since it was stored,
            // and rebuildBins sets -100 whatever the range is.
            m_logCurrent[k] = Point2D{x, std::max(-m_range, m_current[k].y)};
            m_logHold[k] = Point2D{x, std::max(-m_range, m_hold[k].y)};
        }
        if (n > 0) {
            m_gl->glVertexPointer(2, GL_FLOAT, 0, m_logCurrent.data());
            m_gl->glDrawArrays(GL_LINE_STRIP, 0, n);
            if (m_accumulate) {
                m_gl->glColor3f(1.0f, 1.0f, 0.0f);
                m_gl->glVertexPointer(2, GL_FLOAT, 0, m_logHold.data());
                m_gl->glDrawArrays(GL_LINE_STRIP, 0, n);
            }
        }
        if (m_pink) {
            m_gl->glColor3f(1.0f, 0.078f, 0.574f);
            // The count keeps the line inside the width: 3000 Hz gives 150 points, the last at
            // 2990 Hz. Clamping as a double comes before the cast, so a huge width cannot overflow
            // int.
            const double wanted = std::trunc(static_cast<double>(m_freqWidth) / 20.0);
            const int count = static_cast<int>(std::clamp(wanted, 0.0, static_cast<double>(PinkPoints)));
            for (int j = 0; j < count; ++j)
                m_pinkPos[j] = Point2D{(std::log(m_pinkRef[j].x) - Ln10) * scale, m_pinkRef[j].y + m_pinkLevel};
            if (count > 0) {
                m_gl->glVertexPointer(2, GL_FLOAT, 0, m_pinkPos.data());
                m_gl->glDrawArrays(GL_LINE_STRIP, 0, count);
            }
        }
    }
    // The masks are drawn even when there is no valid axis. Their x values are plot pixels here.
    drawMasks(-200.0f, static_cast<float>(plotW));
    m_gl->glDisableClientState(GL_VERTEX_ARRAY);
    m_gl->glPopMatrix();
}

void AudioSpectrumWidget::drawMasks(float x0, float right)
{
    const float floor = -m_range;
    // Three quads of four corners: below the floor, left of the plot and right of it. The caller
    // must have the vertex array enabled and the plot's matrix in place.
    m_masks = {{x0, floor},           {x0, -200.0f},         {right + 500.0f, -200.0f}, {right + 500.0f, floor},
               {-100.0f, 50.0f},      {-100.0f, -200.0f},    {0.0f, -200.0f},           {0.0f, 50.0f},
               {right, 50.0f},        {right, -200.0f},      {right + 500.0f, -200.0f}, {right + 500.0f, 50.0f}};
    m_gl->glColor3f(BackR, BackG, BackB);
    m_gl->glVertexPointer(2, GL_FLOAT, 0, m_masks.data());
    m_gl->glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(m_masks.size()));
}

void AudioSpectrumWidget::drawAxisY(QPainter& p, double left, double top, double right, double bottom)
{
    m_font = font();
    p.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    const int h = height();
    const int w = width();
    p.drawLine(int(left), int(top), int(left), int(h - bottom));
    p.drawLine(int(left), int(h - bottom), int(w - right), int(h - bottom));
    p.setFont(font());
    const QFontMetrics fm(font());
    const float plotH = static_cast<float>(h - top - bottom);
    QVector<QLine> grid;
    for (int t : levelTicks(m_range)) {
        // Both t and -m_range are negative or zero, so the quotient runs from 0 downwards: t = -20
        // with range 60 and a plot height of 300 gives 100 pixels below the top.
        const int y = static_cast<int>(static_cast<float>(top) + (static_cast<float>(t) / -m_range) * plotH);
        const QString label = QString::number(t);
        // drawText places the baseline at y, so the shift by 0.43 of the font height centres the
        // label on its tick.
        p.drawText(int(left - fm.horizontalAdvance(label) - 6), y + int(0.43 * fm.height()), label);
        p.drawLine(int(left), y, int(left + 4), y);
        grid.append(QLine(int(left), y, int(w - right), y));
    }
    // The grid uses a fainter pen, and restore brings back the solid white one for drawAxisX,
    // which sets none of its own.
    p.save();
    p.setPen(QPen(QColor(255, 255, 255, 51), 1, Qt::DotLine));
    p.drawLines(grid);
    p.restore();
}

void AudioSpectrumWidget::drawAxisX(QPainter& p, double left, double top, double right, double bottom)
{
    const int h = height();
    const double plotW = width() - left - right;
    const QFontMetrics fm(font());
    QVector<QLine> grid;
    auto tick = [&](int x, const QString& label) {
        p.drawLine(x, int(h - bottom), x, int(h - bottom - 4));
        p.drawText(x - fm.horizontalAdvance(label) / 2, int(fm.height() + h - bottom), label);
        grid.append(QLine(x, int(top), x, int(h - bottom)));
    };
    if (m_log) {
        double d = 0;
        if (logSpan(d)) {
            // Ticks and labels share the index i, since logTicks returns the leading entries of
            // LogTicks without gaps.
            const QVector<int> ticks = logTicks(m_freqWidth);
            for (int i = 0; i < ticks.size(); ++i)
                tick(int((std::log(static_cast<double>(ticks[i])) - Ln10) * plotW / d + left),
                     QLatin1String(LogTicks[i].label));
        }
    } else {
        const QVector<int> ticks = linearTicks(m_freqWidth);
        for (int i = 0; i < ticks.size(); ++i)
            tick(int(static_cast<float>(ticks[i]) / m_freqWidth * static_cast<float>(plotW) + static_cast<float>(left)),
                 QLatin1String(LinearLabels[i]));
    }
    p.save();
    p.setPen(QPen(QColor(255, 255, 255, 51), 1, Qt::DotLine));
    p.drawLines(grid);
    p.restore();
}
