#pragma once

#include "ContractGlobal.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// What a device can do: receiver and transmitter counts, sample rates,
// preamplifier steps, modes and their filters, bands, microphones, AGC speeds,
// antennas and a row of yes/no features. The device plug-in owns the object;
// callers read it to build their controls and never delete it.
class TARVOS_CONTRACT_EXPORT DeviceFunctionsAbstract
{
public:
    // Mode numbering shared by receivers, transmitter, memories, TCI and CAT.
    enum Mode : int {
        AM = 0,
        SAM = 1,
        DSB = 2,
        LSB = 3,
        USB = 4,
        CW = 5,
        NFM = 6,
        DIGL = 7,
        DIGU = 8,
        WFM = 9,
        DRM = 10
    };

    struct ModeItem
    {
        Mode mode = AM;
        QString name;  // "AM", "SAM", ...
    };

    struct MIC
    {
        int id = 0;    // input index
        QString name;  // translated display name
    };

    // A general-coverage range; both edges in Hz and inclusive.
    struct GlobalBand
    {
        quint64 begin = 0;
        quint64 end = 0;
        QString name;
    };

    // An amateur band; both edges in Hz and inclusive.
    struct AmatureBand
    {
        quint64 begin = 0;
        quint64 end = 0;
        QString name;
    };

    // A filter's two edges in Hz, relative to the carrier.
    struct FilterBand
    {
        double low = 0.0;
        double high = 0.0;
    };

    virtual ~DeviceFunctionsAbstract();

    // Lower-cases the text and compares it exactly with the mode names;
    // anything else (also "am", and text with surrounding spaces) is AM.
    static Mode modeFromString(const QString& text);

    virtual int getPreampIndex(bool att, bool amp) = 0;
    // Writes the two flags of a step through the pointers that are not null.
    virtual void getAttAmpFromIndex(int index, bool* att, bool* amp) = 0;
    virtual int maxPowerAmp() { return 30; }
    // False keeps the panorama from switching to the transmit spectrum in CW
    // while transmitting.
    virtual bool showTxSpectrumInCwWithMoc() { return true; }
    virtual bool recorderIQ() { return true; }
    // Full width of the band scope, Hz.
    virtual double bandScopeMaxWide() { return 80000000.0; }
    virtual QList<double> sampleRates() = 0;
    virtual QStringList preamps() = 0;
    // True: the preamplifier is continuous between minimum and maximum.
    virtual bool variablePreamp() { return false; }
    virtual float minimumPreamp() { return -30.0f; }
    virtual float maximumPreamp() { return 0.0f; }
    virtual float stepPreamp() { return 0.5f; }
    virtual double getCurrentSampleRateRX() = 0;
    virtual double getCurrentSampleRateTX() = 0;
    virtual double getCurrentPanSampleRateRX() = 0;
    virtual double getCurrentPanSampleRateTX() = 0;
    virtual bool enabledBandScope() = 0;
    virtual QList<GlobalBand> listBands() = 0;
    virtual QList<AmatureBand> listAmatureBands() = 0;
    virtual int getBand(uint index) { Q_UNUSED(index) return 0; }
    // Index of the first amateur band whose range holds the frequency (Hz).
    virtual int getBandFromFreq(double freq) = 0;
    virtual QList<ModeItem> listModes() = 0;
    // Mode for an amateur band index.
    virtual Mode defaultMode(uint band) = 0;
    virtual uint rxMaxChannel() = 0;
    // 0: receive only.
    virtual uint txMaxChannel() = 0;
    virtual QList<MIC> listMicrophones() = 0;
    virtual bool isMicVisible(Mode mode) = 0;
    // AGC speed index chosen first for a mode number.
    virtual int defaultAgcMode(uint mode) = 0;
    virtual QStringList listAgc() = 0;
    virtual int defaultFilterId(Mode mode) = 0;
    virtual int maxFilterNum() = 0;
    virtual bool isFilterVisible(Mode mode) = 0;
    virtual bool isEnableVaribleFilter(Mode mode) = 0;
    virtual int filterNum(Mode mode) = 0;
    virtual QString filterName(Mode mode, uint index) = 0;
    virtual FilterBand listFilterNum(Mode mode, uint index) = 0;
    virtual bool isSimmetricFilter(Mode mode) = 0;
    virtual bool isLockFilter(Mode mode) = 0;
    virtual bool isFilterEnable(Mode mode) = 0;
    // Lowest and highest edge allowed in the mode.
    virtual FilterBand filterLimits(Mode mode) = 0;
    virtual bool Vox() = 0;
    virtual bool Fan() = 0;
    virtual bool Temperature() = 0;
    virtual bool Upit() = 0;
    virtual bool Ipit() { return false; }
    virtual int rxVhfAntSwCount() = 0;
    virtual bool savePreampInBand() = 0;
    virtual bool useLpf() = 0;
    // Sample rate of the line-out streams, Hz.
    virtual double samleRateLineOut() = 0;
    virtual int rxAntSwCount() = 0;
    virtual int txAntSwCount() = 0;
    virtual int txVhfAntSwCount() = 0;
    virtual int defaultPreamp() = 0;
    virtual int extCtrlBits() = 0;
    // Full duplex: the panorama keeps its receive scaling while transmitting.
    virtual bool duplex() { return false; }
    virtual QStringList antRxHf() = 0;
    virtual QStringList antTxHf() = 0;
    virtual QStringList antRxVHf() = 0;
    virtual QStringList antTxVHf() = 0;
    virtual QStringList antRxUHf() { return {}; }
    virtual QStringList antTxUHf() { return {}; }
    virtual bool enableAdcIn() = 0;
    virtual bool enableDacOut() = 0;
    virtual bool isRemote() { return false; }
    virtual bool atu() { return false; }
    virtual bool avalibleSoundCard() { return true; }
};

Q_DECLARE_METATYPE(DeviceFunctionsAbstract::Mode)
