/*
 * Checks the plug-in loader against real library files copied into a temporary folder tree, from
 * the search for candidates through loading to unloading. The slots share one loader instance and
 * run in their declared order, so a later slot builds on what earlier ones left: the last one
 * works on the plug-ins that the slot before it loaded. Two channels show what happened: messages
 * caught from Qt's logging, and a list that the plug-ins themselves write into a property of the
 * application object.
 */
#include "Bridge.h"
#include "PluginAbstract.h"
#include "PluginLoader.h"
#include "SonovexControlAbstract.h"
#include "SonovexManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

namespace {

// Every message logged while the test runs, warnings marked as such.
QStringList g_messages;

// Only warnings keep their rank; a critical or debug message is stored as "other: ".
void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    g_messages << (type == QtWarningMsg ? QStringLiteral("warning: ") : QStringLiteral("other: ")) + message;
}

// QFile::copy neither creates folders nor overwrites, so the folder is made first and a second
// copy to the same path returns false.
bool copyTo(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).path());
    return QFile::copy(from, to);
}

bool writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Entries read "event:file", such as "delete:alpha.so", in the order in which they happened.
QStringList log()
{
    return QCoreApplication::instance()->property("pluginLog").toStringList();
}

} // namespace

class TestPluginLoader : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void emptyPathThrows();
    void treeWithoutPluginThrows();
    void searchOrder();
    void loadKeepsAnsweringPluginsOnce();
    void initializeFinalizeUnload();

private:
    // Removes the tree when the test object is destroyed, so it is a member rather than a local of
    // initTestCase.
    QTemporaryDir m_dir;
    QString m_root;
};

void TestPluginLoader::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_root = m_dir.path() + "/app";
    // The plug-ins, copies of one library, each its own file.
    QVERIFY(copyTo(NEW_PLUGIN_FILE, m_root + "/alpha.so"));
    QVERIFY(copyTo(NEW_PLUGIN_FILE, m_root + "/Beta.so"));
    QVERIFY(copyTo(NEW_PLUGIN_FILE, m_root + "/b_sub/deep/gamma.so"));
    // A folder with a library's name: it matches as a candidate itself, and the plug-in inside
    // must still be found.
    QVERIFY(copyTo(NEW_PLUGIN_FILE, m_root + "/folder.so/inner.so"));
    // What must be skipped or never found.
    QVERIFY(copyTo(CLASSIC_PLUGIN_FILE, m_root + "/A_sub/classic.so"));
    QVERIFY(writeText(m_root + "/garbage.so", "not a library"));
    QVERIFY(writeText(m_root + "/notes.txt", "text"));
    QVERIFY(copyTo(NEW_PLUGIN_FILE, m_root + "/.hidden/hidden.so"));
    QVERIFY(copyTo(NEW_PLUGIN_FILE, m_root + "/.hidden.so"));
    // A second name of alpha.so, and a link that leads back up the tree.
    QVERIFY(QFile::link(m_root + "/alpha.so", m_root + "/A_sub/link.so"));
    // A search that followed this link would meet the same files again below b_sub/loop.
    QVERIFY(QFile::link(m_root, m_root + "/b_sub/loop"));
    qInstallMessageHandler(collect);
}

void TestPluginLoader::emptyPathThrows()
{
    try {
        PluginLoader::instance()->load(QString());
        QFAIL("no exception");
    } catch (const std::invalid_argument& e) {
        QCOMPARE(QString(e.what()), QString("path for load plugins is empty"));
    }
    // The instance is shared, so a failed load must leave nothing behind for the slots that
    // follow.
    QVERIFY(PluginLoader::instance()->plugins().empty());
}

