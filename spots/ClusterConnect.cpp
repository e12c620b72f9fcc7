#include "ClusterConnect.h"

#include "Spot.h"
#include "SpotServer.h"
#include "TelnetPrompt.h"
#include "Telnet_2.h"

#include <QDebug>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

bool isSpotLine(const QString& text)
{
    return text.contains(QLatin1String("dx"), Qt::CaseInsensitive) &&
           text.contains(QLatin1String("de"), Qt::CaseInsensitive);
}

} // namespace

ClusterConnect::Line ClusterConnect::readLine(const QString& line, bool loggedIn)
{
    Line result;
    // The prompt words come first: a greeting such as "Welcome to the DX
    // cluster node, please enter your call:" holds "dx" and "de" as well.
    // Once the session is logged in they are only words of a spot's comment.
    if (!loggedIn && SDR::holdsLoginPrompt(line)) {
        result.kind = Line::Login;
        return result;
    }
    if (!isSpotLine(line))
        return result;
    // "DX de <spotter>: <kHz> <callsign> <comment...> <time>"
    result.kind = Line::SpotLike;
    // What stood before "DX de" on the line (the rest of a prompt answered
    // before its line ended) is no part of the spot.
    const int from = std::max(0, int(line.indexOf(QLatin1String("dx de"), 0, Qt::CaseInsensitive)));
    const int colon = line.indexOf(QLatin1Char(':'), from);
    if (colon < 0)
        return result;
    const QStringList words = line.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 3)
        return result;
    bool ok = false;
    const double hz = words.at(0).toDouble(&ok) * 1000.0;
    // Beyond what a 64-bit count of Hz holds (inf and nan included) is no
    // frequency; converting it would be undefined.
    if (!ok || !std::isfinite(hz) || hz < 0.0 || hz >= 18446744073709551616.0)
        return result;
    // A callsign no station has (too long, control characters, bytes that
    // were no text) gives no spot.
    if (!::Spot::isCallsign(words.at(1)))
        return result;
    result.kind = Line::Spot;
    result.hz = static_cast<unsigned long long>(hz);
    result.callsign = words.at(1).toUpper();
    return result;
}

QStringList ClusterConnect::takeLines(QString& pending)
{
    QStringList lines;
    int from = 0;
    for (int i = 0; i < pending.size(); ++i) {
        const QChar c = pending.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        if (i > from)
            lines << pending.mid(from, i - from);
        from = i + 1;
    }
    pending.remove(0, from);
    return lines;
}

bool ClusterConnect::isPrompt(const QString& text)
{
    return readLine(text, false).kind == Line::Login;
}

ClusterConnect::ClusterConnect(QObject* parent)
    : QObject(parent)
    , m_telnet(std::make_unique<SDR::Telnet_2>())
    , m_retry(new QTimer(this))
    , m_prompt(new QTimer(this))
    , m_waitShown(new QTimer(this))
{
    m_prompt->setSingleShot(true);
    m_prompt->setInterval(PromptMs);
    connect(m_prompt, &QTimer::timeout, this, &ClusterConnect::onNoPrompt);
    m_waitShown->setSingleShot(true);
    m_waitShown->setInterval(WaitShownMs);
    connect(m_waitShown, &QTimer::timeout, this, [this] {
        if (m_open && m_connected && !m_loggedIn)
            onConnectStatusChanged(WaitingForLogin);
    });
    m_retry->setSingleShot(true);
    // A coarse timer may be 5 % off; the pauses are what the server sees.
    m_retry->setTimerType(Qt::PreciseTimer);
    connect(m_retry, &QTimer::timeout, this, &ClusterConnect::startSession);
    connect(m_telnet.get(), &SDR::Telnet_2::message, this, &ClusterConnect::onMessage, Qt::DirectConnection);
    connect(m_telnet.get(), &SDR::Telnet_2::loggedOut, this, &ClusterConnect::onLoggedOut, Qt::DirectConnection);
    connect(m_telnet.get(), &SDR::Telnet_2::connectionError, this, &ClusterConnect::onConnectionError,
            Qt::DirectConnection);
    connect(m_telnet->socket(), &QTcpSocket::connected, this, &ClusterConnect::onConnected, Qt::DirectConnection);
}

ClusterConnect::~ClusterConnect() = default;

bool ClusterConnect::setAddress(const QString& address)
{
    m_address = address;
    const QStringList parts = address.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return false;
    m_key = parts.at(0) + QLatin1Char(':') + parts.at(1);
    m_host = parts.at(0);
    // Port 0 or one beyond 16 bits would connect nowhere or to another
    // service than the one typed.
    bool portOk = false;
    const uint port = parts.at(1).toUInt(&portOk);
    if (!portOk || port == 0 || port > 65535)
        return false;
    m_port = quint16(port);
    m_callsign = parts.at(2);
    m_color = QColor(QRgb(parts.at(3).toUInt()));
    return !m_host.trimmed().isEmpty() && !m_callsign.trimmed().isEmpty();
}

