#pragma once

#include <QApplication>
#include <QPointer>

class QLocalServer;
class QLockFile;

// The program's application object. It tells whether another instance is
// running on the same settings folder, whichever copy of the program it
// runs: the first instance holds a lock file in the settings folder
// (lockName; in the user's runtime folder where the settings folder takes no
// file) and listens on a local socket in the runtime folder; a message
// arriving on that socket raises the activation window.
class SingleInstanceApplication : public QApplication
{
    Q_OBJECT
public:
    SingleInstanceApplication(int& argc, char** argv);
    ~SingleInstanceApplication() override;

    // True when another instance held the lock when this one started, or
    // when the lock could not be read (unclearLock()).
    bool isRunning() const;
    // The lock file that could not be read, so that whether another
    // instance runs is not known; empty when it is.
    QString unclearLock() const;

    // The window raised by a message of another instance.
    void setActivationWindow(QWidget* window, bool activateOnMessage = true);
    QWidget* activationWindow() const;

    // The lock file's name in the settings folder.
    static constexpr const char* lockName = "instance.lock";
    // Name shared by every instance on this settings folder.
    static QString instanceKey(const QString& settingsFolder);
    // What is no regular file under the lock's name is no instance's lock:
    // an empty folder, a FIFO, a socket or a link is removed. False, logged
    // with exactly what is in the way, when it stays (a folder holding
    // files); the lock is then kept in the runtime folder.
    static bool clearNoFileLock(const QString& lockPath);

public slots:
    // Shows, raises and activates the activation window.
    void activateWindow();

signals:
    void messageReceived(const QString& message);

private:
    void onNewConnection();
    // Takes over a lock that names no process or one of another host;
    // true when this instance now holds it.
    bool takeOverDeadLock(const QString& lockPath, const QString& socket);

    // A lock that names no process yet is taken over once it is this old.
    static constexpr int youngLockMs = 2000;
    QString m_unclearLock;

    QLockFile* m_lock = nullptr;
    QLocalServer* m_server = nullptr;
    bool m_running = false;
    QPointer<QWidget> m_window;
    bool m_activateOnMessage = false;
};
