#include "CatLoader.h"

#include "HostChooser.h"

#include "CatAbstract.h"
#include "CheckedConnect.h"
#include "CwKeyControl.h"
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

CatLoader::CatLoader(bool debug, bool admin, QWidget* parent)
    : QWidget(parent)
    , m_debug(debug)
    , m_admin(admin)
    , m_cmd(std::make_unique<tarvCommand>(debug, admin, nullptr))
{
    m_cmd->setObjectName(QStringLiteral("CommandCatLoader"));
    initGui();
    load(QCoreApplication::applicationDirPath() + QStringLiteral("/cat/"));
}

CatLoader::~CatLoader()
{
    for (CatAbstract* plugin : qAsConst(m_plugins))
        plugin->deinit();
    qDeleteAll(m_plugins);
    m_plugins.clear();
    for (QWidget* page : qAsConst(m_pages)) {
        m_stack->removeWidget(page);
        delete page;
    }
    m_pages.clear();
    m_pageLayouts.clear();
    m_cmd.reset();
}

void CatLoader::initGui()
{
    const HostChooser ui = HostChooser::build(this, QStringLiteral("CatLoader::"), tr("Protocol:"), 80);
    m_devices = ui.chooser;
    m_label = ui.label;
    m_stack = ui.stack;
    m_layoutDevice = ui.layoutDevice;
    m_layoutMain = ui.layoutMain;

    CHECKED_CONNECT(m_devices, SIGNAL(currentIndexChanged(int)), m_stack, SLOT(setCurrentIndex(int)));
}

void CatLoader::load(const QString& path)
{
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    int n = 0;
    for (const QFileInfo& file : files) {
        QPluginLoader loader(file.absoluteFilePath());
        QObject* root = loader.instance();
        if (!root)
            continue;
        if (!root->qt_metacast(TARVOS_PLUGIN_IID)) {
            ++n;
            continue;
        }
        // All hosts' plug-ins answer one id: the root object is used as a CAT
        // plug-in only when it is one.
        if (!root->metaObject()->inherits(&CatAbstract::staticMetaObject)) {
            qWarning().noquote() << "CatLoader: skipped" << file.fileName() << "(not a CAT plug-in)";
            ++n;
            continue;
        }
        auto* plugin = static_cast<CatAbstract*>(root);

        auto* page = new QWidget();
        page->setObjectName(QStringLiteral("CatLoader::pW") + QString::number(n));
        auto* layout = new QHBoxLayout();
        layout->setObjectName(QStringLiteral("CatLoader::pL") + QString::number(n));
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        page->setLayout(layout);
        m_stack->addWidget(page);
        m_pages.append(page);
        m_pageLayouts.append(layout);

        plugin->init(layout, m_debug, m_admin);
        m_plugins.append(plugin);
        m_devices->addItem(plugin->name());
        ++n;
    }

    if (m_plugins.isEmpty())
        return;
    CatAbstract* first = m_plugins.first();
    CHECKED_CONNECT(m_cmd.get(), SIGNAL(sCommand(QVariant)), first, SLOT(setCommand(QVariant)));
    CHECKED_CONNECT(first, SIGNAL(sCommand(QVariant)), m_cmd.get(), SLOT(setCommand(QVariant)));
    m_cmd->setCWKeyObject(CwKeyControl::instance());
}

tarvCommand* CatLoader::getCmd() const
{
    return m_cmd.get();
}

int CatLoader::currentDevice() const
{
    return m_devices->currentIndex();
}

QStringList CatLoader::devices() const
{
    QStringList names;
    for (CatAbstract* plugin : m_plugins)
        names << plugin->name();
    return names;
}

const QList<CatAbstract*>& CatLoader::plugins() const
{
    return m_plugins;
}

void CatLoader::setChannels(uint channels)
{
    for (CatAbstract* plugin : qAsConst(m_plugins))
        plugin->setChannels(channels);
}

void CatLoader::setManager(DeviceManagerAbstract* manager)
{
    m_manager = manager;
    for (CatAbstract* plugin : qAsConst(m_plugins))
        plugin->setManager(manager);
}

void CatLoader::writeSettings(QSettings* settings)
{
    for (CatAbstract* plugin : qAsConst(m_plugins))
        plugin->writeSettings(settings);
}

void CatLoader::readSettings(QSettings* settings)
{
    for (CatAbstract* plugin : qAsConst(m_plugins))
        plugin->readSettings(settings);
}

void CatLoader::writeProfile(QSettings* settings)
{
    for (CatAbstract* plugin : qAsConst(m_plugins))
        plugin->writeProfile(settings);
}

void CatLoader::readProfile(QSettings* settings)
{
    for (CatAbstract* plugin : qAsConst(m_plugins))
        plugin->readProfile(settings);
}

void CatLoader::retranslate()
{
    m_label->setText(tr("Protocol:"));
}

void CatLoader::setCmd(QVariant cmd)
{
    m_cmd->setCommand(cmd);
}
