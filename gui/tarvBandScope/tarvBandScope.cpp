/*
 * Links the view, the command bus and the device's frames. When the view reports a new centre or
 * decimation, a slot updates the read-out, selector or sample rate and then sends enable state,
 * centre and decimation together through sendBandScope(). Frames come in through setSpectrum(),
 * which fills two member buffers with corrected points and hands those to the view. The range from
 * fullWidth() scales both the sample rate and the zone limits. Receiver state and knob steps go
 * straight to the view.
 */
#include "tarvBandScope.h"

#include "CheckedConnect.h"
#include "DeviceFunctionsAbstract.h"
#include "FontManager.h"
#include "PanBandScope.h"
#include "tarvCommand.h"
#include "tarvScaleTable.h"
#include "ui_tarvBandScope.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSettings>

#include <algorithm>
#include <cmath>

tarvBandScope::tarvBandScope(tarvCommand* command, tarvOptions* options, QPushButton* enableButton,
                             DeviceFunctionsAbstract* functions, QWidget* parent)
    : QWidget(parent)
{
    // 1. Font.
    setFont(FontManager::instance()->getWindowFont(font()));

    // 2. Form, droop table, bus, zone.
    m_enableButton = enableButton;
    m_functions = functions;
    m_ui = new Ui_tarvBandScope;
    m_ui->setupUi(this);
    // |sin(3.14 x) / (3.14 x)|^7 of the decimation passband, as a gain in dB
    // that lifts the band edges back; 3.14 as the device's filter uses it.
    m_droop.resize(droopSize);
    // Index 2048 is the middle of the band, and x runs from -0.45 to just under 0.45. At i = 0 the
    // ratio is about 0.699, which gives a gain of about 21.8 dB.
    for (int i = 0; i < droopSize; ++i) {
        const double x = double(i - 2048) / 2048.0 * 0.45;
        // Exactly 0 at i = 2048, where the formula below would divide zero by zero and store a
        // NaN.
        if (x == 0.0) {
            m_droop[size_t(i)] = 0.0f;
        } else {
            const double s = std::fabs(std::sin(3.14 * x) / (3.14 * x));
            m_droop[size_t(i)] = float(-20.0 * std::log10(std::pow(s, 7.0)));
        }
    }
    m_command = command;
    m_zone = 0;

    // 3. Centre read-out (display only).
    m_centre = new tarvScaleTable(false, false, nullptr);
    m_centre->setFreqMin(0);
    m_centre->setFreqMax(160000000);
    m_centre->setFreq(20000000);
    m_centre->setEnabled(false);

    // 4. View.
    m_view = new PanBandScope(command, options, functions, nullptr);
    // Reads m_functions, so that member has to be set before this point. Without functions the
    // view spans 0 to 80 MHz and is centred on 40 MHz.
    const double w = fullWidth();
    m_view->setSampleRate(w);
    m_view->setLimits(0, w);
    m_view->setCenterFreq(w * 0.5, false);
    m_centre->setFreq(w * 0.5);
    m_view->setMinimumHeight(100);

    // 5. Layout; the control row stays hidden.
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    // No margins: the view takes its holder's whole size once its texts are
    // made, and the layout places it there too (with side margins it stood
    // out of the holder by them).
    row->setContentsMargins(0, 0, 0, 0);
    // The layouts reparent m_view and m_centre, which were built without a parent, so the widget
    // tree deletes them and the destructor does not have to.
    row->addWidget(m_view);
    m_ui->vlMain->addWidget(holder);
    m_ui->hlScale->addWidget(m_centre);
    m_ui->widget->hide();

    // 6. Connections.
    CHECKED_CONNECT(m_ui->cbDecimate, SIGNAL(currentIndexChanged(int)), this, SLOT(changedDecimate(int)));
    CHECKED_CONNECT(m_view, SIGNAL(changedCenterFreq(double)), this, SLOT(changedFreq(double)));
    CHECKED_CONNECT(m_view, SIGNAL(changedDecimateFactor(int)), this, SLOT(changedDecimate(int)));
    CHECKED_CONNECT(m_view, SIGNAL(changedVfo(quint32, quint32, double)), this,
                    SIGNAL(changedVfo(quint32, quint32, double)));
}

tarvBandScope::~tarvBandScope()
{
    delete m_ui;
}

QComboBox* tarvBandScope::decimateBox() const
{
    return m_ui->cbDecimate;
}

double tarvBandScope::fullWidth() const
{
    return m_functions ? m_functions->bandScopeMaxWide() : 80000000.0;
}

void tarvBandScope::sendBandScope(unsigned long long centre)
{
    if (!m_command)
        return;
    // A missing enable button counts as switched off.
    const bool enable = m_enableButton && m_enableButton->isChecked();
    // currentIndex() is -1 when nothing is selected; raising it to 0 keeps the unsigned cast from
    // wrapping to a huge value.
    m_command->bandScope(enable, centre, uint(std::max(0, m_ui->cbDecimate->currentIndex())));
}

void tarvBandScope::init()
{
    if (!m_command)
        return;
    const bool enable = m_enableButton && m_enableButton->isChecked();
    // Takes centre and decimation from the view, not from the read-out and selector that
    // sendBandScope() relies on. The sign is flipped and the value divided by 10: -400000000 gives
    // a centre of 40000000.
    const unsigned long long centre = static_cast<unsigned long long>(-m_view->ddsCurrent() / 10);
    m_command->bandScope(enable, centre, uint(m_view->decimation()));
}

void tarvBandScope::setFunctions(DeviceFunctionsAbstract* functions)
{
    m_functions = functions;
    m_view->setFunctions(functions);
}

