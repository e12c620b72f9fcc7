/*
 * Answers a device's capability queries from public fields or with fixed values, so a test shapes
 * a radio by assigning fields before handing the object to the main window's initReceivers or
 * loadSettings. The getters read the fields on each call and signal nothing, so a later change
 * counts only once the window asks again. That is why the notch test calls initReceivers again
 * after raising transmitters from 0 to 1.
 */
#pragma once

#include "DeviceFunctionsAbstract.h"

// Capabilities of a device the fixture plug-ins do not offer: the counts,
// rates, tuning ranges, amateur bands, HF antenna names and preamplifier
// steps are fields the test sets.
class TestFunctions : public DeviceFunctionsAbstract
{
public:
    uint receivers = 1;
    uint transmitters = 0;
    // Kept apart from panRate so a test can tell which one a consumer takes: with 312500 here and
    // 288000 there, the TCI state must report 312500.
    double rate = 48000.0;
    double panRate = 48000.0;
    // A band from 7000000 to 7200000 puts the first receiver's notch presets at its middle,
    // 7100000, then 5000 higher for each further filter.
    QList<AmatureBand> bands;
    QList<GlobalBand> ranges;
    QStringList antennas;
    QStringList preampNames;

    int getPreampIndex(bool, bool) override { return 0; }
    // Writes through neither pointer, so the caller's two flags keep the values they had before
    // the call.
    void getAttAmpFromIndex(int, bool*, bool*) override {}
    // Stays at 48000 even when a test sets rate to something else.
    QList<double> sampleRates() override { return {48000.0}; }
    QStringList preamps() override { return preampNames; }
    double getCurrentSampleRateRX() override { return rate; }
    double getCurrentSampleRateTX() override { return 48000.0; }
    double getCurrentPanSampleRateRX() override { return panRate; }
    double getCurrentPanSampleRateTX() override { return 48000.0; }
    bool enabledBandScope() override { return false; }
    QList<GlobalBand> listBands() override { return ranges; }
    QList<AmatureBand> listAmatureBands() override { return bands; }
    int getBandFromFreq(double) override { return 0; }
    QList<ModeItem> listModes() override { return {}; }
    Mode defaultMode(uint) override { return USB; }
    uint rxMaxChannel() override { return receivers; }
    uint txMaxChannel() override { return transmitters; }
    QList<MIC> listMicrophones() override { return {}; }
    bool isMicVisible(Mode) override { return true; }
    int defaultAgcMode(uint) override { return 0; }
    QStringList listAgc() override { return {}; }
    int defaultFilterId(Mode) override { return 0; }
    int maxFilterNum() override { return 0; }
    bool isFilterVisible(Mode) override { return true; }
    bool isEnableVaribleFilter(Mode) override { return true; }
    int filterNum(Mode) override { return 0; }
    QString filterName(Mode, uint) override { return {}; }
    FilterBand listFilterNum(Mode, uint) override { return {}; }
    bool isSimmetricFilter(Mode) override { return false; }
    bool isLockFilter(Mode) override { return false; }
    bool isFilterEnable(Mode) override { return true; }
    FilterBand filterLimits(Mode) override { return {}; }
    bool Vox() override { return false; }
    bool Fan() override { return false; }
    bool Temperature() override { return false; }
    bool Upit() override { return false; }
    int rxVhfAntSwCount() override { return 0; }
    bool savePreampInBand() override { return false; }
    bool useLpf() override { return false; }
    double samleRateLineOut() override { return 48000.0; }
    int rxAntSwCount() override { return 0; }
    int txAntSwCount() override { return 0; }
    int txVhfAntSwCount() override { return 0; }
    int defaultPreamp() override { return 0; }
    int extCtrlBits() override { return 0; }
    // Receive and transmit share one list, so a test cannot give them different HF antennas.
    QStringList antRxHf() override { return antennas; }
    QStringList antTxHf() override { return antennas; }
    QStringList antRxVHf() override { return {}; }
    QStringList antTxVHf() override { return {}; }
    bool enableAdcIn() override { return false; }
    bool enableDacOut() override { return false; }
};
