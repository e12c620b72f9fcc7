#pragma once

#include "TciTrxState.h"

#include <QPointer>
#include <QSemaphore>
#include <QThread>

#include <atomic>

class QSettings;
class TciSettings;

// The process-wide TCI manager. It owns the shared Kestrova::TciTrxState,
// where the whole application keeps the VFO frequencies, the transmit state
// and the preamplifier value; every caller reaches that state through
// trxState(). It also runs the TCI server on its own thread, switched by the
// Enable box of its settings page. The object is built on first use (no
// parent), on the GUI thread, and destroyed at process exit.
class TciManager : public QThread
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 40001;
    // With "enable" stored true, the server starts this long after the
    // settings are read.
    static constexpr int EnableDelayMs = 2000;

    static TciManager& instance();

    Kestrova::TciTrxState& trxState();
    // The settings page; made on first use, which needs a QApplication (a
    // process without widgets never makes it: the constructor makes it only
    // under a QApplication).
    TciSettings* settings();

    // Whether the server listens.
    bool isListening() const;
    // The port of the last enable.
    quint16 port() const;

    ~TciManager() override;

public slots:
    // Starts or stops the server thread; returns once the start has tried
    // to listen. A failed start is logged with its port and reason, tells
    // the user (a box; startFailed() for the start that "enable" asked for)
    // and unchecks Enable.
    void onEnable(bool enable, quint16 port);
    // Settings group "TCI".
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);

signals:
    // The server "enable" started at the start of the program could not
    // listen: the text names the port and why, for the main window.
    void startFailed(const QString& text);

protected:
    void run() override;

private:
    TciManager();
    TciManager(const TciManager&) = delete;
    TciManager& operator=(const TciManager&) = delete;
    void stopServer();

    QPointer<TciSettings> m_settings;
    // "enable" was read on and the delayed start has not switched it on
    // yet: saved as on meanwhile.
    bool m_enablePending = false;
    // The delayed start of the stored "enable" is switching the server on.
    bool m_enablingFromSettings = false;
    // Why the last start could not listen (written by run() before it
    // releases m_listenTried).
    QString m_listenError;
    std::atomic<bool> m_running{false};
    std::atomic<quint16> m_port{DefaultPort};
    Kestrova::TciTrxState m_trxState;
    // Released by run() once it has tried to listen.
    QSemaphore m_listenTried;
};
