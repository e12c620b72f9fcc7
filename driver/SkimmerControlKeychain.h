#pragma once

#include "SkimmerControlCredentials.h"

#include <QObject>
#include <QString>

#include <atomic>

// The skimmer passwords in the desktop's Secret Service (through QtKeychain),
// under the application's name as the service. There is no fallback: when
// no secret service answers, a store or look-up fails and says so. GUI
// thread.
class SkimmerControlKeychain : public SkimmerControlCredentials
{
public:
    // `service` names the entries' owner; empty means the application name.
    explicit SkimmerControlKeychain(QString service = QString());

    void store(const QString& key, const QString& secret, Stored done) override;
    void fetch(const QString& key, Fetched done) override;

    // Requests not answered yet.
    int pending() const { return m_pending.load(); }

private:
    QString service() const;

    QString m_service;
    std::atomic<int> m_pending{0};
    // Parent of the requests on their way: they go with this store (the
    // platform's at the program's end), and no answer comes after it.
    QObject m_context;
};
