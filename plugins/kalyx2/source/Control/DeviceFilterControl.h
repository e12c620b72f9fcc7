#pragma once

#include <QObject>

#include <array>

class FunctionsKalyx2;

// Chooses the receive front end: the wide receive filter (LPF) or the
// band-pass filter of the current band. In manual mode the user's LPF switch
// decides; in automatic mode the band-pass filter is used only while the band
// scope is off and every active receiver is tuned into the same band. GUI
// thread only.
class DeviceFilterControl : public QObject
{
    Q_OBJECT
public:
    static constexpr unsigned maxReceivers = 2;

    // `functions` gives the band lookup; it must outlive this object.
    explicit DeviceFilterControl(FunctionsKalyx2* functions, QObject* parent = nullptr);
    ~DeviceFilterControl() override;

    bool lastState() const { return m_lastState; }

signals:
    // True selects the wide filter (LPF), false the band-pass filter.
    void lpfEnabled(bool state);

public slots:
    // Active receivers, 1 or 2; 0 counts as 1.
    void setReceivers(unsigned value);
    void setBandScopeEnable(bool state);
    // The user's manual LPF switch.
    void setLpf(bool state);
    // Automatic choice between band-pass filter and LPF.
    void setAutoMode(bool state);
    // Receive (DDS) frequency of a receiver, Hz; only channel 0 counts.
    void setRxFreq(unsigned receiver, unsigned channel, double value);
    // Offset of an external down-converter in front of a receiver, Hz; only
    // channel 0 counts.
    void setDownConverter(unsigned receiver, unsigned channel, double value);
    // Decides again and announces a change; `dir` announces in any case.
    void update(bool dir = false);

private:
    bool wanted() const;

    FunctionsKalyx2* m_functions;
    std::array<double, maxReceivers> m_rxFreq{1900000.0, 1900000.0};
    std::array<double, maxReceivers> m_downConverter{0.0, 0.0};
    bool m_lpf = false;
    bool m_autoMode = false;
    bool m_bandScope = false;
    bool m_lastState = false;
    unsigned m_receivers = 1;
};
