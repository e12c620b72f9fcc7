#include "TelnetClient.h"

#include "Spot.h"
#include "SpotServer.h"
#include "Telnet.h"
#include "TelnetPrompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The largest frequency a spot can hold, in kHz (an unsigned 64-bit Hz).
constexpr double kMaxSpotKhz = 1.8e16;

} // namespace

TelnetClient::TelnetClient(QObject* parent)
    : QThread(parent)
{
}

TelnetClient::~TelnetClient()
{
    close();
    wait();
}

TelnetClient::Line TelnetClient::parse(const QString& data)
{
    Line line;
    const QString lower = data.toLower();
    if (lower.contains(QLatin1String("dx")) && lower.contains(QLatin1String("de"))) {
        const QStringList parts = lower.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (parts.size() != 2) {
            line.kind = Line::Dropped;
            return line;
        }
        const QStringList words = parts.at(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() < 3) {
            line.kind = Line::Dropped;
            return line;
        }
        bool ok = false;
        const double khz = words.at(0).toDouble(&ok);
        // A frequency no spot can hold counts as no number.
        if (ok && std::isfinite(khz) && khz >= 0.0 && khz < kMaxSpotKhz) {
            line.kind = Line::Spot;
            line.frequency = static_cast<unsigned long long>(khz * 1000.0);
            line.callsign = words.at(1).toUpper();
        }
        return line;
    }

    static const QRegularExpression unwanted(QStringLiteral("[^0-9A-Za-z. ]"));
    QString kept = data;
    kept.remove(unwanted);
    const QStringList words = kept.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() == 9 || words.size() == 10) {
        bool ok = false;
        const double khz = words.last().toDouble(&ok);
        // A number that is finite in kHz can still overflow in Hz.
        if (ok && std::isfinite(khz) && std::isfinite(khz * 1000.0)) {
            line.kind = Line::Retune;
            line.hz = khz * 1000.0;
        }
    }
    return line;
}

QStringList TelnetClient::LineCutter::feed(const QString& piece)
{
    QStringList lines;
    m_rest += piece;
    int from = 0;
    int end;
    while ((end = m_rest.indexOf(QLatin1Char('\n'), from)) >= 0) {
        int length = end - from;
        if (length > 0 && m_rest.at(end - 1) == QLatin1Char('\r'))
            --length;
        if (length > 0)
            lines << m_rest.mid(from, length);
        from = end + 1;
    }
    m_rest.remove(0, from);
    while (m_rest.size() > MaxLine) {
        lines << m_rest.left(MaxLine);
        m_rest.remove(0, MaxLine);
    }
    return lines;
}

QString TelnetClient::LineCutter::takeRest()
{
    QString rest = m_rest;
    m_rest.clear();
    if (rest.endsWith(QLatin1Char('\r')))
        rest.chop(1);
    return rest;
}

bool TelnetClient::open(const QString& host, quint16 port, const QString& callsign, const QString& password)
{
    if (isOpen())
        close();
    if (host.isEmpty()) {
        QMessageBox::warning(nullptr, QCoreApplication::applicationName() + QStringLiteral("  CW Skimmer"),
                             tr("Localhost name is missing, please enter localhost address!"));
        return false;
    }
    // A thread that outlived the bound of the last close() ends first.
    wait();
    m_host = host;
    m_port = port;
    m_callsign = callsign;
    m_password = password;
    m_step = 0;
    m_closing = false;
    m_open = true;
    start(QThread::InheritPriority);
    return true;
}

void TelnetClient::close()
{
    if (!m_open.exchange(false))
        return;
    // The client's thread sends the log-off lines and ends its loop; this
    // thread only waits, and not for long.
    m_closing = true;
    emit closing();
    if (!wait(CloseMs))
        qWarning().noquote() << QStringLiteral("TelnetClient::close(): the connection to %1:%2 did not end within "
                                               "%3 ms; it ends by itself")
                                    .arg(m_host.trimmed())
                                    .arg(m_port)
                                    .arg(CloseMs);
}

void TelnetClient::send(const QString& text)
{
    emit sending(text);
}

void TelnetClient::run()
{
    m_telnet = std::make_shared<Telnet>();
    m_established = false;
    m_loggingOff = false;
    m_retryMs = RetryMs;
    m_lines.clear();
    QTimer retry;
    retry.setSingleShot(true);
    QTimer rest;
    rest.setSingleShot(true);
    rest.setInterval(RestMs);
    m_retry = &retry;
    m_rest = &rest;
    QTcpSocket* socket = m_telnet->socket();

    const auto loggedOut = connect(m_telnet.get(), &Telnet::loggedOut, this, &TelnetClient::onLoggedOut,
                                   Qt::DirectConnection);
    const auto state = connect(
        socket, &QAbstractSocket::stateChanged, this,
        [this](QAbstractSocket::SocketState s) {
            if (s == QAbstractSocket::ConnectedState) {
                m_established = true;
                return;
            }
            if (s != QAbstractSocket::UnconnectedState && s != QAbstractSocket::ClosingState)
                return;
            m_step = 0;
            m_established = false;
            scheduleReconnect();
        },
        Qt::DirectConnection);
    const auto text = connect(m_telnet.get(), &Telnet::message, this, &TelnetClient::onData, Qt::DirectConnection);
    const auto out = connect(this, &TelnetClient::sending, m_telnet.get(), &Telnet::sendData, Qt::QueuedConnection);
    const auto off = connect(this, &TelnetClient::closing, m_telnet.get(), [this] { logOff(); }, Qt::QueuedConnection);
    connect(&retry, &QTimer::timeout, this, &TelnetClient::reconnect, Qt::DirectConnection);
    connect(&rest, &QTimer::timeout, this, &TelnetClient::takeRest, Qt::DirectConnection);

    reconnect();
    // A close() that came before the connection above was made.
    if (m_closing.load())
        QMetaObject::invokeMethod(m_telnet.get(), [this] { logOff(); }, Qt::QueuedConnection);
    exec();
    // What was sent before the loop ended still goes out.
    QCoreApplication::sendPostedEvents();

    disconnect(loggedOut);
    disconnect(state);
    disconnect(text);
    disconnect(out);
    disconnect(off);
    retry.stop();
    rest.stop();
    m_telnet->logout();
    m_telnet->close();
    m_telnet.reset();
    m_retry = nullptr;
    m_rest = nullptr;
}

