// The plug-in's entry points are exported by the module's own entry file
// (a static library's symbols stay hidden inside the module), so the
// meta-object code below is built in the form that hands them over to it.
#define QT_STATICPLUGIN

#include "Kalyx2/Kalyx2.h"

#include "AmateurRegion.h"
#include "BridgeAbstract.h"
#include "Common.h"
#include "DeviceManagerAbstract.h"
#include "DeviceMessage.h"
#include "Control/Control/ControlKalyx2.h"
#include "Control/MonControl/MonControl.h"
#include "Control/MonControl/MonitorEngineAbstract.h"
#include "Control/TrxControl.h"
#include "Control/TrxEnableControl.h"
#include "Control/TxEngineAbstract.h"
#include "CwKeyer/CwKeyer.h"
#include "Dsp/DspKalyx2.h"
#include "Dsp/tarvReceiverKalyx2.h"
#include "Dsp/voiceRecorder.h"
#include "FunctionsKalyx2.h"
#include "IQFile.h"
#include "LineOutAbstract.h"
#include "LineOutManagerAbstract.h"
#include "Options/Options.h"
#include "SigProc.h"
#include "SoundOutAbstract.h"
#include "TestSeam.h"
#include "VacAbstract.h"
#include "VacManagerAbstract.h"
#include "dialogs/Kalyx2Searcher.h"
#include "dialogs/SearchDialog.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHostAddress>
#include <QLayout>
#include <QPointer>
#include <QTabWidget>
#include <QThread>

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <exception>

namespace {

const char* const logPattern = "[thread %t , time %H:%M:%S:%e] %v";
constexpr std::size_t logFileSize = 104857600;
constexpr std::size_t logFileCount = 99999;
constexpr unsigned deviceReceivers = 2;
constexpr int adminTab = 6;

// Sinks of the plug-in's logger, kept for the life of the process.
std::vector<spdlog::sink_ptr>& logSinks()
{
    static std::vector<spdlog::sink_ptr> sinks;
    return sinks;
}

} // namespace

// The serial keyer as the host's 1 ms timer reaches it. The timer keeps its
// own copy of the poll for ever, so the keyer is detached under the mutex
// before it is destroyed; a poll that runs meanwhile finishes first.
struct Kalyx2::KeyerPoll
{
    std::mutex mutex;
    CwKeyer* keyer = nullptr;

    void run()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (keyer)
            keyer->update();
    }
    void detach()
    {
        std::lock_guard<std::mutex> lock(mutex);
        keyer = nullptr;
    }
};

// The engine seen through the two narrow faces the transmit switching and
// the monitor rule are written against.
struct Kalyx2::EngineFaces
{
    struct Tx : TxEngineAbstract
    {
        DspKalyx2* dsp = nullptr;
        void setActiveTransmitter(unsigned trx, bool active) override { dsp->setActiveTransmitter(trx, active); }
        void setRxTxMode(bool transmit, bool forced) override { dsp->setRxTxMode(transmit, forced); }
        void setTxToneMode(bool on) override { dsp->setTxToneMode(on); }
        void setTxMute() override { dsp->setTxMute(); }
        void setVacPtt(bool on) override { dsp->setVacPtt(on); }
        void setTxCwInSsb(bool on) override { dsp->setTxCwInSsb(on); }
        DeviceFunctionsAbstract::Mode mode(unsigned trx) override { return dsp->mode(trx); }
    };
    struct Monitor : MonitorEngineAbstract
    {
        DspKalyx2* dsp = nullptr;
        void setMonitorEnable(bool on) override { dsp->setMonitorEnable(on); }
        QObject* voicePlayingNotifier() override { return dsp; }
    };

    explicit EngineFaces(DspKalyx2* engine)
    {
        tx.dsp = engine;
        monitor.dsp = engine;
    }
    Tx tx;
    Monitor monitor;
};

