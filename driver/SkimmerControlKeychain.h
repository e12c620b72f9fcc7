#pragma once

#include "SkimmerControlCredentials.h"

#include <QObject>
#include <QString>

#include <atomic>

class QDBusConnection;

// The skimmer passwords in the desktop's Secret Service (through QtKeychain),
// under the application's name as the service. There is no fallback: a
// desktop whose session bus has no secret service (none running and none to
// be started) answers NoStore without asking the library; a store that is
// there and fails says why. GUI thread.
class SkimmerControlKeychain : public SkimmerControlCredentials
{
public:
    // `service` names the entries' owner; empty means the application name.
    explicit SkimmerControlKeychain(QString service = QString());

    void store(const QString& key, const QString& secret, Stored done) override;
    void fetch(const QString& key, Fetched done) override;

    // Requests not answered yet.
    int pending() const { return m_pending.load(); }

    // Whether the session bus (or `bus`) has a password store: one of the
    // services the library talks to, running or to be started on demand.
    static bool storeReachable();
    static bool storeReachable(const QDBusConnection& bus);
    // The reason given with NoStore.
    static QString noStoreReason();

private:
    QString service() const;

    QString m_service;
    std::atomic<int> m_pending{0};
    // Parent of the requests on their way: they go with this store (the
    // platform's at the program's end), and no answer comes after it.
    QObject m_context;
};
