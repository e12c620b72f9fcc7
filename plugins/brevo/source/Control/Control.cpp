/*
 * Runs one CAT channel of a serial port. The thread's run() opens and reads the port, and
 * readBytes() cuts the bytes into commands and answers them from a cache that the bus setters
 * fill, under m_lock. The object itself, its options page and the PTT and foot-switch ports belong
 * to the GUI thread, where a 2 ms timer polls those two ports and hands on the sets left in the
 * pending fields. The CAT port's own lines are polled from the line timer's thread, so m_portLock
 * guards the port pointer and atomics carry the line states.
 */
#include "Control.h"

#include "CwKeyControlAbstract.h"
#include "DeviceManagerAbstract.h"
#include "HighResTimer.h"
#include "Options.h"
#include "SerialPortControl.h"
#include "tarvCommand.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QSerialPort>
#include <QSettings>
#include <QTextBrowser>
#include <QTimer>
#include <QTimerEvent>

#include <cmath>
#include <cstdio>

#include <poll.h>
#include <sys/ioctl.h>

namespace {

// Reads the modem lines straight from the descriptor. A closed port or a failed call gives 0,
// which the callers take as both lines off, so a line that was keying is released.
quint32 systemPinout(QSerialPort* port)
{
    int bits = 0;
    const int fd = int(port->handle());
    if (fd < 0 || ::ioctl(fd, TIOCMGET, &bits) != 0)
        return 0;
    quint32 pins = 0;
    if (bits & TIOCM_CTS)
        pins |= QSerialPort::ClearToSendSignal;
    if (bits & TIOCM_DSR)
        pins |= QSerialPort::DataSetReadySignal;
    return pins;
}

bool systemOpen(QSerialPort* port)
{
    return port->open(QIODevice::ReadWrite);
}

// The three hooks are atomic because run() and onSerialPortPins() load them outside the GUI
// thread. A null warning sink stands for the program's own message boxes.
std::atomic<Control::PinoutReader> g_pinoutReader{&systemPinout};
std::atomic<Control::PortOpener> g_portOpener{&systemOpen};
std::atomic<Control::WarningSink> g_warningSink{nullptr};

// A connection the channel cannot work without.
void mustConnect(const QMetaObject::Connection& connection)
{
    if (!connection)
        qFatal("%s: CHECKED_CONNECT failed", Q_FUNC_INFO);
}

// Line selector items: "None", "DTR" (arrives as DSR), "RTS" (arrives as CTS).
constexpr int kLineDtr = 1;
// Item 0, "None", matches neither constant, so a selector left there keys nothing.
constexpr int kLineRts = 2;

// Sources of the CW key service.
constexpr uint kSourceCat = 2;
constexpr uint kSourcePtt = 3;
constexpr uint kSourceFoot = 4;

// The timer ticks every 2 ms, so about ten ticks share one hand-over, and a peer that tunes
// quickly causes at most about 50 frequency sets a second for each VFO.
constexpr int kPushIntervalMs = 20;

// Errors of an open CAT port within kErrorWindowMs that count as its loss
// even without a hang-up: a line that fails on every read (a hang-up makes
// thousands a second; what passes, a few).
constexpr int kErrorWindowMs = 1000;
constexpr int kErrorsForLoss = 1000;

// The far end hung up (a pseudo-terminal pair ended, an adapter unplugged)
// or the descriptor is no longer good.
bool lineHungUp(QSerialPort* port)
{
    const int fd = int(port->handle());
    if (fd < 0)
        return true;
    // A timeout of 0 asks without waiting, and poll() reports a hang-up or a bad descriptor even
    // though only POLLIN is requested. If poll() itself fails, the line counts as still there, and
    // the number of errors decides about the loss.
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    return p.revents & (POLLHUP | POLLERR | POLLNVAL);
}

void updateText(QComboBox* box)
{
    // An item set to the text it already has reports no change, hence the detour over blanks. The
    // current index stays as it is, so the handlers of the line selectors are not called.
    for (int i = 0; i < box->count(); ++i) {
        const QString text = box->itemText(i);
        box->setItemText(i, QStringLiteral("  "));
        box->setItemText(i, text);
    }
}

QWidget* shownMainWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible() && window->inherits("QMainWindow"))
            return window;
    }
    return nullptr;
}

// Shows the box without waiting for its answer (with
// TARVOS2_TEST_PRINT_MESSAGES set, prints its text instead).
void showWarning(const QString& title, const QString& text)
{
    if (qEnvironmentVariableIsSet("TARVOS2_TEST_PRINT_MESSAGES")) {
        std::fprintf(stderr, "test seam: message %s\n", text.trimmed().toUtf8().constData());
        std::fflush(stderr);
        return;
    }
    // Without a visible main window there is no parent, and the box blocks the whole application
    // instead of one window. It is shown without a nested event loop and deletes itself when
    // closed, since nobody keeps the pointer.
    QWidget* window = shownMainWindow();
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->show();
}

// Holds the warnings given while the program starts until its main window
// shows: a box opened then would hold the start up, before the window.
class PendingWarnings : public QObject
{
public:
    static void add(const QString& title, const QString& text)
    {
        // One collector serves all early warnings. It is created with the first of them, watches
        // the application's events, and resets this pointer when it is destroyed, so that a later
        // warning can create another.
        static PendingWarnings* pending = nullptr;
        if (!pending) {
            pending = new PendingWarnings;
            qApp->installEventFilter(pending);
            QObject::connect(pending, &QObject::destroyed, [] { pending = nullptr; });
        }
        pending->m_warnings.append({title, text});
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A QMainWindow embedded in another widget is no window of its own and does not end the
        // wait.
        if (event->type() == QEvent::Show && watched->isWidgetType() && watched->inherits("QMainWindow")
            && static_cast<QWidget*>(watched)->isWindow()) {
            qApp->removeEventFilter(this);
            // After the show has ended.
            QTimer::singleShot(0, qApp, [warnings = m_warnings] {
                for (const auto& [title, text] : warnings)
                    showWarning(title, text);
            });
            m_warnings.clear();
            deleteLater();
        }
        // False lets the event go on to its receiver; the filter only watches.
        return false;
    }

private:
    QList<QPair<QString, QString>> m_warnings;
};

} // namespace

void Control::setPinoutReader(PinoutReader reader)
{
    // Null brings the system's own function back; setPortOpener() does the same.
    g_pinoutReader.store(reader ? reader : &systemPinout);
}

void Control::setPortOpener(PortOpener opener)
{
    g_portOpener.store(opener ? opener : &systemOpen);
}

void Control::setWarningSink(WarningSink sink)
{
    g_warningSink.store(sink);
}

QStringList Control::portNames()
{
    // The system's ports come first, then the names from the environment variable, split at
    // colons: "/dev/pts/3:/dev/pts/4" adds two entries. A name already in the list is not added
    // again, and empty pieces are skipped.
    SerialPortControl lister;
    QStringList names = lister.devices();
    const QString extra = qEnvironmentVariable("TARVOS2_CAT_PORTS");
    for (const QString& name : extra.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!names.contains(name))
            names << name;
    }
    return names;
}

int Control::getIndex(QComboBox* list, const QString& text)
{
    if (!list)
        return -1;
    // The first item with exactly this text wins; -1 stands for no match, as it does for no list.
    for (int i = 0; i < list->count(); ++i) {
        if (list->itemText(i) == text)
            return i;
    }
    return -1;
}

