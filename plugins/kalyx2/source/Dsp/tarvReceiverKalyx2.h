#pragma once

#include "DeviceFunctionsAbstract.h"
#include "DspTypes.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <vector>

class AudioServerAbstract;
class SensorsAbstract;
class tarvResampler;
class tarvFastFir;
class tarvDemodAM;
class tarvDemodCW;
template <typename T> class CircularBuffer;

// One receiver of the transceiver: turns its IQ stream (at the device rate:
// 39062.5, 78125, 156250 or 312500 Hz) into stereo audio at 39062.5 Hz
// (re = left, im = right). Per block the receiver shifts channel A by its
// tuning offset, lowers the rate to 39062.5 Hz, limits the band to the
// filter edges, demodulates in the receiver's mode (SSB and digital modes
// by the complex band filter, CW as SSB with the carrier moved to the CW
// pitch, AM, SAM, DSB and DRM by the envelope, NFM and WFM by the phase
// difference) and applies volume, balance and mute.
//
// The audio is produced while the IQ is handed in and kept in an output
// ring; process() gives back audio produced so far. Not locked: the engine
// holds every receiver behind its own recursive mutex and calls it under
// that lock.
class tarvReceiverKalyx2 : public QObject
{
    Q_OBJECT

public:
    static constexpr double audioRate = 39062.5; // Hz
    static constexpr unsigned maxBlock = 16384;  // longest block of process()

    explicit tarvReceiverKalyx2(unsigned int id, QObject* parent = nullptr);
    ~tarvReceiverKalyx2() override;

    unsigned int id() const { return m_id; }

    // Processing runs between Start() and Stop(); outside it process()
    // answers false and keeps nothing.
    void Start();
    void Stop();
    bool isRunning() const { return m_running; }

    // Hands n IQ samples in (1 .. maxBlock) and, when the output ring holds
    // at least n audio samples, takes n of them out into `out` and answers
    // true; otherwise answers false and leaves `out` unchanged.
    bool process(COMPLEX* in, COMPLEX* out, int n);
    // Empties the rings and every filter's history.
    void clear();
    // Audio samples waiting in the output ring.
    unsigned int available() const;

    void setAudioServer(AudioServerAbstract* server) { m_audioServer = server; }
    void setSensors(SensorsAbstract* sensors) { m_sensors = sensors; }

    // Input rate in Hz; a whole multiple of 39062.5 from 1 to 8 times
    // (other values are refused). Clears the processing state.
    bool setSampleRate(double hz);
    double sampleRate() const { return m_inputRate; }
    // Channel offset from the receiver centre, Hz (ch 0 = A, 1 = B).
    void setDownConvert(unsigned ch, double hz);
    double downConverter(unsigned ch) const;
    // RIT of a channel, Hz.
    void setRit(unsigned ch, double hz);
    void setDiglOffset(int hz);
    void setDiguOffset(int hz);
    void setMultiRX(bool state) { m_multiRx = state; }
    void setEnableChannelB(bool state) { m_channelB = state; }
    void setWfmStereo(bool state) { m_wfmStereo = state; }
    // Channel volume in dB (below -59: silent).
    void setVolume(unsigned ch, int dB);
    // Channel balance in dB: negative lowers the left side, positive the right.
    void setBalance(unsigned ch, int balance);
    void setMute(unsigned ch, bool state);
    // Band filter edges in Hz relative to the carrier, shared by A and B;
    // low below high, both inside +-19531.25 Hz.
    void setBandFilter(unsigned ch, double low, double high);
    // 16 .. 16185 taps.
    void setBandFilterTaps(unsigned taps);
    void setMode(DeviceFunctionsAbstract::Mode mode);
    DeviceFunctionsAbstract::Mode Mode() const { return m_mode; }
    // CW pitch in Hz, 100 .. 3000.
    void setCwPitch(double hz);
    double cwPitch() const { return m_cwPitch; }
    void setAgcGain(unsigned ch, int dB);
    void setAgcParam(double attack, double decay, int hang, bool enable);
    void setEnableBIN(bool state) { m_bin = state; }
    void setEnableNr(bool state) { m_nr = state; }
    void setNrTaps(int) {}
    void setNrDelay(int) {}
    void setNrRate(double) {}
    void setNrLeak(double) {}
    void setEnableAnf(bool state) { m_anf = state; }
    void setAnfTaps(int) {}
    void setAnfDelay(int) {}
    void setAnfRate(double) {}
    void setAnfLeak(double) {}
    void setEnableApf(bool state) { m_apf = state; }
    void setEnableDse(bool state) { m_dse = state; }
    void setSqlEnable(unsigned ch, bool state);
    void setSqlValue(unsigned ch, int dBm);
    void setEnableCTCSS(bool state) { m_ctcss = state; }
    void setToneCTCSS(int index) { m_ctcssTone = index < 0 ? 0 : index; }
    void setEqualizerEnable(bool state) { m_equalizer = state; }
    void setEqualizerGains(const std::vector<int>& gains) { m_equalizerGains = gains; }

