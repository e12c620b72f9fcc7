/*
 * Ties the settings page, the shared state and the server thread together. The page's opened and
 * closed signals end in onEnable(), which starts the thread and then blocks on m_listenTried until
 * run() has tried the port, so the outcome is known before it returns. run() writes m_running and
 * m_listenError ahead of that release, and onEnable() reads the error text only after it. A stored
 * "enable" takes the same path through a delayed page->open().
 */
#include "TciManager.h"

#include "Common.h"
#include "CwStateMachine.h"
#include "TciServer.h"
#include "TciSettings.h"

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>

namespace {

const QString GroupTci = QStringLiteral("TCI");
const QString KeyPort = QStringLiteral("port");
const QString KeyEnable = QStringLiteral("enable");
const QString KeyWpm = QStringLiteral("cw_macros_wpm");
const QString KeyDot = QStringLiteral("cw_macros_dot");
const QString KeyDash = QStringLiteral("cw_macros_dash");
const QString KeyDashDot = QStringLiteral("cw_macros_dash_dot_pause");
const QString KeyPause = QStringLiteral("cw_macros_pause");

// An unsigned value of the key; false when it is absent or does not read.
bool readUInt(QSettings* settings, const QString& key, uint* value)
{
    if (!settings->contains(key))
        return false;
    // A value that does not convert leaves 0 in *value, not the caller's default, so a caller has
    // to set its default again on false.
    bool ok = false;
    *value = settings->value(key).toUInt(&ok);
    return ok;
}

} // namespace

TciManager& TciManager::instance()
{
    // The constructor may build the settings page inside this initialisation, so code reached from
    // there must not call instance(): entering the initialisation again is undefined.
    static TciManager INSTANCE;
    return INSTANCE;
}

TciManager::TciManager()
    : QThread(nullptr)
    , m_trxState(true, nullptr)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        settings();
}

TciManager::~TciManager()
{
    stopServer();
}

Kestrova::TciTrxState& TciManager::trxState()
{
    return m_trxState;
}

TciSettings* TciManager::settings()
{
    if (m_settings)
        return m_settings;
    auto* page = new TciSettings(nullptr);
    m_settings = page;

    // A switch of Enable by hand is the user's choice over the delayed one.
    connect(page, &TciSettings::opened, this, [this] {
        m_enablePending = false;
        onEnable(true, m_settings->port());
    }, Qt::DirectConnection);
    connect(page, &TciSettings::closed, this, [this] {
        m_enablePending = false;
        // The port is only passed along; a disable does not look at it.
        onEnable(false, m_port);
    }, Qt::DirectConnection);

    // The state's macro speed and delay show on the page ...
    connect(&m_trxState, &Kestrova::TciTrxState::cwMakrosSpeedChanged, page, &TciSettings::setMacrosSpeed);
    // These keep the default connection type, so a change signalled on the server thread is queued
    // to the page's own thread instead of touching a widget from outside.
    connect(&m_trxState, &Kestrova::TciTrxState::cwMakrosSpeedUpChanged, page, &TciSettings::setMacrosSpeedUp);
    connect(&m_trxState, &Kestrova::TciTrxState::cwMakrosSpeedDownChanged, page, &TciSettings::setMacrosSpeedDown);
    connect(&m_trxState, &Kestrova::TciTrxState::cwMakrosDelayChanged, page, &TciSettings::setMacrosDelayBefore);
    // ... and the page's values drive the state and its keyer.
    connect(page, &TciSettings::macrosDelayBeforeChanged, &m_trxState, &Kestrova::TciTrxState::setCwMakrosDelay,
            Qt::DirectConnection);
    connect(page, &TciSettings::macrosSpeedChanged, &m_trxState, &Kestrova::TciTrxState::setCwMakrosSpeed,
            Qt::DirectConnection);
    // The keyer may be null. The connections take the bare pointer and hold no share of it; Qt
    // drops them when either end is destroyed.
    if (const std::shared_ptr<Kestrova::CwStateMachine> keyer = m_trxState.cwStateMachine()) {
        Kestrova::CwStateMachine* cw = keyer.get();
        connect(page, &TciSettings::macrosDotLengthChanged, cw, &Kestrova::CwStateMachine::setDotLength,
                Qt::DirectConnection);
        connect(page, &TciSettings::macrosDashLengthChanged, cw, &Kestrova::CwStateMachine::setDashLength,
                Qt::DirectConnection);
        connect(page, &TciSettings::macrosDashDotPauseLengthChanged, cw, &Kestrova::CwStateMachine::setSymbolPause,
                Qt::DirectConnection);
        connect(page, &TciSettings::macrosPauseLengthChanged, cw, &Kestrova::CwStateMachine::setCharPause,
                Qt::DirectConnection);
    }
    // Values the state took before the page existed were signalled to nobody, so they are copied
    // once here.
    page->setMacrosSpeed(m_trxState.cwMakrosSpeed());
    page->setMacrosDelayBefore(m_trxState.cwMakrosDelay());
    return page;
}