Control::Control(quint32 channel, tarvCommand* bus, QObject* parent)
    : QThread(parent)
    , m_channel(channel)
    , m_bus(bus)
{
    connectBus();
    createObjects();
    // The 2 ms timer runs while a port is open (keepPolling).
    m_pushClock.start();
    // m_transmitClock is not started here. applyPending() reads an invalid clock as "nothing keyed
    // yet", so the first transmit request goes through without waiting for an interval.
    m_readClock.start();
}

Control::~Control()
{
    // The order matters: the timer stops before the ports it polls go away, the key service is
    // dropped before the lines fall, and the CAT thread has ended before the members it uses are
    // destroyed. wait() has no time limit, so a port whose open blocks holds the destructor until
    // that call returns.
    m_timer.stop();
    if (m_catEnableConnection)
        disconnect(m_catEnableConnection);
    m_manager = nullptr;
    m_managerKeys.store(nullptr);
    if (m_catOpen.load()) {
        m_catOpen.store(false);
        quit();
        wait();
    }
    if (m_pttOpen.exchange(false) && !m_ports.isEmpty())
        m_ports.at(PttSlot - 1)->close();
    if (m_footOpen.exchange(false) && m_ports.size() > 1)
        m_ports.at(FootSlot - 1)->close();
    // A late open that was given up ends by itself; it is waited for.
    if (isRunning()) {
        quit();
        wait();
    }
    removeObjects();
    delete m_page.data();
}

void Control::connectBus()
{
    // The setters connected here write the cache that commands read on the CAT thread, so each
    // value is guarded by m_lock or atomic. The bus speaks for all channels: apart from power, CW
    // speed, break-in delay and monitor level, a setter drops a report whose index is not
    // m_channel.
    tarvCommand* b = m_bus;
    mustConnect(connect(b, QOverload<bool>::of(&tarvCommand::sStart), this, &Control::setStart));
    mustConnect(connect(b, &tarvCommand::sRxVfo, this, &Control::setVfo));
    mustConnect(connect(b, &tarvCommand::sRxMode, this, &Control::setMode));
    mustConnect(connect(b, &tarvCommand::sRxAgcMode, this, &Control::setAgcMode));
    mustConnect(connect(b, &tarvCommand::sRxAgcGain, this, &Control::setAgcGain));
    mustConnect(connect(b, &tarvCommand::sCwSpeed, this, &Control::setCwSpeedFromBus));
    mustConnect(connect(b, &tarvCommand::sCwBreakInValue, this, &Control::setCwBreakInFromBus));
    mustConnect(connect(b, &tarvCommand::sTxMicGain, this, &Control::setMicGain));
    mustConnect(connect(b, &tarvCommand::sMox, this, &Control::setTrxMode));
    mustConnect(connect(b, &tarvCommand::sRxVolume, this, &Control::setVolume));
    mustConnect(connect(b, &tarvCommand::sTxMonValue, this, &Control::setMonitor));
    mustConnect(connect(b, &tarvCommand::sRxFilter, this, &Control::setFilter));
    mustConnect(connect(b, &tarvCommand::sRxNB1, this, &Control::setNb1Enable));
    mustConnect(connect(b, &tarvCommand::sRxNB1Level, this, &Control::setNb1Level));
    mustConnect(connect(b, &tarvCommand::sRxNR, this, &Control::setNrEnable));
    mustConnect(connect(b, &tarvCommand::sTxDrive, this, &Control::setDrive));
    mustConnect(connect(b, &tarvCommand::sTxComp, this, &Control::setCompressor));
    mustConnect(connect(b, &tarvCommand::sRxSqlLevel, this, &Control::setSqlLevel));
    mustConnect(connect(b, &tarvCommand::sRxRitEnable, this, &Control::setRitEnable));
    mustConnect(connect(b, &tarvCommand::sRxRit, this, &Control::setRitOffset));
    mustConnect(connect(b, &tarvCommand::sMeterDbm, this, &Control::setSmeter));
    mustConnect(connect(b, &tarvCommand::sCtcssEnable, this, &Control::setCtcssEnable));
    mustConnect(connect(b, &tarvCommand::sCtcssTone, this, &Control::setCtcssTone));
    mustConnect(connect(b, &tarvCommand::sCatSubRX, this, &Control::setSubRX));
    mustConnect(connect(b, &tarvCommand::sCatSplit, this, &Control::setSplit));
    mustConnect(connect(b, &tarvCommand::sCatAttPreAmp, this, &Control::setCatAttPreAmp));
}

void Control::createObjects()
{
    // The order gives the slots: the PTT port is entry PttSlot - 1 and the foot-switch port entry
    // FootSlot - 1. The CAT port is not in this list, since run() creates it in its own thread.
    m_ports << new SerialPortControl(SerialPortControl::Serial, nullptr)
            << new SerialPortControl(SerialPortControl::Serial, nullptr);
    m_page = new Options(nullptr);
    Ui_BrevoV1Options& ui = m_page->ui;
    if (m_channel != 0)
        ui.chbAntSw->hide();
    mustConnect(connect(ui.chbGlobalVolumeControl, &QCheckBox::toggled, this, &Control::onGlobalVolumeControl));
    const QStringList names = portNames();
    for (QComboBox* list : {ui.cbPortName, ui.cbPortNamePTT, ui.cbPortNameFootSwitch}) {
        list->clear();
        list->addItems(names);
    }
    mustConnect(connect(ui.chbAntSw, &QCheckBox::toggled, this, &Control::changedAntSwEnable));
    mustConnect(connect(ui.chbFR, &QCheckBox::toggled, this, &Control::changedEnableFR));
    mustConnect(connect(ui.chbEnable, &QCheckBox::toggled, this, &Control::openCAT));
    mustConnect(connect(ui.chbEnablePtt, &QCheckBox::toggled, this, &Control::openPTT));
    mustConnect(connect(ui.chbEnableFootswitch, &QCheckBox::toggled, this, &Control::openFootSw));
    // logMessage is emitted on the CAT thread, and the log widget may be touched only in the GUI
    // thread, so the connection is queued explicitly.
    mustConnect(connect(this, &Control::logMessage, this, &Control::appendLog, Qt::QueuedConnection));
    // The 1 ms poll reads the line selectors from the timer thread.
    mustConnect(connect(ui.cbPttLine, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                 [this](int index) { m_pttLine.store(index); }));
    mustConnect(connect(ui.cbKeyLine, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                 [this](int index) { m_keyLine.store(index); }));
    // A port the user picks replaces a stored name that no list offered.
    mustConnect(connect(ui.cbPortName, QOverload<int>::of(&QComboBox::activated), this,
                 [this](int) { m_unlisted[CatSlot].clear(); }));
    mustConnect(connect(ui.cbPortNamePTT, QOverload<int>::of(&QComboBox::activated), this,
                 [this](int) { m_unlisted[PttSlot].clear(); }));
    mustConnect(connect(ui.cbPortNameFootSwitch, QOverload<int>::of(&QComboBox::activated), this,
                 [this](int) { m_unlisted[FootSlot].clear(); }));
}

void Control::removeObjects()
{
    for (SerialPortControl* port : qAsConst(m_ports)) {
        port->close();
        delete port;
    }
    m_ports.clear();
    m_pttOpen.store(false);
    m_footOpen.store(false);
    // The page is deleted where it sits (the destructor, next): taken out of
    // its parent first, it would only be styled again as a window of its own.
    if (m_page)
        m_page->hide();
}

QWidget* Control::gui() const
{
    return m_page.data();
}

Options* Control::page() const
{
    return m_page.data();
}

