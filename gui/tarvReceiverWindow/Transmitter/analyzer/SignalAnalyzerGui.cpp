/*
 * Wires the analyzer's controls to the spectrum plot and the exchange, and moves data from the
 * exchange to the two plots. A spectrum announcement goes through a visibility test and a time
 * throttle; an accepted one copies the levels to the spectrum plot and then the signal to the
 * waveform plot. Settings reach the plots indirectly, through the change signals of the controls,
 * so the connections must exist before readSettings runs.
 */
#include "SignalAnalyzerGui.h"

#include "AudioSpectrumWidget.h"
#include "SignalAnalyzerManager.h"
#include "TimeSeriesWidget.h"

#include <QCloseEvent>
#include <QSettings>
#include <QShowEvent>

namespace {

// An integer key within lo .. hi, or the default.
int readInt(QSettings* s, const char* key, int def, int lo, int hi)
{
    bool ok = false;
    // An out-of-range or non-numeric value is replaced, not clamped: a stored "abc" for Dynamic
    // gives 60.
    const int v = s->value(QLatin1String(key), def).toInt(&ok);
    return ok && v >= lo && v <= hi ? v : def;
}

} // namespace

SignalAnalyzerGui::SignalAnalyzerGui(QWidget* parent) : QWidget(parent)
{
    setupUi(this);

    m_spectrumView = new AudioSpectrumWidget(nullptr);
    m_timeView = new TimeSeriesWidget(nullptr);
    pLayoutSp->addWidget(m_spectrumView, 0);
    pLayoutSp->addWidget(m_timeView, 0);

    // The spin box signals later changes alone, so its starting value is handed over here.
    m_spectrumView->setFreqWidth(static_cast<float>(sbFreqMax->value()));
    m_spectrumView->setLogarihmic(true);

    m_clock.start();
    m_lastAccepted = m_clock.elapsed();

    SignalAnalyzerManager* exchange = SignalAnalyzerManager::instance();
    connect(chbLogarifmic, &QCheckBox::toggled, this, &SignalAnalyzerGui::setLogarifmic);
    connect(sbFreqMax, qOverload<int>(&QSpinBox::valueChanged), m_spectrumView,
            [this](int v) { m_spectrumView->setFreqWidth(static_cast<float>(v)); }, Qt::DirectConnection);
    connect(sbDynamicRange, qOverload<int>(&QSpinBox::valueChanged), m_spectrumView,
            [this](int v) { m_spectrumView->setDynamicRange(static_cast<float>(v)); }, Qt::DirectConnection);
    // Index 0 selects the signal before the modulator; any other index, including -1 for no
    // selection, selects the one after it.
    connect(cbSource, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [exchange](int i) {
                exchange->setSource(i == 0 ? SignalAnalyzerAbstract::BeforeModulator
                                           : SignalAnalyzerAbstract::AfterModulator);
            },
            Qt::DirectConnection);
    connect(chbPinkNoise, &QCheckBox::toggled, m_spectrumView, &AudioSpectrumWidget::setPinkNoiseLine);
    connect(sbPinkNoiseLevel, qOverload<int>(&QSpinBox::valueChanged), m_spectrumView,
            [this](int v) { m_spectrumView->setPinkNoiseLevel(static_cast<float>(v)); }, Qt::DirectConnection);
    connect(chbAccum, &QCheckBox::toggled, m_spectrumView, &AudioSpectrumWidget::setAccumulate);
    connect(exchange, &SignalAnalyzerAbstract::txSpectrumReadyRead, this, &SignalAnalyzerGui::onReadSpectrum);
    // Typed, so that the double of the signal reaches the float slot.
    connect(exchange, &SignalAnalyzerAbstract::txSampleRateChanged, this, &SignalAnalyzerGui::onSampleRate);

    // The plot uses the upper half of the shifted levels, so 4096 points fill 2048 bins.
    exchange->setTxFftSize(4096);
    m_spectrumView->setSampleRate(static_cast<float>(exchange->txSampleRate()));
}

SignalAnalyzerGui::~SignalAnalyzerGui() = default;

void SignalAnalyzerGui::setLogarifmic(bool on)
{
    m_spectrumView->setLogarihmic(on);
}

