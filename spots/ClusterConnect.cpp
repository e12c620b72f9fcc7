#include "ClusterConnect.h"

#include "Spot.h"
#include "SpotServer.h"
#include "TelnetPrompt.h"
#include "Telnet_2.h"

#include <cmath>

ClusterConnect::Block ClusterConnect::readBlock(const QString& block)
{
    Block result;
    if (SDR::holdsLoginPrompt(block)) {
        result.kind = Block::Login;
        return result;
    }
    if (!block.contains(QLatin1String("dx"), Qt::CaseInsensitive) ||
        !block.contains(QLatin1String("de"), Qt::CaseInsensitive))
        return result;
    // "DX de <spotter>: <kHz> <callsign> <comment...> <time>"
    result.kind = Block::SpotLike;
    const QStringList parts = block.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return result;
    const QStringList words = parts.at(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 3)
        return result;
    bool ok = false;
    const double hz = words.at(0).toDouble(&ok) * 1000.0;
    // Beyond what a 64-bit count of Hz holds (inf and nan included) is no
    // frequency; converting it would be undefined.
    if (!ok || !std::isfinite(hz) || hz < 0.0 || hz >= 18446744073709551616.0)
        return result;
    result.kind = Block::Spot;
    result.hz = static_cast<unsigned long long>(hz);
    result.callsign = words.at(1).toUpper();
    return result;
}

ClusterConnect::ClusterConnect(QObject* parent)
    : QObject(parent)
    , m_telnet(std::make_unique<SDR::Telnet_2>())
{
    connect(m_telnet.get(), &SDR::Telnet_2::message, this, &ClusterConnect::onMessage, Qt::DirectConnection);
    connect(m_telnet.get(), &SDR::Telnet_2::loggedOut, this, &ClusterConnect::onLoggedOut, Qt::DirectConnection);
}

ClusterConnect::~ClusterConnect() = default;

bool ClusterConnect::open(const QString& address)
{
    if (m_open)
        return true;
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
    if (m_host.isEmpty() || m_callsign.isEmpty())
        return false;
    m_open = true;
    m_telnet->connectToHost(m_host.trimmed(), m_port);
    return true;
}

void ClusterConnect::close()
{
    if (!m_open)
        return;
    m_open = false;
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
    const Block read = readBlock(block);
    switch (read.kind) {
    case Block::Other:
        return;
    case Block::Login:
        m_telnet->sendData(m_callsign.trimmed().toUpper());
        onConnectStatusChanged(Authorization);
        return;
    case Block::SpotLike:
        onConnectStatusChanged(Working);
        return;
    case Block::Spot:
        onConnectStatusChanged(Working);
        SpotServer::instance()->append(::Spot(QString(read.callsign), QStringLiteral("LSB"), read.hz,
                                              QColor(m_color), QStringLiteral("Telnet")));
        return;
    }
}

void ClusterConnect::onLoggedOut()
{
    onConnectStatusChanged(Disconnected);
    m_telnet->close();
    if (!m_open)
        return;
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
