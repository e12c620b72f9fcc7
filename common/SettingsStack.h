#pragma once

#include <QObject>

// The last DDS and heterodyne frequencies (channels 0 and 1), modulation,
// filter and AGC mode of one receiver window.
class SettingsStack : public QObject
{
    Q_OBJECT
public:
    explicit SettingsStack(QObject* parent = nullptr);

    // Channel 0 or 1; other channels are ignored and read as -1.0.
    void setDdsFreq(int channel, double hz);
    double ddsFreq(int channel) const;
    void setHeterodyne(int channel, double hz);
    double heterodyne(int channel) const;

    void setModulation(int value);
    int modulation() const;
    void setFilter(int value);
    int filter() const;
    void setAgcMode(int value);
    int agcMode() const;

private:
    double m_dds[2] = {-1.0, -1.0};
    double m_heterodyne[2] = {0.0, 0.0};
    int m_modulation = -1;
    int m_filter = -1;
    int m_agcMode = -1;
};
