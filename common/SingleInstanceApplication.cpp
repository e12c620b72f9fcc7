#include "SingleInstanceApplication.h"

#include "Common.h"
#include "SafeSave.h"
#include "TarvWarning.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    SafeSave::makeFolder(settings);
    QString lockPath = settings + "/" + lockName;
    if (!QFileInfo(settings).isDir() || !QFileInfo(settings).isWritable() || !clearNoFileLock(lockPath))
        lockPath = base + ".lock";
    m_lock = new QLockFile(lockPath);
    // A lock held by a live process is never taken over, however old it is;
    // one left behind by a process that died is.
    m_lock->setStaleLockTime(0);
    bool locked = m_lock->tryLock(0);
    if (!locked && m_lock->error() == QLockFile::LockFailedError)
        locked = takeOverDeadLock(lockPath, base + ".socket");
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
        if (m_unclearLock.isEmpty())
            TARV_WARNING() << " The instance lock " << lockPath << " is held by a running instance";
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

bool SingleInstanceApplication::takeOverDeadLock(const QString& lockPath, const QString& socket)
{
    // QLockFile takes over a lock of a dead process on this host; one that
    // names no process (empty: a power loss soon after a start; damaged) or
    // a process of another host is taken over here, as nothing on this host
    // can hold it. One that cannot be read is left, and named.
    const QByteArray name = QFile::encodeName(lockPath);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return m_lock->tryLock(0);
        m_unclearLock = lockPath;
        TARV_WARNING() << " The instance lock " << lockPath << " cannot be read (" << ::strerror(errno)
                       << "): whether another instance runs is not known";
        return false;
    }
    ::close(fd);
    qint64 pid = 0;
    QString host, application;
    bool named = m_lock->getLockInfo(&pid, &host, &application);
    if (!named) {
        // A lock is written just after it is created: one younger than a
        // moment may be another instance's that is starting now.
        const qint64 age = QFileInfo(lockPath).lastModified().msecsTo(QDateTime::currentDateTime());
        if (age >= 0 && age < youngLockMs)
            QThread::msleep(static_cast<unsigned long>(youngLockMs - age));
        if (m_lock->tryLock(0))
            return true;
        named = m_lock->getLockInfo(&pid, &host, &application);
    }
    const QString here = QSysInfo::machineHostName();
    if (named && (host.isEmpty() || host == here))
        return false;
    // An instance of this host answers on its socket whatever its lock says.
    QLocalSocket probe;
    probe.connectToServer(socket);
    if (probe.waitForConnected(500)) {
        TARV_WARNING() << " The instance lock " << lockPath << " names no process of this host, but an instance"
                       << " answers on " << socket;
        return false;
    }
    TARV_WARNING() << " The instance lock " << lockPath
                   << (named ? QStringLiteral(" is of the host %1 (process %2), not of %3").arg(host).arg(pid).arg(here)
                             : QStringLiteral(" names no process (empty or damaged)"))
                   << ": it is taken over";
    return m_lock->removeStaleLockFile() && m_lock->tryLock(0);
}

bool SingleInstanceApplication::clearNoFileLock(const QString& lockPath)
{
    const QByteArray name = QFile::encodeName(lockPath);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || S_ISREG(st.st_mode))
        return true;
    const bool folder = S_ISDIR(st.st_mode);
    const QString kind = folder                  ? QStringLiteral("an empty folder")
                         : S_ISFIFO(st.st_mode) ? QStringLiteral("a FIFO")
                         : S_ISSOCK(st.st_mode) ? QStringLiteral("a socket")
                         : S_ISLNK(st.st_mode)  ? QStringLiteral("a link")
                                                : QStringLiteral("no regular file");
    if ((folder ? ::rmdir(name.constData()) : ::unlink(name.constData())) == 0) {
        TARV_WARNING() << " The instance lock " << lockPath << " was " << kind << ", no lock of any instance:"
                       << " it is taken over";
        return true;
    }
    const int error = errno;
    const int entries = folder ? int(QDir(lockPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot |
                                                              QDir::Hidden | QDir::System).size())
                               : 0;
    TARV_WARNING() << " The instance lock " << lockPath << " is in the way: "
                   << (folder ? QStringLiteral("a folder holding %1 entries").arg(entries) : kind)
                   << " that cannot be removed (" << ::strerror(error) << "); the lock is kept in the runtime"
                   << " folder instead. Remove it to keep the lock beside the settings again";
    return false;
}

QString SingleInstanceApplication::unclearLock() const
{
    return m_unclearLock;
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
