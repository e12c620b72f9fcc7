/*
 * Fans one source of audio out to two sinks. The reader thread calls m_callback for a block and
 * writes it to the ring of each sink whose open flag is set; the sinks fetch from the rings
 * through m_callbackSC and m_callbackWave. The page's signals lead to open() and close(), which
 * change the flag and let updateReader() start the thread with the first sink and stop it with the
 * last. Key events skip this path and go straight to both CW cores. Outside the constructor,
 * m_options is used only after m_page shows that the page still exists.
 */
#include "LineOutChannel.h"

#include "AppWidgetProperty.h"

#include "Bridge.h"
#include "CwCoreAbstract.h"
#include "CwCoreManagerAbstract.h"
#include "CwKeyControl.h"
#include "CwSync.h"
#include "LineOutDevice.h"
#include "LineOutMessage.h"
#include "LineOutWaveFile.h"
#include "options/LineOutChannelOptions.h"

#include <QApplication>
#include <QDir>
#include <QVariant>

#include <chrono>
#include <utility>

LineOutChannel::LineOutChannel(unsigned int trx, QObject* parent) : LineOutAbstract(parent), m_trx(trx)
{
    m_format.sampleRate = 48000;
    m_format.channels = 2;
    m_format.framesPerBuffer = 1024;

    CwCoreManagerAbstract& cores = Bridge::instance()->cwCoreManager();
    m_cwCoreSC = cores.make();
    m_cwCoreWV = cores.make();

    m_options = new LineOutChannelOptions(nullptr);
    m_page = m_options;
    auto soundCard = std::make_shared<LineOutDevice>(m_options, nullptr);
    auto wave = std::make_shared<LineOutWaveFile>(m_options, nullptr);
    // The order is that of LineoutType, by which open() and close() index the list: 0 the sound
    // card, 1 the WAV file.
    m_sinks << soundCard << wave;

    m_ringWave.resize(ringFloats);
    m_cardReport.setInterval(1000);
    connect(&m_cardReport, &QTimer::timeout, this, [this] {
        const std::string note = m_cardFeed.reader().resetNote(m_cardResetsReported);
        if (!note.empty())
            qInfo("line out %u: %s", m_trx + 1, note.c_str());
    });

    m_type = soundCard;
    soundCard->setCwCore(m_cwCoreSC);
    wave->setCwCore(m_cwCoreWV);

    connect(m_options, &LineOutChannelOptions::openedSC, this, &LineOutChannel::openSC);
    connect(m_options, &LineOutChannelOptions::closedSC, this, &LineOutChannel::closeSC);
    connect(m_options, &LineOutChannelOptions::openedWave, this, &LineOutChannel::openWave);
    connect(m_options, &LineOutChannelOptions::closedWave, this, &LineOutChannel::closeWave);

    m_callbackSC = [this](std::vector<float>& in, std::vector<float>& out, size_t ic, size_t oc) {
        return processSoundCard(in, out, ic, oc);
    };
    m_callbackWave = [this](std::vector<float>& in, std::vector<float>& out, size_t ic, size_t oc) {
        return processWaveFile(in, out, ic, oc);
    };

    connect(soundCard.get(), &LineOutDevice::signalLevel, m_options, &LineOutChannelOptions::signalLevel);
    // A recording the file system ended shows as stopped, and the user is
    // told once why.
    connect(wave.get(), &LineOutWaveFile::ended, this,
            [this](const QString& file, const QString& reason) {
                // Runs from the event loop, not inside the sink's own emit, so the sink is not
                // closed in the middle of the call that reports its end. If the recording was
                // closed meanwhile, closeWave() does nothing and the warning still comes.
                closeWave();
                QWidget* parent = widgetProperty("AppMainOptions");
                LineOutMessage::warning(parent, QCoreApplication::applicationName(),
                                        tr("The line-out recording %1 ended: %2. The file keeps what was recorded "
                                           "until then.")
                                            .arg(QDir::toNativeSeparators(file), reason));
            },
            Qt::QueuedConnection);
    connect(CwSync::instance(), &CwSync::cwParamChanged, this, &LineOutChannel::onCwParam);
    // Key changes reach both sidetones on the keying thread, with their
    // time (see SoundOut); the channel's transceiver is fixed.
    CwKeyControl* keys = CwKeyControl::instance();
    // The handlers below run on the emitting thread. They capture the cores by shared pointer
    // instead of this, so they touch no member of the channel and the cores live as long as the
    // connections.
    const std::shared_ptr<CwCoreAbstract> sc = m_cwCoreSC;
    const std::shared_ptr<CwCoreAbstract> wv = m_cwCoreWV;
    connect(keys, qOverload<uint, uint, bool, qint64>(&CwKeyControl::keyTimed), this,
            [sc, wv, trx](uint transmitter, uint, bool key, qint64 atNs) {
                if (transmitter != trx || CwKeyControl::sidetoneTold())
                    return;
                sc->keyAt(key, atNs);
                wv->keyAt(key, atNs);
            },
            Qt::DirectConnection);
    connect(keys, &CwKeyControl::keyPlanned, this,
            [sc, wv, trx](uint transmitter, uint, bool key, qint64 dueNs, qint64 aheadNs) {
                if (transmitter != trx)
                    return;
                sc->keyPlanned(key, dueNs, aheadNs);
                wv->keyPlanned(key, dueNs, aheadNs);
            },
            Qt::DirectConnection);
    connect(keys, qOverload<uint, uint, bool, bool, qint64>(&CwKeyControl::keyTimed), this,
            [sc, wv, trx](uint transmitter, uint, bool dash, bool dot, qint64 atNs) {
                if (transmitter != trx)
                    return;
                sc->paddleAt(dash, dot, atNs);
                wv->paddleAt(dash, dot, atNs);
            },
            Qt::DirectConnection);
}