void Control::setManager(DeviceManagerAbstract* manager)
{
    // A null manager is refused and the one set before stays in force.
    if (!manager) {
        qWarning("CAT channel %u: no state model given", m_channel);
        return;
    }
    if (!manager->cwKeyControl())
        qWarning("CAT channel %u: the state model has no CW key control; the CAT lines key nothing", m_channel);
    // Without this the former manager could still switch the port through setOpenCatFromManager().
    if (m_catEnableConnection)
        disconnect(m_catEnableConnection);
    m_manager = manager;
    // The line poll runs on another thread and uses this pointer without going through the
    // manager, so it is taken once here and kept in an atomic.
    m_managerKeys.store(manager->cwKeyControl());
    m_catEnableConnection =
        connect(manager, &DeviceManagerAbstract::catEnableChanged, this, &Control::setOpenCatFromManager);
    mustConnect(m_catEnableConnection);
    mustConnect(connect(manager, &DeviceManagerAbstract::mainVolumeChanged, this, &Control::onMainVolume,
                 Qt::UniqueConnection));
    mustConnect(connect(manager, &DeviceManagerAbstract::xitChanged, this, [this](uint tranceiver, bool state) {
        if (tranceiver == m_channel)
            m_xitOn.store(state);
    }));
}

void Control::setTxEnable(bool available)
{
    m_txEnabled.store(available);
    if (!m_page)
        return;
    Ui_BrevoV1Options& ui = m_page->ui;
    // Unchecking the two boxes closes their ports through the toggled handlers, and selector index
    // 0 stops the CAT lines from keying. When transmitting becomes available again the widgets
    // return, but the earlier choices are not restored.
    if (!available) {
        ui.chbEnablePtt->setChecked(false);
        ui.chbEnableFootswitch->setChecked(false);
        ui.cbPttLine->setCurrentIndex(0);
        ui.cbKeyLine->setCurrentIndex(0);
    }
    const QList<QWidget*> widgets = {ui.cbPortNamePTT, ui.chbEnablePtt, ui.chbDTR, ui.chbRTS,
                                     ui.cbPortNameFootSwitch, ui.chbEnableFootswitch, ui.chbDTR_FootSwitch,
                                     ui.chbRTS_FootSwitch, ui.cbPttLine, ui.cbKeyLine, ui.lbPortNamePtt,
                                     ui.lbDtr, ui.lbRts, ui.lbPortNamePtt_2, ui.lbDtr_2, ui.lbRts_2,
                                     ui.lbPttLine, ui.lbKeyLine};
    for (QWidget* w : widgets)
        w->setVisible(available);
}

void Control::on4K(bool state)
{
    Q_UNUSED(state)
    if (!m_page)
        return;
    Ui_BrevoV1Options& ui = m_page->ui;
    for (QComboBox* box : {ui.cbPortName, ui.cbParity, ui.cbData, ui.cbStopBit, ui.cbBoudRate, ui.cbPttLine,
                           ui.cbKeyLine, ui.cbPortNamePTT, ui.cbPortNameFootSwitch})
        updateText(box);
}

// --- CAT port ---------------------------------------------------------------

void Control::openCAT(bool on)
{
    // Opens or closes the CAT port. Opening copies the settings, starts the thread, waits a
    // bounded time for its verdict and then sorts out three cases: cancelled meanwhile, open, or
    // failed. The wait runs an event loop, so the check box can call this method again before the
    // first call has returned.
    if (m_opening) {
        // Delivered by the opening's own wait: switched off, the opening is
        // given up; switched on again, it is the opening under way (taken
        // back up if it has not ended yet, opened anew at its end if it has).
        std::lock_guard<std::mutex> l(m_openLock);
        if (!on) {
            m_openAbandoned = true;
            m_openCancelled = true;
        } else if (!m_openDone.load()) {
            m_openAbandoned = false;
            m_openCancelled = false;
        }
        return;
    }
    // Also ends the call that a failed opening causes itself: unchecking the box below arrives
    // here with false while m_catOpen is false.
    if (on == m_catOpen.load())
        return;
    Ui_BrevoV1Options& ui = m_page->ui;
    if (!on) {
        // The flag falls first, so the line poll and the reopen timer stop acting on the port.
        // After wait() the session has ended, and only then is the manager told.
        m_catOpen.store(false);
        quit();
        wait();
        if (m_manager)
            m_manager->setCatEnable(m_channel, false);
        return;
    }
    // An earlier opening that came too late ends before a new one starts.
    if (isRunning())
        wait();
    m_unlisted[CatSlot].clear();
    m_catCts.store(false);
    m_catDsr.store(false);
    // The settings go into members before start(), because run() must not read widgets from its
    // own thread.
    m_openName = ui.cbPortName->currentText();
    m_openBaud = ui.cbBoudRate->currentText().toInt();
    m_openParity = ui.cbParity->currentIndex();
    const int data = ui.cbData->currentIndex();
    // Index 0, 1 and 2 give 5, 6 and 7 data bits; index 3, or no selection (-1), gives 8.
    m_openData = data >= 0 && data <= 2 ? 5 + data : 8;
    const int stop = ui.cbStopBit->currentIndex();
    // QSerialPort numbers one and a half stop bits as 3, so index 1 becomes 3, index 2 becomes 2
    // and any other index 1.
    m_openStop = stop == 1 ? 3 : stop == 2 ? 2 : 1;
    {
        std::lock_guard<std::mutex> l(m_openLock);
        m_openAbandoned = false;
    }
    // These flags are reset before start(), since the thread may finish its opening before the
    // next statement here runs.
    m_openDone.store(false);
    m_openCancelled = false;
    m_opening = true;
    start(QThread::InheritPriority);
    waitForOpen();
    m_opening = false;
    {
        // A port that has not opened by now counts as failed; should it
        // open after all, the CAT thread closes it again at once.
        std::lock_guard<std::mutex> l(m_openLock);
        if (!m_catOpen.load())
            m_openAbandoned = true;
    }
    if (m_openCancelled) {
        // Switched off while it opened: closed again, and nothing to tell;
        // switched on again after the opening had been given up: anew.
        if (m_catOpen.exchange(false)) {
            quit();
            wait();
        }
        // m_opening is false again by now, so the nested call is a real opening and not taken for
        // a repeat of this one.
        if (ui.chbEnable->isChecked())
            openCAT(true);
        return;
    }
    if (m_catOpen.load()) {
        keepPolling();
        if (m_manager)
            m_manager->setCatEnable(m_channel, true);
        return;
    }
    ui.chbEnable->setChecked(false);
    warn(tr("Tarvos2 CAT"), ui.cbPortName->currentText());
}

