#pragma once

#include <QObject>

#include <array>

class FunctionsKalyx2;

// Keeps, per transceiver, the frequencies its transmit frequency is made of
// (oscillator, down-converter offset and XIT of both channels, split) and
// decides whether it may transmit there: inside one of the radio's amateur
// bands, or anywhere with general transmit on. The decision is taken on the
// frequency that is actually transmitted, XIT and split included. GUI thread
// only.
class TrxEnableControl : public QObject
{
    Q_OBJECT
public:
    static constexpr unsigned transceivers = 2;
    static constexpr unsigned channels = 2;

    // `functions` gives the amateur bands; it must outlive this object.
    explicit TrxEnableControl(FunctionsKalyx2* functions, QObject* parent = nullptr);
    ~TrxEnableControl() override;

    // Transmit permission: the transmit frequency lies in an amateur band
    // (edges included) or general transmit is on. False for t above 1.
    bool isTxEnabled(unsigned t) const;
    // The same for the tune tone, decided on getToneFreq(t).
    bool isToneEnabled(unsigned t) const;
    // Oscillator + offset + XIT of the transmit channel, Hz; 0 for t above 1.
    double getTxFreq(unsigned t) const;
    // Oscillator + offset of the transmit channel (no XIT), Hz; 0 for t above 1.
    double getToneFreq(unsigned t) const;

public slots:
    // Oscillator (DDS) frequency of a channel, Hz.
    void setDdsFreq(unsigned t, unsigned ch, double value);
    // Down-converter offset of a channel, Hz.
    void setIfFreq(unsigned t, unsigned ch, double value);
    // Split: channel 1 transmits instead of channel 0.
    void setTxSplit(unsigned t, bool state);
    // Transmit offset, Hz; it applies to channel 0 only.
    void setXit(unsigned t, double value);
    // General transmit: permitted outside the amateur bands.
    void setGenTX(bool state);
    // Announces the permission of both transceivers again.
    void emitStates();
    // Band check of one transceiver; always announces the result.
    void update(unsigned t);

signals:
    void trxEnable(unsigned tranceiver, bool state);
    // A frequency, split or XIT input changed.
    void changedTxFreq();

private:
    struct Channels
    {
        std::array<double, channels> ddsFreq{1800000.0, 1800000.0};
        std::array<double, channels> ifFreq{0.0, 0.0};
        std::array<double, channels> xitFreq{0.0, 0.0};
        unsigned txSplit = 0;
        bool inBand = true;
        bool toneInBand = true;
    };

    bool inAmateurBand(double hz) const;

    FunctionsKalyx2* m_functions;
    std::array<Channels, transceivers> m_trx;
    bool m_genTx = false;
};
