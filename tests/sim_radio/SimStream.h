#pragma once

#include "SimBand.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

// The sample-stream side of the simulated transceiver. From its own thread
// and its own socket (the radio's address and stream port) it sends receive
// packets of one or two receivers at the chosen device rate, carrying a tone
// at a chosen offset plus noise; transmit requests while it transmits;
// band-scope frames and sensor packets at intervals; button packets on
// request. It checks every reply that comes back (length, type, sequence,
// the header it echoes, and an optional content check of the test) and
// counts and logs every problem so a test can assert on them.
//
// With a band (Config::band, see SimBand) the receive packets carry the
// band instead of the tone: each receiver renders what lies around the
// frequency last set for it (setReceiverFrequency, the radio's 0x08), and
// the band-scope frames carry the band around the band scope's centre at
// 160 MHz / 2^decimation (setBandScope, the radio's 0x22), mirrored as the
// radio's second Nyquist zone delivers it when the centre lies above 80 MHz.
//
// Pacing: by the device rate (one packet per receiver every 200 samples), or
// by the replies (the next packet as soon as fewer than `window` are
// unanswered), or by the audio the replies carry (the device rate at most,
// held back while `window` packets or more were sent that the audio which
// came back does not yet account for: a host whose receive chain falls
// behind gets no more than it can take). With none running, exchange()
// sends single datagrams and returns the reply, for tests that script every
// packet.
//
// Every public function may be called from any thread.
class SimCapture;

class SimStream : public QObject
{
    Q_OBJECT
public:
    // Audio: the host turns 2^rateIndex packets of each receiver into one
    // reply's worth of audio (200 samples at 39062.5 Hz), so
    // receivers * 2^rateIndex packets stand behind each reply with audio.
    // While held, a packet set now and then brings back audio that waits
    // at the host (only a reply can).
    enum class Pacing { Rate, Replies, Audio };

    struct Config
    {
        QHostAddress address{QStringLiteral("127.0.0.2")}; // the radio's stream socket
        quint16 port = 50002;                               // the radio's stream port (and the host's)
        QHostAddress host{QStringLiteral("127.0.0.1")};     // where the stream goes
        int rateIndex = 0;                                  // 0..3: 39062.5, 78125, 156250, 312500 Hz
        int receivers = 1;                                  // 1 or 2
        Pacing pacing = Pacing::Rate;
        int window = 1;                                     // packets allowed ahead (reply and audio pacing)
        double clockScale = 1.0;                            // the radio's sample clock against this host's (rate pacing)
        double toneOffsetHz = 1000.0;                       // receive tone, Hz from the centre
        // Receiver 1's own tone offset, Hz; NaN: the same as toneOffsetHz.
        double toneOffset1Hz = std::numeric_limits<double>::quiet_NaN();
        double toneLevel = 0.5;                             // 0..1 of full scale
        double noiseLevel = 0.001;                          // RMS, 0..1 of full scale
        double micToneHz = 700.0;                           // tone in transmit requests
        double micToneLevel = -1.0;                         // its level, 0..1 (below 0: toneLevel)
        quint32 seed = 1;
        int bandScopeIntervalMs = 0;                        // 0: none
        int sensorIntervalMs = 0;                           // 0: none
        // Sensor packet values: current in 0.01 A, voltage in 0.1 V.
        quint16 current = 250;
        quint16 voltage = 138;
        float temperature = 35.0f;
        float powerRms = 0.0f;
        float swr = 1.0f;
        float powerPeak = 0.0f;
        // Port of a second socket at the radio's address, which sends what
        // another sender on the radio's host would (forge*); 0: none.
        quint16 forgePort = 40999;
        // The band the receivers hear; null: the tone above.
        std::shared_ptr<const SimBand> band;
    };

    // What came back, and what was wrong with it.
    struct Stats
    {
        quint64 rxSent = 0, txSent = 0;
        quint64 rxAnswered = 0, txAnswered = 0;   // first reply to a packet sent
        quint64 rxFull = 0, rxHeaderOnly = 0;     // receive replies with / without audio
        quint64 txFull = 0, txHeaderOnly = 0;
        quint64 txLoud = 0;                       // transmit replies whose IQ is not all zero
        quint64 badLength = 0;                    // neither 10 nor 1210 bytes, or length field disagrees
        quint64 badHeader = 0;                    // echoed header differs from the packet's
        quint64 unknownSequence = 0;              // reply to nothing that was sent
        quint64 repeatedReply = 0;                // second reply to one packet
        quint64 badContent = 0;                   // the test's content check failed
        quint64 otherType = 0;                    // a reply of a type that is never answered
        quint64 outstanding = 0;                  // sent, never answered (as of now)
    };

    struct Latency
    {
        quint64 count = 0;
        double p50Us = 0, p99Us = 0, maxUs = 0;
    };

    // Checks one reply (the packet sent, the reply received); false counts
    // as bad content.
    using ContentCheck = std::function<bool(const QByteArray& sent, const QByteArray& reply)>;

    explicit SimStream(const Config& config, QObject* parent = nullptr);
    ~SimStream() override;

    bool bind();                      // opens the radio's stream socket
    Config config() const;
    void setConfig(const Config& config);
    void setContentCheck(ContentCheck check);
    // The receive tone's level and the noise's RMS from the next packet on,
    // while the stream runs (the microphone's tone keeps its own).
    void setReceiveLevels(double tone, double noise);

