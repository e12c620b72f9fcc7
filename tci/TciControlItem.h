#pragma once

#include "TciParser.h"
#include "TciTrxState.h"

#include "Complex.h"
#include "SpinLock.h"
#include "zq_thread_safe_ptr.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>

class AudioClient;
class IQReceiverClient;
class QTcpSocket;
class QTimer;
class QWebSocket;

namespace Kestrova {

// One accepted TCI connection: its command table, its parser and its private
// state (the connection's own stream settings). Received text goes to the
// parser; every report, answer and notification of the commands leaves as
// one text message. Its IQ and audio clients are attached to the stream
// servers while it is open; their blocks leave as binary frames, and
// transmit audio frames from the program go to its transmitter streams.
// Built and used on the server thread.
//
// What a client may cost is bounded whatever it does. Its unsent bytes,
// whoever wrote them (answers, notifications, stream frames, the pongs the
// WebSocket writes for its pings, close frames), are looked at after every
// write of the connection, after every slice of input and by the server's
// timer (checkUnsent()); above MaxUnsentBytes the connection is cut. Above
// MaxUnsentStreamBytes its receive streams are paused: they refuse the
// device's blocks at once, so a client that does not read costs no
// conversion and no framing; they resume once it has read down to
// ResumeStreamBytes. Input is taken in slices of at most ReadSliceBytes a
// wake-up (larger only for a frame that does not fit, up to the largest
// message), so one busy client gives the others their turn. A close that
// the client does not complete within CloseBoundMs ends in an abort. The
// server pings the client every few seconds (keepAlive()); one that leaves
// MissedPingsToCut pings in a row unanswered is cut, and what it switched
// on is switched off as when it leaves.
class TciControlItem : public QObject
{
    Q_OBJECT
public:
    // A client that leaves more than this unsent (it does not read) is cut.
    static constexpr qint64 MaxUnsentBytes = 16 * 1024 * 1024;
    // While more than this is unsent, whole stream frames are dropped and
    // the receive streams paused ...
    static constexpr qint64 MaxUnsentStreamBytes = 4 * 1024 * 1024;
    // ... until no more than this is left.
    static constexpr qint64 ResumeStreamBytes = MaxUnsentStreamBytes / 2;
    static constexpr qint64 ReadSliceBytes = 64 * 1024;
    static constexpr int CloseBoundMs = 5000;
    static constexpr int MissedPingsToCut = 2;

    // Takes ownership of socket; sends the status dump at once.
    TciControlItem(TciTrxState& state, QWebSocket* socket, QObject* parent = nullptr);
    ~TciControlItem() override;

    // Breaks every connection and closes the socket with code 1000; harmless
    // when repeated.
    void close();

    TciParser& parser();
    TciTrxState& privateState();
    IQReceiverClient& iqClient();
    AudioClient& audioClient();
    // Stream frames dropped, and device blocks refused by paused streams,
    // because the client did not keep up.
    quint64 droppedFrames() const;
    // Transmit frames dropped for their format or rate.
    quint64 refusedTransmitFrames() const { return m_refusedTxFrames.load(); }
    // Bytes the socket holds unsent.
    qint64 unsentBytes();

    // The connection's TCP socket (the WebSocket uses it without owning
    // it): input is then read in slices; largestFrame is the largest frame
    // the WebSocket takes.
    void setTransport(QTcpSocket* tcp, qint64 largestFrame);
    // Cuts the connection when its unsent bytes are over the bound, resumes
    // its streams when they are low again; false once cut.
    bool checkUnsent();
    // One round of the server's keep-alive: cuts a client that has not
    // answered the last MissedPingsToCut pings, else pings it.
    void keepAlive(int intervalMs);
    // Closes a connection whose client has never sent a message, so that a
    // new one gets its place (code 1008).
    void closeSilent();

    // The client's address (an IPv4 address as such, also when it came
    // mapped into IPv6) and port.
    QHostAddress peerAddress() const;
    // Whether the client has sent a text or binary message.
    bool hasSpoken() const;
    // Milliseconds since the connection was accepted.
    qint64 age() const;
    // Neither cut nor closing: it holds a place.
    bool isLive() const;
    // Whether the receive streams are paused for a client that does not read.
    bool streamsPaused() const;

signals:
    // Every received text message, unchanged.
    void log(const QString& text);
    // The connection was cut (it did not read, or did not answer); the item
    // goes at the next turn of the event loop.
    void cut();

public slots:
    void onDisconnected();
    void onSendMessage(const QString& message);
    void onBinaryReceived(const QByteArray& data);
    void onSendIQ(int rx);
    void onSendAudio(int rx);
    void onReceiveAudio(int rx);
    void onStartAudio(uint rx, bool enable);
    void onStartIQ(uint rx, bool enable);

private:
    void setUpStreams();
    void closeStreams();
    void sendIqData(uint rx, const QVector<Kestrova::complex<double>>& samples);
    void sendAudioData(uint rx, const QVector<Kestrova::complex<double>>& samples);
    void sendFrame(const QByteArray& frame, bool droppable);
    // With the socket locked.
    bool checkUnsentLocked(QWebSocket* socket);
    void cutLocked(QWebSocket* socket, const QString& why);
    void pauseStreams(bool paused);
    void onReadSlice();
    void onAboutToClose();
    QString peerText() const;

    TciTrxState& m_trxState;
    TciTrxState m_privateState;
    zq::memory::safe_ptr<QWebSocket, std::mutex> m_socket;
    TciParser m_parser;
    std::unique_ptr<IQReceiverClient> m_iqClient;
    std::unique_ptr<AudioClient> m_audioClient;
    QVector<Kestrova::complex<double>> m_iqBuffer;
    QVector<Kestrova::complex<double>> m_audioBuffer;
    QVector<Kestrova::complex<double>> m_txBuffer;
    QByteArray m_iqFrame;
    QByteArray m_audioFrame;
    QByteArray m_chronoFrame;
    SpinLock m_sendLock;
    std::atomic<quint64> m_droppedFrames{0};
    // Transmit frames in a format or at a rate this connection did not agree on.
    std::atomic<quint64> m_refusedTxFrames{0};
    QList<QMetaObject::Connection> m_connections;
    bool m_cut = false;
    bool m_closing = false;
    bool m_spoken = false;
    bool m_streamsPaused = false;
    QElapsedTimer m_pauseLogged;
    QTcpSocket* m_tcp = nullptr; // the WebSocket's, while it lives
    qint64 m_largestRead = 0;
    int m_unansweredPings = 0;
    bool m_pingOut = false;
    QHostAddress m_peerAddress;
    quint16 m_peerPort = 0;
    QElapsedTimer m_age;
    QTimer* m_closeBound;
};

} // namespace Kestrova
