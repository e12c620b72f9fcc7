#pragma once

#include "TciParser.h"
#include "TciTrxState.h"

#include "Complex.h"
#include "SpinLock.h"
#include "zq_thread_safe_ptr.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>

class AudioClient;
class IQReceiverClient;
class QWebSocket;

namespace Kestrova {

// One accepted TCI connection: its command table, its parser and its private
// state (the connection's own stream settings). Received text goes to the
// parser; every report, answer and notification of the commands leaves as
// one text message. Its IQ and audio clients are attached to the stream
// servers while it is open; their blocks leave as binary frames, and
// transmit audio frames from the program go to its transmitter streams.
// Built and used on the server thread.
class TciControlItem : public QObject
{
    Q_OBJECT
public:
    // A client that leaves more than this unsent (it does not read) is cut.
    static constexpr qint64 MaxUnsentBytes = 16 * 1024 * 1024;
    // While more than this is unsent, whole stream frames are dropped.
    static constexpr qint64 MaxUnsentStreamBytes = 4 * 1024 * 1024;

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
    // Stream frames dropped because the program did not keep up.
    quint64 droppedFrames() const;
    // Bytes the socket holds unsent.
    qint64 unsentBytes();

signals:
    // Every received text message, unchanged.
    void log(const QString& text);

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
    QList<QMetaObject::Connection> m_connections;
    bool m_cut = false;
};

} // namespace Kestrova