LineOutChannel::~LineOutChannel()
{
    // The reader uses the rings and the sinks' callbacks capture this, so both must have ended
    // before the members go. Closing the last open sink already joins the thread, and stopRead()
    // then finds nothing to do.
    closeSC();
    closeWave();
    stopRead();
    m_sinks.clear();
    m_type.reset();
    // The page may have gone with the options dialog already; after the
    // application object no widget may be touched.
    if (qApp)
        delete m_page.data();
}

void LineOutChannel::setCallback(AudioDeviceAbstract::audio_callback callback)
{
    AudioDeviceAbstract::audio_callback previous;
    {
        // Waits for a source call in progress. The mutex is not recursive, so a source must not
        // call setCallback() on its own channel. An empty callback is allowed: the reader then
        // idles as with a source that has no audio.
        std::lock_guard<std::mutex> lock(m_callbackLock);
        previous = std::exchange(m_callback, std::move(callback));
    }
    // Released outside the lock, after the reader has let go of it.
}

bool LineOutChannel::isOpen() const
{
    return isOpenSC() || isOpenWave();
}

void LineOutChannel::open(LineoutType type)
{
    std::atomic<bool>& flag = type == SoundCardSink ? m_openSC : m_openWave;
    if (flag.load())
        return;
    const std::shared_ptr<LineOutDeviceAbstract>& sink = m_sinks.at(type);
    const AudioDeviceAbstract::audio_callback callback = type == SoundCardSink ? m_callbackSC : m_callbackWave;
    if (!sink->open(callback)) {
        // The box shows what the sink is: closed.
        if (m_page) {
            if (type == SoundCardSink)
                m_options->setCheckedSC(false);
            else
                m_options->setCheckedWave(false);
        }
        QWidget* parent = widgetProperty("AppMainOptions");
        LineOutMessage::warning(parent, QCoreApplication::applicationName(), tr("Failed to open line out!"));
        return;
    }
    if (type == SoundCardSink) {
        // m_openSC is still false here, so the sound card's callback returns early and the reader
        // begins no write until the feed has been emptied.
        m_cardFeed.restart();
        m_cardReport.start();
    }
    // Set before the box is ticked: should ticking it lead back here through the page's signals,
    // the flag ends that second call at once. close() likewise clears it before unticking.
    flag.exchange(true);
    if (m_page) {
        if (type == SoundCardSink)
            m_options->setCheckedSC(true);
        else
            m_options->setCheckedWave(true);
    }
    if (type == SoundCardSink)
        emit openedSC();
    else
        emit openedWave();
    updateReader();
}

void LineOutChannel::close(LineoutType type)
{
    std::atomic<bool>& flag = type == SoundCardSink ? m_openSC : m_openWave;
    if (!flag.load())
        return;
    m_sinks.at(type)->close();
    flag.exchange(false);
    if (type == SoundCardSink)
        m_cardReport.stop();
    if (m_page) {
        if (type == SoundCardSink)
            m_options->setCheckedSC(false);
        else
            m_options->setCheckedWave(false);
    }
    if (type == SoundCardSink)
        emit closedSC();
    else
        emit closedWave();
    updateReader();
}

