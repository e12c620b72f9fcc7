/*
 * Fills a device selector and a stack of pages from the plug-ins found in one folder, then passes
 * the owner's calls on to them. Each accepted plug-in adds a page, a list entry and a selector
 * entry in the same pass, because one index has to address all three. Commands travel through
 * m_cmd, which is connected to every plug-in in both directions. Loading happens only in the
 * constructor, so later calls work on a fixed list.
 */
#include "PultexLoader.h"

#include "HostChooser.h"

#include "Bridge.h"
#include "CheckedConnect.h"
#include "CwKeyControl.h"
#include "PultexAbstract.h"
#include "tarvCommand.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPluginLoader>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtDebug>

PultexLoader::PultexLoader(bool debug, bool admin, QWidget* parent)
    : QWidget(parent)
    , m_debug(debug)
    , m_admin(admin)
    , m_cmd(std::make_unique<tarvCommand>(false, false, nullptr))
{
    setObjectName(QStringLiteral("PultexLoaderWidget"));
    m_cmd->setObjectName(QStringLiteral("CommandPultexLoader"));
    initGui();
    // Comes last because it fills the stack and selector that initGui() sets up.
    load(QCoreApplication::applicationDirPath() + QStringLiteral("/pultex/"));
}

PultexLoader::~PultexLoader()
{
    // The plug-ins go first, while the bus and the pages they were given in init() still exist.
    // The owner may have called deinit() before, so a plug-in has to bear a second call.
    deinit();
    qDeleteAll(m_plugins);
    m_plugins.clear();
    m_cmd.reset();
}

void PultexLoader::initGui()
{
    const HostChooser ui = HostChooser::build(this, QStringLiteral("PultexLoader_"), tr("Device:"), 80);
    m_devices = ui.chooser;
    m_label = ui.label;
    m_stack = ui.stack;
    m_layoutDevice = ui.layoutDevice;
    m_layoutMain = ui.layoutMain;

    CHECKED_CONNECT(m_devices, SIGNAL(currentIndexChanged(int)), m_stack, SLOT(setCurrentIndex(int)));
}

void PultexLoader::load(const QString& path)
{
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    // Numbers object names only and is no index: a file that yields no root object leaves it
    // alone, a rejected plug-in raises it. With an unloadable file, a rejected plug-in and a
    // panel, the panel's page is named with 1 but sits at 0 in m_plugins.
    int n = 0;
    for (const QFileInfo& file : files) {
        // The loader's destructor does not unload the library, so the root object stays usable
        // after this pass.
        QPluginLoader loader(file.absoluteFilePath());
        QObject* root = loader.instance();
        if (!root)
            continue;
        if (!root->qt_metacast(TARVOS_PLUGIN_IID)) {
            ++n;
            continue;
        }
        // All hosts' plug-ins answer one id: the root object is used as a
        // panel plug-in only when it is one.
        if (!root->metaObject()->inherits(&PultexAbstract::staticMetaObject)) {
            qWarning().noquote() << "PultexLoader: skipped" << file.fileName()
                                 << "(not a control-panel plug-in)";
            ++n;
            continue;
        }
        auto* plugin = static_cast<PultexAbstract*>(root);

        auto* page = new QWidget();
        page->setObjectName(QStringLiteral("PultexLoader_pW") + QString::number(n));
        m_stack->addWidget(page);
        auto* layout = new QHBoxLayout();
        layout->setObjectName(QStringLiteral("PultextLoader_pL") + QString::number(n));
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        page->setLayout(layout);

        // The layout already belongs to the page, so widgets added to it become the page's
        // children.
        plugin->init(*Bridge::instance(), layout, m_debug, m_admin);
        m_plugins.append(plugin);
        // The first entry of an empty combo box becomes current at once and signals index 0, so
        // its page must already be in the stack.
        m_devices->addItem(plugin->name());
        ++n;
    }

    // Connected only after every init(), so a command sent during init() does not pass over the
    // bus.
    for (PultexAbstract* plugin : qAsConst(m_plugins)) {
        CHECKED_CONNECT(m_cmd.get(), SIGNAL(sCommand(QVariant)), plugin, SLOT(setCommand(QVariant)));
        CHECKED_CONNECT(plugin, SIGNAL(sCommand(QVariant)), m_cmd.get(), SLOT(setCommand(QVariant)));
        if (tarvCommand* own = plugin->getCmd())
            own->setCWKeyObject(CwKeyControl::instance());
    }
}

tarvCommand* PultexLoader::getCmd() const
{
    return m_cmd.get();
}

int PultexLoader::currentDevice() const
{
    return m_devices->currentIndex();
}

QStringList PultexLoader::devices() const
{
    // Names are asked for anew here, while the selector keeps the text read at load.
    QStringList names;
    for (PultexAbstract* plugin : m_plugins)
        names << plugin->name();
    return names;
}

const QList<PultexAbstract*>& PultexLoader::plugins() const
{
    return m_plugins;
}

void PultexLoader::setChannels(uint channels)
{
    for (PultexAbstract* plugin : qAsConst(m_plugins))
        plugin->setChannels(channels);
}

void PultexLoader::setDevManager(DeviceManagerAbstract* manager)
{
    m_manager = manager;
    for (PultexAbstract* plugin : qAsConst(m_plugins))
        plugin->setDevManager(manager);
}

void PultexLoader::writeSettings(QSettings* settings)
{
    // No group is opened here, so plug-ins must keep their keys apart in the shared settings
    // object.
    for (PultexAbstract* plugin : qAsConst(m_plugins))
        plugin->writeSettings(settings);
}

void PultexLoader::readSettings(QSettings* settings)
{
    for (PultexAbstract* plugin : qAsConst(m_plugins))
        plugin->readSettings(settings);
}

void PultexLoader::writeProfile(QSettings* settings)
{
    for (PultexAbstract* plugin : qAsConst(m_plugins))
        plugin->writeProfile(settings);
}

void PultexLoader::readProfile(QSettings* settings)
{
    for (PultexAbstract* plugin : qAsConst(m_plugins))
        plugin->readProfile(settings);
}

void PultexLoader::retranslate()
{
    if (m_label)
        m_label->setText(tr("Device:"));
    if (m_plugins.isEmpty())
        return;
    const int current = m_devices->currentIndex();
    // Only the selected plug-in is retranslated; an index of -1 means no selection.
    if (current >= 0 && current < m_plugins.size())
        m_plugins.at(current)->retranslate();
}

void PultexLoader::deinit()
{
    for (PultexAbstract* plugin : qAsConst(m_plugins))
        plugin->deinit();
}