void Control::waitForOpen()
{
    // The opening ends the wait as soon as it is done; the bound is for a
    // port whose open blocks. 200 ms was too short for a program starting
    // on a busy machine: the port counted as failed although it opened a
    // moment later (and was closed again), and the user was told it could
    // not be opened.
    QEventLoop loop;
    // Connected before m_openDone is tested. run() sets the flag and then emits, so an opening
    // that ends after the test finds the connection in place, and its queued quit reaches the loop
    // once exec() runs. In the opposite order the signal could be lost and the whole time limit
    // would pass.
    connect(this, &Control::catOpenStatusChanged, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(openBoundMs, &loop, &QEventLoop::quit);
    if (m_openDone.load())
        return;
    loop.exec();
}

void Control::configurePort(QSerialPort* port) const
{
    port->setPortName(m_openName);
    port->setBaudRate(m_openBaud, QSerialPort::AllDirections);
    switch (m_openParity) {
    case 1: port->setParity(QSerialPort::OddParity); break;
    case 2: port->setParity(QSerialPort::EvenParity); break;
    case 3: port->setParity(QSerialPort::MarkParity); break;
    case 4: port->setParity(QSerialPort::SpaceParity); break;
    default: port->setParity(QSerialPort::NoParity); break;
    }
    port->setDataBits(QSerialPort::DataBits(m_openData));
    port->setStopBits(QSerialPort::StopBits(m_openStop));
    // XON/XOFF leaves the CTS line out of the handshake, so it stays free to carry PTT or the key.
    port->setFlowControl(QSerialPort::SoftwareControl);
}

void Control::run()
{
    // Created here and not in the constructor, so the port belongs to this thread and its
    // notifications arrive in the event loop started below.
    auto* port = new QSerialPort;
    configurePort(port);
    bool open = g_portOpener.load()(port);
    {
        std::lock_guard<std::mutex> l(m_openLock);
        // openCAT() decides under the same lock. Either it finds m_catOpen already set and goes on
        // with the open port, or it has marked the opening as abandoned and the result is
        // discarded here; the two sides cannot disagree.
        if (m_openAbandoned)
            open = false;
        m_catOpen.store(open);
    }
    // Set after m_catOpen, so a waiter that sees the opening as done also reads its final result.
    m_openDone.store(true);
    emit catOpenStatusChanged();
    if (open) {
        m_catLost.store(false);
        beginSession(port);
        // A port that went away is looked for again at this pace until its
        // name is back (or the user switches it off).
        QTimer reopen;
        reopen.setInterval(ReopenIntervalMs);
        bool lossQueued = false;
        // A port that fails again right after each opening (a faulty
        // adapter) is looked for at a slower pace and told once, not on
        // every round.
        QElapsedTimer sinceOpen;
        sinceOpen.start();
        bool reopened = false;
        int quickLosses = 0; // losses in a row, each soon after an opening
        // The context object is the port, so the lambda runs on this thread. With the Control
        // object as context it would run in the GUI thread, where that object lives.
        const QMetaObject::Connection reader = connect(port, &QIODevice::readyRead, port, [this, port] {
            readBytes(port->readAll(), port);
        });
        // A hang-up shows as reads of nothing and an error on every one of
        // them. The port also reports errors that pass (a write or read that
        // would block: a full or empty buffer), after which it stops reading
        // until it is read again. So an error is a loss only when the line
        // has hung up, or when errors come without end; the port is closed
        // outside its own notification.
        QElapsedTimer errorWindow;
        int errorsInWindow = 0;
        const QMetaObject::Connection errors = connect(
            port, &QSerialPort::errorOccurred, port,
            [this, port, &reopen, &lossQueued, &sinceOpen, &reopened, &quickLosses, &errorWindow,
             &errorsInWindow](QSerialPort::SerialPortError error) {
                if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !port->isOpen()
                    || lossQueued)
                    return;
                // One check waits at a time. Errors that arrive before it has run are ignored, so
                // errorsInWindow counts checks and not single notifications.
                lossQueued = true;
                QMetaObject::invokeMethod(
                    port,
                    [this, port, error, &reopen, &lossQueued, &sinceOpen, &reopened, &quickLosses, &errorWindow,
                     &errorsInWindow] {
                        lossQueued = false;
                        if (!port->isOpen())
                            return;
                        // The window opens with the first error and starts over, with the count at
                        // 0, once more than 1000 ms have passed. Reaching 1000 errors inside one
                        // window counts as a loss.
                        if (!errorWindow.isValid() || errorWindow.elapsed() > kErrorWindowMs) {
                            errorWindow.start();
                            errorsInWindow = 0;
                        }
                        const bool endless = ++errorsInWindow >= kErrorsForLoss;
                        const bool hungUp = lineHungUp(port);
                        if (!hungUp && !endless) {
                            port->clearError();
                            readBytes(port->readAll(), port);
                            return;
                        }
                        // The port's error text is errno's, which a read of
                        // nothing leaves as it was: a hang-up is named as such.
                        const QString why = hungUp ? QStringLiteral("hang-up")
                            : QStringLiteral("%1 errors in a row, the last: %2")
                                  .arg(errorsInWindow)
                                  .arg(error == QSerialPort::ReadError ? QStringLiteral("read error")
                                                                       : port->errorString());
                        // Follow a faulty adapter: the first loss has reopened false, so
                        // quickLosses is 0 and the user is told. The port comes back and fails
                        // soon: 1, told again. The next quick failure makes it 2, and from there
                        // on both the loss and the return stay unreported. A loss after a steady
                        // period sets the count back to 0.
                        const bool quick = reopened && sinceOpen.elapsed() < SteadyOpenMs;
                        quickLosses = quick ? quickLosses + 1 : 0;
                        portLost(port, why, quickLosses <= 1);
                        reopen.setInterval(quickLosses >= QuickLossesForSlowReopen ? SlowReopenIntervalMs
                                                                                   : ReopenIntervalMs);
                        reopen.start();
                    },
                    Qt::QueuedConnection);
            });
        const QMetaObject::Connection retry =
            connect(&reopen, &QTimer::timeout, port, [this, port, &reopen, &sinceOpen, &reopened, &quickLosses] {
                // m_catOpen stays true while a lost port is looked for, so a false value here
                // means that the user has switched the port off.
                if (port->isOpen() || !m_catOpen.load()) {
                    reopen.stop();
                    return;
                }
                // The same port object is opened again, so the settings from configurePort() still
                // apply.
                if (!g_portOpener.load()(port)) {
                    port->clearError();
                    return;
                }
                reopen.stop();
                reopened = true;
                sinceOpen.restart();
                m_catLost.store(false);
                beginSession(port);
                if (quickLosses <= 1)
                    qWarning("CAT channel %u: serial port %s is back and open again", m_channel,
                             qUtf8Printable(port->portName()));
            });
        exec();
        // The lambdas hold references to locals of this block, so they are cut off before it ends
        // and before endSession() closes the port. A loss check still queued for the port is
        // dropped when the port is deleted.
        disconnect(retry);
        disconnect(errors);
        disconnect(reader);
        if (port->isOpen())
            endSession(port);
        m_catLost.store(false);
    }
    delete port;
}

void Control::beginSession(QSerialPort* port)
{
    // Used for the first opening and for each reopening, so that both start with an empty framer
    // and both lines taken as off.
    port->clearError();
    m_framer.reset();
    m_pendingBytes.store(0);
    m_catCts.store(false);
    m_catDsr.store(false);
    {
        std::lock_guard<std::mutex> l(m_portLock);
        m_catPort = port;
    }
    // Set after the pointer is in place, because the line poll tests this flag before it takes the
    // lock.
    m_portValid.store(true);
    // The 1 ms line poll runs while the port is open.
    if (HighResTimer* lineTimer = m_lineTimer.load(); lineTimer && !m_ticksAsked) {
        lineTimer->requestTicks();
        // Remembers the request, so that endSession() releases the ticks once for each time they
        // were asked for.
        m_ticksAsked = true;
    }
}

void Control::endSession(QSerialPort* port)
{
    // The flag falls first to turn new line polls away. One already under way holds m_portLock
    // while it reads the pins, so the port is not closed under it.
    m_portValid.store(false);
    {
        std::lock_guard<std::mutex> l(m_portLock);
        m_catPort = nullptr;
        port->close();
    }
    if (m_ticksAsked) {
        if (HighResTimer* lineTimer = m_lineTimer.load())
            lineTimer->releaseTicks();
        m_ticksAsked = false;
    }
    // Half a command of this session never joins the next one's bytes.
    m_framer.reset();
    m_pendingBytes.store(0);
    // Posted to the GUI thread, because applyPending() uses m_appliedTransmit there without a
    // lock.
    QMetaObject::invokeMethod(this, [this] { releaseKeying(); }, Qt::QueuedConnection);
}

