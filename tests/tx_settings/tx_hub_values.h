/*
 * Flattens a hub's transmit settings into one QVariantMap, so two hubs can be compared with a
 * single map comparison and a difference can be traced to its key. Scalars go in through a local
 * macro, the equalizer's band vectors as variant lists, and the five filter slots under numbered
 * keys. The hub is read through a const reference and left unchanged.
 */
#pragma once

// Every transmit-processing value the state hub holds, by member name, for
// comparing two hubs (the one a panel wrote from, the one a panel read into).

#include "DeviceManagerAbstract.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

// The map is a snapshot: later changes to the hub do not reach it. A transmit member added to the
// hub has to be added here too, or a comparison will not notice it.
inline QVariantMap txHubValues(const DeviceManagerAbstract& h)
{
    QVariantMap v;
// Stringizing the argument makes the key and the member it reads one token, so the two cannot
// drift apart.
#define TX_VALUE(m) v.insert(QStringLiteral(#m), QVariant::fromValue(h.m))
    TX_VALUE(m_txDcBlockEnable);
    TX_VALUE(m_txDcBlockTau);
    TX_VALUE(m_txNoiseGateEnable);
    TX_VALUE(m_txNoiseGateRatio);
    TX_VALUE(m_txNoiseGateThreshold);
    TX_VALUE(m_txNoiseGateAttack);
    TX_VALUE(m_txNoiseGateRelease);
    TX_VALUE(m_txCompressorEnable);
    TX_VALUE(m_txCompressorRatio);
    TX_VALUE(m_txCompressorThreshold);
    TX_VALUE(m_txCompressorAttack);
    TX_VALUE(m_txCompressorRelease);
    TX_VALUE(m_txCompressorType);
    TX_VALUE(m_txCompressorKnee);
    TX_VALUE(m_txAgcEnable);
    TX_VALUE(m_txAgcAttack);
    TX_VALUE(m_txAgcRelease);
    TX_VALUE(m_txAgcHangTime);
    TX_VALUE(m_txAgcMaxAmplitude);
    TX_VALUE(m_txLimiterEnable);
    TX_VALUE(m_txLimiterAttack);
    TX_VALUE(m_txLimiterRelease);
    TX_VALUE(m_txLimiterHangTime);
    TX_VALUE(m_txLimiterInputBoost);
    TX_VALUE(m_txLimiterMaxAmplitude);
    TX_VALUE(m_txClipperEnable);
    TX_VALUE(m_txClipperThreshold);
    TX_VALUE(m_txReverbEnable);
    TX_VALUE(m_txReverbMix);
    TX_VALUE(m_txReverbPreDelay);
    TX_VALUE(m_txReverbEarlyMix);
    TX_VALUE(m_txReverbRoomSize);
    TX_VALUE(m_txReverbDensity);
    TX_VALUE(m_txReverbFreqBand);
    TX_VALUE(m_txReverbFreqDump);
    TX_VALUE(m_txReverbDecay);
    TX_VALUE(m_txReverbGain);
    TX_VALUE(m_txRotatorEnable);
    TX_VALUE(m_txRotatorTaps);
    TX_VALUE(m_txRotatorFreq);
    TX_VALUE(m_txPreProcEnable);
    TX_VALUE(m_txPreProcAttack);
    TX_VALUE(m_txPreProcRelease);
    TX_VALUE(m_txPreProcBoost);
    TX_VALUE(m_txPreProcMode);
    TX_VALUE(m_txEqualizerEnable);
    TX_VALUE(m_txEqualizerGain);
#undef TX_VALUE
    // As lists, which compare by value.
    auto list = [](const QVector<double>& x) {
        QVariantList l;
        for (double d : x)
            l << d;
        return l;
    };
    v.insert(QStringLiteral("m_txEqualizerBandGain"), list(h.m_txEqualizerBandGain));
    v.insert(QStringLiteral("m_txEqualizerBandFreq"), list(h.m_txEqualizerBandFreq));
    v.insert(QStringLiteral("m_txEqualizerBandQuality"), list(h.m_txEqualizerBandQuality));
    // Filter 0 gets keys such as m_txFilterFreq0, filter 4 m_txFilterFreq4. The suffix is needed
    // because insert replaces the value of an existing key, which would leave just the last
    // filter.
    for (int f = 0; f < 5; ++f) {
        const QString n = QString::number(f);
        v.insert("m_txFilterEnable" + n, h.m_txFilterEnable[f]);
        v.insert("m_txFilterType" + n, h.m_txFilterType[f]);
        v.insert("m_txFilterFreq" + n, h.m_txFilterFreq[f]);
        v.insert("m_txFilterQuality" + n, h.m_txFilterQuality[f]);
        v.insert("m_txFilterGain" + n, h.m_txFilterGain[f]);
    }
    return v;
}
