#pragma once

#include <QList>
#include <QStringList>
#include <QtGlobal>

#include <array>

// Everything that depends on the stream sample rate, indexed by the index of
// the sample-rate selector of the device options page (0..3). Each table has
// internal linkage: every source file that includes this header holds its own
// read-only copy, built during static initialisation and never changed, so any
// thread may read them without a lock.
//
// The four rates are the radio's 80 MHz sampling clock divided by 2048, 1024,
// 512 and 256.
namespace kalyx2 {

// Number of stream sample rates the radio offers.
static constexpr int sampleRateCount = 4;

// Stream sample rate, Hz.
static const QList<double> sampleRateList{39062.5, 78125.0, 156250.0, 312500.0};
// Span the panorama shows when the filter slopes at the edges are hidden, Hz
// (0.9216 of the rate of the same index).
static const QList<double> sampleRateSpList{36000.0, 72000.0, 144000.0, 288000.0};
static const QStringList listSampleRate{"39062.5", "78125", "156250", "312500"};

// Decimation code of the start command (the code of index n is n).
static const QStringList listDecimate{"0", "1", "2", "3"};
static const QList<quint64> decimateList{0, 1, 2, 3};

// CIC gain code of the start command.
static const QStringList listCicGain{"0", "0", "0", "0"};
static const QList<quint64> cicGainList{0, 0, 0, 0};

// Preamplifier steps, indexed by step (not by rate).
static const QStringList listPreamp{"-20dB", "-10dB", "0dB", "+10dB"};

// The eight time-delay codes of the start command per rate. The radio gives
// them their meaning; the plug-in only copies them, position 0 first.
using TimeDelayTable = std::array<quint32, 8>;
static constexpr TimeDelayTable timeDelay39kHz{4, 4, 4, 3, 3, 3, 3, 3};
static constexpr TimeDelayTable timeDelay78kHz{4, 4, 3, 3, 3, 3, 3, 3};
static constexpr TimeDelayTable timeDelay156kHz{8, 6, 6, 6, 3, 3, 3, 3};
static constexpr TimeDelayTable timeDelay312kHz{9, 9, 9, 9, 9, 9, 9, 9};

// The delay table of a sample-rate index; an index outside 0..3 takes the
// 39 kHz table.
static inline const TimeDelayTable& timeDelayTable(int index)
{
    switch (index) {
    case 1: return timeDelay78kHz;
    case 2: return timeDelay156kHz;
    case 3: return timeDelay312kHz;
    default: return timeDelay39kHz;
    }
}

} // namespace kalyx2