Kalyx2::Kalyx2(QWidget* parent)
    : DeviceAbstract(parent)
{
    try {
        spdlog::set_pattern(logPattern, spdlog::pattern_time_type::local);
    } catch (const spdlog::spdlog_ex& e) {
        std::printf("any failed: %s\n", e.what());
    } catch (...) {
    }

    qRegisterMetaType<SDR::CwParam>("SDR::CwParam");
    qRegisterMetaType<TransceiverKalyx2>("TransceiverKalyx2");
    qRegisterMetaType<QHostAddress>("QHostAddress");

    sigproc::init();
    setupLogger();

    m_functions = std::make_shared<FunctionsKalyx2>(FunctionsKalyx2::amatureBandsFrom(*AmateurRegion::instance()));
    m_searcher.reset(Kalyx2Searcher::instance());
}

void Kalyx2::setupLogger()
{
    try {
        // The host's process already has a logger of this name in the one
        // shared registry; the plug-in then writes through it.
        if (spdlog::get("Tarvos2"))
            return;
        const std::string path = QFile::encodeName(Common::logFile()).toStdString();
        auto& sinks = logSinks();
        sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
        sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, logFileSize, logFileCount, false));
        auto logger = std::make_shared<spdlog::logger>("Tarvos2", sinks.begin(), sinks.end());
        spdlog::register_logger(logger);
        spdlog::set_default_logger(logger);
        for (auto& sink : sinks)
            sink->set_formatter(std::make_unique<spdlog::pattern_formatter>(logPattern, spdlog::pattern_time_type::local));
        spdlog::flush_on(spdlog::level::debug);
        spdlog::set_level(spdlog::level::info);
    } catch (const spdlog::spdlog_ex& e) {
        std::printf("any failed: %s\n", e.what());
    } catch (...) {
    }
}

Kalyx2::~Kalyx2()
{
    if (m_keyerPoll)
        m_keyerPoll->detach();
    m_cwKeyerUpdate = nullptr;
    m_voices.clear();
    m_iqFiles.clear();
    delete m_searchDialog.data();
    m_searcher.reset();
    // A root object deleted without deinit must not leave the host's audio
    // threads calling into the engine that goes next.
    if (m_dsp)
        detachHostAudio();
    releaseWorkers();
    m_functions.reset();
    disconnect(m_sampleRateConnection);
}

QString Kalyx2::name()
{
    return QStringLiteral("Kalyx2");
}