bool ClusterConnect::open(const QString& address)
{
    if (m_open)
        return true;
    if (!setAddress(address))
        return false;
    m_open = true;
    m_retryMs = RetryFirstMs;
    m_loggedIn = false;
    m_pending.clear();
    m_telnet->connectToHost(m_host.trimmed(), m_port);
    return true;
}

void ClusterConnect::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_retry->stop();
    m_prompt->stop();
    m_waitShown->stop();
    m_telnet->close();
    onConnectStatusChanged(Disconnected);
}

void ClusterConnect::onMessage(const QString& block)
{
    if (!m_open) {
        m_telnet->close();
        onConnectStatusChanged(Disconnected);
        return;
    }
    // A server that still sends its greeting or prompt is not silent.
    if (m_prompt->isActive())
        m_prompt->start();
    m_pending += block;
    for (const QString& line : takeLines(m_pending)) {
        readLineOf(line);
        if (!m_open) {
            m_batch.clear();
            return;
        }
    }
    if (!m_batch.isEmpty()) {
        m_rate.count(m_batch.size(), QStringLiteral("The DX cluster ") + m_key, SpotServer::instance()->maximum());
        SpotServer::instance()->append(std::move(m_batch));
        m_batch.clear();
    }
    // A prompt waits for the answer on its own line; answered, it is done
    // with, and what follows starts a line of its own.
    if (!m_loggedIn && isPrompt(m_pending)) {
        logIn();
        m_pending.clear();
    }
    if (m_pending.size() > PendingMostChars)
        m_pending.clear();
}

void ClusterConnect::readLineOf(const QString& line)
{
    const Line read = readLine(line, m_loggedIn);
    switch (read.kind) {
    case Line::Other:
        return;
    case Line::Login:
        logIn();
        return;
    case Line::SpotLike:
        onConnectStatusChanged(Working);
        return;
    case Line::Spot:
        onConnectStatusChanged(Working);
        m_batch.append(::Spot(QString(read.callsign), QStringLiteral("LSB"), read.hz, QColor(m_color),
                              QStringLiteral("Telnet")));
        return;
    }
}

void ClusterConnect::logIn()
{
    m_prompt->stop();
    m_waitShown->stop();
    m_loggedIn = true;
    m_telnet->sendData(m_callsign.trimmed().toUpper());
    onConnectStatusChanged(Authorization);
}

void ClusterConnect::onConnected()
{
    m_connected = true;
    m_session.start();
    if (m_loggedIn)
        return;
    m_waitShown->start();
    m_prompt->start();
}

void ClusterConnect::onNoPrompt()
{
    if (!m_open || m_loggedIn || !m_connected)
        return;
    qWarning().noquote() << QStringLiteral("The DX cluster %1 sent no login prompt within %2 s; connecting again")
                                .arg(m_key)
                                .arg(PromptMs / 1000);
    // Told as such, not as a server that closed: the state stays until the
    // next attempt.
    onConnectStatusChanged(NoPrompt);
    m_noPrompt = true;
    m_telnet->close();
    m_noPrompt = false;
}

void ClusterConnect::onLoggedOut()
{
    const bool lasted = m_connected && m_session.isValid() && m_session.elapsed() >= SteadySessionMs;
    m_connected = false;
    m_prompt->stop();
    m_waitShown->stop();
    if (!m_noPrompt)
        onConnectStatusChanged(Disconnected);
    m_telnet->close();
    if (!m_open)
        return;
    if (lasted)
        m_retryMs = RetryFirstMs;
    retryLater();
}

void ClusterConnect::onConnectionError(QAbstractSocket::SocketError)
{
    // The end of an established session comes as loggedOut(); here only an
    // attempt that found no server: refused, unreachable, no such host.
    if (!m_open || m_connected)
        return;
    onConnectStatusChanged(Refused);
    retryLater();
}

void ClusterConnect::retryLater()
{
    if (m_retry->isActive())
        return;
    m_retry->start(m_retryMs);
    m_retryMs = std::min(m_retryMs * 2, RetryMostMs);
}

void ClusterConnect::startSession()
{
    if (!m_open)
        return;
    m_loggedIn = false;
    m_pending.clear();
    m_telnet->connectToHost(m_host.trimmed(), m_port);
    onConnectStatusChanged(Connecting);
}

void ClusterConnect::onConnectStatusChanged(int status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit connectStatusChanged(m_key, status);
}