    // Starts sending with the rate and receiver count given (the simulated
    // radio calls this on its start command).
    void start(int rateIndex, int receivers);
    void stop();                      // stops sending (the radio falls silent); nothing is sent once it returns
    bool running() const { return m_running.load(); }
    // Stops sending for `ms` milliseconds from now and then goes on where it
    // was (numbers, rate, transmit), as a link that drops out for a while;
    // start and stop neither end nor begin a pause. 0 ends one at once.
    void pause(int ms);
    bool paused() const;
    void setTransmit(bool on);        // transmit requests instead of nothing
    // Whether the radio sends transmit requests (it is keyed): kept through
    // a pause and a lost link, ended by "transmit off" and the stop command.
    bool transmitting() const { return m_transmit.load(); }
    void setSequence(quint16 rx, quint16 tx); // next numbers to send

    void sendButtons(quint32 word);
    void sendSensors();
    // The sensor values of the next packets; one packet goes at once.
    void setSensorValues(float temperature, float powerRms, float swr, float powerPeak);
    // From the forge socket (the radio's address, another port): one button
    // packet; receive packets at `perSecond` for `ms` (at most 200000, on a
    // thread of their own, numbered from 20000). forgedSent() counts both.
    bool forgeButtons(quint32 word);
    bool forgeReceive(int perSecond, int ms);
    quint64 forgedSent() const { return m_forged.load(); }
    void sendBandScopeFrame(const std::vector<int>& fragments = {}); // empty: 0..15
    // Sends one datagram and waits up to timeoutMs for the next reply (empty: none).
    QByteArray exchange(const QByteArray& datagram, int timeoutMs = 500);
    void send(const QByteArray& datagram);

    // A receive packet (0xFFFE) or transmit request (0xFFFD) with the
    // configured signal. Bytes 0-1, which the host copies back unread,
    // change with the sequence number.
    QByteArray makePacket(quint16 type, quint16 seq, quint8 channels, quint8 rx);
    // The receive tone offset of receiver rx, Hz.
    static double toneOffset(const Config& config, int rx);

    // Where receiver rx (0 or 1) is tuned, Hz (the band's rendering).
    void setReceiverFrequency(int rx, double hz);
    double receiverFrequency(int rx) const;
    // The band scope's centre, Hz, and decimation exponent 0..12.
    void setBandScope(double centreHz, int decimation);
    // Seconds of receiver rx's samples sent since the stream started (with a band).
    double streamTime(int rx) const;
    // The next band-scope frame's 4096 samples as the radio sends them
    // (16-bit values, the in-phase value first), with a band; empty without.
    std::vector<std::pair<qint16, qint16>> makeBandScopeFrame();

    // Captures the audio of every receive reply and the IQ of every transmit
    // reply that carry samples, each as a two-channel 24-bit WAVE file at
    // 39062 Hz (see SimCapture). Empty paths end a capture; the files are
    // complete once the call returns.
    bool startCapture(const QString& rxAudioPath, const QString& txIqPath);
    void stopCapture();

    Stats stats() const;
    Latency latency() const;
    void resetStats();
    QStringList problems() const;     // the first 50 problems, as text

public slots:
    // Wired to the command side: start(rate, receivers) towards host, or stop().
    void onRadioStream(bool started, int rateIndex, int receivers, const QHostAddress& host);

private:
    struct Sent
    {
        qint64 timeNs = 0;
        quint8 header[10] = {};
        bool waiting = false;
        QByteArray packet;           // kept only when a content check is set
    };

    void loop();
    void handleReply(const char* data, int size, qint64 nowNs);
    void sendPacket(quint16 type, quint8 channels, quint8 rx);
    void problem(const QString& text);
    int sendRaw(const char* data, int size);
    void fillSignal(quint8* payload, double& phase, double hz, double rate);
    // The radio's microphone: one real tone, the same value in I and Q.
    void fillTransmit(quint8* payload);

    mutable QMutex m_lock;
    Config m_config;
    // The receive tone's and noise's levels, read by the sending thread.
    std::atomic<double> m_rxToneLevel{0.5};
    std::atomic<double> m_rxNoiseLevel{0.001};
    ContentCheck m_check;
    int m_fd = -1;
    std::thread m_thread;
    int m_forgeFd = -1;
    std::thread m_forgeThread;
    std::atomic<quint64> m_forged{0};
    int sendForged(const char* data, int size);
    std::atomic<bool> m_quit{false};
    std::atomic<quint64> m_turns{0}; // loop turns begun
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_transmit{false};
    std::atomic<qint64> m_pausedUntilNs{0}; // steady clock; nothing is sent before it
    quint16 m_rxSeq = 0, m_txSeq = 0;
    std::vector<Sent> m_rxSent, m_txSent; // indexed by sequence number
    Stats m_stats;
    quint64 m_audioBase[2] = {0, 0}; // receive packets sent and full replies at the start (audio pacing)
    std::vector<double> m_latencyUs;
    QStringList m_problems;
    double m_phase[2] = {0, 0};
    double m_micPhase = 0;
    std::mt19937 m_random;
    std::normal_distribution<double> m_noise{0.0, 1.0};
    // Manual exchange
    QWaitCondition m_replyCond;
    bool m_exchangePending = false;
    quint64 m_outstanding = 0;
    qint64 m_lastReplyNs = 0;
    QByteArray m_lastReply;
    bool m_replyReady = false;
    qint64 m_nextBandScopeNs = 0, m_nextSensorNs = 0;
    std::unique_ptr<SimCapture> m_rxCapture, m_txCapture; // under m_lock
    // The band (under m_lock).
    std::unique_ptr<SimBand::Receiver> m_bandRx[2];
    double m_centreHz[2] = {0, 0};
    double m_bandScopeCentreHz = 40e6;
    int m_bandScopeDecimation = 0;
    std::mt19937 m_bandScopeRandom{7};
    std::vector<std::complex<double>> m_bandSamples;
    void makeBandReceivers();
};