void Control::portLost(QSerialPort* port, const QString& why, bool told)
{
    const QString name = port->portName();
    // m_catOpen is left true: the check box stays on and the reopen timer keeps trying. The
    // session is ended even when nothing is to be told, so the keying is released on a silent loss
    // too.
    m_catLost.store(true);
    endSession(port);
    if (!told)
        return;
    qWarning("CAT channel %u: serial port %s went away (%s); closed, opened again when it is back", m_channel,
             qUtf8Printable(name), qUtf8Printable(why));
    QMetaObject::invokeMethod(
        this,
        [this, name] {
            tell(tr("Tarvos2 CAT"),
                 tr("Serial port ") + name + tr(" went away! It is opened again when it is back.") + QLatin1Char('\n'));
        },
        Qt::QueuedConnection);
}

void Control::releaseKeying()
{
    // What the port keyed ends with it: a transmit it asked for (applied or
    // still waiting for its interval) and its PTT and key lines.
    bool held = false;
    {
        // A request still waiting for its interval has keyed nothing, so clearing it here is
        // enough; one already applied is switched off below. The lock ends before keyTransmit(),
        // because setTrxMode() takes the same mutex and a report delivered directly would block on
        // it.
        std::lock_guard<std::mutex> l(m_lock);
        held = m_appliedTransmit || m_pendingTransmit == 1;
        m_pendingTransmit = -1;
        if (held)
            m_transmitting = false;
    }
    if (m_appliedTransmit) {
        m_appliedTransmit = false;
        // The release counts as a switch, so a TX from the next session has to wait for the
        // interval.
        m_transmitClock.start();
        keyTransmit(false);
        qWarning("CAT channel %u: the transmit its port asked for is released", m_channel);
    }
    // exchange() returns the former state, so a line that was not active sends no release to the
    // key service.
    if (m_catCts.exchange(false))
        setCts(false);
    if (m_catDsr.exchange(false))
        setDsr(false);
}

void Control::readBytes(const QByteArray& bytes, QIODevice* out)
{
    if (bytes.isEmpty())
        return;
    emit logMessage(QString::fromLatin1(bytes), false);
    // An incomplete command stays in the framer, so a read may complete none, one or several
    // commands.
    const QList<QByteArray> commands = m_framer.append(bytes, m_readClock.elapsed());
    m_pendingBytes.store(m_framer.pendingBytes());
    if (commands.isEmpty())
        return;
    {
        // One lock covers all commands of a read, so no bus report changes the cache between them.
        // doCmd() therefore runs with m_lock held and must not call the public setters or getters
        // that lock it again.
        std::lock_guard<std::mutex> l(m_lock);
        for (const QByteArray& command : commands) {
            quint16 code = 0;
            QString parameter;
            if (CatFramer::split(command, &code, &parameter))
                doCmd(code, parameter, out);
            else
                answer(out, QStringLiteral("?;"));
        }
    }
    if (!m_outgoing.isEmpty()) {
        // The answers of one read are logged as a single entry, after the lock has been released.
        emit logMessage(m_outgoing, true);
        m_outgoing.clear();
    }
}

void Control::answer(QIODevice* port, const QString& text)
{
    send(port, text.toLatin1());
    // Collected for the log whether or not send() passes the bytes on.
    m_outgoing += text;
}

void Control::send(QIODevice* port, const QByteArray& bytes)
{
    if (!port)
        return;
    // Two thresholds keep the state from flapping: dropping starts above MaxUnsentBytes and ends
    // at half of it. With three quarters of the limit unsent, answers go out if dropping has not
    // begun and are still dropped if it has. An answer is dropped or written as a whole.
    const qint64 unsent = port->bytesToWrite();
    m_unsentBytes.store(unsent);
    if (unsent > MaxUnsentBytes) {
        // A peer that writes and never reads: its answers would pile up
        // without end. They are dropped until it has read the half.
        if (!m_answersDropped) {
            m_answersDropped = true;
            m_droppedAnswers = 0;
            qWarning("CAT channel %u: the peer does not read its answers (%lld bytes unsent); no more are "
                     "queued until it reads",
                     m_channel, qlonglong(unsent));
        }
        ++m_droppedAnswers;
        return;
    }
    if (m_answersDropped && unsent <= MaxUnsentBytes / 2) {
        m_answersDropped = false;
        qWarning("CAT channel %u: the peer reads again; %lld answers were dropped", m_channel,
                 qlonglong(m_droppedAnswers));
    }
    if (m_answersDropped) {
        ++m_droppedAnswers;
        return;
    }
    port->write(bytes);
    m_unsentBytes.store(port->bytesToWrite());
}

void Control::onSerialPortPins()
{
    // Called for each tick of the line timer, so the two flags are tested before any lock is
    // taken. The pins are read under m_portLock and acted on after it is released, so the key
    // service is not called with the lock held.
    if (!m_portValid.load() || !m_catOpen.load())
        return;
    quint32 pins = 0;
    {
        std::lock_guard<std::mutex> l(m_portLock);
        if (!m_catPort)
            return;
        pins = g_pinoutReader.load()(m_catPort);
    }
    onCts(pins & QSerialPort::ClearToSendSignal);
    onDsr(pins & QSerialPort::DataSetReadySignal);
}

void Control::setOpenCatFromManager(uint tranceiver, bool state)
{
    if (tranceiver == m_channel && m_page)
        m_page->ui.chbEnable->setChecked(state);
}

// --- PTT and foot-switch ports ---------------------------------------------

namespace {

bool openLinePort(SerialPortControl* port, const QString& name)
{
    // The PTT and foot-switch ports serve as inputs for their CTS and DSR lines; timerEvent()
    // reads these and no data. Hence no flow control, and opening for reading is enough.
    port->setPort(name);
    port->setRate(3);
    port->setDataBits(SerialPortAbstract::Data8);
    port->setParity(SerialPortAbstract::NoParity);
    port->setStopBits(SerialPortAbstract::OneStop);
    port->setFlowControl(SerialPortAbstract::NoFlowControl);
    return port->open(QIODevice::ReadOnly);
}

} // namespace

void Control::openPTT(bool on)
{
    if (m_ports.isEmpty() || !m_page)
        return;
    SerialPortControl* port = m_ports.at(PttSlot - 1);
    Ui_BrevoV1Options& ui = m_page->ui;
    if (!on) {
        // exchange() makes the close happen once, however often the port is switched off. The
        // timer is left to stop by itself on its next tick.
        if (m_pttOpen.exchange(false))
            port->close();
        return;
    }
    if (m_pttOpen.load())
        return;
    m_unlisted[PttSlot].clear();
    const QString name = ui.cbPortNamePTT->currentText();
    if (openLinePort(port, name)) {
        m_pttOpen.store(true);
        keepPolling();
        return;
    }
    // Disconnected for the moment, so that resetting the box does not call this method again as if
    // the user had switched the port off.
    disconnect(ui.chbEnablePtt, &QCheckBox::toggled, this, &Control::openPTT);
    ui.chbEnablePtt->setChecked(false);
    mustConnect(connect(ui.chbEnablePtt, &QCheckBox::toggled, this, &Control::openPTT));
    warn(tr("Tarvos2 CAT PTT"), name);
}

