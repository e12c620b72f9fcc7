#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <complex>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

// A simulated band for the simulated transceiver: stations at absolute
// frequencies, each with a mode, a level at the antenna and its content, on
// a noise floor, read from a band file (see band/default.band for the
// format) and rendered into the IQ of any receiver tuned anywhere.
//
// Levels. The plug-in reads a 24-bit stream value v as v / 2^23 (full scale
// 1.0), scales it by the preamp correction of the calibration block (0 dB
// for the simulated radio's empty block, whatever preamp step is chosen)
// and its S-meter reads 10 log10 of the mean power of the band-filtered
// samples (re^2 + im^2) as dBm. So 0 dBm is a complex carrier of full-scale
// amplitude, and a station at L dBm has the amplitude 10^(L / 20): -73 dBm
// is 2.24e-4 of full scale (1878 counts of the 24-bit stream), -93 dBm is
// 2.24e-5 (188 counts). A station's level is its mean power: CW while the
// key is down; AM carrier and side bands together; NFM and WFM the constant
// envelope; SSB the speech as a meter shows it, the mean in dB of the power
// of its 20 ms stretches within 40 dB of the loudest. The noise floor N
// (dBm per Hz) is complex Gaussian noise of total power N + 10 log10(rate).
// Run against the program, a carrier at -73 dBm reads -72 on TCI's
// rx_smeter and one at -93 reads -92 (TCI drops the fraction;
// tests/sim_band's meter test reads the engine's own value). The band scope
// reaches the engine scaled by a further 0.1, so its frames carry ten times
// these amplitudes.
//
// Rendering. Every station has an oscillator per receiver in double
// precision at its offset from the receiver's centre; a retune changes the
// offset, never the phase. A station is rendered only while its whole
// occupied band lies within the receiver's span (+-rate / 2), so nothing
// folds back; WFM needs the widest rate (312500 Hz). Content (keying,
// speech, tones) follows the stream time: the samples sent since the
// stream started, divided by the rate.
class SimBand
{
public:
    enum class Mode { CW, USB, LSB, AM, NFM, WFM };

    struct Station
    {
        int line = 0;               // where the band file names it
        QString name;
        double frequencyHz = 0;
        Mode mode = Mode::CW;
        double levelDbm = -100;
        // CW
        QString text;
        double wpm = 20;
        double everyS = 20;         // the message starts at 0, every, 2 every, ... s
        double edgeMs = 5;          // raised-cosine rise and fall
        // USB, LSB
        QString speech;             // WAVE file, relative to the band file's folder
        // AM, NFM
        double toneHz = 1000;
        double depth = 0.8;         // AM modulation depth, 0..1
        double deviationHz = 2500;  // NFM tone deviation; WFM peak deviation
        double ctcssHz = 0;         // NFM sub-tone, 0: none
        double ctcssDeviationHz = 500;
        // WFM stereo
        double leftHz = 400, rightHz = 1000;
    };

    struct Plan
    {
        double noiseDbmPerHz = -145;
        std::vector<Station> stations;
    };

    struct ParseResult
    {
        bool ok = false;
        Plan plan;
        int errorLine = 0;          // 1-based
        QString error;              // "line N: reason"
    };

    // Reads a band file's text; the first bad line refuses the whole file.
    static ParseResult parse(const QByteArray& text);
    static QString modeName(Mode mode);

    // Parses the file and loads what its stations need (the speech files,
    // relative to the file's folder). Null with `error` set on failure.
    static std::shared_ptr<const SimBand> load(const QString& path, QString* error);
    static std::shared_ptr<const SimBand> fromPlan(const Plan& plan, const QString& folder, QString* error);

    const Plan& plan() const { return m_plan; }
    int stationCount() const { return int(m_stations.size()); }
    int find(const QString& name) const; // -1: none

    // 10^(dBm / 20): the amplitude of full scale 1.0 of a level in dBm.
    static double amplitude(double dBm);
    // Half the band a station occupies about its frequency, Hz.
    static double halfWidth(const Station& s);
    // The key's envelope 0..1 of a CW station at stream time t (other
    // modes: 1).
    double keying(int station, double t) const;
    // Seconds of one message of a CW station, from the first key-down to
    // the end of the last element.
    double messageSeconds(int station) const;
    // The analytic speech of an SSB station at `rate` (one loop, before
    // the level and the side band are applied); empty for other modes.
    std::vector<std::complex<float>> speechTable(int station, double rate) const;

    // The band as one receiver sees it: its own oscillators, stream time
    // and noise.
    class Receiver
    {
    public:
        Receiver(std::shared_ptr<const SimBand> band, quint32 seed);
        // Back to stream time 0 (the stream starts); the phases stay.
        void restart();
        // The next `count` samples at `rate` around `centreHz`.
        void render(double centreHz, double rate, std::complex<double>* out, int count);
        double streamTime() const;
        // The phase (radians, 0..2 pi) the station's next sample starts from.
        double phase(int station) const { return m_phase[size_t(station)]; }

    private:
        std::shared_ptr<const SimBand> m_band;
        std::vector<double> m_phase;
        double m_timeBase = 0;      // seconds before the current rate began
        double m_rate = 0;
        qint64 m_samples = 0;       // at m_rate since m_timeBase
        std::mt19937 m_random;
        std::vector<std::complex<double>> m_content;
    };

    // One band-scope frame of `count` samples at `rate` around `centreHz`,
    // starting at stream time t (amplitudes as the receivers get them).
    void renderBandScope(double centreHz, double rate, double t, std::complex<double>* out, int count,
                         std::mt19937& random) const;

private:
    struct Keying
    {
        std::vector<double> at;     // transition times in one period, s
        std::vector<char> down;     // the key's state from at[i] on
        double edge = 0.005;
        double period = 20;
        double length = 0;
    };
    struct Loaded
    {
        Station station;
        double amplitude = 0;
        Keying keying;
        // Analytic speech (its 20 ms stretches at 0 dB on the mean, upper
        // side band) at the four receive rates, 39062.5 * 2^k Hz.
        std::vector<std::complex<float>> speech[4];
    };

    SimBand() = default;
    // Writes complex Gaussian noise of mean power sigma^2: a table of unit
    // noise (one for the process), read from a random place for each block,
    // far cheaper than drawing every value.
    static constexpr int noiseSize = 1 << 17;
    static const std::vector<std::complex<float>>& noiseTable();
    void addNoise(double sigma, std::complex<double>* out, int count, std::mt19937& random) const;
    // Writes the station's baseband (before its oscillator) for samples at
    // t0, t0 + dt, ...
    void content(const Loaded& s, double t0, double dt, std::complex<double>* out, int count) const;
    double envelope(const Keying& k, double t) const;

    Plan m_plan;
    std::vector<Loaded> m_stations;
};
