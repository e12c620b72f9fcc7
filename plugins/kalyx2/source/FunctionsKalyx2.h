#pragma once

#include "DeviceFunctionsAbstract.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the transceiver offers, as the host's windows and the plug-in's own
// control objects ask for it: sample rates, preamp steps, modes and their
// filters, AGC speeds, bands, microphones, antennas and sensors.
//
// Almost everything is constant. The current receive and transmit rates, the
// two panorama rates and the LPF-in-use flag change at run time, always on the
// GUI thread (sample-rate change and LPF refresh of the plug-in object).
class FunctionsKalyx2 : public DeviceFunctionsAbstract
{
public:
    // The band plan's id of the 70 cm band, which this radio does not cover.
    static constexpr int seventyCmBand = 13;

    // `amatureBands` is the amateur band list the radio may transmit in and
    // that the band lookups walk (see amatureBandsFrom()).
    explicit FunctionsKalyx2(const QList<AmatureBand>& amatureBands = {});
    ~FunctionsKalyx2() override;

    // The amateur band list from a band plan: the plan's bands in its order,
    // without the 70 cm band and without every band the plan reports as not
    // available. `BandPlan` offers bands() and getInfo(band) with the fields
    // available, start, stop (Hz) and name.
    template <class BandPlan>
    static QList<AmatureBand> amatureBandsFrom(const BandPlan& plan)
    {
        QList<AmatureBand> list;
        for (const auto band : plan.bands()) {
            if (static_cast<int>(band) == seventyCmBand)
                continue;
            const auto info = plan.getInfo(band);
            if (!info.available)
                continue;
            AmatureBand entry;
            entry.begin = info.start;
            entry.end = info.stop;
            entry.name = info.name;
            list.append(entry);
        }
        return list;
    }

    // Run-time state.
    // Applies a sample-rate index (0..3): receive and transmit rate become the
    // stream rate; the receive panorama rate becomes the hidden-slope span
    // (hideSlopes) or the rate, the transmit panorama rate the entry of the
    // lowest rate of the same table. Answers false and changes nothing for an
    // index outside 0..3.
    bool setSampleRateIndex(int index, bool hideSlopes);
    void setCurrentSampleRateRX(double hz);
    void setCurrentSampleRateTX(double hz);
    void setCurrentPanSampleRateRX(double hz);
    void setCurrentPanSampleRateTX(double hz);
    void setUseLpf(bool state);

    // DeviceFunctionsAbstract
    int getPreampIndex(bool att, bool amp) override;
    void getAttAmpFromIndex(int index, bool* att, bool* amp) override;
    int maxPowerAmp() override;
    bool showTxSpectrumInCwWithMoc() override;
    bool recorderIQ() override;
    double bandScopeMaxWide() override;
    QList<double> sampleRates() override;
    QStringList preamps() override;
    bool variablePreamp() override;
    float minimumPreamp() override;
    float maximumPreamp() override;
    float stepPreamp() override;
    double getCurrentSampleRateRX() override;
    double getCurrentSampleRateTX() override;
    double getCurrentPanSampleRateRX() override;
    double getCurrentPanSampleRateTX() override;
    bool enabledBandScope() override;
    QList<GlobalBand> listBands() override;
    QList<AmatureBand> listAmatureBands() override;
    int getBand(uint index) override;
    int getBandFromFreq(double freq) override;
    QList<ModeItem> listModes() override;
    Mode defaultMode(uint band) override;
    uint rxMaxChannel() override;
    uint txMaxChannel() override;
    QList<MIC> listMicrophones() override;
    bool isMicVisible(Mode mode) override;
    int defaultAgcMode(uint mode) override;
    QStringList listAgc() override;
    int defaultFilterId(Mode mode) override;
    int maxFilterNum() override;
    bool isFilterVisible(Mode mode) override;
    bool isEnableVaribleFilter(Mode mode) override;
    int filterNum(Mode mode) override;
    QString filterName(Mode mode, uint index) override;
    FilterBand listFilterNum(Mode mode, uint index) override;
    bool isSimmetricFilter(Mode mode) override;
    bool isLockFilter(Mode mode) override;
    bool isFilterEnable(Mode mode) override;
    FilterBand filterLimits(Mode mode) override;
    bool Vox() override;
    bool Fan() override;
    bool Temperature() override;
    bool Upit() override;
    bool Ipit() override;
    int defaultPreamp() override;
    bool savePreampInBand() override;
    bool useLpf() override;
    double samleRateLineOut() override;
    int rxAntSwCount() override;
    int txAntSwCount() override;
    int rxVhfAntSwCount() override;
    int txVhfAntSwCount() override;
    int extCtrlBits() override;
    bool atu() override;
    QStringList antRxHf() override;
    QStringList antTxHf() override;
    QStringList antRxVHf() override;
    QStringList antTxVHf() override;
    QStringList antRxUHf() override;
    QStringList antTxUHf() override;
    bool enableAdcIn() override;
    bool enableDacOut() override;
    bool isRemote() override;
    bool duplex() override;
    bool avalibleSoundCard() override;

private:
    QList<double> m_sampleRates;
    QList<MIC> m_microphones;
    QList<ModeItem> m_modes;
    QList<AmatureBand> m_amatureBands;
    QList<GlobalBand> m_globalBands;
    QStringList m_preamps;
    QStringList m_agc;
    quint32 m_txCount = 1;
    quint32 m_rxCount = 2;
    double m_sampleRateRx = 39062.5;     // Hz
    double m_sampleRateTx = 39062.5;     // Hz
    double m_panSampleRateRx = 36000.0;  // Hz
    double m_panSampleRateTx = 36000.0;  // Hz
    bool m_savePreampInBand = true;
    bool m_useLpf = true;
    quint32 m_rxHfAntSwCount = 3;
    quint32 m_txHfAntSwCount = 3;
};
