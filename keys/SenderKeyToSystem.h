#pragma once

#include <QObject>

#include <memory>

class SenderKeyToSystemX11;

// Hands keys to the desktop: the media and volume keys, and presses and
// releases of ordinary keys (the digits, comma, Escape, Delete, Backspace and
// Return keys of a front panel). One per program or plug-in, made when the
// key-control unit is loaded and deleted at exit.
//
// On an X11 display the keys go out through the XTest extension, as if typed
// on the keyboard, to whichever window has the focus; the display is opened
// on the first key and closed at exit. Without an X11 display (the offscreen
// platform, Wayland) or without XTest every call does nothing, and one debug
// line says so. GUI thread only.
class SenderKeyToSystem : public QObject
{
    Q_OBJECT
public:
    // Made on first call, without parent; the caller at load keeps it.
    static SenderKeyToSystem* instance();
    ~SenderKeyToSystem() override;

public slots:
    // Each a press and a release of the media key.
    void sendPrevKey();
    void sendNextKey();
    void sendPlayPauseKey();
    void sendVolumeUp();
    void sendVolumeDown();
    void sendVolumeMute();
    // The key down or up; a key the desktop's keyboard map lacks is left out.
    void pressKey(Qt::Key key);
    void releaseKey(Qt::Key key);

private:
    SenderKeyToSystem();

    static SenderKeyToSystem* s_instance;
    std::unique_ptr<SenderKeyToSystemX11> m_impl;
};