bool Kalyx2::init(BridgeAbstract& bridge, QLayout* layout, bool debug, bool admin)
{
    Q_UNUSED(debug)
    m_bridge = &bridge;

    bridge.vac().setChannels(deviceReceivers);
    bridge.lineOut().setChannels(deviceReceivers);

    const quint64 mainWindow = qApp ? qApp->property("AppMainWindow").toULongLong() : 0;
    delete m_searchDialog.data();
    m_searchDialog = new SearchDialog(reinterpret_cast<QWidget*>(mainWindow));

    // The page gets a Qt parent while it sits in the host's layout; if that
    // parent goes first, the page is not deleted a second time.
    auto* page = new Options(nullptr);
    QPointer<Options> guard(page);
    m_options = std::shared_ptr<Options>(page, [guard](Options*) { delete guard.data(); });
    if (layout)
        layout->addWidget(page);

    initControl(page);

    if (!admin) {
        if (QWidget* calibration = m_options->tabWidget->widget(adminTab)) {
            calibration->close();
            m_options->tabWidget->removeTab(adminTab);
        }
        m_options->gbTone_3->hide();
    }

    m_sbDiglOffset = m_options->sbDspDiglOffset;
    m_sbDiguOffset = m_options->sbDspDiguOffset;

    m_dsp = std::make_shared<DspKalyx2>(deviceReceivers, bridge.globalThreadPool(), bridge.signalAnalyzer(), bridge,
                                        m_options.get(), m_functions);
    m_engineFaces = std::make_unique<EngineFaces>(m_dsp.get());

    m_monControl = std::make_shared<MonControl>(&m_engineFaces->monitor);
    m_trxEnableControl = std::make_shared<TrxEnableControl>(m_functions.get());
    m_trxControl = std::make_shared<TrxControl>(m_trxEnableControl.get(), &m_engineFaces->tx, m_monControl.get());

    m_control = std::make_unique<ControlKalyx2>(m_options.get(), m_dsp.get(), m_trxControl.get(), m_monControl.get(),
                                                m_functions);

    m_iqFiles.clear();
    for (unsigned i = 0; i < deviceReceivers; ++i) {
        m_iqFiles.push_back(zq::memory::make_safe_ptr<zq::file::IQFile>());
        // A recording the file system ended (full disk) shows as stopped,
        // and the user is told why.
        QPointer<zq::file::IQFile> file = m_iqFiles.back().get();
        // One that lost blocks to a disk that did not keep up says how much.
        connect(file.data(), &QThread::finished, this, [this, file, i] {
            if (!file)
                return;
            const QStringList names = file->fileNames();
            const QString last = names.isEmpty() ? QString() : names.last();
            if (file->droppedFrames() > 0 && file->sampleRate() > 0) {
                DeviceMessage::warning(messageParent(),
                                       tr("The IQ recording %1 misses %2 s of samples (%3 blocks): the disk did not "
                                          "keep up.")
                                           .arg(names.isEmpty() ? QString() : names.first())
                                           .arg(double(file->droppedFrames()) / file->sampleRate(), 0, 'f', 3)
                                           .arg(file->droppedBlocks()));
            }
            const QStringList breaks = file->breaks();
            if (!breaks.isEmpty()) {
                DeviceMessage::warning(messageParent(),
                                       tr("The IQ recording %1 went on in %2 files: %3.")
                                           .arg(names.isEmpty() ? QString() : names.first())
                                           .arg(names.size())
                                           .arg(breaks.join(QStringLiteral("; "))));
            }
            if (file->clippedSamples() > 0) {
                DeviceMessage::warning(messageParent(),
                                       tr("The IQ recording %1: %2 samples clipped: the signal was above what this "
                                          "layout holds; the program's own layout keeps it.")
                                           .arg(names.isEmpty() ? QString() : names.first())
                                           .arg(file->clippedSamples()));
            }
            if (!file->failed())
                return;
            emit sWriteIQ(false, static_cast<int>(i));
            DeviceMessage::warning(messageParent(), tr("The IQ recording %1 ended: %2").arg(last, file->failure()));
        }, Qt::QueuedConnection);
    }
    m_control->setWriterIQ(m_iqFiles);

    m_voices.clear();
    for (unsigned i = 0; i < deviceReceivers; ++i) {
        m_voices.push_back(std::make_shared<voiceRecorder>(i));
        m_voices.back()->open();
        connectVoiceRecorder(i);
    }
    m_dsp->setVoices(m_voices);

    m_cwKeyer = std::make_unique<CwKeyer>();
    m_cwKeyer->setOption(m_options.get());
    m_keyerPoll = std::make_shared<KeyerPoll>();
    m_keyerPoll->keyer = m_cwKeyer.get();
    std::shared_ptr<KeyerPoll> poll = m_keyerPoll;
    m_cwKeyerUpdate = [poll]() { poll->run(); };

    m_dsp->setCwPitch(0, m_cwParam.pitch);
    m_dsp->setCwPitch(1, m_cwParam.pitch);
    m_trxControl->setCw(m_cwParam);

    attachHostAudio();
    connectWorkers();
    return true;
}

void Kalyx2::initControl(QWidget* parent)
{
    Q_UNUSED(parent)
    m_cbSampleRate = m_options->cbSampleRate;
    m_chbTermostat = m_options->chbTermostat;
    connectOptionsControl();
    applySeamSampleRate();
}

