// The plug-in's entry points are exported by the module's own entry file
// (a static library's symbols stay hidden inside the module), so the
// meta-object code of the root is built in the form that hands them over.
#define QT_STATICPLUGIN

#include "ControlPultex.h"

#include "CheckedConnect.h"
#include "CwKeyControlAbstract.h"
#include "DeviceManagerAbstract.h"
#include "PultexControl.h"
#include "tarvCommand.h"

#include <QCoreApplication>
#include <QLayout>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>

#include <hidapi/hidapi.h>
#include <spdlog/spdlog.h>

#include <algorithm>

// Builds the tab widget and the scanner before the first controller, because getPultexsNum uses
// the scanner and addController puts a page into the tabs.
ControlPultex::ControlPultex(QObject* parent) : PultexAbstract(parent)
{
    spdlog::set_pattern("[thread %t , time %H:%M:%S:%e] %v", spdlog::pattern_time_type::local);
    setObjectName(QStringLiteral("ControlPultex"));
    Pultex::registerMetaType();

    m_cmd = std::make_shared<tarvCommand>(false, false, nullptr);
    hid_init();
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("PultexmainTab"));
    m_scanner = std::make_unique<Pultex>();

    // With no panel attached there is still one controller, so the tab widget is never empty.
    const int target = std::max(1, getPultexsNum());
    while (m_controllers.size() < target)
        addController(true, false);

    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
    CHECKED_CONNECT(m_cmd.get(), &tarvCommand::sDeviceChanged, this, &ControlPultex::deviceChanged);
    CHECKED_CONNECT(m_cmd.get(), &tarvCommand::sCWKeyObject, this, &ControlPultex::setCwKeyObject);
}

ControlPultex::~ControlPultex()
{
    // Each controller leaves the list before it is destroyed, so positionOf no longer finds it if
    // it still emits a signal on the way out. Scanner and command object outlive all the
    // controllers.
    while (!m_controllers.isEmpty())
        m_controllers.takeFirst().reset();
    m_scanner.reset();
    m_cmd.reset();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    // Never placed on a host page: nobody else frees it.
    if (m_tabs && !m_tabs->parent())
        delete m_tabs.data();
}

// Appends a controller and its tab together, so one index names both; deviceChanged relies on this
// when it removes the last tab. With afterConstruction the current channel count is handed over as
// well.
void ControlPultex::addController(bool readOwnFile, bool afterConstruction)
{
    const int i = m_controllers.size();
    auto controller = std::make_shared<PultexControl>(nullptr);
    m_controllers.append(controller);
    controller->setPanelNumber(i);
    if (afterConstruction)
        controller->setChannels(m_channels);
    if (readOwnFile)
        controller->readSettings();
    // What the controller's bus sends leaves through the plug-in's own sCommand signal.
    CHECKED_CONNECT(controller->bus(), &tarvCommand::sCommand, this, &PultexAbstract::sCommand);
    // Tab numbers start at 1: the controller at index 1 gets its name followed by " 2".
    m_tabs->addTab(controller->options(), controller->name() + QLatin1Char(' ') + QString::number(i + 1));
    CHECKED_CONNECT(controller.get(), &PultexControl::currentRxChanged, this, &ControlPultex::onSwitchRxFromPultex);
    CHECKED_CONNECT(controller.get(), &PultexControl::currentRxChannelChanged, this,
                    &ControlPultex::onSwitchChannelFromPultex);
}

QString ControlPultex::name()
{
    return QStringLiteral("Pultex");
}

bool ControlPultex::init(BridgeAbstract& bridge, QLayout* layout, bool debug, bool admin)
{
    Q_UNUSED(bridge) Q_UNUSED(debug) Q_UNUSED(admin)
    if (layout)
        layout->addWidget(m_tabs.data());
    return true;
}

void ControlPultex::deinit()
{
    for (const auto& c : qAsConst(m_controllers))
        c->open(false);
}

