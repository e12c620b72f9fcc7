#include "SingleInstanceApplication.h"

#include "Common.h"
#include "TarvWarning.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QWidget>

namespace {
QString runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}
} // namespace

SingleInstanceApplication::SingleInstanceApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // Instances on one settings folder would overwrite each other's
    // settings, whichever copy of the program they run: the lock is the
    // folder's. Where the folder takes no file the lock stays in the runtime
    // folder, under the settings folder's name.
    const QString settings = Common::settingsPath();
    const QString base = runtimeFolder() + "/" + instanceKey(settings);
    QDir().mkpath(settings);
    QString lockPath = settings + "/" + lockName;
    if (!QFileInfo(settings).isDir() || !QFileInfo(settings).isWritable())
        lockPath = base + ".lock";
    m_lock = new QLockFile(lockPath);
    // A lock held by a live process is never taken over, however old it is;
    // one left behind by a process that died is.
    m_lock->setStaleLockTime(0);
    bool locked = m_lock->tryLock(0);
    if (!locked && m_lock->error() != QLockFile::LockFailedError && lockPath != base + ".lock") {
        delete m_lock;
        lockPath = base + ".lock";
        m_lock = new QLockFile(lockPath);
        m_lock->setStaleLockTime(0);
        locked = m_lock->tryLock(0);
    }
    if (locked) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        const QString socket = base + ".socket";
        QLocalServer::removeServer(socket);
        if (m_server->listen(socket))
            connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceApplication::onNewConnection);
        else
            TARV_WARNING() << " Failed to listen on " << socket << ": " << m_server->errorString();
    } else if (m_lock->error() == QLockFile::LockFailedError) {
        m_running = true;
    } else {
        TARV_WARNING() << " Failed to create the instance lock " << lockPath;
    }
}

SingleInstanceApplication::~SingleInstanceApplication()
{
    delete m_server;
    m_server = nullptr;
    delete m_lock;
}

bool SingleInstanceApplication::isRunning() const
{
    return m_running;
}

void SingleInstanceApplication::setActivationWindow(QWidget* window, bool activateOnMessage)
{
    m_window = window;
    m_activateOnMessage = activateOnMessage;
}

QWidget* SingleInstanceApplication::activationWindow() const
{
    return m_window;
}

QString SingleInstanceApplication::instanceKey(const QString& settingsFolder)
{
    const QByteArray digest = QCryptographicHash::hash(settingsFolder.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(Common::applicationName) + "-" + QString::fromLatin1(digest.toHex().left(16));
}

void SingleInstanceApplication::activateWindow()
{
    if (!m_window)
        return;
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SingleInstanceApplication::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            const QString message = QString::fromUtf8(socket->readAll());
            emit messageReceived(message);
            if (m_activateOnMessage)
                activateWindow();
        });
    }
}
