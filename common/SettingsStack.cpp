/*
 * Plain storage: a setter overwrites one value and the getter hands it back, with no signal
 * emitted and no check except on the channel index.
 */
#include "SettingsStack.h"

namespace {
bool validChannel(int channel)
{
    return channel == 0 || channel == 1;
}
} // namespace

SettingsStack::SettingsStack(QObject* parent)
    : QObject(parent)
{
}

void SettingsStack::setDdsFreq(int channel, double hz)
{
    if (validChannel(channel))
        m_dds[channel] = hz;
}

double SettingsStack::ddsFreq(int channel) const
{
    return validChannel(channel) ? m_dds[channel] : -1.0;
}

void SettingsStack::setHeterodyne(int channel, double hz)
{
    if (validChannel(channel))
        m_heterodyne[channel] = hz;
}

double SettingsStack::heterodyne(int channel) const
{
    // A valid channel that was never set reads 0.0 here but -1.0 in ddsFreq(), where it looks the
    // same as an invalid channel.
    return validChannel(channel) ? m_heterodyne[channel] : -1.0;
}

void SettingsStack::setModulation(int value) { m_modulation = value; }
int SettingsStack::modulation() const { return m_modulation; }
void SettingsStack::setFilter(int value) { m_filter = value; }
int SettingsStack::filter() const { return m_filter; }
void SettingsStack::setAgcMode(int value) { m_agcMode = value; }
int SettingsStack::agcMode() const { return m_agcMode; }