void LineOutChannel::openSC()
{
    open(SoundCardSink);
}

void LineOutChannel::closeSC()
{
    close(SoundCardSink);
}

bool LineOutChannel::isOpenSC() const
{
    return m_openSC.load();
}

void LineOutChannel::openWave()
{
    open(WaveFileSink);
}

void LineOutChannel::closeWave()
{
    close(WaveFileSink);
}

bool LineOutChannel::isOpenWave() const
{
    return m_openWave.load();
}

void LineOutChannel::updateReader()
{
    // Reached after every change of a flag, not only the first and last. With both sinks open,
    // closing one finds the other flag set: startRead() returns at once and opened() is emitted
    // again; closed() comes when neither is left.
    if (m_openSC.load() || m_openWave.load()) {
        startRead();
        emit opened();
    } else {
        stopRead();
        emit closed();
    }
}

void LineOutChannel::startRead()
{
    // The exchange lets one call through. m_running has to be true before the thread starts, as
    // the loop tests it first.
    if (m_running.exchange(true))
        return;
    m_reader = std::make_unique<std::thread>(&LineOutChannel::readLineout, this);
}

void LineOutChannel::stopRead()
{
    if (!m_running.exchange(false))
        return;
    // The loop sees the flag after its current source call or 5 ms sleep, so this can block the
    // caller that long. The join must come before reset(): destroying a joinable std::thread ends
    // the program.
    if (m_reader && m_reader->joinable())
        m_reader->join();
    m_reader.reset();
}

void LineOutChannel::readLineout()
{
    std::vector<float> input;
    std::vector<float> output(blockFloats, 0.0f);
    while (m_running.load()) {
        bool ready = false;
        {
            // The lock ends with this scope, so setCallback() can get in while the reader sleeps
            // or fills the rings.
            std::lock_guard<std::mutex> lock(m_callbackLock);
            if (m_callback)
                ready = m_callback(input, output, 0, 2);
        }
        if (!ready) {
            ++m_idleSleeps;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (m_openSC.load() && !m_cardFeed.write(output.data(), blockFloats / 2))
            ++m_droppedSC;
        // If the WAV sink takes nothing, 20 blocks (8000 floats) fit into the 8192, and the 21st
        // is dropped whole and counted.
        if (m_openWave.load() && !m_ringWave.write(output.data(), blockFloats))
            ++m_droppedWave;
    }
}

bool LineOutChannel::processSoundCard(std::vector<float>&, std::vector<float>& out, size_t, size_t outChannels)
{
    if (!m_openSC.load())
        return false;
    m_cardFeed.play(out, outChannels);
    return false;
}

bool LineOutChannel::processWaveFile(std::vector<float>&, std::vector<float>& out, size_t, size_t)
{
    if (!m_openWave.load())
        return false;
    return m_ringWave.read(out);
}

AudioDeviceFormat LineOutChannel::format() const
{
    return m_format;
}

std::shared_ptr<CwCoreAbstract> LineOutChannel::cwCoreSC() const
{
    return m_cwCoreSC;
}

std::shared_ptr<CwCoreAbstract> LineOutChannel::cwCoreWV() const
{
    return m_cwCoreWV;
}

QWidget* LineOutChannel::options() const
{
    return m_page ? m_options : nullptr;
}

void LineOutChannel::saveState(QSettings& settings)
{
    if (m_page)
        m_options->saveState(settings);
}

void LineOutChannel::restoreState(QSettings& settings)
{
    if (m_page)
        m_options->restoreState(settings);
}

int LineOutChannel::type() const
{
    return m_page ? m_options->type() : 0;
}

void LineOutChannel::onCwParam(const SDR::CwParam& param)
{
    m_cwParam = param;
    m_cwCoreSC->setCwParam(param);
    m_cwCoreWV->setCwParam(param);
}

void LineOutChannel::onType(int i)
{
    // The chosen sink is only remembered and announced; nothing opens or closes, since open() and
    // close() pick from m_sinks themselves. With two sinks, 0 and 1 pass and -1 or 2 is ignored.
    if (i < 0 || i >= m_sinks.size())
        return;
    m_type = m_sinks.at(i);
    emit typeChanged(m_trx, static_cast<LineoutType>(i));
}
