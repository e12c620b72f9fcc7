#pragma once

#include "QueueConcurrent.h"

#include <QColor>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

class ClusterConnect;

// The DX-cluster client: a thread that owns every cluster connection and
// follows the spot settings page (SpotSettings) through two queues and one
// flag. The page's requests are taken in on the GUI thread and applied by
// the thread's 500 ms pump: new servers, deleted servers, and whether all
// connections are to be open ("Enable"). Each connection's state goes back
// to the page's row, queued to the GUI thread.
//
// Threads: the object itself lives on the GUI thread (addConnect,
// deleteConnect and the page's handlers run there and only touch the queues
// and the atomic flag); the connections, their sockets and the pump live on
// the cluster thread. The thread ends and is joined when the application
// object goes (or at the latest when the process exits).
class ClusterServer : public QThread
{
    Q_OBJECT
public:
    // Milliseconds between two pump ticks.
    static constexpr int PumpIntervalMs = 500;

    // The one client, made on first use; the first call (the main window's
    // construction, GUI thread, after the spot store) starts the thread.
    static ClusterServer* instance();
    ~ClusterServer() override;

    // A server to connect: "host:port:callsign" and its spot colour.
    void addConnect(const QString& address, const QColor& color);
    // A server to remove: "host:port".
    void deleteConnect(const QString& key);
    // All connections open (true) or closed (false); the page's "Enable".
    void setConnectAll(bool on);

    // Ends the thread and waits for it; its connections are closed. Called
    // at shut-down; nothing runs afterwards.
    void stop();

signals:
    // A connection's new state (ClusterConnect::Status), from the cluster
    // thread; the page's row follows it.
    void connectStatusChanged(QString key, int status);

protected:
    void run() override;

private:
    ClusterServer();

    // Cluster thread only.
    void pump();
    void createConnect(const QString& address);
    void removeConnect(const QString& key);
    void onProcessing(bool want);

    Kestrova::QueueConcurrent<QString> m_add;
    Kestrova::QueueConcurrent<QString> m_delete;
    std::atomic<bool> m_connectAll{false};
    // Cluster thread only.
    bool m_applied = false;
    std::vector<std::shared_ptr<ClusterConnect>> m_connections;
};
