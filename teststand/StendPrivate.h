#pragma once

#include <QByteArray>
#include <QObject>

#include <array>

class HidControl;

// The report state of the test stand: builds the 6-byte output report from
// the key lines and decodes the 18-byte input report into the stand's
// measurements and its 16 external-control inputs.
class StendPrivate : public QObject
{
    Q_OBJECT
public:
    explicit StendPrivate(HidControl* hid);

    void setDOT(bool state);
    void setDASH(bool state);
    void setPTT(bool state);
    void setMH31(bool state);
    void setGeneratorFreq(double freq);
    void setAtt(bool state);
    void setUpitIpitMode(bool enable);

    // External input 0..15 as last decoded; false for 16 or more.
    bool extCtrl(unsigned int bit) const;

    // Decoded stand values: supply voltage (V), supply current, SWR,
    // forward-wave level (V).
    double Upit() const;
    double Ipit() const;
    double Swr() const;
    double Pwr() const;

    // The output report as it is sent (without the report number).
    QByteArray buffer() const;
    // Builds the output report and hands it to the link.
    void writeBuffer();

public slots:
    void readState(QByteArray array);

private:
    HidControl* m_hid;
    std::array<bool, 7> m_keys{};      // 0 dot, 1 dash, 2 PTT, 4 hand-microphone PTT
    std::array<bool, 2> m_mode{};      // 1: voltage/current measuring mode
    std::array<bool, 4> m_generator{};
    bool m_att = false;
    bool m_spare = false;
    std::array<quint8, 4> m_reserved{};
    double m_voltage = 0.0;
    double m_current = 0.0;
    double m_swr = 0.0;
    double m_forward = 0.0;
    std::array<bool, 16> m_ext{};
};
