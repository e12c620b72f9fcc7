#pragma once

#include <QWidget>

class QTimer;

// The spectrum view of a transceiver window, as far as its tuning goes: the
// centre frequency and filter A's offset from it. Positions are kept in
// whole 0.1 Hz; filter A's offset is taken over by a 10 ms tuning pass.
class Panorama : public QWidget
{
    Q_OBJECT
public:
    explicit Panorama(QWidget* parent = nullptr);
    ~Panorama() override;

    // Hz; right after setCenterFreq it is the new value.
    double centerFreq() const;
    // Offset of filter A from the centre, Hz, as of the last tuning pass;
    // 0 while the spectrum-only mode is on.
    double filterAFreq() const;
    // Limited so that centre +- half the sample rate stays within the
    // frequency limits; ignored during a mouse drag.
    void setCenterFreq(double hz, bool move);
    // Limited to +- half the sample rate; ignored during a mouse drag.
    void setFilterAFreq(double offsetHz, bool move);
    void setSampleRate(double hz);
    double sampleRate() const;
    void setSpect(bool state);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void tuningPass();

    // 0.1 Hz
    qint64 m_center = 0;
    qint64 m_filterA = 0;
    qint64 m_filterAPending = 0;
    qint64 m_sampleRate = 960000;
    qint64 m_freqMin = 0;
    qint64 m_freqMax = 8000000000LL;
    bool m_drag = false;
    bool m_spect = false;
    bool m_move = false;
    QTimer* m_tuning = nullptr;
};
