#pragma once

#include "tarvReceiverWindow.h"

#include <QList>
#include <QVector>

// The window's memory per amateur band (the general-coverage band "GEN"
// last), per mode, and per band and mode. Rebuilt for every device by
// reinitGui(); the settings and the band, mode, filter, DSP and slider
// handlers read and update it.
struct tarvReceiverWindow::BandProfile
{
    // Per band, amateur bands first, GEN last.
    QVector<double> bandCentreFreq;    // Hz
    QVector<double> bandIfOffset;      // Hz
    QVector<unsigned> bandMode;        // mode number
    QVector<bool> bandNb1;
    QVector<bool> bandNb2;
    QVector<unsigned> bandPreamp;
    QVector<float> bandDbmOffset;      // dB
    QVector<float> bandDbmScale;       // dB
    QVector<qint64> bandZoomPos;
    QVector<float> bandZoomScale;
    QVector<float> bandToneDrive;      // slider value

    // Per mode.
    QVector<bool> modeAnf;
    QVector<bool> modeApf;
    QVector<bool> modeNr;
    QVector<unsigned> modeAgc;
    QVector<unsigned> modeVfoStep;
    QVector<bool> modeSql;
    QVector<int> modeSqlLevel;         // dB

    // Per band, then per mode.
    QVector<QVector<int>> bandModeRf;  // dB
    QVector<QVector<int>> bandModeFilterId;
    QVector<QVector<DeviceFunctionsAbstract::FilterBand>> bandModeFilterBand;
    QVector<QVector<float>> bandModeDrive;

    // Per tuning range: VFO B frequency (Hz) and the amateur band last used.
    QVector<double> rangeVfoB;
    QVector<int> rangeLastBand;

    // The receive equalizer's 18 levels, dB.
    QList<int> rxEqLevels;
};
