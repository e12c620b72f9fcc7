#pragma once

#include "AudioDeviceFormat.h"
#include "Complex.h"
#include "SkimmerIqPath.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

template <typename T> class CircularBuffer;
class AudioDeviceAbstract;
class AudioDeviceInfo;
class QSettings;
class QTimer;
class RenderArea;
class SkimmerControlCredentials;
class TelnetClient;
class tarvCommand;

namespace Ui {
class SkimmerControlItem;
}

// One receiver's tab of the CW-Skimmer link: the skimmer's Telnet address and
// login, the receiver's IQ output to a sound card, whether tuning follows the
// skimmer and the skimmer follows tuning, and the Telnet log.
//
// "Enable" plays the receiver's IQ, resampled to the chosen rate, on the
// chosen sound-card output (SkimmerIqPath: I left, Q right); while it plays
// output and rate cannot be changed, and a level bar shows the output peak.
//
// The skimmer password never goes into a settings file or profile: it is
// kept in the platform's credential store under the tab's settings group
// path ("CwSkimmer/Skimmer0" for the first receiver). On a desktop without
// a store nothing is said at start; a password entered there stays in memory
// only, and the page and the log say so when it is to be kept. A store that
// is there but fails to answer is told at once. Nothing waits for the store:
// while its answer is more than storeWaitMs away the page says it waits (the
// password being in memory meanwhile), and the answer takes its place.
//
// The Telnet log shows the server's lines as plain text and keeps the last
// logLines of them; it takes what came in batches, at most once per logMs,
// however fast the server sends.
//
// GUI thread, except requestRetune() and soundCardIO().
class SkimmerControlItem : public QWidget
{
    Q_OBJECT
public:
    using IqRing = CircularBuffer<Kestrova::complex<double>>;

    // Serves receiver `receiver` (0-based). `command` is the device host's
    // bus object, kept for the tab's life; the link sends nothing over it.
    SkimmerControlItem(int receiver, tarvCommand* command, QWidget* parent = nullptr);
    ~SkimmerControlItem() override;

    int receiver() const { return m_receiver; }
    tarvCommand* command() const { return m_command; }

    // The last centre (local-oscillator) and tuned frequency received, Hz;
    // 1.8 MHz until one came.
    double centralFreq() const { return m_centralFreq; }
    double tuneFreq() const { return m_tuneFreq; }

    // Lines the Telnet log keeps.
    static constexpr int logLines = 1000;
    // The shortest time between two batches of the Telnet log, ms.
    static constexpr int logMs = 100;
    // The level timer's period while the output plays, ms.
    static constexpr int levelMs = 33;
    // How long an answer of the password store may take before the page
    // says it waits for it, ms.
    static constexpr int storeWaitMs = 1000;
    static constexpr int logQuietMs = 10000;
    static constexpr int retuneMs = 20;

    // The device's IQ ring of this receiver (not owned; null clears it). A
    // ring handed over while the output plays is taken between two blocks.
    void setRingBuffer(IqRing* ring) { m_iq.setRing(ring); }
    IqRing* ringBuffer() const { return m_iq.ring(); }
    // The device's IQ rate, Hz (44100 until set); while the output plays the
    // filter and resampler follow at once.
    void setSampleRateDev(double hz) { m_iq.setDeviceRate(hz); }
    double sampleRateDev() const { return m_iq.deviceRate(); }
    // The chosen sound-card rate: 48000 * 2^(rate index), Hz; 48000 when
    // nothing is chosen.
    double sampleRate() const;
    // The sound-card output chosen in "Output:" (empty when none is listed).
    std::shared_ptr<AudioDeviceInfo> currentDevice() const;
    // The output path, and the sound device it plays on (null without the
    // sound-device plug-in).
    SkimmerIqPath& iqPath() { return m_iq; }
    AudioDeviceAbstract* soundDevice() const { return m_sound.get(); }
    // The format the sound device was last opened with.
    const AudioDeviceFormat& soundFormat() const { return m_format; }
    // The sound card's callback (audio thread).
    bool soundCardIO(std::vector<float>& input, std::vector<float>& output, size_t inputChannels,
                     size_t outputChannels)
    {
        return m_iq.soundCardIO(input, output, inputChannels, outputChannels);
    }

    // The password store (not owned; the platform's unless set). Set it
    // before the settings are read.
    void setCredentials(SkimmerControlCredentials* credentials);

    // Group "Skimmer<receiver>" inside the caller's open group. A null
    // settings object is a programming error.
    void writeSettings(QSettings* pS);
    void readSettings(QSettings* pS);
    void writeProfile(QSettings* pS);
    void readProfile(QSettings* pS);

    // The tab's Telnet connection to the skimmer.
    TelnetClient* telnet() const { return m_client; }
    // "SKIMMER/LO_FREQ " and the frequency in whole Hz.
    void sendFreq(double hz);
    // While "Sync frequency" is on: "SKIMMER/QSY " and the frequency in kHz
    // with three decimals (14025.500), unless that text went last on this
    // connection (switching "Sync frequency" on sends it again).
    void sendTuneFreq(double hz);

