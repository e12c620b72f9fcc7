/*
 * Builds the hub and then searches for its plug-in, both during construction; afterwards the
 * getters return what was set up then.
 */
#include "ManagerLoader.h"

#include "Manager.h"
#include "ManagerAbstract.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QtDebug>

ManagerLoader::ManagerLoader(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("ManagerLoader"));
    m_manager = new Manager(this);
    // Comes after the hub is created, since load() hands m_manager to the plug-in.
    load(QCoreApplication::applicationDirPath() + QStringLiteral("/manager"));
}

ManagerLoader::~ManagerLoader()
{
    delete m_manager;
    m_manager = nullptr;
    delete m_plugin;
    m_plugin = nullptr;
}

DeviceManagerAbstract* ManagerLoader::getManager() const
{
    return m_manager;
}

QWidget* ManagerLoader::getGui() const
{
    return m_plugin ? m_plugin->getGui() : nullptr;
}

void ManagerLoader::load(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    const QFileInfoList files =
        QDir(path).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        // The loader goes at the end of each round, but its destructor does not unload the
        // library, so the root object kept in m_plugin stays usable.
        QPluginLoader loader(file.absoluteFilePath());
        // A file that is no loadable Qt plug-in gives null and is passed over without a message.
        QObject* root = loader.instance();
        if (!root || !root->qt_metacast(TARVOS_PLUGIN_IID))
            continue;
        // Every host's plug-ins answer the same id; only a root object that
        // really is a manager plug-in is used as one.
        if (!root->metaObject()->inherits(&ManagerAbstract::staticMetaObject)) {
            qWarning().noquote() << "ManagerLoader: skipped" << file.fileName()
                                 << "(not a manager plug-in)";
            continue;
        }
        m_plugin = static_cast<ManagerAbstract*>(root);
        m_plugin->setManager(m_manager);
        break;
    }
}
