#pragma once

#include <QEvent>

// A front-panel key as it reaches KeyControl: the key id is the event type,
// 2000..2186 (key-down and key-up ids of the key functions, keyboard keys
// handed to the desktop through SenderKeyToSystem, and the panel's
// switches). Post it to KeyControl::instance() on the GUI thread.
class KeyControlEvent : public QEvent
{
public:
    enum KeyId {
        FirstKeyId = 2000,
        // Digit n: press 2082 + 2n, release 2083 + 2n; then the comma.
        DigitDown0 = 2082,
        CommaDown = 2102,
        CommaUp = 2103,
        RecDown = 2104,
        RecUp = 2105,
        PlayDown = 2106,
        PlayUp = 2107,
        EscapeDown = 2144,
        EscapeUp = 2145,
        DeleteDown = 2146,
        DeleteUp = 2147,
        BackspaceDown = 2148,
        BackspaceUp = 2149,
        SwitchTransceiver = 2150,
        SwitchAB = 2154,
        SwitchDI = 2156,
        StepDown = 2174,
        StepUp = 2175,
        SwitchRx2 = 2186,
        LastKeyId = 2186,
    };

    explicit KeyControlEvent(int keyId) : QEvent(static_cast<QEvent::Type>(keyId)) {}
};