void ControlPultex::writeSettings(QSettings* settings)
{
    if (!settings)
        return;
    // The pointer later serves as a sign that the host has handed over a store: deviceChanged
    // saves a dropped controller and loads a new one only when it is set.
    m_settings = settings;
    for (const auto& c : qAsConst(m_controllers))
        c->writeSettings(settings);
}

void ControlPultex::readSettings(QSettings* settings)
{
    if (!settings)
        return;
    m_settings = settings;
    for (const auto& c : qAsConst(m_controllers))
        c->readSettings(settings);
    // On this (the GUI) thread, where a reopen's retry timer can fire.
    QTimer::singleShot(RefreshMs, Qt::PreciseTimer, this, &ControlPultex::updateDevices);
}

// Leaves m_settings alone, so a profile alone does not make deviceChanged save or load
// controllers.
void ControlPultex::writeProfile(QSettings* settings)
{
    if (!settings)
        return;
    for (const auto& c : qAsConst(m_controllers))
        c->writeProfile(settings);
}

void ControlPultex::readProfile(QSettings* settings)
{
    if (!settings)
        return;
    for (const auto& c : qAsConst(m_controllers))
        c->readProfile(settings);
}

void ControlPultex::retranslate()
{
    for (const auto& c : qAsConst(m_controllers))
        c->retranslate();
}

tarvCommand* ControlPultex::getCmd()
{
    return m_cmd.get();
}

void ControlPultex::setDevManager(DeviceManagerAbstract* model)
{
    // A repeated call with the same model stops here, which keeps the two signals below from being
    // connected twice. A null model leaves the present one in place.
    if (!model || model == m_model)
        return;
    m_model = model;
    // Remembered for controllers that deviceChanged adds later; setCwKeyObject can replace it.
    m_keyer = model->cwKeyControl();
    for (const auto& c : qAsConst(m_controllers))
        c->setDevManager(model);
    CHECKED_CONNECT(model, &DeviceManagerAbstract::pultexSwitchRxChanged, this, &ControlPultex::onSwitchRx);
    CHECKED_CONNECT(model, &DeviceManagerAbstract::pultexSwitchChannelChanged, this, &ControlPultex::onSwitchChannel);
    updateModelEntries();
}

// Copies the receiver and channel of every controller to the model under its list index. Run after
// a new model is set and after the list may have changed, so that entries and controllers match.
void ControlPultex::updateModelEntries()
{
    if (!m_model)
        return;
    for (int i = 0; i < m_controllers.size(); ++i) {
        m_model->setPultexSwitchRx(unsigned(i), m_controllers.at(i)->currentRx());
        m_model->setPultexSwitchChannel(unsigned(i), m_controllers.at(i)->currentRxChannel());
    }
}

bool ControlPultex::nativeEventFilter(const QByteArray& eventType, void* message, long* result)
{
    // Returning false lets every native message go on to its normal handling.
    Q_UNUSED(eventType) Q_UNUSED(message) Q_UNUSED(result)
    return false;
}

int ControlPultex::getPultexsNum()
{
    // Scans on every call, so the count is that of the devices found now, not at start-up.
    m_scanner->scan();
    return m_scanner->devices().size();
}

void ControlPultex::setCommand(QVariant message)
{
    m_cmd->setCommand(message);
}

void ControlPultex::setChannels(uint n)
{
    if (n == m_channels)
        return;
    // 0 is stored as 1, while 2 and above stay as they are. Controllers get the stored number, not
    // the argument.
    m_channels = n <= 1 ? 1 : n;
    for (const auto& c : qAsConst(m_controllers))
        c->setChannels(m_channels);
}

void ControlPultex::setCwKeyObject(QObject* object)
{
    // An object of another type, or null, gives a null keyer, and this too is passed to every bus.
    m_keyer = qobject_cast<CwKeyControlAbstract*>(object);
    for (const auto& c : qAsConst(m_controllers))
        c->bus()->setCwKeyControl(m_keyer);
}

