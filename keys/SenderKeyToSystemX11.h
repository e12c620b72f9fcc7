#pragma once

#include <Qt>

#include <set>

// The X11 side of SenderKeyToSystem: keys as XTest key events on the display
// the program shows its windows on. The display is opened on the first key
// (only when the program runs on Qt's X11 platform) and closed with this
// object; when that is not possible, or XTest is missing, one debug line says
// so and nothing is sent. GUI thread only.
class SenderKeyToSystemX11
{
public:
    SenderKeyToSystemX11() = default;
    SenderKeyToSystemX11(const SenderKeyToSystemX11&) = delete;
    SenderKeyToSystemX11& operator=(const SenderKeyToSystemX11&) = delete;
    ~SenderKeyToSystemX11();

    // The key down (true) or up.
    void send(Qt::Key key, bool down);
    // The key down, then up.
    void tap(Qt::Key key);

    // The X keysym of a Qt key; 0 for a key without one.
    static unsigned long keysym(Qt::Key key);

private:
    // The key code of the key on the open display, opening it first; 0 when
    // nothing can be sent.
    unsigned int keycode(Qt::Key key);

    void* m_display = nullptr; // Display*
    bool m_tried = false;      // the display was opened, or found missing, once
    std::set<unsigned long> m_unmapped; // keysyms reported missing from the map
};
