#include "TelnetClient.h"

#include "Spot.h"
#include "SpotServer.h"
#include "QtWait.h"
#include "Telnet.h"
#include "TelnetPrompt.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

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
        if (ok && std::isfinite(khz)) {
            line.kind = Line::Retune;
            line.hz = khz * 1000.0;
        }
    }
    return line;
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
    m_host = host;
    m_port = port;
    m_callsign = callsign;
    m_password = password;
    m_step = 0;
    m_open = true;
    start(QThread::InheritPriority);
    return true;
}

void TelnetClient::close()
{
    if (!m_open.exchange(false))
        return;
    send(QStringLiteral("SKIMMER/STOP"));
    Qt::qWait(std::chrono::milliseconds(100));
    send(QStringLiteral("SKIMMER/SETT"));
    Qt::qWait(std::chrono::milliseconds(100));
    send(QStringLiteral("BYE"));
    Qt::qWait(std::chrono::milliseconds(100));
    quit();
    wait();
}

void TelnetClient::send(const QString& text)
{
    emit sending(text);
}

void TelnetClient::run()
{
    m_telnet = std::make_shared<Telnet>();
    m_established = false;
    QTimer retry;
    retry.setSingleShot(true);
    retry.setInterval(RetryMs);
    QTcpSocket* socket = m_telnet->socket();

    const auto loggedOut = connect(m_telnet.get(), &Telnet::loggedOut, this, &TelnetClient::onLoggedOut,
                                   Qt::DirectConnection);
    const auto state = connect(
        socket, &QAbstractSocket::stateChanged, this,
        [this, &retry](QAbstractSocket::SocketState s) {
            if (s == QAbstractSocket::ConnectedState) {
                m_established = true;
                return;
            }
            if (s != QAbstractSocket::UnconnectedState && s != QAbstractSocket::ClosingState)
                return;
            m_step = 0;
            if (m_established) {
                // A connection that ran: straight back.
                m_established = s == QAbstractSocket::ClosingState;
                reconnect();
            } else if (s == QAbstractSocket::UnconnectedState && !retry.isActive()) {
                // Refused or unreachable: not in a tight loop.
                retry.start();
            }
        },
        Qt::DirectConnection);
    const auto text = connect(m_telnet.get(), &Telnet::message, this, &TelnetClient::onMessage, Qt::DirectConnection);
    const auto out = connect(this, &TelnetClient::sending, m_telnet.get(), &Telnet::sendData, Qt::QueuedConnection);
    connect(&retry, &QTimer::timeout, this, &TelnetClient::reconnect, Qt::DirectConnection);

    reconnect();
    exec();
    // What close() sent before it ended the loop still goes out.
    QCoreApplication::sendPostedEvents();

    disconnect(loggedOut);
    disconnect(state);
    disconnect(text);
    disconnect(out);
    retry.stop();
    m_telnet->logout();
    m_telnet->close();
    m_telnet.reset();
}

void TelnetClient::reconnect()
{
    if (m_telnet)
        m_telnet->connectToHost(m_host.trimmed(), m_port);
}

void TelnetClient::onLoggedOut()
{
    m_step = 0;
    if (!m_telnet)
        return;
    m_telnet->close();
    m_step = 0;
    reconnect();
}

void TelnetClient::answer(const QString& text)
{
    if (m_telnet)
        m_telnet->sendData(text);
}

void TelnetClient::onMessage(const QString& data)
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
        emit message(data);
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
        SpotServer::instance()->append(Spot(QString(line.callsign), QStringLiteral("LSB"), line.frequency,
                                            SpotServer::instance()->defaultColor(), QStringLiteral("Telnet")));
        break;
    case Line::Retune:
        emit freq(line.hz);
        break;
    case Line::Text:
        break;
    }
    emit message(data);
}