// Fits the number of controllers to the panels now found. All are terminated before the scan and
// restored once the list has its final length. Surplus ones go from the end: with three
// controllers and one panel left, index 2 goes first, then index 1, and index 0 stays, as it would
// with no panel at all.
void ControlPultex::deviceChanged()
{
    for (const auto& c : qAsConst(m_controllers))
        c->terminate();
    const int target = std::max(1, getPultexsNum());
    while (m_controllers.size() > target) {
        std::shared_ptr<PultexControl> last = m_controllers.last();
        // Saved while the controller still exists, since its values go with it.
        if (m_settings)
            last->writeSettings();
        const int tab = m_controllers.size() - 1;
        // removeTab neither deletes the page nor clears its parent, so the parent is cleared
        // separately; the tab widget then has no claim on a page that goes with its controller.
        m_tabs->removeTab(tab);
        if (PultexOptions* page = last->options())
            page->setParent(nullptr);
        // The local pointer still shares the controller, so it outlives its place in the list
        // until the reset.
        m_controllers.removeLast();
        // The controller goes, and its page, which no widget holds now, with it.
        last.reset();
    }
    // A new controller reads its settings only once the host has handed over a store, and takes
    // the current channel count at once.
    while (m_controllers.size() < target)
        addController(m_settings != nullptr, true);
    for (int i = 0; i < m_controllers.size(); ++i) {
        const auto& c = m_controllers.at(i);
        // Index 0 is never removed, because the target is at least 1, so it keeps the keyer and
        // model given earlier. The others may be new and receive both again.
        if (i > 0) {
            c->bus()->setCwKeyControl(m_keyer);
            c->setDevManager(m_model);
        }
        c->restore();
    }
    updateModelEntries();
}

void ControlPultex::updateDevices()
{
    // Two passes, so that no controller is restored before all have been terminated. Unlike
    // deviceChanged, this leaves the number of controllers as it is.
    for (const auto& c : qAsConst(m_controllers))
        c->terminate();
    for (const auto& c : qAsConst(m_controllers))
        c->restore();
}

// The controllers' signals carry no panel number, so the sender's pointer is looked up instead. A
// null sender, or a controller already taken from the list, gives -1.
int ControlPultex::positionOf(QObject* controller) const
{
    for (int i = 0; i < m_controllers.size(); ++i) {
        if (m_controllers.at(i).get() == controller)
            return i;
    }
    return -1;
}

void ControlPultex::onSwitchRx(unsigned int panel, unsigned int rx)
{
    // The receiver must be 0 or 1, and the panel must have a controller: with one controller, a
    // change for panel 1 is ignored.
    if (rx > 1 || panel >= unsigned(m_controllers.size()))
        return;
    m_controllers.at(int(panel))->setCurrentRx(rx);
}

void ControlPultex::onSwitchChannel(unsigned int panel, unsigned int channel)
{
    if (channel > 1 || panel >= unsigned(m_controllers.size()))
        return;
    m_controllers.at(int(panel))->setCurrentChannel(channel);
}

void ControlPultex::onSwitchRxFromPultex(unsigned int rx)
{
    if (rx > MaxEntry)
        return;
    // sender() is valid only in a slot called through a signal; after a direct call the position
    // is -1 and nothing reaches the model.
    const int position = positionOf(sender());
    if (position < 0 || !m_model)
        return;
    m_model->setPultexSwitchRx(unsigned(position), rx);
}

void ControlPultex::onSwitchChannelFromPultex(unsigned int channel)
{
    if (channel > MaxEntry)
        return;
    const int position = positionOf(sender());
    if (position < 0 || !m_model)
        return;
    // The list position is the panel number that onSwitchChannel gets back from the model, so both
    // directions mean the same controller.
    m_model->setPultexSwitchChannel(unsigned(position), channel);
}

#include "moc_ControlPultex.cpp"