void Kalyx2::applySeamSampleRate()
{
    const int seamRate = TestSeam::sampleRateIndex();
    if (!m_cbSampleRate || seamRate < 0 || seamRate >= m_cbSampleRate->count())
        return;
    m_cbSampleRate->setCurrentIndex(seamRate);
    TestSeam::report(QStringLiteral("sample rate %1").arg(m_cbSampleRate->currentText()));
}

void Kalyx2::attachHostAudio()
{
    // Plain function objects on raw pointers: the host's audio threads call
    // them without a signal or a lock on the way in.
    DspKalyx2* dsp = m_dsp.get();
    m_bridge->soundOut().setCallback(
        [dsp](std::vector<float>& in, std::vector<float>& out, unsigned long inChannels, unsigned long outChannels) {
            return dsp->soundCardIO(in, out, inChannels, outChannels);
        });
    for (unsigned n = 0; n < deviceReceivers; ++n) {
        tarvReceiverKalyx2* rx = m_dsp->receiver(n).get();
        if (auto vac = m_bridge->vac().channel(n))
            vac->setCallback([rx](std::vector<float>& in, std::vector<float>& out, unsigned long inChannels,
                                  unsigned long outChannels) { return rx->vacIO(in, out, inChannels, outChannels); });
    }
    for (unsigned n = 0; n < deviceReceivers; ++n) {
        tarvReceiverKalyx2* rx = m_dsp->receiver(n).get();
        if (auto lineOut = m_bridge->lineOut().channel(n))
            lineOut->setCallback([rx](std::vector<float>& in, std::vector<float>& out, unsigned long inChannels,
                                      unsigned long outChannels) {
                return rx->lineOutIO(in, out, inChannels, outChannels);
            });
    }
}

void Kalyx2::detachHostAudio()
{
    if (!m_bridge)
        return;
    m_bridge->soundOut().setCallback({});
    for (unsigned n = 0; n < deviceReceivers; ++n)
        if (auto vac = m_bridge->vac().channel(n))
            vac->setCallback({});
    for (unsigned n = 0; n < deviceReceivers; ++n)
        if (auto lineOut = m_bridge->lineOut().channel(n))
            lineOut->setCallback({});
}

void Kalyx2::deinit()
{
    if (m_dsp)
        detachHostAudio();
    disconnectVacHandlers();

    m_manager = nullptr;
    m_cbSampleRate = nullptr;
    m_chbTermostat = nullptr;
    m_sbDiglOffset = nullptr;
    m_sbDiguOffset = nullptr;

    releaseWorkers();

    delete m_searchDialog.data();
    m_searchDialog = nullptr;

    m_iqFiles.clear();
    m_voices.clear();

    // The page goes from where it sits: taken out of its parent first, it
    // would be styled once more as a window of its own under the
    // application's style sheet, only to be deleted.
    m_options.reset();
}

void Kalyx2::releaseWorkers()
{
    // Key changes from other threads find no controller from here on
    // (Kalyx2::setKeyer); this reference keeps it for the workers below.
    std::shared_ptr<TrxControl> trxControl = std::atomic_exchange(&m_trxControl, std::shared_ptr<TrxControl>());
    if (m_keyerPoll)
        m_keyerPoll->detach();
    m_cwKeyer.reset();
    // The controller stops its stream and command threads before anything
    // it points to goes.
    m_control.reset();
    trxControl.reset();
    m_trxEnableControl.reset();
    m_monControl.reset();
    m_dsp.reset();
    m_engineFaces.reset();
}

SearchDialog* Kalyx2::searchDialog() const
{
    return m_searchDialog.data();
}

QWidget* Kalyx2::messageParent() const
{
    return m_manager ? m_manager->mainWindow() : nullptr;
}

bool Kalyx2::onGuiThread() const
{
    return QThread::currentThread() == thread();
}

// The meta-object code goes with this file, so that only a link that uses
// the root object pulls it in.
#include "moc_Kalyx2.cpp"
