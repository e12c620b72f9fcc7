/*
 * Passes key requests on to one X11 sender that it owns: media and volume keys as a complete tap,
 * other keys as a separate press and release. The single object is built on the first instance()
 * call.
 */
#include "SenderKeyToSystem.h"

#include "SenderKeyToSystemX11.h"

SenderKeyToSystem* SenderKeyToSystem::s_instance = nullptr;

SenderKeyToSystem* SenderKeyToSystem::instance()
{
    if (!s_instance)
        s_instance = new SenderKeyToSystem;
    return s_instance;
}

SenderKeyToSystem::SenderKeyToSystem() : m_impl(std::make_unique<SenderKeyToSystemX11>()) {}

SenderKeyToSystem::~SenderKeyToSystem()
{
    // Without this, instance() would return a dangling pointer after the deletion; now it builds a
    // new object.
    if (s_instance == this)
        s_instance = nullptr;
}

void SenderKeyToSystem::sendPrevKey()
{
    m_impl->tap(Qt::Key_MediaPrevious);
}

void SenderKeyToSystem::sendNextKey()
{
    m_impl->tap(Qt::Key_MediaNext);
}

void SenderKeyToSystem::sendPlayPauseKey()
{
    m_impl->tap(Qt::Key_MediaTogglePlayPause);
}

void SenderKeyToSystem::sendVolumeUp()
{
    m_impl->tap(Qt::Key_VolumeUp);
}

void SenderKeyToSystem::sendVolumeDown()
{
    m_impl->tap(Qt::Key_VolumeDown);
}

void SenderKeyToSystem::sendVolumeMute()
{
    m_impl->tap(Qt::Key_VolumeMute);
}

void SenderKeyToSystem::pressKey(Qt::Key key)
{
    // The key stays down on the desktop until releaseKey() is called with the same key.
    m_impl->send(key, true);
}

void SenderKeyToSystem::releaseKey(Qt::Key key)
{
    m_impl->send(key, false);
}