void SignalAnalyzerGui::updateLayouts()
{
    pLayoutSp->update();
}

void SignalAnalyzerGui::init()
{
    m_spectrumView->setFreqWidth(static_cast<float>(sbFreqMax->value()));
    m_spectrumView->setLogarihmic(true);
    // Clock and mark are reset together: with an old mark of 50000 ms, the restarted clock would
    // fail the throttle test for about 50 seconds.
    m_clock.restart();
    m_lastAccepted = 0;
}

void SignalAnalyzerGui::setFrequencyLimits(int hz)
{
    m_spectrumView->setFreqWidth(static_cast<float>(hz));
}

void SignalAnalyzerGui::writeSettings(QSettings* s)
{
    s->beginGroup(QStringLiteral("TxAnalyzer"));
    s->setValue(QStringLiteral("Freq"), sbFreqMax->value());
    s->setValue(QStringLiteral("Dynamic"), sbDynamicRange->value());
    s->setValue(QStringLiteral("Log"), chbLogarifmic->isChecked());
    s->setValue(QStringLiteral("Acc"), chbAccum->isChecked());
    s->setValue(QStringLiteral("Pink"), chbPinkNoise->isChecked());
    s->setValue(QStringLiteral("Src"), cbSource->currentIndex());
    s->setValue(QStringLiteral("PinkLevel"), sbPinkNoiseLevel->value());
    s->endGroup();
}

void SignalAnalyzerGui::readSettings(QSettings* s)
{
    // Keys and group must match writeSettings. The group nests in the caller's open one, so
    // endGroup has to balance it.
    s->beginGroup(QStringLiteral("TxAnalyzer"));
    sbFreqMax->setValue(readInt(s, "Freq", 5000, sbFreqMax->minimum(), sbFreqMax->maximum()));
    sbDynamicRange->setValue(readInt(s, "Dynamic", 60, sbDynamicRange->minimum(), sbDynamicRange->maximum()));
    sbPinkNoiseLevel->setValue(
        readInt(s, "PinkLevel", -20, sbPinkNoiseLevel->minimum(), sbPinkNoiseLevel->maximum()));
    chbLogarifmic->setChecked(s->value(QStringLiteral("Log"), true).toBool());
    chbAccum->setChecked(s->value(QStringLiteral("Acc"), false).toBool());
    chbPinkNoise->setChecked(s->value(QStringLiteral("Pink"), false).toBool());
    cbSource->setCurrentIndex(readInt(s, "Src", 0, 0, cbSource->count() - 1));
    s->endGroup();
}

void SignalAnalyzerGui::onReadSpectrum()
{
    readSpectrumAt(m_clock.elapsed());
}

void SignalAnalyzerGui::readSpectrumAt(qint64 nowMs)
{
    // Tested before the mark moves, so announcements to a hidden window don't use up the interval.
    if (!isVisible())
        return;
    // With the last one accepted at 100 ms, 129 is dropped and 130 passes.
    if (nowMs - m_lastAccepted < ThrottleMs)
        return;
    // Set before the read, so an empty spectrum also counts as accepted and leaves both plots as
    // they were.
    m_lastAccepted = nowMs;
    SignalAnalyzerManager::instance()->readTxSpectrum(m_spectrum);
    if (m_spectrum.empty())
        return;
    m_spectrumView->setSpectrum(m_spectrum);
    onReadSignal();
}

// Plots the real part, narrowed to float. Visibility and throttle are checked in readSpectrumAt,
// so a direct call bypasses both.
void SignalAnalyzerGui::onReadSignal()
{
    SignalAnalyzerManager::instance()->readTxSignal(m_signal);
    m_trace.resize(m_signal.size());
    for (std::size_t i = 0; i < m_signal.size(); ++i)
        m_trace[i] = static_cast<float>(m_signal[i].re);
    m_timeView->setSignal(m_trace);
}

void SignalAnalyzerGui::onSampleRate(float rate)
{
    m_spectrumView->setSampleRate(rate);
}

void SignalAnalyzerGui::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    emit closed();
}

void SignalAnalyzerGui::showEvent(QShowEvent* e)
{
    // Qt also delivers show events when a minimised window is restored, so showed() can come more
    // than once per opening.
    QWidget::showEvent(e);
    emit showed();
}
