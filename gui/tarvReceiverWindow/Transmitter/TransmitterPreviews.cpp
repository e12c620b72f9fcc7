// The panel's set-up and its preview plots: the transfer curves of the
// dynamics stages, the pre-processor's shaping curve, the filters' and the
// equalizer's responses, the equalizer dials and their right-click reset.

#include "Transmitter.h"

#include "CheckedConnect.h"
#include "KestrovaDial.h"
#include "TransmitterPreviews.h"
#include "TxGuiProfileControl.h"
#include "TxProcProfileManager.h"
#include "analyzer/SignalAnalyzerGui.h"

#include <QCheckBox>
#include <QMenu>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QWidgetAction>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

// Start and reset positions of the ten frequency dials, as 1000 x log10(f): 3000 is 1000 Hz, 3301
// about 2000 Hz, 1778 about 60 Hz. replaceEqualizerDials and the right-click reset both read this
// table, so the two cannot drift apart.
const int FreqDefaults[10] = {1778, 2230, 2491, 2778, 3000, 3301, 3602, 3778, 3903, 4000};

QPen whitePen(Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(QBrush(QColor(255, 255, 255)), 1, style, Qt::SquareCap, Qt::BevelJoin);
}

// Draws a curve that has just changed. A plot that has not been shown yet
// is left undrawn: the size it was given while hidden reaches it as a resize
// event before it is first shown (or grabbed), and the plot draws itself
// anew on every resize, so drawing it now is work nobody sees (a start-up
// sets each control of a hidden panel, one redraw each).
void redraw(QCustomPlot* plot)
{
    if (!plot->isVisible() && plot->testAttribute(Qt::WA_PendingResizeEvent))
        return;
    plot->replot(QCustomPlot::rpRefreshHint);
}

