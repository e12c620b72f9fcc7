// The plug-in's entry points are exported by the module's own entry file
// (a static library's symbols stay hidden inside the module), so the
// meta-object code of the root is built in the form that hands them over.
#define QT_STATICPLUGIN

#include "Pultex2Interface.h"

#include "BridgeAbstract.h"
#include "CwKeyControlAbstract.h"
#include "DeviceManagerAbstract.h"
#include "Pultex2.h"
#include "Pultex2Control.h"
#include "tarvCommand.h"

#include <QCoreApplication>
#include <QLayout>
#include <QSettings>
#include <QTabWidget>

namespace {

// Passes a connection through or ends the program. A failed connect() otherwise yields an invalid
// handle and a runtime warning, and the signal would silently never arrive.
void must(const QMetaObject::Connection& connection)
{
    if (!connection)
        qFatal("Pultex2Interface: connect failed (source/Pultex2Interface)");
}

} // namespace

Pultex2Interface::Pultex2Interface()
    : PultexAbstract(nullptr)
    , QAbstractNativeEventFilter()
{
    // Registered by name so that values of these types can travel in queued connections, where Qt
    // has to copy them into an event.
    qRegisterMetaType<Pultex2::Buttons>("Pultex2::Buttons");
    qRegisterMetaType<Pultex2::Knobs>("Pultex2::Knobs");
    qRegisterMetaType<Pultex2::Leds>("Pultex2::Leds");
    qRegisterMetaType<Pultex2::CwCoreParams>("Pultex2::CwCoreParams");

    // One bus object serves the whole plug-in: the host gets it through getCmd() and the
    // controller is built with it in setDevManager().
    m_bus = std::make_shared<tarvCommand>(false, false, nullptr);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("Pultex2mainTab"));

    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installNativeEventFilter(this);
        // The event loop has ended and the program's services (its log
        // among them) go next: the panels stop first.
        must(connect(app, &QCoreApplication::aboutToQuit, this, &Pultex2Interface::deinit));
    }

    must(connect(m_bus.get(), &tarvCommand::sDeviceChanged, this, &Pultex2Interface::deviceChanged));
    must(connect(m_bus.get(), &tarvCommand::sCWKeyObject, this,
                 [this](CwKeyControlAbstract* p) { setCwKeyObject(p); }));
}

Pultex2Interface::~Pultex2Interface()
{
    // This drops the pointers without deleting the controllers: addTab() made their pages
    // descendants of the tab widget, which deletes them with itself.
    m_controllers.clear();
    m_bus.reset();
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    // A page that never went into a host's layout is ours to delete.
    if (m_tabs && !m_tabs->parent())
        delete m_tabs;
}

QString Pultex2Interface::name()
{
    return QStringLiteral("Pultex2");
}

bool Pultex2Interface::init(BridgeAbstract& bridge, QLayout* layout, bool debug, bool admin)
{
    Q_UNUSED(debug)
    Q_UNUSED(admin)
    m_bridge = &bridge;
    // Adding the widget hands it to the host's page. With a null layout it stays without a parent,
    // the case in which the destructor deletes it.
    if (layout)
        layout->addWidget(m_tabs);
    return true;
}

void Pultex2Interface::deinit()
{
    // Reached from the host and from aboutToQuit. The list is left as it is, so a second run calls
    // shutdown() on the same controllers again.
    for (Pultex2Control* c : qAsConst(m_controllers))
        c->shutdown();
}

void Pultex2Interface::writeSettings(QSettings* settings)
{
    // The group number is the position in the list, so the first controller uses "Pultex2_0".
    // Before setDevManager() the list is empty and nothing is written.
    for (int i = 0; i < m_controllers.size(); ++i) {
        settings->beginGroup(QStringLiteral("Pultex2_%1").arg(i));
        m_controllers.at(i)->writeSettings(settings);
        settings->endGroup();
    }
}

void Pultex2Interface::readSettings(QSettings* settings)
{
    // Settings reach a controller that already exists, so setDevManager() has to come before this
    // call. The group names must match those of writeSettings().
    for (int i = 0; i < m_controllers.size(); ++i) {
        settings->beginGroup(QStringLiteral("Pultex2_%1").arg(i));
        m_controllers.at(i)->readSettings(settings);
        settings->endGroup();
    }
}

void Pultex2Interface::writeProfile(QSettings* settings)
{
    Q_UNUSED(settings)
}

void Pultex2Interface::readProfile(QSettings* settings)
{
    Q_UNUSED(settings)
}

void Pultex2Interface::retranslate() {}

tarvCommand* Pultex2Interface::getCmd()
{
    return m_bus.get();
}

void Pultex2Interface::setDevManager(DeviceManagerAbstract* manager)
{
    // The same manager again changes nothing, and neither does null while none is set.
    if (manager == m_devManager)
        return;
    // init() must have run first, since the controller below takes a reference made from this
    // pointer.
    if (m_bridge == nullptr)
        qFatal("Pultex2Interface::setDevManager: pBridge != nullptr (source/Pultex2Interface)");
    if (!manager)
        return;
    // The program has one state model; the controller serves it for good.
    if (!m_controllers.isEmpty()) {
        qWarning("Pultex2Interface: a second state model is not served");
        return;
    }
    m_devManager = manager;
    // A starting value: each later sCWKeyObject message of the bus replaces it.
    m_cwKeyControl = manager->cwKeyControl();

    m_controllers.append(new Pultex2Control(manager, *m_bridge, m_bus, nullptr));
    m_tabs->addTab(m_controllers.first(), tr("Pultex2"));
    // Signal to signal, so each bus message goes on to the host. The early returns above keep this
    // connection from being made twice, which would double every message.
    must(connect(m_bus.get(), &tarvCommand::sCommand, this, &PultexAbstract::sCommand));

    unsigned count = manager->tranceivers();
    if (count == 0)
        count = 1;
    if (count != m_channels) {
        for (Pultex2Control* c : qAsConst(m_controllers))
            c->setReceivers(int(count));
        m_channels = count;
    }
}

void Pultex2Interface::setCommand(QVariant message)
{
    // The panel takes no commands from the program's bus.
    Q_UNUSED(message)
}

void Pultex2Interface::setChannels(unsigned count)
{
    // Zero counts as one receiver, as in setDevManager().
    if (count == 0)
        count = 1;
    if (count == m_channels)
        return;
    for (Pultex2Control* c : qAsConst(m_controllers))
        c->setReceivers(int(count));
    m_channels = count;
}

void Pultex2Interface::deviceChanged() {}

void Pultex2Interface::setCwKeyObject(QObject* object)
{
    // An object of another type, or null, gives null here and so clears the stored key control.
    m_cwKeyControl = qobject_cast<CwKeyControlAbstract*>(object);
}

bool Pultex2Interface::nativeEventFilter(const QByteArray& eventType, void* message, long* result)
{
    // Returning false lets Qt go on handling the event, with result untouched.
    Q_UNUSED(eventType)
    Q_UNUSED(message)
    Q_UNUSED(result)
    return false;
}

#include "moc_Pultex2Interface.cpp"