bool TciManager::isListening() const
{
    return m_running;
}

quint16 TciManager::port() const
{
    return m_port;
}

void TciManager::onEnable(bool enable, quint16 port)
{
    // Enabling while the server runs changes nothing, not even the port: a new port takes effect
    // only after a disable.
    if (enable == m_running)
        return;
    if (!enable) {
        stopServer();
        return;
    }
    m_port = port;
    start(QThread::InheritPriority);
    m_listenTried.acquire();
    if (m_running)
        return;
    // After a failed listen run() skips exec() and returns. The thread must have ended before a
    // later start(), which does nothing on a running thread.
    wait();
    // The thread has ended; the user is told, and Enable no longer claims
    // a server that does not run.
    const QString text = tr("Failed to start TCI server: port %1 cannot be listened on (%2).")
                             .arg(port)
                             .arg(m_listenError);
    qWarning("%s", qPrintable(text));
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (m_enablingFromSettings)
        emit startFailed(text);
    else
        QMessageBox::critical(m_settings, QString::fromLatin1(Common::applicationName), text, QMessageBox::Ok);
    // m_running is already false, so a closed signal from this call ends at the first check of
    // onEnable().
    if (m_settings)
        m_settings->close();
}

void TciManager::stopServer()
{
    if (!isRunning()) {
        m_running = false;
        return;
    }
    quit();
    // Waiting lets run() close and destroy its server first; the destructor also relies on it, as
    // a QThread must not be destroyed while running.
    wait();
    m_running = false;
}

void TciManager::run()
{
    // A local of run(), so the server is built, used and destroyed on this thread.
    Kestrova::TciServer server(m_trxState, nullptr);
    m_running = server.open(m_port);
    m_listenError = m_running ? QString() : server.errorString();
    // Done before the release, while onEnable() still blocks the thread that asked for the start.
    // It reads m_settings and not settings(), which could build a widget on this thread.
    if (m_settings)
        connect(&server, &Kestrova::TciServer::log, m_settings.data(), &TciSettings::addLog, Qt::QueuedConnection);
    m_listenTried.release();
    if (m_running) {
        exec();
        server.close();
    }
}

void TciManager::writeSettings(QSettings* settings)
{
    TciSettings* page = this->settings();
    settings->beginGroup(GroupTci);
    settings->setValue(KeyPort, page->port());
    // Read as on but not switched on yet: still on.
    settings->setValue(KeyEnable, page->isOpen() || m_enablePending);
    settings->setValue(KeyWpm, page->macrosSpeed());
    settings->setValue(KeyDot, page->macrosDotLength());
    settings->setValue(KeyDash, page->macrosDashLength());
    settings->setValue(KeyDashDot, page->macrosDashDotPauseLength());
    settings->setValue(KeyPause, page->macrosPauseLength());
    settings->endGroup();
}

void TciManager::readSettings(QSettings* settings)
{
    TciSettings* page = this->settings();
    settings->beginGroup(GroupTci);
    // Out-of-range ports fall back before the cast below, which would wrap them: 70000 would
    // become 4464.
    uint port = DefaultPort;
    if (!readUInt(settings, KeyPort, &port) || port > 65535)
        port = DefaultPort;
    page->setPort(static_cast<ushort>(port));
    m_enablePending = settings->value(KeyEnable, false).toBool();
    if (m_enablePending) {
        // With page as context the call is dropped if the page goes first. Reading twice arms two
        // timers; the first to fire clears m_enablePending and the second then does nothing.
        QTimer::singleShot(EnableDelayMs, Qt::PreciseTimer, page, [this, page] {
            if (!m_enablePending)
                return;
            m_enablePending = false;
            // Holds just for the open() call: opened is connected directly, so onEnable() runs
            // inside it and reports a failure through startFailed() instead of a box.
            m_enablingFromSettings = true;
            page->open();
            m_enablingFromSettings = false;
        });
    }
    uint value = 0;
    if (readUInt(settings, KeyWpm, &value))
        page->setMacrosSpeed(value);
    if (readUInt(settings, KeyDot, &value))
        page->setMacrosDotLength(value);
    if (readUInt(settings, KeyDash, &value))
        page->setMacrosDashLength(value);
    if (readUInt(settings, KeyDashDot, &value))
        page->setMacrosDashDotPauseLength(value);
    if (readUInt(settings, KeyPause, &value))
        page->setMacrosPauseLength(value);
    settings->endGroup();
}
