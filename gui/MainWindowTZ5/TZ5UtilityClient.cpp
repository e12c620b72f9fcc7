/*
 * Keeps a local socket connected to a named server and passes bytes between it and a Parser, whose
 * signals are forwarded to this object's users. The setters hand changed states to the parser, and
 * the bytes it emits go out through write(). stateChanged() drives the reconnection by starting a
 * timer that calls connect() again.
 */
#include "TZ5UtilityClient.h"

#include "Parser.h"

#include <QTimer>

const char* const TZ5UtilityClient::kServerName = "TZ5Utility";

TZ5UtilityClient::TZ5UtilityClient(QObject* parent)
    : QObject(parent)
    , m_socket(new QLocalSocket(this))
    , m_parser(std::make_unique<Parser>(nullptr))
{
    // The class's own connect() hides QObject's.
    QObject::connect(m_parser.get(), &Parser::soundSdrChanged, this, &TZ5UtilityClient::soundSDR);
    QObject::connect(m_parser.get(), &Parser::soundPcChanged, this, &TZ5UtilityClient::soundPC);
    QObject::connect(m_parser.get(), &Parser::speakerChanged, this, &TZ5UtilityClient::speaker);
    QObject::connect(m_parser.get(), &Parser::bytes, this, &TZ5UtilityClient::write);
    QObject::connect(m_socket, &QLocalSocket::readyRead, this, &TZ5UtilityClient::readyRead);
    QObject::connect(m_socket, &QLocalSocket::stateChanged, this, &TZ5UtilityClient::stateChanged);
    // Comes after the handlers are attached, because a failed first attempt is retried only if
    // stateChanged() hears of it.
    connect();
}

// m_closing is set first, because closing the socket reports state changes that would otherwise
// start a retry and emit signals during destruction.
TZ5UtilityClient::~TZ5UtilityClient()
{
    m_closing = true;
    m_socket->close();
    m_parser.reset();
}

void TZ5UtilityClient::connect()
{
    if (m_closing)
        return;
    m_socket->abort();
    m_socket->connectToServer(QString::fromLatin1(kServerName), QIODevice::ReadWrite);
}

void TZ5UtilityClient::stateChanged(QLocalSocket::LocalSocketState socketState)
{
    if (m_closing)
        return;
    switch (socketState) {
    case QLocalSocket::ConnectedState:
        emit connect(true);
        break;
    // The cast selects the slot connect() over the signal connect(bool).
    case QLocalSocket::UnconnectedState:
        // Bound to this object: the retry never fires once it is gone.
        QTimer::singleShot(kRetryMs, Qt::CoarseTimer, this, static_cast<void (TZ5UtilityClient::*)()>(&TZ5UtilityClient::connect));
        emit connect(false);
        break;
    default:
        emit connect(false);
        break;
    }
}

void TZ5UtilityClient::write(QByteArray data)
{
    if (m_socket->state() != QLocalSocket::ConnectedState)
        return;
    m_socket->write(data);
}

void TZ5UtilityClient::readyRead() { m_parser->addBytes(m_socket->readAll()); }

// Compares with the last state set here, not with the program's reports.
void TZ5UtilityClient::setSoundSDR(bool state)
{
    if (state == m_soundSdr)
        return;
    m_soundSdr = state;
    m_parser->setSoundSDR(state);
}

void TZ5UtilityClient::setSoundPC(bool state)
{
    if (state == m_soundPc)
        return;
    m_soundPc = state;
    m_parser->setSoundPc(state);
}

void TZ5UtilityClient::setSpeaker(bool state)
{
    if (state == m_speaker)
        return;
    m_speaker = state;
    m_parser->setSpeaker(state);
}