    // A retune the skimmer asks for (Hz). Any thread (the Telnet client's):
    // VFO A of the receiver follows, as vfoChanged, when "Tune frequency from
    // CW Skimmer" is on and no local frequency change came in the last
    // 300 ms (that would be the skimmer echoing our own retune). vfoChanged
    // comes on the GUI thread with the latest request, at most once per
    // retuneMs: requests that come faster retune once, to the last. One out of the
    // receiver's band is logged (qInfo) once in logQuietMs at most.
    void requestRetune(double hz);

public slots:
    // Frequencies (Hz) for `receiver`, sent to the skimmer; those for other
    // receivers are ignored.
    void setCentralFreq(quint32 receiver, double hz);
    void setTuneFreq(quint32 receiver, double hz);
    // "Sync frequency" switched: on sends the last tune frequency at once.
    void changedQsy(bool enable);
    // "Connect" toggled: opens the connection with the tab's address, port,
    // callsign and password, or closes it. An empty address is refused (the
    // client says so) and "Connect" goes off again.
    void doConnect(bool checked);
    // Checks "Connect" (the timer after reading "Enable").
    void connecting();
    // Sets "Connect" to `state` when `id` is this receiver.
    void setConnectTelnet(int id, bool state);
    // The display density switched: the combo boxes lay out again.
    void on4K(bool on);
    // Starts the IQ output on the chosen output and rate; a sound card that
    // does not open is reported on the main window and "Enable" goes off.
    void startDevice();
    // Stops the IQ output: the worker ends, the sound card closes.
    void stopDevice();
    // The level bar follows the sound card's output peak (+20 dB).
    void onTimer();

signals:
    // The skimmer asks VFO `channel` (0: A) of `receiver` to go to `freq` Hz.
    void vfoChanged(quint32 receiver, quint32 channel, double freq);
    // "Connect" went on or off (or was read from the settings).
    void connectTelnet(int id, bool state);

private:
    enum class Source { Settings, Profile };

    void write(QSettings* pS);
    void read(QSettings* pS, Source source);
    void readPassword(QSettings* pS, Source source);
    void storePassword(const QString& key);
    void fetchPassword(const QString& key);
    void markLocalChange();
    // GUI thread: vfoChanged with the latest retune, then quiet for retuneMs.
    void retuneToLatest();
    void initResampler();
    void appendLog(const QString& line);
    // The client's queued lines into the log, in one edit.
    void showLog();
    void showStoreProblem(const QString& text);
    // A request to the store goes out, and its answer comes.
    void storeAsked();
    void storeAnswered();

    std::unique_ptr<Ui::SkimmerControlItem> m_ui;
    const int m_receiver;
    tarvCommand* const m_command;
    RenderArea* m_level = nullptr;
    QTimer* m_connectTimer = nullptr;
    QTimer* m_logTimer = nullptr;
    TelnetClient* m_client = nullptr;

    // Written here, read by the Telnet client's thread (the retune check).
    std::atomic<double> m_centralFreq{1.8e6};
    double m_tuneFreq = 1.8e6;
    // The last "SKIMMER/QSY" text sent on this connection; a repeat of it is
    // not sent again.
    QString m_qsySent;
    // Steady-clock time (ms) of the last centre or tune frequency; read by
    // the Telnet client's thread.
    std::atomic<qint64> m_localChangeMs{0};
    // "Tune frequency from CW Skimmer", for the Telnet client's thread.
    std::atomic<bool> m_qsyFromSkimmer{false};
    // The latest retune taken, and whether its hand-over is on its way.
    std::atomic<double> m_retuneHz{0.0};
    std::atomic<bool> m_retunePending{false};
    double m_retuned = 0.0;
    // Client's thread: the last out-of-band request logged, and those not
    // logged since.
    qint64 m_outOfBandLoggedMs = 0;
    int m_outOfBandQuiet = 0;

    SkimmerIqPath m_iq;
    std::vector<std::shared_ptr<AudioDeviceInfo>> m_outputs;
    std::shared_ptr<AudioDeviceAbstract> m_sound;
    AudioDeviceFormat m_format;
    QTimer* m_levelTimer = nullptr;

    SkimmerControlCredentials* m_credentials = nullptr;
    // What the store is known to hold for this tab (nothing known yet: no
    // value), a text on its way there, and a text it refused (not offered
    // again).
    std::optional<QString> m_storedPassword;
    std::optional<QString> m_storingPassword;
    std::optional<QString> m_refusedPassword;
    // A look-up is on its way; the field was edited since it started.
    bool m_fetching = false;
    bool m_passwordEdited = false;
    // "Connect" came while the password was still being looked up.
    bool m_connectAfterFetch = false;
    // Requests to the store not answered yet; the page's line says the
    // tab waits for them (shown after storeWaitMs).
    int m_storeRequests = 0;
    QTimer* m_storeWaitTimer = nullptr;
    bool m_waitShown = false;
};
