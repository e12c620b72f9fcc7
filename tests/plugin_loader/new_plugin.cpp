// A new-style plug-in for the loader test. Each copy of the file is its own
// plug-in; it names itself after the file it was loaded from and writes what
// happens to it into the application object's property "pluginLog".
#include "AudioDeviceInfo.h"
#include "BridgeAbstract.h"
#include "PluginAbstract.h"
#include "SonovexControlAbstract.h"
#include "SonovexManagerAbstract.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QVariant>

#include <dlfcn.h>

namespace {

QString fileName()
{
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&fileName), &info);
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName();
}

void log(const QString& what)
{
    QStringList entries = qApp->property("pluginLog").toStringList();
    entries << what + ":" + fileName();
    qApp->setProperty("pluginLog", entries);
}

class TestDevice : public AudioDeviceInfo
{
public:
    QString name() const override { return "device of " + fileName(); }
    AudioMode mode() const override { return AudioOutput; }
    int maxChannels() const override { return 2; }
    int defaultSampleRate() const override { return 48000; }
};

class TestControl : public SonovexControlAbstract
{
public:
    std::list<std::shared_ptr<AudioDeviceInfo>> availableDevices(AudioMode) override
    {
        return {std::make_shared<TestDevice>()};
    }
    std::shared_ptr<AudioDeviceInfo> defaultDevice(AudioMode) override { return std::make_shared<TestDevice>(); }
    std::shared_ptr<AudioDeviceAbstract> make(AudioDeviceFormat&, std::shared_ptr<AudioDeviceInfo>,
                                              AudioDeviceFormat&, std::shared_ptr<AudioDeviceInfo>) override
    {
        return nullptr;
    }
};

} // namespace

#ifdef TST_PLUGIN_MISSING_SYMBOL
// Defined nowhere: the dynamic linker refuses the variant built with it,
// although its meta data is there to read.
extern "C" int tst_plugin_missing_symbol;
#endif

class TestNewPlugin : public PluginAbstract
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TARVOS_PLUGIN_IID)
    Q_INTERFACES(PluginAbstract)
public:
#ifdef TST_PLUGIN_MISSING_SYMBOL
    TestNewPlugin() { setProperty("missing", tst_plugin_missing_symbol); }
#endif
    ~TestNewPlugin() override { log("delete"); }

    void initialize(BridgeAbstract& bridge) override
    {
        m_initialized = true;
        setProperty("bridge", QVariant::fromValue(reinterpret_cast<quintptr>(&bridge)));
        bridge.sonovexManager().setControl(std::make_shared<TestControl>());
        log("initialize");
    }
    void finalize() override
    {
        m_initialized = false;
        log("finalize");
    }
    bool isInitialized() const override { return m_initialized; }

private:
    bool m_initialized = false;
};

#include "new_plugin.moc"
