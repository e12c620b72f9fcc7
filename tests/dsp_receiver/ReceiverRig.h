#pragma once

// Drives one tarvReceiverKalyx2 as the engine's receive worker does and
// measures what comes out: IQ in, audio collected, levels and frequencies
// from a windowed transform of the settled audio.

#include "Complex.h"
#include "DeviceFunctionsAbstract.h"
#include "SensorsAbstract.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class tarvReceiverKalyx2;

namespace rxrig {

using cpx = Kestrova::complex<double>;
constexpr double audioRate = 39062.5;

// One complex tone of the IQ stream: frequency from the stream's centre, Hz.
struct Tone
{
    double hz;
    double amplitude;
};

// IQ sample k (from `start`) of a sum of tones at `rate`.
std::vector<cpx> tones(const std::vector<Tone>& list, double rate, size_t n, size_t start = 0);

// Hands `iq` to the receiver in whole chunks of `chunk` IQ samples (one
// pass each, at least a packet's worth at the rate; a rest is left out), waits for each pass and appends the audio it gave back.
// False when a pass did not come within the time-out.
bool feed(tarvReceiverKalyx2& rx, const std::vector<cpx>& iq, std::vector<cpx>& audio, size_t chunk = 2000);

// Amplitude of a real tone at hz in v[from .. from + n), from a
// Blackman-Harris windowed transform evaluated at exactly that frequency.
double amplitudeAt(const std::vector<double>& v, size_t from, size_t n, double hz, double rate = audioRate);
// The frequency of the strongest tone within hz +- span.
double peakFrequency(const std::vector<double>& v, size_t from, size_t n, double hz, double span = 20.0,
                     double rate = audioRate);
// Phase of the tone at hz, radians.
double phaseAt(const std::vector<double>& v, size_t from, size_t n, double hz, double rate = audioRate);

std::vector<double> left(const std::vector<cpx>& x);
std::vector<double> right(const std::vector<cpx>& x);
double dB(double ratio);

// Waits for a condition with a generous time-out, polling.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000);

// Records every sensor call of the receiver, in order.
class RecordingSensors : public SensorsAbstract
{
public:
    struct Call
    {
        std::string name;
        uint receiver;
        uint channel;
        float a, b;
    };

    void setRxAdc(uint receiver, float re, float im) override { add({"adc", receiver, 0, re, im}); }
    void rxAdc(uint, float& re, float& im) override { re = im = 0; }
    void setRxDbm(uint receiver, uint channel, float dBm) override { add({"dbm", receiver, channel, dBm, 0}); }
    float rxDbm(uint, uint) override { return 0; }
    void setPowerRms(float) override {}
    float powerRms() const override { return 0; }
    void setPowerPeak(float) override {}
    float powerPeak() const override { return 0; }
    void setSwr(float) override {}
    float swr() const override { return 0; }
    void setU(float) override {}
    float u() const override { return 0; }
    void setI(float) override {}
    float i() const override { return 0; }
    void setTemperature(float) override {}
    float temperature() const override { return 0; }
    void setWfmStereo(uint receiver, bool state) override { add({"stereo", receiver, 0, state ? 1.0f : 0.0f, 0}); }
    bool wfmStereo(uint) const override { return false; }
    void setEnableU(bool) override {}
    bool enableU() const override { return false; }
    void setEnableI(bool) override {}
    bool enableI() const override { return false; }
    void setEnableTemperature(bool) override {}
    bool enableTemperature() const override { return false; }
    void setSwrCoeff(float) override {}

    std::vector<Call> calls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    void reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }

private:
    void add(const Call& c)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(c);
    }
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
};

} // namespace rxrig
