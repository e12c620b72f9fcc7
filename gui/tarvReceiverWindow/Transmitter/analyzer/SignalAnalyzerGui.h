#pragma once

#include "Complex.h"
#include "ui_SignalAnalyzerGui.h"

#include <QElapsedTimer>
#include <QWidget>

#include <vector>

class AudioSpectrumWidget;
class QSettings;
class TimeSeriesWidget;

// The transmit signal analyzer window: the spectrum above a trace of the
// transmit signal, taken before or after the modulator, with its controls on
// the left. It reads the exchange (SignalAnalyzerManager::instance()) when
// the exchange announces a spectrum, at most once every 30 ms and never while
// hidden. GUI thread only.
class SignalAnalyzerGui : public QWidget, private Ui::SignalAnalyzer
{
    Q_OBJECT
    friend class SignalAnalyzerGuiTestAccess;

public:
    explicit SignalAnalyzerGui(QWidget* parent = nullptr);
    ~SignalAnalyzerGui() override;

    void setLogarifmic(bool on);
    void updateLayouts();
    // The group "TxAnalyzer" inside the group `s` has open.
    void writeSettings(QSettings* s);
    void readSettings(QSettings* s);
    void init();
    void setFrequencyLimits(int hz);

signals:
    void closed();
    void showed();

public slots:
    void onReadSpectrum();
    void onReadSignal();
    void onSampleRate(float rate);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The body of onReadSpectrum at a time in ms since the window's clock
    // started; the throttle compares it with the last accepted one.
    void readSpectrumAt(qint64 nowMs);

    AudioSpectrumWidget* m_spectrumView = nullptr;
    TimeSeriesWidget* m_timeView = nullptr;
    std::vector<float> m_spectrum;
    std::vector<Kestrova::complex<double>> m_signal;
    std::vector<float> m_trace;
    QElapsedTimer m_clock;
    qint64 m_lastAccepted = 0;

    static constexpr qint64 ThrottleMs = 30;
};
