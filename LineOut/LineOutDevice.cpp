/*
 * Runs one output stream through three states while the sink is open: playing, waiting for a
 * stored device that is not listed, and down after the stream failed. open() enters one of the
 * first two; the level timer notices a stop and moves to the third. The device poll leads out of
 * waiting, and m_retry, through reopenStream(), out of down. m_open stays true in all three. The
 * n-th entry of the combo box stands for the n-th of m_devices.
 */
#include "LineOutDevice.h"

#include "AudioDeviceInfo.h"
#include "Bridge.h"
#include "options/LineOutChannelOptions.h"
#include "SonovexControlAbstract.h"
#include "SonovexManagerAbstract.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QWidget>

#include <algorithm>

#include <iterator>

namespace {

// How often the device list is read again while something is wrong.
constexpr int devicePollMs = 2000;

} // namespace

LineOutDevice::LineOutDevice(QWidget* options, QObject* parent) : LineOutDeviceAbstract(parent)
{
    Q_ASSERT_X(options, "LineOutDevice", "options != nullptr");
    m_page = options;
    m_combo = options ? options->findChild<QComboBox*>(QStringLiteral("cbDevicesOut")) : nullptr;
    Q_ASSERT_X(m_combo, "LineOutDevice", "cbDevicesOut");

    const std::shared_ptr<SonovexControlAbstract> control = Bridge::instance()->sonovexManager().control();
    if (control)
        m_devices = control->availableDevices(AudioOutput);
    if (m_combo) {
        for (const auto& device : m_devices)
            m_combo->addItem(device->name());
    }
    // Read directly: the box is connected only below, so filling it has not called
    // onDeviceChanged().
    m_device = currentDevice();

    m_format.sampleRate = 48000;
    m_format.channels = 2;
    m_format.framesPerBuffer = 1024;
    if (control) {
        AudioDeviceFormat in = m_format;
        AudioDeviceFormat out = m_format;
        m_stream = control->make(in, nullptr, out, m_device);
    }
    if (m_combo)
        connect(m_combo, qOverload<int>(&QComboBox::currentIndexChanged), this, &LineOutDevice::onDeviceChanged);
    connect(&m_levelTimer, &QTimer::timeout, this, &LineOutDevice::onSingalLevel);
    connect(&m_devicePoll, &QTimer::timeout, this, &LineOutDevice::lookForDevices);
}

LineOutDevice::~LineOutDevice()
{
    close();
    m_stream.reset();
}

std::shared_ptr<AudioDeviceInfo> LineOutDevice::currentDevice() const
{
    if (!m_combo || !m_page)
        return nullptr;
    const int index = m_combo->currentIndex();
    // Index and list position match, so the index alone finds the device: with two devices, index
    // 1 gives the second, and -1 (nothing selected) or 2 gives none. A missing stored device also
    // gives none, whatever the box shows.
    if (index < 0 || index >= static_cast<int>(m_devices.size()) || !missingDevice().isEmpty())
        return nullptr;
    return *std::next(m_devices.begin(), index);
}

void LineOutDevice::onDeviceChanged(int)
{
    // Only the choice is stored here; the stream is given its device in openStream(), so one that
    // is playing is not touched.
    m_device = currentDevice();
}

QString LineOutDevice::missingDevice() const
{
    const auto* page = qobject_cast<const LineOutChannelOptions*>(m_page.data());
    return page ? page->missingDevice() : QString();
}

bool LineOutDevice::open(AudioDeviceAbstract::audio_callback callback)
{
    if (m_open.load() || !m_stream)
        return false;
    m_device = currentDevice();
    const QString missing = missingDevice();
    // currentDevice() is empty both for a missing device and for no selection; only the first is
    // waited for. m_open is set without a stream, so that lookForDevices() goes on and close() has
    // an effect.
    if (!m_device && !missing.isEmpty()) {
        // Said where the user looks; the stream opens once it is listed.
        m_callback = std::move(callback);
        m_waiting = true;
        m_open.store(true);
        setProblem(tr("The chosen device %1 is not there; nothing is used meanwhile").arg(missing));
        m_devicePoll.start(devicePollMs);
        return true;
    }
    if (!m_device)
        return false;
    m_callback = std::move(callback);
    if (!openStream())
        return false;
    m_open.store(true);
    return true;
}

bool LineOutDevice::openStream()
{
    m_stream->setInputFormat(m_format);
    m_stream->setOutputFormat(m_format);
    m_stream->setInputDevice(nullptr);
    m_stream->setOutputDevice(m_device);
    if (!m_stream->open(m_callback))
        return false;
    m_levelTimer.start(60);
    return true;
}