void styleAxis(QCPAxis* axis)
{
    axis->setBasePen(whitePen());
    axis->setTickPen(whitePen());
    axis->setSubTickPen(whitePen());
    axis->setTickLabelColor(Qt::white);
    axis->grid()->setPen(QPen(QBrush(QColor(140, 140, 140)), 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    axis->grid()->setSubGridPen(QPen(QBrush(QColor(80, 80, 80)), 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    axis->grid()->setSubGridVisible(true);
    // With no pen of its own, the zero line is drawn like the other grid lines.
    axis->grid()->setZeroLinePen(Qt::NoPen);
}

// Builds an empty dark plot with the given number of graphs. It has no parent yet; the layout it
// is added to later gives it one, and with that an owner.
QCustomPlot* makePlot(int graphs)
{
    auto* plot = new QCustomPlot(nullptr);
    // A new plot posts a replot of itself, the one event posted to it so
    // far; it is dropped: the plot is drawn as its curve changes once shown,
    // and the resize it gets at its first show draws it anyway.
    QCoreApplication::removePostedEvents(plot, QEvent::MetaCall);
    // The order of creation fixes each graph's index and its place in the drawing: later graphs
    // lie on top. That is why the callers keep the sum curve in the last one.
    for (int i = 0; i < graphs; ++i)
        plot->addGraph();
    plot->setBackground(QBrush(QColor(80, 80, 80)));
    styleAxis(plot->xAxis);
    styleAxis(plot->yAxis);
    return plot;
}

// A plot of fixed size with one yellow curve, graph 0, whose axis ranges are set here and not
// fitted to the data later.
QCustomPlot* makeCurvePlot(int w, int h, double x0, double x1, double y0, double y1)
{
    QCustomPlot* plot = makePlot(1);
    plot->setFixedSize(w, h);
    plot->graph(0)->setPen(QPen(QColor(255, 255, 0), 2));
    plot->xAxis->setRange(x0, x1);
    plot->yAxis->setRange(y0, y1);
    return plot;
}

void addWithSpacer(QLayout* layout, QWidget* plot)
{
    layout->addWidget(plot);
    // The expanding spacer takes up the room left in the layout, so the fixed-size plot is not set
    // adrift in the middle of it.
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding));
}

// Puts the x axis on a logarithmic scale with ticks at ten chosen frequencies. Such an axis cannot
// hold zero or less; both callers give it a range that starts at 20.
void setLogFrequencyAxis(QCustomPlot* plot)
{
    plot->xAxis->setScaleType(QCPAxis::stLogarithmic);
    QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
    const double ticks[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
    const char* labels[] = {"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"};
    // The two arrays are paired by index and the count is written out, so a tick added to one
    // needs its label in the other and a new limit here.
    for (int i = 0; i < 10; ++i)
        ticker->addTick(ticks[i], QLatin1String(labels[i]));
    plot->xAxis->setTicker(ticker);
    plot->xAxis->grid()->setSubGridVisible(true);
}

void styleResponseGraph(QCPGraph* graph, const QColor& c)
{
    graph->setPen(QPen(c, 1));
    QColor fill = c;
    // An alpha of 30 out of 255 keeps the fills translucent, so that overlapping bands can still
    // be told apart.
    fill.setAlpha(30);
    graph->setBrush(QBrush(fill));
}

// Consecutive whole-number x values: keysFrom(-80, 85) gives -80 to 4. The curve's values are
// paired with them by index, so the count has to go with the number of points the block returns.
QVector<double> keysFrom(int first, int count)
{
    QVector<double> keys(count);
    for (int i = 0; i < count; ++i)
        keys[i] = first + i;
    return keys;
}

} // namespace

void Transmitter::init()
{
    profileControl = new TxGuiProfileControl(this);
    profileControl->setList(TxProcProfileManager::instance()->profilesNames());

    // The analyzer window, its check box and its menu entry are made for transceiver 0 alone,
    // which is why setHideAnalyzer tests the box before it uses it.
    if (m_transceiver == 0) {
        showAnalyzerBox = new QCheckBox(tr("Show analyzer"));
        m_showAnalyzerAction = new QWidgetAction(nullptr);
        // The action takes ownership of the check box.
        m_showAnalyzerAction->setDefaultWidget(showAnalyzerBox);
        m_analyzer = new SignalAnalyzerGui(nullptr);
        m_analyzer->hide();
        connect(showAnalyzerBox, &QCheckBox::toggled, this, [this](bool on) { emit showAnalizer(on); });
        QCheckBox* box = showAnalyzerBox;
        // Closing or showing the window moves the check box, whose toggled signal is passed on as
        // showAnalizer. This does not go round in circles, since setting a box to the state it
        // already has emits nothing. With m_analyzer as the context, both connections end with the
        // window.
        connect(m_analyzer, &SignalAnalyzerGui::closed, m_analyzer, [box] { box->setChecked(false); },
                Qt::DirectConnection);
        connect(m_analyzer, &SignalAnalyzerGui::showed, m_analyzer, [box] { box->setChecked(true); },
                Qt::DirectConnection);
        profileControl->menu()->addSeparator();
        profileControl->menu()->addAction(m_showAnalyzerAction);
    }

    // -1 means that no microphone has been chosen yet; setCurrentMic and onUpdateMicProfile both
    // test for it.
    currentMic = -1;
    micProfileDirty = false;

    // The dials are replaced before they are registered: the lists and event filters must refer to
    // the new dials, not to the ones deleted here. The plots and the frequency grid have to exist
    // before an update slot draws into them.
    replaceEqualizerDials();
    registerEqualizerControls();
    buildPlots();
    buildFrequencyGrid();

    // These clipper controls have no say: updateClipper uses a fixed type, knee and output gain,
    // and currentTxProcProfile stores zeros for them.
    for (QWidget* w : std::initializer_list<QWidget*>{label_9, cbClipperType, label_17, sbClipperKnee, label_44,
                                                      sbClipperOutGain, pbClipperDefault})
        w->hide();
}

void Transmitter::replaceEqualizerDials()
{
    QDial** freq[10] = {&slParametricEqFreq_1, &slParametricEqFreq_2, &slParametricEqFreq_3, &slParametricEqFreq_4,
                        &slParametricEqFreq_5, &slParametricEqFreq_6, &slParametricEqFreq_7, &slParametricEqFreq_8,
                        &slParametricEqFreq_9, &slParametricEqFreq_10};
    QDial** quality[8] = {&slParametricEqQuality_2, &slParametricEqQuality_3, &slParametricEqQuality_4,
                          &slParametricEqQuality_5, &slParametricEqQuality_6, &slParametricEqQuality_7,
                          &slParametricEqQuality_8, &slParametricEqQuality_9};
    // Swaps one dial for a KestrovaDial. The member is reached through its address, so the code
    // that uses it by name gets the new dial, and the object name is carried over so that a lookup
    // by name still finds it.
    auto replace = [this](QDial** slot) {
        QDial* old = *slot;
        const QString name = old->objectName();
        old->setParent(nullptr);
        delete old;
        auto* dial = new KestrovaDial(tabTransmitterEqualizer);
        dial->setObjectName(name);
        dial->setMaximumSize(40, 40);
        *slot = dial;
        return dial;
    };
    for (int b = 0; b < 10; ++b) {
        QDial* d = replace(freq[b]);
        // The range comes before the value, since a new dial ends at 99 and would clamp it. 1300
        // to 4300 spans about 20 Hz to 20 kHz, and a page step of 50 changes the frequency by
        // about 12 percent.
        d->setRange(1300, 4300);
        d->setPageStep(50);
        d->setValue(FreqDefaults[b]);
        d->setOrientation(Qt::Horizontal);
        d->setNotchesVisible(false);
        gridLayout_8->addWidget(d, 4, 2 + b, 1, 1);
    }
    // The first and last bands are shelves and have no quality dial. The eight dials start in
    // column 3, so each stands in the column of its own band's frequency dial.
    for (int b = 0; b < 8; ++b) {
        QDial* d = replace(quality[b]);
        // Positions are Q x 100: the range is Q 0.01 to 30, and 200 is Q 2.00, the same value the
        // right-click reset restores.
        d->setRange(1, 3000);
        d->setPageStep(1);
        d->setValue(200);
        d->setWrapping(false);
        gridLayout_8->addWidget(d, 6, 3 + b, 1, 1);
    }
}

// Sorts the controls into the lists that eventFilter uses to choose a reset value: the master and
// ten band gains, the eight quality dials, and all of them together with the ten frequency dials.
// A dial that is not in m_qualityDials is therefore a frequency dial.
void Transmitter::registerEqualizerControls()
{
    m_gainSliders = {slParametricEqGain};
    for (uint b = 0; b < 10; ++b)
        m_gainSliders << bandGainSlider(b);
    for (uint b = 1; b < 9; ++b)
        m_qualityDials << bandQualityDial(b);
    for (QSlider* s : qAsConst(m_gainSliders))
        m_equalizerControls << s;
    for (uint b = 0; b < 10; ++b)
        m_equalizerControls << bandFreqDial(b);
    for (QDial* d : qAsConst(m_qualityDials))
        m_equalizerControls << d;
    for (QObject* o : qAsConst(m_equalizerControls))
        o->installEventFilter(this);
}

void Transmitter::buildPlots()
{
    // The axes end at 1.1 while the curve is sampled out to about 1.2, so the line runs off both
    // sides instead of stopping inside the plot.
    m_preprocPlot = makeCurvePlot(270, 270, -1.1, 1.1, -1.1, 1.1);
    addWithSpacer(pLayoutPreProcGraphics, m_preprocPlot);
    m_noiseGatePlot = makeCurvePlot(220, 180, -80, 5, -80, 5);
    addWithSpacer(pLayNoisegate, m_noiseGatePlot);
    m_compressorPlot = makeCurvePlot(220, 180, -80, 5, -80, 5);
    addWithSpacer(pLayComp, m_compressorPlot);
    m_clipperPlot = makeCurvePlot(300, 180, 0, 100, -1.2, 1.2);
    pLayClipperPlotter->addWidget(m_clipperPlot);
    m_clipperLevelPlot = makeCurvePlot(220, 180, -20, 5, -20, 5);
    pLayClipperPlotter->addWidget(m_clipperLevelPlot);

    static const QColor bandColours[10] = {{2, 71, 254},   {3, 145, 206}, {102, 176, 50}, {208, 234, 43},
                                           {254, 254, 51}, {250, 188, 2}, {251, 153, 2},  {253, 83, 8},
                                           {167, 25, 75},  {134, 1, 175}};
    // Graphs 0 to 9 are the bands and graph 10 is their sum; replotEqualizer relies on this
    // numbering.
    m_equalizerPlot = makePlot(11);
    m_equalizerPlot->setFixedWidth(450);
    m_equalizerPlot->setMinimumHeight(200);
    for (int b = 0; b < 10; ++b)
        styleResponseGraph(m_equalizerPlot->graph(b), bandColours[b]);
    m_equalizerPlot->graph(10)->setPen(QPen(QColor(250, 250, 250), 2));
    setLogFrequencyAxis(m_equalizerPlot);
    m_equalizerPlot->xAxis->setRange(20, 20000);
    m_equalizerPlot->yAxis->setRange(-20, 20);
    vlParametricEq->addWidget(m_equalizerPlot);

    static const QColor filterColours[5] = {{3, 145, 206}, {102, 176, 50}, {254, 254, 51}, {251, 153, 2}, {253, 83, 8}};
    // Graphs 0 to 4 are the filters and graph 5 is their sum, as updateFilters expects.
    m_filtersPlot = makePlot(6);
    m_filtersPlot->setFixedSize(450, 200);
    for (int f = 0; f < 5; ++f)
        styleResponseGraph(m_filtersPlot->graph(f), filterColours[f]);
    m_filtersPlot->graph(5)->setPen(QPen(QColor(240, 240, 240), 2));
    setLogFrequencyAxis(m_filtersPlot);
    m_filtersPlot->xAxis->setRange(20, 24000);
    m_filtersPlot->yAxis->setRange(-20, 20);
    layoutFiltersGraph->addWidget(m_filtersPlot);
}

// The frequencies at which the responses are worked out. The step grows with the frequency, as
// suits a logarithmic axis: 160 points below 100 Hz, 180 up to 1 kHz, 180 up to 10 kHz and 20 up
// to 19.5 kHz, the 540 reserved. Steps of 0.5 are exact in binary, so the first loop does not
// drift.
void Transmitter::buildFrequencyGrid()
{
    m_grid.clear();
    m_grid.reserve(540);
    for (double f = 20; f < 100; f += 0.5)
        m_grid.append(f);
    for (int f = 100; f < 1000; f += 5)
        m_grid.append(f);
    for (int f = 1000; f < 10000; f += 50)
        m_grid.append(f);
    for (int f = 10000; f <= 19500; f += 500)
        m_grid.append(f);
}

bool Transmitter::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is tested first, because only then is the cast to QMouseEvent valid.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && m_equalizerControls.contains(watched)) {
        if (auto* slider = qobject_cast<QSlider*>(watched); slider && m_gainSliders.contains(slider)) {
            slider->setValue(0);
        } else if (auto* dial = qobject_cast<QDial*>(watched)) {
            if (m_qualityDials.contains(dial)) {
                dial->setValue(200);
            } else {
                // What is left is a frequency dial; its band is found by comparing pointers, as
                // each band has its own default.
                for (uint b = 0; b < 10; ++b)
                    if (bandFreqDial(b) == dial)
                        dial->setValue(FreqDefaults[b]);
            }
        }
    }
    // The release is not swallowed: the control still gets it after the reset.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- curves

void Transmitter::updateNoiseGate(int)
{
    // The argument is ignored and the values are read from the controls, so the int and double
    // overloads can share this body. The preview block is set first, as its diagram follows from
    // its settings.
    auto& gate = m_previews->noiseGate;
    gate.setRatio(sbNoiseGateRatio->value());
    gate.setThreshold(sbNoiseGateThreshold->value());
    m_noiseGatePlot->graph(0)->setData(keysFrom(-80, 85), gate.diagramm());
    redraw(m_noiseGatePlot);
    // Tells onUpdateMicProfile that the panel has changed since the microphone's record was last
    // stored.
    micProfileDirty = true;
}

void Transmitter::updateNoiseGate(double)
{
    updateNoiseGate(0);
}

void Transmitter::updateCompressor(int)
{
    auto& comp = m_previews->compressor;
    comp.setRatio(sbCompressorRatio->value());
    comp.setThreshold(sbCompressorThreshold->value());
    const int type = cbCompressorType->currentIndex();
    // Index 0 and an empty selection (-1) give type 0; each other index gives type 1.
    comp.setType(type <= 0 ? 0 : 1);
    comp.setKneeSize(sbCompressorKnee->value());
    m_compressorPlot->graph(0)->setData(keysFrom(-80, 85), comp.diagramm());
    redraw(m_compressorPlot);
    // The knee box and its label are hidden while the first type is selected.
    const bool soft = type != 0;
    sbCompressorKnee->setVisible(soft);
    label_19->setVisible(soft);
    micProfileDirty = true;
}

void Transmitter::updateCompressor(double)
{
    updateCompressor(0);
    micProfileDirty = true;
}

void Transmitter::updateClipper(bool)
{
    // The literal 0 is an int and so picks the int overload, which does the work; passing a bool
    // on would call this method again.
    updateClipper(0);
}

void Transmitter::updateClipper(int)
{
    auto& clip = m_previews->clipper;
    clip.setEnable(chbClipperEnable->isChecked());
    // Type, knee and output gain are constants here, so only the enable box and the threshold
    // shape the two curves.
    clip.setType(0);
    clip.setKneeWidth(0.1);
    clip.setThreshold(sbClipperThreshold->value());
    clip.setOutputGain(0.0);
    m_clipperPlot->graph(0)->setData(keysFrom(0, 100), clip.diagramm());
    redraw(m_clipperPlot);
    m_clipperLevelPlot->graph(0)->setData(keysFrom(-20, 25), clip.diagrammDb());
    redraw(m_clipperLevelPlot);
    micProfileDirty = true;
}

void Transmitter::updateClipper(double)
{
    updateClipper(0);
}

// Draws the shaping function of the selected mode, sampled in steps of 0.02. All three pass
// through 0 and bend toward the limits: at x = 1 they give about 0.96, 0.99 and 1.0. The last
// formula also serves an empty selection.
void Transmitter::updatePreprocGraphics()
{
    const int mode = cbPreProcType->currentIndex();
    QVector<double> keys;
    QVector<double> values;
    keys.reserve(300);
    values.reserve(300);
    for (float x = -1.2f; x < 1.2f; x += 0.02f) {
        float y = 0.0f;
        if (mode == 0)
            y = 2.0f * (1.0f / (1.0f + std::exp(-4.0f * x)) - 0.5f);
        else if (mode == 1)
            y = 1.4f * x / std::sqrt(x * x + 1.0f);
        else
            y = 3.0f * x / (std::fabs(x) + 2.0f);
        keys.append(static_cast<double>(x));
        values.append(static_cast<double>(y));
    }
    m_preprocPlot->graph(0)->setData(keys, values);
    redraw(m_preprocPlot);
}

void Transmitter::updateFilters(bool)
{
    const int n = m_grid.size();
    // A const copy shares the grid's data, and reading it by index cannot detach it.
    const QVector<double> grid = m_grid;
    QVector<double> response(n, -100.0);
    QVector<double> sum(n, 0.0);
    auto& bq = m_previews->biquad;
    for (uint f = 0; f < 5; ++f) {
        // One biquad serves all the filters in turn, so its parameters are set before its response
        // is asked for. Frequencies are given as a fraction of the 48000 Hz rate: 1200 Hz is
        // 0.025.
        bq.setParam(static_cast<Kestrova::FilterType>(filterTypeBox(f)->currentIndex()),
                    filterFreqBox(f)->value() / 48000.0, filterQualityBox(f)->value(), filterGainBox(f)->value());
        const bool on = filterEnableBox(f)->isChecked();
        if (on) {
            for (int i = 0; i < n; ++i) {
                response[i] = bq.freqz2(grid[i] / 48000.0);
                // Responses in decibels add up where filters work in series. A filter that is off
                // is left out of the sum.
                sum[i] += response[i];
            }
        }
        QCPGraph* g = m_filtersPlot->graph(static_cast<int>(f));
        g->setData(grid, response);
        g->setVisible(on);
        // The vector is used again, so it goes back to -100 lest a disabled filter be handed the
        // previous one's curve.
        response.fill(-100.0);
    }
    m_filtersPlot->graph(5)->setData(grid, sum);
    redraw(m_filtersPlot);
    micProfileDirty = true;
}

void Transmitter::updateFilters(int)
{
    updateFilters(false);
}

void Transmitter::updateFilters(double)
{
    updateFilters(false);
}

void Transmitter::updateEqualizer(bool)
{
    updateEqualizer(0);
}

void Transmitter::updateEqualizer(int)
{
    // Only marks the curves as out of date. A running timer is not restarted, so a dial that is
    // turned without a pause still gets a redraw about every 35 ms.
    m_replotEqualizer = true;
    micProfileDirty = true;
    // The replot follows 35 ms later, once for all changes until then; with
    // no change the timer does not run.
    if (!m_replotTimer.isActive())
        m_replotTimer.start(35);
}

void Transmitter::replotEqualizer()
{
    // Stopping the timer first makes it fire once for each batch of changes; the next change
    // starts it again.
    m_replotTimer.stop();
    if (!m_replotEqualizer)
        return;
    m_replotEqualizer = false;

    const int n = m_grid.size();
    const QVector<double> grid = m_grid;
    QVector<double> response(n);
    QVector<double> sum(n, 0.0);
    auto& bq = m_previews->biquad;
    for (uint b = 0; b < 10; ++b) {
        // Turns the dial position back into hertz: 3000 gives 10^3 = 1000 Hz.
        const double f = std::pow(10.0, bandFreqDial(b)->value() / 1000.0);
        const int g = bandGainSlider(b)->value();
        Kestrova::FilterType type = Kestrova::Peak;
        double q = 0.7;
        // The outer bands are shelves with a fixed q of 0.7. The others are peaks that take q from
        // their dial, where 200 means 2.0.
        if (b == 0)
            type = Kestrova::LowShelf;
        else if (b == 9)
            type = Kestrova::HighShelf;
        else
            q = bandQualityDial(b)->value() * 0.01;
        bq.setParam(type, f / 48000.0, q, g);
        for (int i = 0; i < n; ++i) {
            response[i] = bq.freqz2(grid[i] / 48000.0);
            sum[i] += response[i];
        }
        QCPGraph* graph = m_equalizerPlot->graph(static_cast<int>(b));
        graph->setData(grid, response);
        // A band at gain 0 keeps its data but is not shown.
        graph->setVisible(g != 0);
    }
    double lo = 0, hi = 0;
    const int master = slParametricEqGain->value();
    for (int i = 0; i < n; ++i) {
        // The master gain shifts the whole sum curve and leaves the single bands' curves where
        // they are.
        sum[i] += master;
        lo = std::min(lo, sum[i]);
        hi = std::max(hi, sum[i]);
    }
    m_equalizerPlot->graph(10)->setData(grid, sum);
    // The range stays symmetrical about 0 and never gets narrower than 20 either way. A sum that
    // reaches 26 gives -28 to 28, which leaves a margin of 2.
    const double h = std::max(std::fabs(lo), std::fabs(hi));
    if (h > 20)
        m_equalizerPlot->yAxis->setRange(-2 - h, h + 2);
    else
        m_equalizerPlot->yAxis->setRange(-20, 20);
    m_equalizerPlot->replot(QCustomPlot::rpRefreshHint);
}
