#include "TciControlItem.h"

#include "AudioClient.h"
#include "AudioReceiverClient.h"
#include "AudioServer.h"
#include "AudioTransmitterClient.h"
#include "IQReceiverChannelClient.h"
#include "IQReceiverClient.h"
#include "IqServer.h"
#include "TciCommandTable.h"
#include "TciStreamHeader.h"
#include "TciParserCommandAbsract.h"
#include "ValueTimeout.h"

#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <memory>

namespace Kestrova {

TciControlItem::TciControlItem(TciTrxState& state, QWebSocket* socket, QObject* parent)
    : QObject(parent)
    , m_trxState(state)
    , m_privateState(false, nullptr)
    , m_socket(std::shared_ptr<QWebSocket>(socket), std::make_shared<std::mutex>())
    , m_iqClient(std::make_unique<IQReceiverClient>())
    , m_audioClient(std::make_unique<AudioClient>())
    , m_closeBound(new QTimer(this))
{
    qRegisterMetaType<ValueTimeout>("ValueTimeout");
    m_age.start();
    bool v4 = false;
    const quint32 ip4 = socket->peerAddress().toIPv4Address(&v4);
    m_peerAddress = v4 ? QHostAddress(ip4) : socket->peerAddress();
    m_peerPort = socket->peerPort();
    m_closeBound->setSingleShot(true);
    m_closeBound->setInterval(CloseBoundMs);
    connect(m_closeBound, &QTimer::timeout, this, [this] {
        std::lock_guard<decltype(m_socket)> lock(m_socket);
        QWebSocket* socket = m_socket.get();
        if (m_cut || socket->state() == QAbstractSocket::UnconnectedState)
            return;
        qInfo("TCI server: %s has not completed the close in %d s (%lld bytes unsent): connection cut",
              qPrintable(peerText()), CloseBoundMs / 1000, socket->bytesToWrite());
        m_cut = true;
        socket->abort();
        emit cut();
    });
    createTciCommands(m_parser, m_trxState, m_privateState, this);
    m_iqBuffer.reserve(8192);
    m_audioBuffer.reserve(8192);
    m_txBuffer.reserve(8192);
    m_iqFrame.reserve(16384);
    m_audioFrame.reserve(16384);
    m_iqBuffer.resize(TciStream::IqBlock);
    m_audioBuffer.resize(2048);
    m_iqClient->setChannels(state.trxCount());
    m_iqClient->setSdrSampleRate(state.sampleRate());
    m_audioClient->setReceivers(state.trxCount());

    m_connections << connect(socket, &QWebSocket::disconnected, this, &TciControlItem::onDisconnected);
    m_connections << connect(socket, &QWebSocket::textMessageReceived, this, [this] { m_spoken = true; });
    m_connections << connect(socket, &QWebSocket::binaryMessageReceived, this, [this] { m_spoken = true; });
    m_connections << connect(socket, &QWebSocket::pong, this, [this] {
        m_pingOut = false;
        m_unansweredPings = 0;
    });
    m_connections << connect(socket, &QWebSocket::aboutToClose, this, &TciControlItem::onAboutToClose);
    // A client that reads again gets its streams back.
    m_connections << connect(socket, &QWebSocket::bytesWritten, this, [this] {
        if (m_streamsPaused)
            checkUnsent();
    });
    m_connections << connect(socket, &QWebSocket::textMessageReceived, &m_parser, &TciParser::processString);
    m_connections << connect(socket, &QWebSocket::textMessageReceived, this, &TciControlItem::log);
    m_connections << connect(&m_parser, &TciParser::message, this, &TciControlItem::onSendMessage);
    m_connections << connect(socket, &QWebSocket::binaryMessageReceived, this, &TciControlItem::onBinaryReceived);
    m_connections << connect(&state, &TciTrxState::trxCountChanged, &m_privateState, &TciTrxState::setTrxCount);
    m_privateState.setTrxCount(state.trxCount());
    setUpStreams();

    m_parser.sendStatus();
}

TciControlItem::~TciControlItem()
{
    // What the client sent before it went is applied: the items its parser
    // still holds and the values held in its commands' cells.
    m_parser.finish();
    close();
    // The commands go before the parser they are attached to.
    qDeleteAll(findChildren<TciParserCommandAbsract*>(QString(), Qt::FindDirectChildrenOnly));
}

void TciControlItem::close()
{
    for (const QMetaObject::Connection& connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    closeStreams();
    std::lock_guard<decltype(m_socket)> lock(m_socket);
    QWebSocket* socket = m_socket.get();
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->close(QWebSocketProtocol::CloseCodeNormal, QString());
}

TciParser& TciControlItem::parser()
{
    return m_parser;
}

TciTrxState& TciControlItem::privateState()
{
    return m_privateState;
}

void TciControlItem::onDisconnected()
{
    deleteLater();
}

void TciControlItem::onSendMessage(const QString& message)
{
    std::lock_guard<decltype(m_socket)> lock(m_socket);
    QWebSocket* socket = m_socket.get();
    if (m_cut || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->sendTextMessage(message);
    checkUnsentLocked(socket);
}

bool TciControlItem::checkUnsent()
{
    std::lock_guard<decltype(m_socket)> lock(m_socket);
    return checkUnsentLocked(m_socket.get());
}

bool TciControlItem::checkUnsentLocked(QWebSocket* socket)
{
    if (m_cut)
        return false;
    const qint64 unsent = socket->bytesToWrite();
    if (unsent > MaxUnsentBytes) {
        // The client does not read: cut it rather than buffer without end.
        cutLocked(socket, QStringLiteral("does not read (%1 bytes unsent)").arg(unsent));
        return false;
    }
    if (m_streamsPaused && unsent <= ResumeStreamBytes)
        pauseStreams(false);
    return true;
}

void TciControlItem::cutLocked(QWebSocket* socket, const QString& why)
{
    m_cut = true;
    qWarning("TCI server: %s %s: connection cut, what it switched on is switched off", qPrintable(peerText()),
             qPrintable(why));
    // The buffers go with the socket; disconnected() deletes the item, and
    // with it what its commands switched on is switched off.
    socket->abort();
    emit cut();
}

void TciControlItem::pauseStreams(bool paused)
{
    if (m_streamsPaused == paused)
        return;
    m_streamsPaused = paused;
    for (unsigned long i = 0; i < m_iqClient->channels(); ++i)
        m_iqClient->channel(i)->setPaused(paused);
    for (unsigned long i = 0; i < m_audioClient->receivers(); ++i)
        m_audioClient->receiver(i)->setPaused(paused);
    // One line for a client that stops reading, not one per pause of a
    // client that reads slowly.
    if (paused && (!m_pauseLogged.isValid() || m_pauseLogged.hasExpired(60000))) {
        m_pauseLogged.start();
        qInfo("TCI server: %s does not read its streams: they are paused until it reads", qPrintable(peerText()));
    }
}

bool TciControlItem::streamsPaused() const
{
    return m_streamsPaused;
}

void TciControlItem::setTransport(QTcpSocket* tcp, qint64 largestFrame)
{
    if (!tcp)
        return;
    m_tcp = tcp;
    // The largest frame with the largest header.
    m_largestRead = std::max<qint64>(ReadSliceBytes, largestFrame + 14);
    tcp->setReadBufferSize(ReadSliceBytes);
    m_connections << connect(tcp, &QObject::destroyed, this, [this] { m_tcp = nullptr; });
    // Queued after the WebSocket's own handling of the same input.
    m_connections << connect(tcp, &QIODevice::readyRead, this, &TciControlItem::onReadSlice, Qt::QueuedConnection);
}

void TciControlItem::onReadSlice()
{
    // The WebSocket has taken what it could of the slice (the pongs for its
    // pings are written by then).
    if (!m_tcp || !checkUnsent())
        return;
    // The WebSocket waits for a whole frame in the buffer: one larger than
    // the slice gets room, up to the largest taken, and the slice is back
    // once it has gone through.
    const qint64 buffered = m_tcp->bytesAvailable();
    const qint64 limit = m_tcp->readBufferSize();
    if (buffered >= limit && limit < m_largestRead)
        m_tcp->setReadBufferSize(m_largestRead);
    else if (limit > ReadSliceBytes && buffered < ReadSliceBytes)
        m_tcp->setReadBufferSize(ReadSliceBytes);
}

void TciControlItem::keepAlive(int intervalMs)
{
    std::lock_guard<decltype(m_socket)> lock(m_socket);
    QWebSocket* socket = m_socket.get();
    if (m_cut || m_closing || socket->state() != QAbstractSocket::ConnectedState)
        return;
    // Counted in rounds, not by the clock: after a round that came late
    // (the thread was held) the answer may still wait unread.
    if (m_pingOut && ++m_unansweredPings >= MissedPingsToCut) {
        cutLocked(socket, QStringLiteral("has not answered a ping for %1 s").arg(MissedPingsToCut * intervalMs / 1000));
        return;
    }
    m_pingOut = true;
    socket->ping();
    checkUnsentLocked(socket);
}

void TciControlItem::closeSilent()
{
    std::lock_guard<decltype(m_socket)> lock(m_socket);
    QWebSocket* socket = m_socket.get();
    if (m_cut || m_closing)
        return;
    qInfo("TCI server: %s has sent nothing in %lld s: closed for a new connection", qPrintable(peerText()),
          m_age.elapsed() / 1000);
    m_closing = true;
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("idle connection closed for a new one"));
}

void TciControlItem::onAboutToClose()
{
    // Whatever closes it, the connection goes within a bound, also when its
    // client reads nothing more (the close frame waits behind what it left).
    m_closing = true;
    closeStreams();
    m_closeBound->start();
}

QHostAddress TciControlItem::peerAddress() const
{
    return m_peerAddress;
}

bool TciControlItem::hasSpoken() const
{
    return m_spoken;
}

qint64 TciControlItem::age() const
{
    return m_age.elapsed();
}

bool TciControlItem::isLive() const
{
    return !m_cut && !m_closing;
}

QString TciControlItem::peerText() const
{
    return QStringLiteral("client %1:%2").arg(m_peerAddress.toString()).arg(m_peerPort);
}

IQReceiverClient& TciControlItem::iqClient()
{
    return *m_iqClient;
}

AudioClient& TciControlItem::audioClient()
{
    return *m_audioClient;
}

quint64 TciControlItem::droppedFrames() const
{
    quint64 dropped = m_droppedFrames.load();
    for (unsigned long i = 0; i < m_iqClient->channels(); ++i)
        dropped += m_iqClient->channel(i)->pausedBlocks();
    for (unsigned long i = 0; i < m_audioClient->receivers(); ++i)
        dropped += m_audioClient->receiver(i)->pausedBlocks();
    return dropped;
}

qint64 TciControlItem::unsentBytes()
{
    std::lock_guard<decltype(m_socket)> lock(m_socket);
    return m_socket.get()->bytesToWrite();
}

// ---- streams -------------------------------------------------------------------------

void TciControlItem::setUpStreams()
{
    IQReceiverClient* iq = m_iqClient.get();
    AudioClient* audio = m_audioClient.get();
    // The rates follow on the thread that changes them.
    m_connections << connect(&m_trxState, &TciTrxState::sampleRateChanged, this,
                             [iq](double rate) { iq->setSdrSampleRate(rate); }, Qt::DirectConnection);
    m_connections << connect(&m_privateState, &TciTrxState::iqOutSampleRateChanged, this,
                             [iq](uint rate) { iq->setTciSampleRate(rate); }, Qt::DirectConnection);
    m_connections << connect(&m_privateState, &TciTrxState::audioSampleRateChanged, this,
                             [audio](uint rate) { audio->setTciSampleRate(rate); }, Qt::DirectConnection);
    m_connections << connect(&m_privateState, &TciTrxState::iqStartChanged, this, &TciControlItem::onStartIQ);
    m_connections << connect(&m_privateState, &TciTrxState::audioStartChanged, this,
                             &TciControlItem::onStartAudio);
    // The streams signal from the task pool and the device's threads.
    const unsigned long count = std::min<unsigned long>(m_trxState.trxCount(), m_iqClient->channels());
    for (unsigned long i = 0; i < count; ++i) {
        m_connections << connect(audio->receiver(i).get(), &AudioReceiverClient::readyRead, this,
                                 &TciControlItem::onSendAudio, Qt::QueuedConnection);
        m_connections << connect(audio->transmitter(i).get(), &AudioTransmitterClient::needSignal, this,
                                 &TciControlItem::onReceiveAudio, Qt::QueuedConnection);
        m_connections << connect(iq->channel(i).get(), &IQReceiverChannelClient::readyRead, this,
                                 &TciControlItem::onSendIQ, Qt::QueuedConnection);
    }
    m_connections << connect(&m_trxState, &TciTrxState::trxChanged, this, [audio](uint trx, bool state) {
        // Audio queued before the switch to transmit is not sent.
        if (state && trx < audio->transmitters())
            audio->transmitter(trx)->clear();
    });
    IqServer::instance()->attach(iq);
    AudioServer::instance()->attach(audio);
}

void TciControlItem::closeStreams()
{
    m_iqClient->close();
    m_audioClient->close();
    IqServer::instance()->detach(m_iqClient.get());
    AudioServer::instance()->detach(m_audioClient.get());
}

void TciControlItem::onBinaryReceived(const QByteArray& data)
{
    const quint32 served = std::min<quint32>(m_trxState.trxCount(), m_audioClient->transmitters());
    quint32 rx = 0;
    TciStream::Refused why = TciStream::Refused::None;
    const int n = TciStream::decodeTransmit(data.constData(), data.size(), served, m_txBuffer, rx,
                                            m_privateState.audioSampleRate(), &why);
    if (why == TciStream::Refused::Format || why == TciStream::Refused::Rate) {
        // Never read as something else: what reached the transmitter would
        // be noise at any level. Told once per connection.
        if (m_refusedTxFrames++ == 0) {
            TciStreamHeader header;
            TciStream::readHeader(data.constData(), data.size(), header);
            qWarning("TCI: %s sends transmit audio in format %u at %u Hz; this connection takes the formats 0 to 3 "
                     "at %u Hz: such frames are dropped",
                     qPrintable(peerText()), header.format, header.sampleRate, m_privateState.audioSampleRate());
        }
        return;
    }
    if (n <= 0)
        return;
    m_audioClient->transmitter(rx)->write(m_txBuffer.constData(), static_cast<unsigned long>(n));
}

void TciControlItem::onSendIQ(int rx)
{
    if (rx < 0 || static_cast<unsigned long>(rx) >= m_iqClient->channels())
        return;
    const std::shared_ptr<IQReceiverChannelClient> channel = m_iqClient->channel(rx);
    m_iqBuffer.resize(TciStream::IqBlock);
    while (channel->read(m_iqBuffer.data(), TciStream::IqBlock))
        sendIqData(static_cast<uint>(rx), m_iqBuffer);
}

void TciControlItem::onSendAudio(int rx)
{
    if (rx < 0 || static_cast<unsigned long>(rx) >= m_audioClient->receivers())
        return;
    const std::shared_ptr<AudioReceiverClient> stream = m_audioClient->receiver(rx);
    const int block = TciStream::audioBlock(m_privateState.audioSampleRate());
    m_audioBuffer.resize(block);
    while (stream->read(m_audioBuffer.data(), static_cast<unsigned long>(block)))
        sendAudioData(static_cast<uint>(rx), m_audioBuffer);
}

void TciControlItem::onReceiveAudio(int rx)
{
    if (rx < 0)
        return;
    TciStream::buildChrono(m_chronoFrame, static_cast<quint32>(rx), m_privateState.audioSampleRate());
    sendFrame(m_chronoFrame, false);
}

void TciControlItem::onStartAudio(uint rx, bool enable)
{
    if (rx >= m_trxState.trxCount() || rx >= m_audioClient->receivers() || rx >= m_audioClient->transmitters())
        return;
    if (enable) {
        m_audioClient->receiver(rx)->open();
        m_audioClient->transmitter(rx)->open();
    } else {
        m_audioClient->receiver(rx)->close();
        m_audioClient->transmitter(rx)->close();
    }
}

void TciControlItem::onStartIQ(uint rx, bool enable)
{
    if (rx >= m_trxState.trxCount() || rx >= m_iqClient->channels())
        return;
    if (enable)
        m_iqClient->channel(rx)->open();
    else
        m_iqClient->channel(rx)->close();
}

void TciControlItem::sendIqData(uint rx, const QVector<Kestrova::complex<double>>& samples)
{
    TciStream::buildSamples(m_iqFrame, TciStream::Iq, rx, m_privateState.iqOutSampleRate(), samples.constData(),
                            samples.size());
    sendFrame(m_iqFrame, true);
}

void TciControlItem::sendAudioData(uint rx, const QVector<Kestrova::complex<double>>& samples)
{
    TciStream::buildSamples(m_audioFrame, TciStream::RxAudio, rx, m_privateState.audioSampleRate(),
                            samples.constData(), samples.size());
    sendFrame(m_audioFrame, true);
}

void TciControlItem::sendFrame(const QByteArray& frame, bool droppable)
{
    SpinLocker sendLocker(m_sendLock);
    std::lock_guard<decltype(m_socket)> lock(m_socket);
    QWebSocket* socket = m_socket.get();
    if (m_cut || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (droppable && socket->bytesToWrite() > MaxUnsentStreamBytes) {
        // A program that does not keep up loses whole frames, so the unsent
        // data stays bounded, and its streams stop working for nothing.
        m_droppedFrames.fetch_add(1, std::memory_order_relaxed);
        pauseStreams(true);
        return;
    }
    socket->sendBinaryMessage(frame);
    checkUnsentLocked(socket);
}

} // namespace Kestrova
