#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class PluginAbstract;

// Finds the new-style plug-ins below a folder, keeps each root object that
// answers the new plug-in id, hands them the bridge at start-up and
// finalises and deletes them at shut-down. Libraries are never unloaded, so
// what a plug-in handed out keeps working until the process ends.
// GUI thread only.
class PluginLoader
{
public:
    static PluginLoader* instance();
    ~PluginLoader();

    PluginLoader(const PluginLoader&) = delete;
    PluginLoader& operator=(const PluginLoader&) = delete;

    // Loads every plug-in found by search() and keeps those that answer the
    // new plug-in id, each root object once. Libraries without plug-in meta
    // data and plug-ins of the other hosts are passed over in silence; a
    // plug-in that cannot be loaded is logged as a warning with its file and
    // the reason. Throws std::invalid_argument for an empty path and
    // std::length_error when no plug-in is kept.
    void load(QString&& path);
    // The library files below `path`, depth first: a folder's own matches
    // (by name, ignoring case), then each sub-folder in the same order.
    // A folder reached a second time (through a link) is not searched again.
    QStringList search(const QString& path) const;

    // Hands the bridge to each kept plug-in, in order.
    void initialize();
    void finalize();
    // Deletes the kept root objects in order; the libraries stay loaded.
    void unload();

    // The kept plug-ins, in the order they were accepted.
    std::vector<PluginAbstract*> plugins() const;

private:
    PluginLoader() = default;

    void search(const QString& path, QStringList& found, QStringList& visited) const;

    struct Deleter
    {
        void operator()(PluginAbstract* plugin) const;
    };
    std::vector<std::unique_ptr<PluginAbstract, Deleter>> m_plugins;
};
