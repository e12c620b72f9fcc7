/*
 * Translates a Qt key to an X keysym, then to a keycode of the display's keyboard map, and injects
 * it as a fake key event. send() and tap() both go through keycode(), which tries to open the
 * display on its first call and answers 0 whenever nothing can be sent. The outcome of that one
 * attempt holds for the object's lifetime.
 */
#include "SenderKeyToSystemX11.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>

// The X headers define macros (None, Bool, KeyPress, ...) that clash with
// Qt's names: they come after every Qt header.
#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The class stores the display as void*, so its header needs no X headers and their macros stay in
// this file.
Display* display(void* d)
{
    return static_cast<Display*>(d);
}

struct KeysymOf
{
    Qt::Key key;
    unsigned long keysym;
};
// Keys whose Qt code has no arithmetic relation to the keysym; the first match wins. Two Qt keys
// may share a keysym, as the play and play/pause keys do.
constexpr KeysymOf kSpecial[] = {
    {Qt::Key_Escape, XK_Escape},
    {Qt::Key_Tab, XK_Tab},
    {Qt::Key_Backspace, XK_BackSpace},
    {Qt::Key_Return, XK_Return},
    {Qt::Key_Enter, XK_KP_Enter},
    {Qt::Key_Insert, XK_Insert},
    {Qt::Key_Delete, XK_Delete},
    {Qt::Key_Home, XK_Home},
    {Qt::Key_End, XK_End},
    {Qt::Key_Left, XK_Left},
    {Qt::Key_Up, XK_Up},
    {Qt::Key_Right, XK_Right},
    {Qt::Key_Down, XK_Down},
    {Qt::Key_PageUp, XK_Prior},
    {Qt::Key_PageDown, XK_Next},
    {Qt::Key_VolumeDown, XF86XK_AudioLowerVolume},
    {Qt::Key_VolumeMute, XF86XK_AudioMute},
    {Qt::Key_VolumeUp, XF86XK_AudioRaiseVolume},
    {Qt::Key_MediaPrevious, XF86XK_AudioPrev},
    {Qt::Key_MediaNext, XF86XK_AudioNext},
    {Qt::Key_MediaTogglePlayPause, XF86XK_AudioPlay},
    {Qt::Key_MediaPlay, XF86XK_AudioPlay},
};

} // namespace

SenderKeyToSystemX11::~SenderKeyToSystemX11()
{
    if (m_display)
        XCloseDisplay(display(m_display));
}

unsigned long SenderKeyToSystemX11::keysym(Qt::Key key)
{
    const int k = int(key);
    // Both sides number the function keys consecutively, so the distance from F1 carries over:
    // Key_F5 gives XK_F1 + 4, which is XK_F5.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return XK_F1 + unsigned(k - Qt::Key_F1);
    // Qt's codes of the printable Latin-1 keys are their upper-case
    // characters; the key itself carries the lower-case keysym.
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return XK_a + unsigned(k - Qt::Key_A);
    // The letters lie in this range too and must be handled before it, or Key_A would give the
    // upper-case keysym. For the rest the ASCII code is the keysym: Key_5 is 0x35 in both.
    if (k >= Qt::Key_Space && k <= Qt::Key_AsciiTilde)
        return unsigned(k);
    for (const KeysymOf& s : kSpecial)
        if (s.key == key)
            return s.keysym;
    return 0;
}

unsigned int SenderKeyToSystemX11::keycode(Qt::Key key)
{
    if (!m_tried) {
        // Set before the attempt, so a failure is neither retried nor logged again; later calls
        // end at the m_display test below.
        m_tried = true;
        const bool x11 = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                         && QGuiApplication::platformName() == QLatin1String("xcb");
        if (!x11) {
            qDebug("SenderKeyToSystem: no X11 display, keys are not passed to the desktop");
            return 0;
        }
        Display* d = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        // The connection is closed here because m_display is not set yet, and the destructor
        // closes only what is stored there.
        if (d && !XTestQueryExtension(d, &event, &error, &major, &minor)) {
            XCloseDisplay(d);
            qDebug("SenderKeyToSystem: the X11 display has no XTest extension, keys are not passed to the desktop");
            return 0;
        }
        if (!d) {
            qDebug("SenderKeyToSystem: the X11 display cannot be opened, keys are not passed to the desktop");
            return 0;
        }
        m_display = d;
    }
    if (!m_display)
        return 0;
    const unsigned long sym = keysym(key);
    const unsigned int code = sym ? XKeysymToKeycode(display(m_display), sym) : 0;
    // insert() reports true only for a new entry, so a missing keysym is logged once. Keys without
    // a keysym share the entry 0, and just the first of them is logged.
    if (!code && m_unmapped.insert(sym).second)
        qDebug("SenderKeyToSystem: Qt key 0x%x has no key on the desktop's keyboard map", unsigned(key));
    return code;
}

void SenderKeyToSystemX11::send(Qt::Key key, bool down)
{
    const unsigned int code = keycode(key);
    if (!code)
        return;
    XTestFakeKeyEvent(display(m_display), code, down ? True : False, CurrentTime);
    // Xlib buffers requests; without the flush the event could wait in the buffer until some later
    // call on this connection.
    XFlush(display(m_display));
}

void SenderKeyToSystemX11::tap(Qt::Key key)
{
    send(key, true);
    send(key, false);
}
