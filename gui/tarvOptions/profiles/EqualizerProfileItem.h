#pragma once

#include <QString>
#include <QVector>

#include <array>

// The default centre frequencies of the ten transmit equalizer bands, Hz.
constexpr std::array<double, 10> EqFreqsDefault{60, 170, 300, 600, 1000, 2000, 4000, 6000, 8000, 10000};

// One named setting of the 10-band transmit equalizer: the switch, the
// overall gain (dB) and per band, 1 to 10 at indexes 0 to 9, the gain (dB),
// the centre frequency (Hz) and the quality.
class EqualizerProfileItem
{
public:
    // "Default": off, 0 dB, flat bands on the default frequencies, Q 2.0.
    EqualizerProfileItem();
    EqualizerProfileItem(const QString& name, bool enable, double gain, const QVector<double>& gains,
                         const QVector<double>& frequencies, const QVector<double>& qualities);

    QString name() const { return m_name; }
    bool enable() const { return m_enable; }
    double gain() const { return m_gain; }
    QVector<double> gains() const { return m_gains; }
    QVector<double> frequencyes() const { return m_frequencies; }
    QVector<double> qualityes() const { return m_qualities; }

private:
    QString m_name;
    bool m_enable = false;
    double m_gain = 0.0;
    QVector<double> m_gains;
    QVector<double> m_frequencies;
    QVector<double> m_qualities;
};
