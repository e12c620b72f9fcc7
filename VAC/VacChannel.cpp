/*
 * Passes its calls on to one stream in the default format; opened goes out only after a successful
 * start, and closed only if the stream was open, so close() reads that state before closing.
 */
#include "VacChannel.h"

VacChannel::VacChannel(QObject* parent) : VacAbstract(parent)
    , m_format(SoundCardStream::defaultFormat())
{
}

VacChannel::~VacChannel()
{
    m_stream.close();
}

void VacChannel::setCallback(AudioDeviceAbstract::audio_callback callback)
{
    m_stream.setCallback(std::move(callback));
}

void VacChannel::open()
{
    if (m_stream.isOpen())
        return;
    if (m_stream.open("void VacChannel::open()", m_format, nullptr))
        emit opened();
}

void VacChannel::close()
{
    const bool wasOpen = m_stream.isOpen();
    m_stream.close();
    if (wasOpen)
        emit closed();
}

bool VacChannel::isOpen() const
{
    return m_stream.isOpen();
}

AudioDeviceFormat VacChannel::format() const
{
    return m_format;
}
