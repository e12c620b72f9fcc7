#include "LineOutDevice.h"

#include "AudioDeviceInfo.h"
#include "Bridge.h"
#include "SonovexControlAbstract.h"
#include "SonovexManagerAbstract.h"

#include <QComboBox>
#include <QWidget>

#include <iterator>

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
    if (index < 0 || index >= static_cast<int>(m_devices.size()))
        return nullptr;
    return *std::next(m_devices.begin(), index);
}

void LineOutDevice::onDeviceChanged(int)
{
    m_device = currentDevice();
}

bool LineOutDevice::open(AudioDeviceAbstract::audio_callback callback)
{
    if (m_open.load() || !m_stream || !m_device)
        return false;
    m_callback = std::move(callback);
    m_stream->setInputFormat(m_format);
    m_stream->setOutputFormat(m_format);
    m_stream->setInputDevice(nullptr);
    m_stream->setOutputDevice(m_device);
    if (!m_stream->open(m_callback))
        return false;
    m_levelTimer.start(60);
    m_open.store(true);
    return true;
}

void LineOutDevice::close()
{
    if (!m_open.load() || !m_stream)
        return;
    m_retry.stop();
    m_streamDown = false;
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
        m_stream->close();
        setProblem(StreamRetry::stoppedText(name()));
        emit signalLevel(-100.0f);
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
    if (!m_streamDown)
        return true;
    if (!m_stream->open(m_callback))
        return false;
    m_streamDown = false;
    setProblem(QString());
    return true;
}

void LineOutDevice::setProblem(const QString& text)
{
    if (m_combo && m_page)
        m_combo->setToolTip(text);
}