void tarvBandScope::changedFreq(double freq)
{
    // The read-out also stores the centre: changedDecimate() reads it back from here when it sends
    // again.
    m_centre->setFreq(freq);
    // Negative values are raised to 0 because converting them to an unsigned integer is undefined.
    sendBandScope(static_cast<unsigned long long>(std::max(0.0, freq)));
}

// Serves both the selector and the view, so whichever one changed, the other is brought into line
// before the device is told.
void tarvBandScope::changedDecimate(int d)
{
    // The selector must hold at least one entry, as std::clamp needs an upper bound that is not
    // below 0.
    d = std::clamp(d, 0, m_ui->cbDecimate->count() - 1);
    if (m_ui->cbDecimate->currentIndex() != d) {
        // Disconnected during the update; otherwise setCurrentIndex() would enter this slot again
        // and the command would go out twice.
        CHECKED_DISCONNECT(m_ui->cbDecimate, SIGNAL(currentIndexChanged(int)), this, SLOT(changedDecimate(int)));
        m_ui->cbDecimate->setCurrentIndex(d);
        CHECKED_CONNECT(m_ui->cbDecimate, SIGNAL(currentIndexChanged(int)), this, SLOT(changedDecimate(int)));
    }
    // Each step halves the width: with a range of 80 MHz, d = 3 shows 10 MHz.
    m_view->setSampleRate(fullWidth() / std::pow(2.0, d));
    sendBandScope(static_cast<unsigned long long>(std::max(0.0, m_centre->getFreq())));
}

void tarvBandScope::setZone(int index)
{
    if (index == m_zone)
        return;
    m_zone = index;
    const double w = fullWidth();
    // Zones are adjoining slices of one full width each: with 80 MHz, index 1 covers 80 to 160
    // MHz.
    m_view->setLimits(index * w, (index + 1) * w);
    m_view->resetZoom();
}

void tarvBandScope::setSpectrum(std::tuple<float*, float*, size_t> frame)
{
    float* a = std::get<0>(frame);
    float* b = std::get<1>(frame);
    const unsigned n = unsigned(std::get<2>(frame));
    if (!a || !b || n == 0) {
        // The view is still called, with a count of 0. These pointers may be null if no usable
        // frame has arrived yet.
        float* none[2] = {m_spectrumCopy.data(), m_waterfallCopy.data()};
        m_view->setSpectrum(none, 0);
        return;
    }
    // Only the middle half is kept; it is corrected on the way into our copy.
    const unsigned half = n / 2;
    // For n = 4096 the loop reads points 1024 to 3071, where the correction reaches about 5.1 dB
    // at the outer end.
    const unsigned quarter = n / 4;
    // A one-point frame halves to 0; keeping one element means data() still returns a valid
    // pointer.
    m_spectrumCopy.resize(std::max(half, 1u));
    m_waterfallCopy.resize(std::max(half, 1u));
    const bool decimating = m_ui->cbDecimate->currentIndex() != 0;
    for (unsigned i = 0; i < half; ++i) {
        const unsigned src = i + quarter;
        // A frame of another length takes the entry at its relative position.
        const float gain = decimating ? m_droop[size_t(std::uint64_t(src) * droopSize / n)] : 0.0f;
        m_spectrumCopy[i] = a[src] + gain;
        m_waterfallCopy[i] = b[src] + gain;
    }
    float* traces[2] = {m_spectrumCopy.data(), m_waterfallCopy.data()};
    m_view->setSpectrum(traces, int(std::min<unsigned>(half, 0x7fffffffu)));
}

void tarvBandScope::setSpectrum(float**, unsigned int)
{
}

void tarvBandScope::setRxEnabled(quint32 index, bool enable) { m_view->setRxEnabled(index, enable); }
void tarvBandScope::setSubRxEnabled(quint32 index, bool enable) { m_view->setSubRxEnabled(index, enable); }
void tarvBandScope::setReceiverFreq(quint32 index, quint32 channel, double freq)
{
    m_view->setReceiverFreq(index, channel, freq);
}
void tarvBandScope::setReceiverFilter(quint32 index, double low, double high)
{
    m_view->setReceiverFilter(index, low, high);
}
void tarvBandScope::setSmeter(quint32 index, quint32 channel, float value)
{
    m_view->setSmeter(index, channel, double(value));
}
void tarvBandScope::setZoomPosStep(int n) { m_view->setZoomPosStep(n); }
void tarvBandScope::setZoomValueStep(int n) { m_view->setZoomValueStep(n); }
void tarvBandScope::setScaleDb(int n) { m_view->setScaleDb(n); }
void tarvBandScope::setOffsetDb(int n) { m_view->setOffsetDb(n); }
void tarvBandScope::setCenterFreqStep(int n) { m_view->setCenterFreqStep(n); }

void tarvBandScope::updateControls()
{
    m_view->updateDbmStep();
    m_view->updateDdsGridStep();
}

void tarvBandScope::writeSettings(QSettings* settings)
{
    // readSettings() opens the same group name; the two must change together or stored values are
    // no longer found.
    settings->beginGroup(QStringLiteral("BandScope"));
    m_view->writeSettings(settings);
    settings->endGroup();
}

void tarvBandScope::readSettings(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("BandScope"));
    m_view->readSettings(settings);
    settings->endGroup();
    // Each pair is one step back and one forward, run after loading so that the steps start from
    // the restored values.
    m_view->setZoomPosStep(-1);
    m_view->setZoomPosStep(1);
    m_view->setZoomValueStep(-1);
    m_view->setZoomValueStep(1);
}
