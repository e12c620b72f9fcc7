#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <vector>

// The audio world of one sound test process. prepare() must run before the
// first PortAudio call (which reads ALSA's configuration): it writes an ALSA
// configuration into a temporary folder and points ALSA_CONFIG_PATH and HOME
// at it. Its devices are ALSA "file" devices on a "null" slave (unpaced: a
// second plays minutes of audio, so streams are stopped quickly):
//   "headphones"  plays into headphones.raw, captures tone.raw (1 kHz, 0.5)
//   "cable"       plays into cable.wav (a WAVE file that names the rate)
//   "default"     plays into default.raw
//   "pipe"        plays into pipe.fifo (a named pipe once the test makes
//                 one: its reader then paces the device, or blocks it)
// startJack() runs a JACK dummy server (paced) under a server name of this
// process, which the sound-device plug-in lists as "JACK Audio Connection
// Kit: system".
class SoundTestRig
{
public:
    // The rig of a process that uses the sound plug-in itself: made before
    // the first device query, it is destroyed after PortAudio has ended at
    // exit, so its JACK server outlives every stream of the process.
    static SoundTestRig& forThisProcess();

    SoundTestRig() = default;
    ~SoundTestRig();

    bool prepare();
    // False when jackd did not come up within 30 s. `period`: frames per
    // JACK cycle. `realtime`: the server and its clients' process threads
    // run under the real-time scheduler, as on a user's machine (a loaded
    // machine then no longer holds them up); where that is refused the
    // server runs without it, which jackRealtime() tells. `synchronous`:
    // every cycle waits until each client has made its part (jackd -S, with
    // a client time-out of `clientTimeoutMs`), so a client held up by a
    // loaded machine delays the sound instead of losing a period of it: a
    // recording then holds every frame the program made, in order. Without
    // it a client that misses its cycle leaves a gap of one period in what
    // is recorded.
    bool startJack(int rate, int period = 256, bool realtime = false, bool synchronous = false);
    void stopJack();
    // The server ended at once (SIGKILL), as by a crash.
    void killJack();
    // The server hangs (SIGSTOP) until it resumes (SIGCONT). A stopped
    // server is resumed before any end of it, the rig's own included.
    void pauseJack();
    void resumeJack();
    bool jackRealtime() const { return m_jackRealtime; }
    // What the last jackd wrote so far (both channels, kept in jackd.log),
    // and the cycles in it that a client did not finish in time or the
    // server itself was late for.
    QByteArray jackOutput();
    int jackMissedCycles();

    QString path(const QString& name) const { return m_dir.path() + "/" + name; }
    QString headphonesFile() const { return path("headphones.raw"); }
    QString cableFile() const { return path("cable.wav"); }
    qint64 fileSize(const QString& file) const;
    // The left channel of a raw stereo float file, skipping `skipFrames`.
    std::vector<float> leftChannel(const QString& file, size_t skipFrames = 0, size_t maxFrames = 48000) const;

    // "Maximum amplitude" of `sox stat` over a raw stereo float file, in dB;
    // NaN when sox fails.
    static double soxPeakDb(const QString& rawFile, int rate = 48000);
    // Sample rate of a sound file as `sox --i -r` reads it; 0 on failure.
    static int soxRate(const QString& file);
    // Frequency from the interpolated rising zero crossings, Hz.
    static double frequency(const std::vector<float>& samples, double rate);
    // Level of the strongest tone near `hz` over everything else, dB, from
    // a DFT of the samples (Hann window).
    static double toneOverRestDb(const std::vector<float>& samples, double rate, double hz);

private:
    static constexpr int clientTimeoutMs = 2000;
    bool launchJack(int rate, int period, bool realtime, bool synchronous);

    QTemporaryDir m_dir;
    QProcess m_jack;
    bool m_jackPaused = false;
    bool m_jackRealtime = false;
};
