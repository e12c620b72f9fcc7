#pragma once

#include "Complex.h"

#include <QObject>
#include <QVector>

template <typename T> class CircularBuffer;

// The program's end of the CW-Skimmer link as far as the device host needs
// it: one IQ ring per receive channel, handed over by the host whenever the
// current device changes. The link itself reads the rings.
class SkimmerControl : public QObject
{
    Q_OBJECT
public:
    using IqRing = CircularBuffer<Kestrova::complex<double>>;

    explicit SkimmerControl(QObject* parent = nullptr);
    ~SkimmerControl() override;

    // The ring of receive channel index (not owned; null clears it).
    void setBufferIQ(uint index, IqRing* ring);
    // The ring last set for that channel; null when none was.
    IqRing* bufferIQ(uint index) const;

    // A transceiver's VFO and its receiver's centre frequency (Hz), as the
    // link tunes the skimmer from them; 0 until set.
    double qsy(uint trx) const;
    double centralFreq(uint trx) const;

public slots:
    void setQsy(uint trx, double hz);
    void setCentralFreq(uint trx, double hz);

private:
    QVector<IqRing*> m_rings;
    QVector<double> m_qsy;
    QVector<double> m_central;
};