void LineOutDevice::lookForDevices()
{
    // The poll ends itself once nothing is wrong or the page has gone.
    if (!m_open.load() || (!m_waiting && !m_streamDown) || !m_combo || !m_page) {
        m_devicePoll.stop();
        return;
    }
    const std::shared_ptr<SonovexControlAbstract> control = Bridge::instance()->sonovexManager().control();
    if (!control)
        return;
    control->refreshDevices();
    std::list<std::shared_ptr<AudioDeviceInfo>> devices = control->availableDevices(AudioOutput);
    const QString current = m_combo->currentText();
    // The device in use stays listed while it is away.
    if (m_device && std::none_of(devices.begin(), devices.end(),
                                 [&](const auto& d) { return d->name() == m_device->name(); }))
        devices.push_back(m_device);
    QStringList names;
    for (const auto& d : devices)
        names << d->name();
    QStringList shown;
    for (int i = 0; i < m_combo->count(); ++i)
        shown << m_combo->itemText(i);
    if (names != shown) {
        // clear() and addItems() move the current index; with signals on, onDeviceChanged() would
        // replace m_device along the way. m_devices changes together with the entries to keep the
        // positions matched.
        const QSignalBlocker block(m_combo);
        m_devices = std::move(devices);
        m_combo->clear();
        m_combo->addItems(names);
        LineOutChannelOptions::setCurrent(m_combo, current);
    }
    const QString missing = missingDevice();
    if (!m_waiting || missing.isEmpty() || !names.contains(missing))
        return;
    auto* page = qobject_cast<LineOutChannelOptions*>(m_page.data());
    // Must come before currentDevice(), which gives nothing while a device counts as missing. page
    // is not null, because missing came from the same cast.
    page->clearMissingDevice();
    {
        const QSignalBlocker block(m_combo);
        LineOutChannelOptions::setCurrent(m_combo, missing);
    }
    m_device = currentDevice();
    qInfo("line out: the chosen device %s is there now and used", qUtf8Printable(missing));
    m_waiting = false;
    setProblem(QString());
    if (openStream()) {
        m_devicePoll.stop();
        return;
    }
    // There, but it did not open: a failure like any other.
    m_streamDown = true;
    // The poll goes on, as m_streamDown keeps its condition true; from now on it only refreshes
    // the list, and m_retry does the reopening.
    const QString reason = m_stream->lastError();
    setProblem(StreamRetry::failedText(missing, reason));
    m_retry.beginAfterFailedOpen(missing, reason);
}

void LineOutDevice::close()
{
    if (!m_open.load() || !m_stream)
        return;
    m_retry.stop();
    m_streamDown = false;
    m_waiting = false;
    m_devicePoll.stop();
    setProblem(QString());
    m_levelTimer.stop();
    m_stream->close();
    m_open.store(false);
    emit signalLevel(-100.0f);
}

bool LineOutDevice::isOpen() const
{
    return m_open.load();
}

void LineOutDevice::setCwCore(std::shared_ptr<CwCoreAbstract> core)
{
    if (m_stream)
        m_stream->setCwCore(std::move(core));
}

void LineOutDevice::onSingalLevel()
{
    if (!m_stream || m_streamDown)
        return;
    const auto name = [this] { return m_device ? m_device->name() : QString(); };
    if (m_open.load() && m_retry.check(*m_stream, name)) {
        m_streamDown = true;
        // Closed here so that reopenStream() starts from a closed stream. m_open stays true, as
        // reopenStream() stops the retries once it is false.
        m_stream->close();
        setProblem(StreamRetry::stoppedText(name()));
        emit signalLevel(-100.0f);
        m_devicePoll.start(devicePollMs);
        return;
    }
    emit signalLevel(m_stream->outputLevel());
}

bool LineOutDevice::reopenStream()
{
    if (!m_open.load() || !m_stream) {
        m_retry.stop();
        return false;
    }
    // A stream that is already up counts as success and is not opened a second time.
    if (!m_streamDown)
        return true;
    if (!m_stream->open(m_callback)) {
        const QString reason = m_stream->lastError();
        // A failed try leaves m_streamDown and the poll as they are; the text changes only when
        // tellReason() says so.
        if (m_retry.tellReason(reason) && m_device)
            setProblem(StreamRetry::failedText(m_device->name(), reason));
        return false;
    }
    m_streamDown = false;
    m_devicePoll.stop();
    setProblem(QString());
    return true;
}

void LineOutDevice::setProblem(const QString& text)
{
    if (m_combo && m_page)
        m_combo->setToolTip(text);
}