void TelnetClient::reconnect()
{
    if (!m_telnet || m_loggingOff)
        return;
    emit connecting();
    m_telnet->connectToHost(m_host.trimmed(), m_port);
}

void TelnetClient::scheduleReconnect()
{
    if (!m_retry || m_loggingOff || m_retry->isActive())
        return;
    m_retry->start(m_retryMs);
    // An attempt that hears nothing from the server makes the next pause
    // longer; one that does (onData) makes it short again.
    m_retryMs = std::min(2 * m_retryMs, int(MaxRetryMs));
}

void TelnetClient::logOff()
{
    if (m_loggingOff || !m_telnet)
        return;
    m_loggingOff = true;
    if (m_retry)
        m_retry->stop();
    const bool connected = m_telnet->socket()->state() == QAbstractSocket::ConnectedState;
    if (!connected) {
        // Nothing would go out.
        quit();
        return;
    }
    const QStringList lines{QStringLiteral("SKIMMER/STOP"), QStringLiteral("SKIMMER/SETT"), QStringLiteral("BYE")};
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i);
        QTimer::singleShot(i * LogOffGapMs, m_telnet.get(), [this, line] { answer(line); });
    }
    QTimer::singleShot(lines.size() * LogOffGapMs, m_telnet.get(), [this] { quit(); });
}

void TelnetClient::onLoggedOut()
{
    m_step = 0;
    m_lines.clear();
    if (!m_telnet)
        return;
    m_telnet->close();
    m_step = 0;
    scheduleReconnect();
}

void TelnetClient::onData(const QString& piece)
{
    // The server answered: the next pause is a short one again.
    m_retryMs = RetryMs;
    for (const QString& line : m_lines.feed(piece))
        readLine(line);
    flushSpots();
    if (m_lines.rest().isEmpty()) {
        if (m_rest)
            m_rest->stop();
        return;
    }
    // A prompt ends no line; the login answers it at once.
    const QString& rest = m_lines.rest();
    if (m_step <= 1
        && (SDR::holdsLoginPrompt(rest) || rest.contains(QLatin1String("password"), Qt::CaseInsensitive))) {
        takeRest();
        return;
    }
    if (m_rest)
        m_rest->start();
}

void TelnetClient::takeRest()
{
    if (m_rest)
        m_rest->stop();
    const QString rest = m_lines.takeRest();
    if (!rest.isEmpty())
        readLine(rest);
    flushSpots();
}

void TelnetClient::flushSpots()
{
    if (m_batch.isEmpty())
        return;
    SpotServer* store = SpotServer::instance();
    m_rate.count(m_batch.size(), QStringLiteral("The CW Skimmer %1:%2").arg(m_host.trimmed()).arg(m_port),
                 store->maximum());
    store->append(std::move(m_batch));
    m_batch.clear();
}

void TelnetClient::report(const QString& text)
{
    emit message(text);
    log(text);
}

void TelnetClient::log(const QString& line)
{
    bool first = false;
    {
        QMutexLocker lock(&m_logLock);
        first = m_log.isEmpty() && m_logDropped == 0;
        m_log.append(line);
        if (m_log.size() > LogKept) {
            m_log.removeFirst();
            ++m_logDropped;
        }
    }
    if (first)
        emit logWaiting();
}

QStringList TelnetClient::takeLog()
{
    QMutexLocker lock(&m_logLock);
    QStringList lines;
    lines.swap(m_log);
    if (m_logDropped > 0) {
        lines.prepend(tr("(%1 lines not shown: the server sent them faster than the log shows them)")
                          .arg(m_logDropped));
        m_logDropped = 0;
    }
    return lines;
}

void TelnetClient::answer(const QString& text)
{
    if (m_telnet)
        m_telnet->sendData(text);
}

void TelnetClient::onMessage(const QString& data)
{
    readLine(data);
    flushSpots();
}

void TelnetClient::readLine(const QString& data)
{
    switch (m_step) {
    case 0:
        if (SDR::holdsLoginPrompt(data)) {
            answer(m_callsign.trimmed());
            m_step = 1;
            return;
        }
        break;
    case 1:
        if (SDR::holdsLoginPrompt(data)) {
            answer(m_callsign.trimmed());
            return;
        }
        if (data.contains(QLatin1String("password"), Qt::CaseInsensitive))
            answer(m_password.trimmed());
        else
            answer(QStringLiteral("SKIMMER/START"));
        m_step = 2;
        emit authorized();
        return;
    case 2:
        report(data);
        m_step = 3;
        return;
    default:
        break;
    }
    handle(data);
}

void TelnetClient::handle(const QString& data)
{
    const Line line = parse(data);
    switch (line.kind) {
    case Line::Dropped:
        return;
    case Line::Spot:
        m_batch.append(Spot(QString(line.callsign), QStringLiteral("LSB"), line.frequency,
                            SpotServer::instance()->defaultColor(), QStringLiteral("Telnet")));
        break;
    case Line::Retune:
        emit freq(line.hz);
        break;
    case Line::Text:
        break;
    }
    report(data);
}
