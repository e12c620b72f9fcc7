#include "LineOutChannel.h"

#include "CwCoreManager.h"

#include <QtDebug>

LineOutChannel::LineOutChannel(QObject* parent)
    : LineOutAbstract(parent)
    , m_format(SoundCardStream::defaultFormat())
    , m_cwCoreSC(CwCoreManager::instance()->make())
    , m_cwCoreWV(CwCoreManager::instance()->make())
{
}

LineOutChannel::~LineOutChannel()
{
    m_stream.close();
}

void LineOutChannel::setCallback(AudioDeviceAbstract::audio_callback callback)
{
    m_stream.setCallback(std::move(callback));
}

bool LineOutChannel::isOpen() const
{
    return isOpenSC() || isOpenWave();
}

void LineOutChannel::openSC()
{
    if (m_stream.isOpen())
        return;
    const bool wasOpen = isOpen();
    if (!m_stream.open("void LineOutChannel::openSC()", m_format, m_cwCoreSC))
        return;
    emit openedSC();
    if (!wasOpen)
        emit opened();
}

void LineOutChannel::closeSC()
{
    const bool wasOpen = m_stream.isOpen();
    m_stream.close();
    if (!wasOpen)
        return;
    emit closedSC();
    if (!isOpen())
        emit closed();
}

bool LineOutChannel::isOpenSC() const
{
    return m_stream.isOpen();
}

void LineOutChannel::openWave()
{
    qWarning() << "void LineOutChannel::openWave(): no WAV recorder is available";
}

void LineOutChannel::closeWave() {}

bool LineOutChannel::isOpenWave() const
{
    return false;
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
