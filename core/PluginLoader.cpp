#include "PluginLoader.h"

#include "Bridge.h"
#include "PluginAbstract.h"

#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QtDebug>

#include <algorithm>
#include <stdexcept>

namespace {
// The platform's shared-library suffix.
const QString LibraryPattern = QStringLiteral("*.so");
} // namespace

void PluginLoader::Deleter::operator()(PluginAbstract* plugin) const
{
    delete plugin;
}

PluginLoader* PluginLoader::instance()
{
    static PluginLoader loader;
    return &loader;
}

PluginLoader::~PluginLoader()
{
    unload();
}

QStringList PluginLoader::search(const QString& path) const
{
    QStringList found;
    QStringList visited;
    search(path, found, visited);
    return found;
}

void PluginLoader::search(const QString& path, QStringList& found, QStringList& visited) const
{
    // A link back up the tree would otherwise make the search endless.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical))
        return;
    visited.append(canonical);

    const QDir dir(path);
    const QStringList files = dir.entryList(QStringList() << LibraryPattern,
                                            QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                            QDir::Name | QDir::IgnoreCase);
    for (const QString& name : files)
        found.append(path + QLatin1Char('/') + name);

    const QStringList folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : folders)
        search(path + QLatin1Char('/') + name, found, visited);
}

void PluginLoader::load(QString&& path)
{
    if (path.isEmpty())
        throw std::invalid_argument("path for load plugins is empty");

    const QStringList files = search(path);
    for (const QString& file : files) {
        QPluginLoader loader(file);
        // A library without plug-in meta data (the contract library beside
        // the program, say) is no plug-in: nothing to tell.
        if (loader.metaData().isEmpty())
            continue;
        QObject* root = loader.instance();
        if (!root) {
            qWarning().noquote() << "PluginLoader: cannot load the plug-in" << file << "-" << loader.errorString();
            continue;
        }
        // The object is used only once it has answered the interface id; the
        // other hosts' plug-ins are left to them.
        auto* plugin = static_cast<PluginAbstract*>(root->qt_metacast(TARVOS_NEW_PLUGIN_IID));
        if (!plugin)
            continue;
        // The same library reached twice gives the same root object: keep it once.
        const bool known = std::any_of(m_plugins.begin(), m_plugins.end(),
                                       [plugin](const auto& kept) { return kept.get() == plugin; });
        if (!known)
            m_plugins.emplace_back(plugin);
        // The loader is dropped without unloading: the library stays.
    }

    if (m_plugins.empty())
        throw std::length_error("plugins not found");
}

void PluginLoader::initialize()
{
    for (const auto& plugin : m_plugins)
        plugin->initialize(*Bridge::instance());
}

void PluginLoader::finalize()
{
    for (const auto& plugin : m_plugins)
        plugin->finalize();
}

void PluginLoader::unload()
{
    // In list order, each root object once.
    for (auto& plugin : m_plugins)
        plugin.reset();
    m_plugins.clear();
}

std::vector<PluginAbstract*> PluginLoader::plugins() const
{
    std::vector<PluginAbstract*> list;
    for (const auto& plugin : m_plugins)
        list.push_back(plugin.get());
    return list;
}