void Control::openFootSw(bool on)
{
    if (m_ports.size() < 2 || !m_page)
        return;
    // Takes the same course as openPTT(), with the second entry of m_ports, which is why two
    // entries are required above.
    SerialPortControl* port = m_ports.at(FootSlot - 1);
    Ui_BrevoV1Options& ui = m_page->ui;
    if (!on) {
        if (m_footOpen.exchange(false))
            port->close();
        return;
    }
    if (m_footOpen.load())
        return;
    m_unlisted[FootSlot].clear();
    const QString name = ui.cbPortNameFootSwitch->currentText();
    if (openLinePort(port, name)) {
        m_footOpen.store(true);
        keepPolling();
        return;
    }
    disconnect(ui.chbEnableFootswitch, &QCheckBox::toggled, this, &Control::openFootSw);
    ui.chbEnableFootswitch->setChecked(false);
    mustConnect(connect(ui.chbEnableFootswitch, &QCheckBox::toggled, this, &Control::openFootSw));
    warn(tr("Tarvos2 CAT FOOTSWITCH"), name);
}

void Control::warn(const QString& title, const QString& name)
{
    tell(title, tr("Failed to open serial port ") + name + QStringLiteral("!\n"));
}

void Control::tell(const QString& title, const QString& text)
{
    // A sink replaces the box altogether and is called at once, before tell() returns; the other
    // two ways show the text later.
    if (WarningSink sink = g_warningSink.load()) {
        sink(title, text);
        return;
    }
    // Said without waiting for an answer, and at the start only once the
    // main window is up.
    if (shownMainWindow())
        QTimer::singleShot(0, qApp, [title, text] { showWarning(title, text); });
    else
        PendingWarnings::add(title, text);
}

void Control::timerEvent(QTimerEvent* event)
{
    // Each tick reads the lines of the open extra ports and lets applyPending() check the transmit
    // request. Frequency, mode and the collected sets move on every 20 ms.
    if (event->timerId() != m_timer.timerId()) {
        QThread::timerEvent(event);
        return;
    }
    // With every port closed and nothing left to hand on, the timer rests
    // until a port opens again.
    if (!m_catOpen.load() && !m_pttOpen.load() && !m_footOpen.load() && !pushPending()) {
        m_timer.stop();
        return;
    }
    if (m_pttOpen.load()) {
        SerialPortControl* port = m_ports.at(PttSlot - 1);
        onPttCts(port->getLineCts());
        onPttDsr(port->getLineDsr());
    }
    if (m_footOpen.load()) {
        SerialPortControl* port = m_ports.at(FootSlot - 1);
        onSwitchCts(port->getLineCts());
        onSwitchDsr(port->getLineDsr());
    }
    if (m_pushClock.elapsed() < kPushIntervalMs) {
        applyPending();
        return;
    }
    // A frequency set is handed on, not taken as done: FA and FB answer what
    // the receiver holds, which it reports back (setVfo) once it took the
    // set. One it refused (locked, out of its range) is never answered.
    double vfoA = -1.0, vfoB = -1.0;
    int mode = -1;
    {
        std::lock_guard<std::mutex> l(m_lock);
        // -1 means that nothing is pending, so 0 Hz still counts as a value. A field holds one
        // value: of several sets that arrive within one interval, the last goes out.
        if (m_pendingVfoA >= 0.0) {
            vfoA = m_pendingVfoA;
            m_pendingVfoA = -1.0;
        }
        if (m_pendingVfoB >= 0.0) {
            vfoB = m_pendingVfoB;
            m_pendingVfoB = -1.0;
        }
        if (m_pendingMode >= 0) {
            // Mode numbers end at 11, so a pending 15 becomes 11. Unlike a frequency, the mode
            // enters the cache here and is answered before the receiver reports it.
            m_mode = quint32(qMin(m_pendingMode, 11));
            mode = int(m_mode);
            m_pendingMode = -1;
        }
    }
    // Sent after the lock has ended: a report that comes straight back through setVfo() or
    // setMode() needs m_lock itself.
    if (vfoA >= 0.0)
        m_bus->rxVfo(m_channel, 0, vfoA);
    if (vfoB >= 0.0)
        m_bus->rxVfo(m_channel, 1, vfoB);
    if (mode >= 0)
        m_bus->rxMode(m_channel, 0, uint(mode));
    // Has to come before the restart: applyPending() takes the collected sets only when
    // m_pushClock shows a full interval. With the clock restarted first, it would find about 0 ms
    // and leave them waiting.
    applyPending();
    m_pushClock.restart();
}

void Control::pendSet(quint16 code, std::function<void()> apply)
{
    // Keeps one set per command code: a newer one replaces the older but keeps its place in the
    // order. Sets for A, B and again A run as the second A, then B. No lock is taken here although
    // applyPending() reads both containers under m_lock, so the caller has to hold it.
    if (!m_pendingSets.contains(code))
        m_pendingOrder.append(code);
    m_pendingSets.insert(code, std::move(apply));
    wakeTimer();
}

void Control::pendTransmit(bool state)
{
    // Overwrites an earlier wish that has not been applied yet; as with pendSet(), the caller
    // holds m_lock.
    m_pendingTransmit = state ? 1 : 0;
    wakeTimer();
}

void Control::wakeTimer()
{
    // At most one wake waits in the GUI thread's queue, however fast the
    // port asks.
    if (m_wakePosted.exchange(true))
        return;
    // The timer belongs to the GUI thread and has to be started there, hence the posted call.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the timer is started, so a request that comes in from now on posts a
            // wake of its own.
            m_wakePosted.store(false);
            keepPolling();
        },
        Qt::QueuedConnection);
}

void Control::applyPending()
{
    // The transmitter switches at most once per interval, to the state the
    // port asked last; a burst of TX and RX ends in its last word.
    int transmit = -1;
    QList<std::function<void()>> sets;
    {
        std::lock_guard<std::mutex> l(m_lock);
        // Due at once if nothing has been keyed so far, otherwise when TransmitIntervalMs have
        // passed since the last switch. A request that is not due stays pending for a later tick.
        const bool due = !m_transmitClock.isValid() || m_transmitClock.elapsed() >= TransmitIntervalMs;
        if (m_pendingTransmit >= 0 && due) {
            transmit = m_pendingTransmit;
            m_pendingTransmit = -1;
        }
        if (m_pushClock.elapsed() >= kPushIntervalMs) {
            for (quint16 code : qAsConst(m_pendingOrder))
                sets.append(m_pendingSets.take(code));
            m_pendingOrder.clear();
        }
    }
    // Run without the lock, since a set may come back as a bus report whose setter locks m_lock.
    for (const auto& apply : qAsConst(sets))
        apply();
    // A request for the state already applied is dropped: TX and RX within one interval leave RX,
    // which equals the applied false, and nothing is keyed. Before the first switch even an RX is
    // passed on, because the clock is still invalid.
    if (transmit >= 0 && (bool(transmit) != m_appliedTransmit || !m_transmitClock.isValid())) {
        m_appliedTransmit = transmit != 0;
        m_transmitClock.start();
        keyTransmit(m_appliedTransmit);
    }
}

void Control::keepPolling()
{
    // Does nothing while the timer runs, so opening a second port does not restart it. Call it in
    // the GUI thread.
    if (!m_timer.isActive())
        m_timer.start(2, this);
}

bool Control::pushPending() const
{
    // Keeps timerEvent() from stopping the timer while a set or a transmit request is still
    // waiting, for instance one that arrived just before the port closed.
    std::lock_guard<std::mutex> l(m_lock);
    return m_pendingVfoA >= 0.0 || m_pendingVfoB >= 0.0 || m_pendingMode >= 0 || !m_pendingOrder.isEmpty()
        || m_pendingTransmit >= 0;
}

void Control::setLineTimer(HighResTimer* timer)
{
    // beginSession() asks this timer for its ticks, so it has to be set before the port opens; a
    // timer set during a session gets no request until the next one.
    m_lineTimer.store(timer);
}

