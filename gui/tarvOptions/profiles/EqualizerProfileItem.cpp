/*
 * Builds equalizer records: the default one has ten entries in each band list, which the store's
 * readItem indexes into, while the other constructor takes its lists as given, leaving lengths and
 * ranges to the caller.
 */
#include "EqualizerProfileItem.h"

EqualizerProfileItem::EqualizerProfileItem()
    : m_name(QStringLiteral("Default"))
    , m_gains(10, 0.0)
    , m_frequencies(EqFreqsDefault.begin(), EqFreqsDefault.end())
    , m_qualities(10, 2.0)
{
}

EqualizerProfileItem::EqualizerProfileItem(const QString& name, bool enable, double gain,
                                           const QVector<double>& gains, const QVector<double>& frequencies,
                                           const QVector<double>& qualities)
    : m_name(name)
    , m_enable(enable)
    , m_gain(gain)
    , m_gains(gains)
    , m_frequencies(frequencies)
    , m_qualities(qualities)
{
}
