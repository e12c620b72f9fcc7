#include "ClusterServer.h"

#include "ClusterConnect.h"
#include "SpotServer.h"
#include "SpotSettings.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>

namespace {

// Sockets must go while the application object and Qt's own statics still
// exist; the post routine runs in QCoreApplication's destructor.
void stopAtExit()
{
    ClusterServer::instance()->stop();
}

} // namespace

ClusterServer* ClusterServer::instance()
{
    static ClusterServer server;
    return &server;
}

ClusterServer::ClusterServer()
{
    if (auto* page = qobject_cast<SpotSettings*>(SpotServer::instance()->options())) {
        connect(page, &SpotSettings::newConnect, this, &ClusterServer::addConnect);
        connect(page, &SpotSettings::deleteConnect, this, &ClusterServer::deleteConnect);
        connect(page, &SpotSettings::allConnect, this, [this] { setConnectAll(true); });
        connect(page, &SpotSettings::allDisconnect, this, [this] { setConnectAll(false); });
        // Emitted on the cluster thread, so queued to the page.
        connect(this, &ClusterServer::connectStatusChanged, page, &SpotSettings::onConnectStatus);
    }
    if (QCoreApplication::instance())
        qAddPostRoutine(stopAtExit);
    start();
}

ClusterServer::~ClusterServer()
{
    stop();
}

void ClusterServer::stop()
{
    quit();
    wait();
}

void ClusterServer::addConnect(const QString& address, const QColor& color)
{
    m_add.push(address + QLatin1Char(':') + QString::number(color.rgb()));
}

void ClusterServer::deleteConnect(const QString& key)
{
    m_delete.push(key);
}

void ClusterServer::setConnectAll(bool on)
{
    m_connectAll = on;
}

void ClusterServer::run()
{
    {
        QTimer timer;
        timer.setInterval(PumpIntervalMs);
        // The timer is the context: the pump runs here, not on the thread
        // this object belongs to.
        connect(&timer, &QTimer::timeout, &timer, [this] { pump(); });
        timer.start();
        exec();
    }
    for (const auto& connection : m_connections)
        connection->close();
    m_connections.clear();
}

void ClusterServer::pump()
{
    using namespace std::chrono_literals;
    QString text;
    while (!m_add.empty()) {
        if (m_add.tryPop(text, 1ms))
            createConnect(text);
    }
    while (!m_delete.empty()) {
        if (m_delete.tryPop(text, 1ms))
            removeConnect(text);
    }
    onProcessing(m_connectAll);
}

void ClusterServer::createConnect(const QString& address)
{
    auto connection = std::make_shared<ClusterConnect>();
    connect(connection.get(), &ClusterConnect::connectStatusChanged, this, &ClusterServer::connectStatusChanged,
            Qt::DirectConnection);
    if (!connection->setAddress(address))
        return;
    m_connections.push_back(connection);
    // With "Enable" off the server is listed, not contacted.
    if (m_applied)
        connection->open(address);
    else
        connection->onConnectStatusChanged(ClusterConnect::Disconnected);
}

void ClusterServer::removeConnect(const QString& key)
{
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if ((*it)->key() == key) {
            (*it)->close();
            m_connections.erase(it);
            return;
        }
    }
}

void ClusterServer::onProcessing(bool want)
{
    if (want == m_applied)
        return;
    m_applied = want;
    for (const auto& connection : m_connections) {
        if (want)
            connection->open(connection->address());
        else
            connection->close();
    }
}
