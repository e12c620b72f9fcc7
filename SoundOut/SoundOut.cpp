#include "SoundOut.h"

#include "CwCoreManager.h"
#include "SonovexManager.h"

SoundOut* SoundOut::instance()
{
    static SoundOut route;
    return &route;
}

SoundOut::SoundOut()
    : m_format(SoundCardStream::defaultFormat())
    , m_cwCore(CwCoreManager::instance()->make())
{
}

SoundOut::~SoundOut()
{
    m_stream.close();
}

void SoundOut::setCallback(AudioDeviceAbstract::audio_callback callback)
{
    m_stream.setCallback(std::move(callback));
}

void SoundOut::open()
{
    if (m_stream.isOpen())
        return;
    if (m_stream.open("void SoundOut::open()", m_format, m_cwCore))
        emit opened();
}

void SoundOut::close()
{
    if (!m_stream.isOpen()) {
        m_stream.close();
        return;
    }
    m_stream.close();
    emit closed();
}

bool SoundOut::isOpen() const
{
    return m_stream.isOpen();
}

bool SoundOut::isEnable() const
{
    return SonovexManager::instance()->control() != nullptr;
}

AudioDeviceFormat SoundOut::format() const
{
    return m_format;
}

std::shared_ptr<CwCoreAbstract> SoundOut::cwCore() const
{
    return m_cwCore;
}