// Only the plug-in that cannot be loaded is told of, by file and reason:
// the contract library laid out beside the program, a broken file, a folder
// and another host's plug-in pass in silence.
void TestPluginLoader::treeWithoutPluginThrows()
{
    QTemporaryDir dir;
    QVERIFY(copyTo(CLASSIC_PLUGIN_FILE, dir.path() + "/cat/classic.so"));
    QVERIFY(copyTo(CONTRACT_LIBRARY_FILE, dir.path() + "/libTarvosContract.so"));
    QVERIFY(copyTo(UNLOADABLE_PLUGIN_FILE, dir.path() + "/device/unloadable.so"));
    // The literal is split because a hex escape takes in every hex digit after it, and the E of
    // ELF is one.
    QVERIFY(writeText(dir.path() + "/broken.so", "\x7f" "ELF but nothing more"));
    QVERIFY(QDir().mkpath(dir.path() + "/empty.so"));
    // The search goes by name, so the broken file and the folder count too; load is what rejects
    // them.
    QCOMPARE(PluginLoader::instance()->search(dir.path()).size(), 5);
    g_messages.clear();
    try {
        PluginLoader::instance()->load(dir.path());
        QFAIL("no exception");
    } catch (const std::length_error& e) {
        QCOMPARE(QString(e.what()), QString("plugins not found"));
    }
    QCOMPARE(g_messages.size(), 1);
    const QString& told = g_messages.first();
    QVERIFY2(told.startsWith("warning: PluginLoader: cannot load the plug-in " + dir.path() + "/device/unloadable.so - "),
             qPrintable(told));
    // The reason comes from the dynamic linker, which names the symbol it could not resolve.
    QVERIFY2(told.contains("tst_plugin_missing_symbol"), qPrintable(told));
    QVERIFY(PluginLoader::instance()->plugins().empty());
}

void TestPluginLoader::searchOrder()
{
    // Case is ignored, as byte order would put Beta.so before alpha.so, and a folder's own entries
    // come before those of its subfolders. Hidden entries, notes.txt and the loop are absent.
    const QStringList expected{
        m_root + "/alpha.so",       m_root + "/Beta.so",
        m_root + "/folder.so",      m_root + "/garbage.so",
        m_root + "/A_sub/classic.so", m_root + "/A_sub/link.so",
        m_root + "/b_sub/deep/gamma.so", m_root + "/folder.so/inner.so",
    };
    QCOMPARE(PluginLoader::instance()->search(m_root), expected);
}

void TestPluginLoader::loadKeepsAnsweringPluginsOnce()
{
    // With no control set beforehand, the one found after unloading must come from a plug-in's
    // initialize.
    QVERIFY(!SonovexManager::instance()->control());
    g_messages.clear();
    PluginLoader::instance()->load(QString(m_root));
    // folder.so, garbage.so and classic.so were skipped without a word.
    QVERIFY2(g_messages.isEmpty(), qPrintable(g_messages.join('\n')));
    const std::vector<PluginAbstract*> plugins = PluginLoader::instance()->plugins();
    // Of the eight paths found, three are skipped and one is a repeat, which leaves alpha, Beta,
    // gamma and inner.
    QCOMPARE(plugins.size(), std::size_t(4)); // link.so is alpha.so again
    for (PluginAbstract* plugin : plugins)
        QVERIFY(!plugin->isInitialized());
}

void TestPluginLoader::initializeFinalizeUnload()
{
    QCoreApplication::instance()->setProperty("pluginLog", QStringList());
    PluginLoader::instance()->initialize();
    QCOMPARE(log(), QStringList({"initialize:alpha.so", "initialize:Beta.so", "initialize:gamma.so",
                                 "initialize:inner.so"}));
    for (PluginAbstract* plugin : PluginLoader::instance()->plugins()) {
        QVERIFY(plugin->isInitialized());
        // The plug-in stored the address of the bridge it was given, so this compares identity.
        QCOMPARE(plugin->property("bridge").value<quintptr>(), reinterpret_cast<quintptr>(Bridge::instance()));
    }

    QCoreApplication::instance()->setProperty("pluginLog", QStringList());
    PluginLoader::instance()->finalize();
    PluginLoader::instance()->unload();
    // A repeated unload must do nothing; another round of deletions would add entries to the log
    // compared below.
    PluginLoader::instance()->unload();
    // Every plug-in is finalized before the first one is deleted.
    QCOMPARE(log(), QStringList({"finalize:alpha.so", "finalize:Beta.so", "finalize:gamma.so", "finalize:inner.so",
                                 "delete:alpha.so", "delete:Beta.so", "delete:gamma.so", "delete:inner.so"}));
    QVERIFY(PluginLoader::instance()->plugins().empty());

    // The control registered by the last plug-in outlives its root object:
    // its library stays loaded.
    const std::shared_ptr<SonovexControlAbstract> control = SonovexManager::instance()->control();
    QVERIFY(control);
    // The name is worked out by code inside the plug-in's library, so the call needs that library
    // still mapped. It is inner.so because that plug-in was initialized last and its control
    // replaced the earlier ones.
    QCOMPARE(control->defaultDevice(AudioOutput)->name(), QString("device of inner.so"));
}

QTEST_GUILESS_MAIN(TestPluginLoader)
#include "tst_plugin_loader.moc"
