#pragma once

#include "Complex.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>

template <typename T> class CircularBuffer;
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
// The IQ output to a sound card comes later: its group's widgets are there
// and kept in the settings, but "Enable" is disabled and nothing is played.
//
// The skimmer password never goes into a settings file or profile: it is
// kept in the platform's credential store under the tab's settings group
// path ("CwSkimmer/Skimmer0" for the first receiver). When the store cannot
// be reached the password stays in memory only, and the log says so.
//
// GUI thread, except requestRetune().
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

    // The device's IQ ring of this receiver (not owned; null clears it).
    void setRingBuffer(IqRing* ring) { m_ring = ring; }
    IqRing* ringBuffer() const { return m_ring; }
    // The device's IQ rate, Hz (44100 until set).
    void setSampleRateDev(double hz) { m_sampleRateDev = hz; }
    double sampleRateDev() const { return m_sampleRateDev; }
    // The chosen sound-card rate: 48000 * 2^(rate index), Hz; 48000 when
    // nothing is chosen.
    double sampleRate() const;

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
    // with three decimals (14025.500).
    void sendTuneFreq(double hz);

    // A retune the skimmer asks for (Hz). Any thread (the Telnet client's):
    // VFO A of the receiver follows, as vfoChanged, when "Tune frequency from
    // CW Skimmer" is on and no local frequency change came in the last
    // 300 ms (that would be the skimmer echoing our own retune).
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

    std::unique_ptr<Ui::SkimmerControlItem> m_ui;
    const int m_receiver;
    tarvCommand* const m_command;
    RenderArea* m_level = nullptr;
    QTimer* m_connectTimer = nullptr;
    TelnetClient* m_client = nullptr;

    double m_centralFreq = 1.8e6;
    double m_tuneFreq = 1.8e6;
    // Steady-clock time (ms) of the last centre or tune frequency; read by
    // the Telnet client's thread.
    std::atomic<qint64> m_localChangeMs{0};
    // "Tune frequency from CW Skimmer", for the Telnet client's thread.
    std::atomic<bool> m_qsyFromSkimmer{false};

    IqRing* m_ring = nullptr;
    double m_sampleRateDev = 44100.0;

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
};
