#pragma once

#include <QObject>

// Relays the transmit equalizer's state between the windows that show it.
class EqSync : public QObject
{
    Q_OBJECT
public:
    // Built on the first call; start-up deletes it after the main window.
    static EqSync* instance();
    ~EqSync() override;

private:
    EqSync() = default;

    // The last enable state relayed, shared by all transceivers.
    bool m_enable = false;
};