// --- Lines -------------------------------------------------------------------

CwKeyControlAbstract* Control::busKeys() const
{
    return m_bus ? m_bus->cwKeyControl() : nullptr;
}

void Control::onCts(bool state)
{
    // Passes on changes alone: the poll may report the same level every millisecond, and the key
    // service hears of it once. The state is atomic because beginSession() and releaseKeying()
    // reset it from other threads.
    if (m_catCts.exchange(state) != state)
        setCts(state);
}

void Control::onDsr(bool state)
{
    if (m_catDsr.exchange(state) != state)
        setDsr(state);
}

void Control::setCts(bool state)
{
    CwKeyControlAbstract* keys = m_managerKeys.load();
    if (!keys)
        return;
    // The selectors are read at the moment of the edge. When both name this line, one edge
    // switches the transmitter and the key together.
    if (m_pttLine.load() == kLineRts)
        keys->setTrx(m_channel, kSourceCat, state);
    if (m_keyLine.load() == kLineRts)
        keys->setKey(m_channel, kSourceCat, state);
}

void Control::setDsr(bool state)
{
    CwKeyControlAbstract* keys = m_managerKeys.load();
    if (!keys)
        return;
    if (m_pttLine.load() == kLineDtr)
        keys->setTrx(m_channel, kSourceCat, state);
    if (m_keyLine.load() == kLineDtr)
        keys->setKey(m_channel, kSourceCat, state);
}

void Control::onPttCts(bool state)
{
    // A plain bool is enough here, in contrast to the CAT lines, because timerEvent() is the
    // caller and runs in the GUI thread.
    if (state != m_pttCts) {
        m_pttCts = state;
        setPttCts(state);
    }
}

void Control::onPttDsr(bool state)
{
    if (state != m_pttDsr) {
        m_pttDsr = state;
        setPttDsr(state);
    }
}

void Control::setPttCts(bool state)
{
    // The PTT and foot-switch ports key through the bus's key service, the CAT lines through the
    // manager's. The check box is read when the line changes, so ticking it while the line is
    // already active keys nothing until the next change.
    CwKeyControlAbstract* keys = busKeys();
    if (keys && m_page && m_page->ui.chbRTS->isChecked())
        keys->setTrx(m_channel, kSourcePtt, state);
}

void Control::setPttDsr(bool state)
{
    CwKeyControlAbstract* keys = busKeys();
    if (keys && m_page && m_page->ui.chbDTR->isChecked())
        keys->setTrx(m_channel, kSourcePtt, state);
}

void Control::onSwitchCts(bool state)
{
    if (state != m_footCts) {
        m_footCts = state;
        setFootSwCts(state);
    }
}

void Control::onSwitchDsr(bool state)
{
    if (state != m_footDsr) {
        m_footDsr = state;
        setFootSwDsr(state);
    }
}

void Control::setFootSwCts(bool state)
{
    // Keys under its own source number, so the service can tell the foot switch from the PTT port
    // and the CAT lines.
    CwKeyControlAbstract* keys = busKeys();
    if (keys && m_page && m_page->ui.chbRTS_FootSwitch->isChecked())
        keys->setTrx(m_channel, kSourceFoot, state);
}

void Control::setFootSwDsr(bool state)
{
    CwKeyControlAbstract* keys = busKeys();
    if (keys && m_page && m_page->ui.chbDTR_FootSwitch->isChecked())
        keys->setTrx(m_channel, kSourceFoot, state);
}

// --- Page switches and log --------------------------------------------------

void Control::changedAntSwEnable(bool state)
{
    m_antSwEnabled.store(state);
}

void Control::changedEnableFR(bool state)
{
    m_frEnabled.store(state);
}

void Control::onGlobalVolumeControl(bool state)
{
    std::lock_guard<std::mutex> l(m_lock);
    m_globalVolume = state;
}

void Control::onMainVolume(double dB)
{
    std::lock_guard<std::mutex> l(m_lock);
    // Whole decibels, cut toward zero: -12.7 becomes -12.
    m_mainVolume = int(dB);
}

void Control::appendLog(QString text, bool sent)
{
    // What arrives while the log is switched off is dropped and does not appear when it is
    // switched on later.
    if (!m_page || !m_page->ui.chbLog->isChecked())
        return;
    // The peer's bytes are text, never markup.
    const QString line = (sent ? QStringLiteral("<FONT color=blue >") : QStringLiteral("<FONT color=green >"))
        + text.toHtmlEscaped() + QStringLiteral("</FONT>");
    m_page->ui.tbLog->append(line);
}

// --- Cache setters and getters ----------------------------------------------

#define CACHE_LOCK std::lock_guard<std::mutex> cacheLock(m_lock)

// The setters hold m_lock just for their assignment. The mutex is not recursive, so code that
// already holds it has to use the fields directly.
void Control::setStart(bool state) { CACHE_LOCK; m_powered = state; }

// Takes the frequency the receiver reports: channel 0 is VFO A, channel 1 VFO B, and another
// channel changes nothing. The negated comparison refuses NaN along with negative values, as each
// comparison with NaN is false.
void Control::setVfo(uint receiver, uint channel, double hz)
{
    // What no receiver can hold (below 0 Hz, not a number) is no report of
    // its frequency: the last one stays.
    if (receiver != m_channel || !(hz >= 0.0) || !std::isfinite(hz))
        return;
    CACHE_LOCK;
    if (channel == 0)
        m_vfoA = hz;
    else if (channel == 1)
        m_vfoB = hz;
}

void Control::setMode(uint receiver, uint, uint mode)
{
    if (receiver != m_channel)
        return;
    CACHE_LOCK;
    m_mode = mode;
}

void Control::setAgcMode(uint receiver, uint, uint mode)
{
    if (receiver != m_channel)
        return;
    CACHE_LOCK;
    m_agcMode = mode;
}

void Control::setAgcGain(uint receiver, uint, int gain)
{
    if (receiver != m_channel)
        return;
    CACHE_LOCK;
    m_agcGain = gain;
}

void Control::setCwWpm(quint32 wpm) { CACHE_LOCK; m_cwWpm = wpm; }
void Control::setCwBreakInDelay(quint32 ms) { CACHE_LOCK; m_cwBreakIn = ms; }
void Control::setCwSpeedFromBus(uint wpm) { setCwWpm(wpm); }
void Control::setCwBreakInFromBus(uint ms) { setCwBreakInDelay(ms); }

void Control::setMicGain(uint transmitter, int value)
{
    if (transmitter != m_channel)
        return;
    CACHE_LOCK;
    m_micGain = value;
}

void Control::setTrxMode(uint tranceiver, bool state)
{
    if (tranceiver != m_channel)
        return;
    {
        // The inner block ends the lock before the call below. That call runs at once when already
        // in the GUI thread and is posted otherwise, so m_appliedTransmit changes in that thread
        // alone.
        CACHE_LOCK;
        m_transmitting = state;
    }
    // The transmitter went off elsewhere (another source, a lost stream, the
    // power): a TX the port asked for holds nothing any more, so the port's
    // next TX keys again instead of being taken for a repeat.
    if (!state)
        QMetaObject::invokeMethod(this, [this] { m_appliedTransmit = false; }, Qt::AutoConnection);
}

void Control::setVolume(uint receiver, int, int dB)
{
    if (receiver != m_channel)
        return;
    CACHE_LOCK;
    m_volume = dB;
}

void Control::setMonitor(uint, int value) { CACHE_LOCK; m_monitor = value; }

