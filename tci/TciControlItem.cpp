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
{
    qRegisterMetaType<ValueTimeout>("ValueTimeout");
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
    if (socket->bytesToWrite() > MaxUnsentBytes) {
        // The client does not read: cut it rather than buffer without end.
        m_cut = true;
        socket->abort();
    }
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
    return m_droppedFrames.load();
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
    const int n = TciStream::decodeTransmit(data.constData(), data.size(), served, m_txBuffer, rx);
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
        // data stays bounded.
        m_droppedFrames.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    socket->sendBinaryMessage(frame);
}

} // namespace Kestrova
