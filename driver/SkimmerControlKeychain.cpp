#include "SkimmerControlKeychain.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>

#include <qt5keychain/keychain.h>

namespace {

// The bus names of the stores the library can use: the Secret Service
// (GNOME Keyring, KeePassXC, newer KWallet) and KWallet's own.
const char* const storeServices[] = {"org.freedesktop.secrets", "org.kde.kwalletd5", "org.kde.kwalletd6"};

} // namespace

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

bool SkimmerControlKeychain::storeReachable()
{
    return storeReachable(QDBusConnection::sessionBus());
}

bool SkimmerControlKeychain::storeReachable(const QDBusConnection& bus)
{
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface* names = bus.interface();
    if (!names)
        return false;
    const QDBusReply<QStringList> startable = names->activatableServiceNames();
    for (const char* service : storeServices) {
        const QString name = QString::fromLatin1(service);
        if (names->isServiceRegistered(name).value() || (startable.isValid() && startable.value().contains(name)))
            return true;
    }
    return false;
}

QString SkimmerControlKeychain::noStoreReason()
{
    return QStringLiteral("no Secret Service on the session bus");
}

void SkimmerControlKeychain::store(const QString& key, const QString& secret, Stored done)
{
    if (!storeReachable()) {
        ++m_pending;
        QTimer::singleShot(0, &m_context, [this, done = std::move(done)] {
            --m_pending;
            if (done)
                done(Kept::NoStore, noStoreReason());
        });
        return;
    }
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
        if (!done)
            return;
        // Removing what was never there leaves the store as wanted.
        if (j->error() == QKeychain::NoError
            || (qobject_cast<QKeychain::DeletePasswordJob*>(j) && j->error() == QKeychain::EntryNotFound))
            done(Kept::Yes, QString());
        else if (j->error() == QKeychain::NoBackendAvailable)
            done(Kept::NoStore, j->errorString());
        else
            done(Kept::Failed, j->errorString());
    });
    job->start();
}

void SkimmerControlKeychain::fetch(const QString& key, Fetched done)
{
    if (!storeReachable()) {
        ++m_pending;
        QTimer::singleShot(0, &m_context, [this, done = std::move(done)] {
            --m_pending;
            if (done)
                done(Found::NoStore, QString(), noStoreReason());
        });
        return;
    }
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
        case QKeychain::NoBackendAvailable:
            done(Found::NoStore, QString(), j->errorString());
            break;
        default:
            done(Found::Failed, QString(), j->errorString());
            break;
        }
    });
    job->start();
}