void Control::setFilter(uint receiver, uint, double low, double high)
{
    if (receiver != m_channel)
        return;
    // Both edges change under one lock, so Filter() cannot pair a new edge with an old one.
    CACHE_LOCK;
    m_filterLow = low;
    m_filterHigh = high;
}

void Control::setNb1Enable(uint receiver, bool state)
{
    if (receiver != m_channel)
        return;
    CACHE_LOCK;
    m_nb1 = state;
}

void Control::setNb1Level(uint receiver, double value)
{
    if (receiver != m_channel)
        return;
    CACHE_LOCK;
    m_nb1Level = value;
}

void Control::setNb2Enable(uint receiver, bool state)
{
    if (receiver != m_channel)
        return;
    CACHE_LOCK;
    m_nb2 = state;
}

void Control::setNb2Level(uint receiver, double value)
{
    if (receiver != m_channel)
        return;
    CACHE_LOCK;
    m_nb2Level = value;
}

void Control::setNrEnable(uint receiver, bool state)
{
    if (receiver != m_channel)
        return;
    CACHE_LOCK;
    m_nr = state;
}

void Control::setAnfEnable(uint receiver, bool state)
{
    if (receiver != m_channel)
        return;
    CACHE_LOCK;
    m_anf = state;
}

void Control::setDrive(uint transmitter, uint value)
{
    if (transmitter != m_channel)
        return;
    CACHE_LOCK;
    m_drive = value;
}

void Control::setCompressor(uint transmitter, bool state)
{
    if (transmitter != m_channel)
        return;
    CACHE_LOCK;
    m_compressor = state;
}

void Control::setSqlLevel(uint receiver, uint, int dB)
{
    if (receiver != m_channel)
        return;
    CACHE_LOCK;
    m_sqlLevel = dB;
}

void Control::setRitEnable(uint receiver, uint, bool state)
{
    if (receiver != m_channel)
        return;
    CACHE_LOCK;
    m_ritOn = state;
}

void Control::setRitOffset(uint receiver, uint, int hz)
{
    if (receiver != m_channel)
        return;
    CACHE_LOCK;
    m_ritOffset = hz;
}

void Control::setXitEnable(uint receiver, uint, bool state)
{
    // The XIT switch is atomic, since the manager's xitChanged signal writes it as well, without
    // m_lock.
    if (receiver == m_channel)
        m_xitOn.store(state);
}

// Turns a level into a meter step from 0 to 20 with two straight lines that meet at -73 dBm; the
// fraction is cut off. -100 dBm gives 30 / 54 * 11 = 6.1, so 6. -73 dBm gives 11.6 on the lower
// line, so 11, and just above it the upper line starts at 11 too. -48 dBm gives 25 / 50 * 9 + 11 =
// 15.5, so 15. Channel 0 alone feeds the meter.
void Control::setSmeter(uint receiver, uint channel, double dBm)
{
    if (receiver != m_channel || channel != 0)
        return;
    double s;
    if (dBm < -130.0)
        s = 0.0;
    else if (dBm > -23.0)
        s = 20.0;
    else if (dBm <= -73.0)
        s = (dBm + 130.0) / 54.0 * 11.0;
    else
        s = (dBm + 73.0) / 50.0 * 9.0 + 11.0;
    CACHE_LOCK;
    m_smeter = qMin(int(s), 20);
}

void Control::setCtcssEnable(uint receiver, bool state)
{
    if (receiver != m_channel)
        return;
    CACHE_LOCK;
    m_ctcssOn = state;
}

void Control::setCtcssTone(uint receiver, int index)
{
    // Tone indexes run from 0 to 42; one outside that range leaves the last tone in place.
    if (receiver != m_channel || index < 0 || index > 42)
        return;
    CACHE_LOCK;
    m_ctcssTone = quint32(index);
}

void Control::setSubRX(uint receiver, bool state)
{
    if (receiver != m_channel)
        return;
    CACHE_LOCK;
    m_subRx = state ? 1 : 0;
}

void Control::setSplit(uint receiver, bool state)
{
    if (receiver != m_channel)
        return;
    CACHE_LOCK;
    m_split = state ? 1 : 0;
}

void Control::setCatAttPreAmp(uint tranceiver, bool att, bool amp)
{
    if (tranceiver != m_channel)
        return;
    // One lock for the pair, so a reader does not meet the new attenuator state with the old
    // preamplifier state.
    CACHE_LOCK;
    m_att = att;
    m_preamp = amp;
}

// For an index that is not this channel's, a getter answers the zero value of its return type (0,
// 0.0 or false) without locking. The macro ends in a return, so it has to be the last statement of
// its function.
#define CACHE_GET(cond, expr) \
    if (!(cond))              \
        return {};            \
    CACHE_LOCK;               \
    return expr

bool Control::Started() const { CACHE_LOCK; return m_powered; }
// Channel 0 gives VFO A and 1 VFO B; Vfo(m_channel, 2) fails the condition and answers 0.0.
double Control::Vfo(quint32 r, quint32 c) const { CACHE_GET(r == m_channel && c <= 1, c == 0 ? m_vfoA : m_vfoB); }
quint32 Control::mode() const { CACHE_LOCK; return m_mode; }
quint32 Control::AgcMode(quint32 r) const { CACHE_GET(r == m_channel, m_agcMode); }
int Control::AgcGain(quint32 r) const { CACHE_GET(r == m_channel, m_agcGain); }
quint32 Control::CwWpm() const { CACHE_LOCK; return m_cwWpm; }
quint32 Control::CwBreakInDelay() const { CACHE_LOCK; return m_cwBreakIn; }
int Control::MicGain(quint32 t) const { CACHE_GET(t == m_channel, m_micGain); }
bool Control::TrxMode(quint32 t) const { CACHE_GET(t == m_channel, m_transmitting); }
int Control::Volume(quint32 r) const { CACHE_GET(r == m_channel, m_volume); }
int Control::Monitor() const { CACHE_LOCK; return m_monitor; }
bool Control::Nb1Enable(quint32 r) const { CACHE_GET(r == m_channel, m_nb1); }
double Control::Nb1Level(quint32 r) const { CACHE_GET(r == m_channel, m_nb1Level); }
bool Control::Nb2Enable(quint32 r) const { CACHE_GET(r == m_channel, m_nb2); }
double Control::Nb2Level(quint32 r) const { CACHE_GET(r == m_channel, m_nb2Level); }
bool Control::NrEnable(quint32 r) const { CACHE_GET(r == m_channel, m_nr); }
bool Control::AnfEnable(quint32 r) const { CACHE_GET(r == m_channel, m_anf); }
quint32 Control::Drive(quint32 t) const { CACHE_GET(t == m_channel, m_drive); }
bool Control::Compressor(quint32 t) const { CACHE_GET(t == m_channel, m_compressor); }
int Control::SqlLevel(quint32 r) const { CACHE_GET(r == m_channel, m_sqlLevel); }
bool Control::RitEnable(quint32 r) const { CACHE_GET(r == m_channel, m_ritOn); }
int Control::RitOffset(quint32 r) const { CACHE_GET(r == m_channel, m_ritOffset); }
bool Control::XitEnable(quint32 r) const { return r == m_channel && m_xitOn.load(); }

void Control::Filter(quint32 receiver, quint32, double* low, double* high) const
{
    // If either pointer is null, neither value is written. For another receiver both edges are set
    // to 0.0, so the caller's variables do not keep old contents.
    if (!low || !high)
        return;
    if (receiver != m_channel) {
        *low = *high = 0.0;
        return;
    }
    CACHE_LOCK;
    *low = m_filterLow;
    *high = m_filterHigh;
}
