#pragma once

#include "DspTypes.h"

#include <QByteArray>
#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

class tarvResampler;
template <typename T> class CircularBuffer;

// The computer's microphone on its way into the transmit path, and the
// computer-side VOX. The sound-card callback hands in blocks at 48000 Hz;
// they are converted to 39062.5 Hz, watched by the VOX detector (while VOX
// is on and a computer-side microphone, id 2 or above, is selected) and
// kept in a ring from which the transmit path reads.
//
// The VOX state is reported as a 22-byte button report: all zero except,
// while voice is detected, bit 8 of the little-endian 32-bit word at byte
// 18 (the radio's VOX PTT bit). The VOX does not key within 0.5 s after a
// start, a VOX switch or a microphone change, nor while stopped, nor for
// the radio's microphones 0 and 1.
//
// One object per process (instance()). write() runs on the sound-card
// thread, read() on the stream thread, the setters on the GUI thread.
class MicrophoneKalyx2 : public QObject
{
    Q_OBJECT

public:
    enum Microphone : int { Mic1 = 0, Mic2 = 1, MicPC = 2 };

    static constexpr double inputRate = 48000.0;  // Hz
    static constexpr double outputRate = 39062.5; // Hz
    static constexpr unsigned ringSize = 4096;
    static constexpr int reportSize = 22;
    static constexpr int voxByte = 19; // bit 0: VOX PTT

    static MicrophoneKalyx2* instance();

    // A button report with the VOX bit set or cleared.
    static QByteArray voxReport(bool active);

    // Block at 48000 Hz, (left, right) or (x, 0); false (dropped) when it
    // does not fit or the microphone is stopped.
    bool write(std::vector<Kestrova::complex<double>>& block);
    // Samples ready for the transmit path.
    unsigned readAvalible() const;
    // n samples into the block's first n places when at least n are ready
    // (true); otherwise nothing (false). n = 0 reads block.size().
    bool read(std::vector<Kestrova::complex<double>>& block, unsigned long n);
    unsigned writeAvalible() const;

    void setStart(bool on);
    bool isStart() const;
    void setVox(bool on);
    bool vox() const { return m_voxEnable; }
    // 50 .. 1000 ms (clamped).
    void setVoxTimeout(unsigned int ms);
    unsigned int voxTimeout() const;
    // -70 .. -5 dB (clamped); settings above -10 act as -10 dB.
    void setVoxThreshold(int dB);
    int voxThreshold() const;
    void setMicrophone(int microphone);
    int microphone() const { return m_microphone; }
    void setVoxActive(bool active);
    bool voxActive() const;
    // Releases the VOX and empties the ring.
    void reset();
    // Empties the ring only (the VOX state stays).
    void clearBuffer();

signals:
    void buttons(QByteArray data);

private:
    MicrophoneKalyx2();
    ~MicrophoneKalyx2() override;

    void updateGate();
    void setVoxActiveLocked(bool active);
    void evaluate(const Kestrova::complex<double>* samples, unsigned count);

    std::atomic<bool> m_voxEnable{false};
    unsigned int m_voxTimeout = 500;
    int m_voxThreshold = -30;
    bool m_voxActive = false;
    std::atomic<int> m_microphone{0};
    bool m_start = false;
    std::chrono::steady_clock::time_point m_configTime;
    bool m_voxGate = false;
    double m_thresholdDb = -30.0;
    unsigned long long m_hangSamples = 0;
    bool m_voxOn = false;
    double m_hangTime = 0.5;
    double m_thresholdLevel = 0.0;
    double m_releaseLevel = 0.0;

    std::unique_ptr<tarvResampler> m_resampler;
    std::unique_ptr<CircularBuffer<Kestrova::complex<double>>> m_ring;
    std::vector<Kestrova::complex<double>> m_work;
    // Guards the settings, the converter and the VOX evaluation.
    mutable std::recursive_mutex m_mutex;
};
