#include "SkimmerControlKeychain.h"

#include <QCoreApplication>

#include <qt5keychain/keychain.h>

SkimmerControlCredentials* SkimmerControlCredentials::platform()
{
    static SkimmerControlKeychain store;
    return &store;
}

SkimmerControlKeychain::SkimmerControlKeychain(QString service)
    : m_service(std::move(service))
{
}

QString SkimmerControlKeychain::service() const
{
    return m_service.isEmpty() ? QCoreApplication::applicationName() : m_service;
}

void SkimmerControlKeychain::store(const QString& key, const QString& secret, Stored done)
{
    QKeychain::Job* job = nullptr;
    if (secret.isEmpty()) {
        auto* remove = new QKeychain::DeletePasswordJob(service(), &m_context);
        remove->setKey(key);
        job = remove;
    } else {
        auto* write = new QKeychain::WritePasswordJob(service(), &m_context);
        write->setKey(key);
        write->setTextData(secret);
        job = write;
    }
    // Never the library's plain-file fallback.
    job->setInsecureFallback(false);
    ++m_pending;
    QObject::connect(job, &QKeychain::Job::finished, &m_context, [this, done = std::move(done)](QKeychain::Job* j) {
        --m_pending;
        // Removing what was never there leaves the store as wanted.
        const bool ok = j->error() == QKeychain::NoError
                        || (qobject_cast<QKeychain::DeletePasswordJob*>(j) && j->error() == QKeychain::EntryNotFound);
        if (done)
            done(ok, ok ? QString() : j->errorString());
    });
    job->start();
}

void SkimmerControlKeychain::fetch(const QString& key, Fetched done)
{
    auto* job = new QKeychain::ReadPasswordJob(service(), &m_context);
    job->setKey(key);
    job->setInsecureFallback(false);
    ++m_pending;
    QObject::connect(job, &QKeychain::Job::finished, &m_context, [this, done = std::move(done)](QKeychain::Job* j) {
        --m_pending;
        if (!done)
            return;
        switch (j->error()) {
        case QKeychain::NoError:
            done(Found::Secret, static_cast<QKeychain::ReadPasswordJob*>(j)->textData(), QString());
            break;
        case QKeychain::EntryNotFound:
            done(Found::Nothing, QString(), QString());
            break;
        default:
            done(Found::Failed, QString(), j->errorString());
            break;
        }
    });
    job->start();
}
