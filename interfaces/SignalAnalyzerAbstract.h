#pragma once

#include "Complex.h"
#include "ContractGlobal.h"

#include <QMetaType>
#include <QObject>
#include <vector>

// The exchange between the transmit signal processing and the transmit
// signal analyzer: spectrum and signal blocks, source, rate and FFT size.
class TARVOS_CONTRACT_EXPORT SignalAnalyzerAbstract : public QObject
{
    Q_OBJECT
public:
    enum SpectrumSource : int {
        BeforeModulator = 0, // the processed speech entering the modulator
        AfterModulator = 1   // the modulated signal
    };

    explicit SignalAnalyzerAbstract(QObject* parent = nullptr) : QObject(parent) {}
    ~SignalAnalyzerAbstract() override;

    virtual void setSource(SignalAnalyzerAbstract::SpectrumSource source) = 0;
    virtual SignalAnalyzerAbstract::SpectrumSource source() const = 0;
    virtual void setTxSampleRate(double rate) = 0;
    virtual double txSampleRate() const = 0;
    virtual void setTxFftSize(int size) = 0;
    virtual int txFftSize() const = 0;
    virtual void writeTxSpectrum(const std::vector<float>& spectrum) = 0;
    virtual void readTxSpectrum(std::vector<float>& spectrum) = 0;
    virtual void writeTxSignal(const std::vector<Kestrova::complex<double>>& signal) = 0;
    virtual void readTxSignal(std::vector<Kestrova::complex<double>>& signal) = 0;

signals:
    void sourceChanged(SignalAnalyzerAbstract::SpectrumSource);
    void txSampleRateChanged(double);
    void txSpectrumReadyRead();
    void txSignalReadyRead();
    void txFftSizeChanged(int);
};

Q_DECLARE_METATYPE(SignalAnalyzerAbstract::SpectrumSource)
