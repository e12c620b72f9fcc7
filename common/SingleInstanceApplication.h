#pragma once

#include <QApplication>
#include <QPointer>

class QLocalServer;
class QLockFile;

// The program's application object. It tells whether another instance of
// the same program file is running: the first instance holds a lock file in
// the user's runtime folder and listens on a local socket beside it; a
// message arriving on that socket raises the activation window. Instances of
// different program files (another installation) do not see each other.
class SingleInstanceApplication : public QApplication
{
    Q_OBJECT
public:
    SingleInstanceApplication(int& argc, char** argv);
    ~SingleInstanceApplication() override;

    // True when another instance held the lock when this one started.
    bool isRunning() const;

    // The window raised by a message of another instance.
    void setActivationWindow(QWidget* window, bool activateOnMessage = true);
    QWidget* activationWindow() const;

    // Name shared by every instance of this program file.
    static QString instanceKey(const QString& programPath);

public slots:
    // Shows, raises and activates the activation window.
    void activateWindow();

signals:
    void messageReceived(const QString& message);

private:
    void onNewConnection();

    QLockFile* m_lock = nullptr;
    QLocalServer* m_server = nullptr;
    bool m_running = false;
    QPointer<QWidget> m_window;
    bool m_activateOnMessage = false;
};