    // Host audio callbacks (the shape of SoundOutAbstract::setCallback).
    // The virtual audio cable: always true, with silence in `out`.
    bool vacIO(std::vector<float>& in, std::vector<float>& out, unsigned long inputChannels,
               unsigned long outputChannels);
    // Line out: true when `out` carries audio; otherwise silence and false.
    bool lineOutIO(std::vector<float>& in, std::vector<float>& out, unsigned long inputChannels,
                   unsigned long outputChannels);

    double vacSampleRate() const { return m_vacRate; }
    bool isLineoutOpen() const { return m_lineoutOpen; }

public slots:
    void vacOpen();
    void vacClose();
    // May be called without the receiver's lock.
    bool isVacOpen() const { return m_vacOpen; }
    void setVacSampleRate(double hz);
    void lineoutOpen();
    void lineoutClose();

signals:
    void dBmMeter(unsigned int channel, double dBm);
    void adcMeter(unsigned int channel, double re, double im);
    void wfmStereo(bool state);

private:
    void designBandFilter();
    void demodulate(COMPLEX* block, unsigned count);

    const unsigned int m_id;
    bool m_running = false;
    AudioServerAbstract* m_audioServer = nullptr;
    SensorsAbstract* m_sensors = nullptr;

    double m_inputRate = audioRate;
    unsigned m_decimation = 1;
    double m_downConvert[2] = {0.0, 0.0};
    double m_rit[2] = {0.0, 0.0};
    double m_phase = 0.0; // tuning oscillator of channel A, cycles
    int m_diglOffset = 0;
    int m_diguOffset = 0;
    bool m_multiRx = false;
    bool m_channelB = false;
    bool m_wfmStereo = false;
    float m_volume[2] = {1.0f, 1.0f};
    float m_balanceLeft[2] = {1.0f, 1.0f};
    float m_balanceRight[2] = {1.0f, 1.0f};
    bool m_mute[2] = {false, false};
    double m_low = -3000.0;
    double m_high = -60.0;
    unsigned m_taps = 1537;
    DeviceFunctionsAbstract::Mode m_mode = DeviceFunctionsAbstract::LSB;
    double m_cwPitch = 700.0;
    double m_agcGain = 1.0;
    bool m_bin = false;
    bool m_nr = false;
    bool m_anf = false;
    bool m_apf = false;
    bool m_dse = false;
    bool m_sql = false;
    double m_sqlLevel = -100.0;
    bool m_ctcss = false;
    int m_ctcssTone = 0;
    bool m_equalizer = false;
    std::vector<int> m_equalizerGains;
    COMPLEX m_lastFm{1.0, 0.0}; // previous sample of the phase demodulator

    std::atomic<bool> m_vacOpen{false}; // read by the transmit path without the lock
    double m_vacRate = 48000.0;
    bool m_lineoutOpen = false;

    std::unique_ptr<tarvResampler> m_decimator;
    std::unique_ptr<tarvFastFir> m_bandFilter;
    std::unique_ptr<tarvDemodAM> m_demodAm;
    std::unique_ptr<tarvDemodCW> m_demodCw;
    std::unique_ptr<CircularBuffer<COMPLEX>> m_output;
    std::vector<COMPLEX> m_work;   // the block at the input rate
    std::vector<COMPLEX> m_audio;  // the block at 39062.5 Hz
};
