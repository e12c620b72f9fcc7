#pragma once

// The link to one first-generation control panel (USB HID, vendor 0x1FC9,
// product 0x0003): lists the attached panels, opens one, and runs a thread of
// its own that reads the panel's 17-byte input reports and turns every change
// into a signal (15 keys, the pushes of four dials, the PTT key, the dash and
// dot paddles, the turns of the four dials). Any thread may queue an LED
// report; the panel thread writes it before its next read.
//
// Input report (17 bytes): bytes 1, 2, 3 are the 24 input bits (byte 1
// lowest, least significant bit first): bits 0-14 keys, 15-18 dial pushes,
// 19 PTT, 20 dash, 21 dot, 22-23 unused. Bytes 13-16 are the turns of dials
// 0-3 since the previous report, signed 8-bit. LED report (2 bytes): byte 0
// is 0, byte 1 holds the LEDs (bit 0 Led0, bit 1 Led2, bit 2 Led1, bit 3
// Led3, bit 4 Led4: Led1 and Led2 are crossed).
//
// The owner serialises open(), scan(), devices(), setLed() and close()
// (the GUI thread, or a task while the GUI thread waits for it). The six
// input signals and linkLost() are emitted on the panel thread.

#include "PultexHid.h"
#include "QueueConcurrent.h"

#include <QByteArray>
#include <QStringList>
#include <QThread>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Pultex : public QThread
{
    Q_OBJECT
public:
    enum Buttons {
        Button0 = 0, Button1 = 1, Button2 = 2, Button3 = 3, Button4 = 4, Button5 = 5, Button6 = 6, Button7 = 7,
        Button8 = 8, Button9 = 9, Button10 = 10, Button11 = 11, Button12 = 12, Button13 = 13, Button14 = 14
    };
    Q_ENUM(Buttons)
    // The number of the input bit of each push: DialButton0 is 15.
    enum DialButtons { DialButton0 = 15, DialButton1 = 16, DialButton2 = 17, DialButton3 = 18 };
    Q_ENUM(DialButtons)
    enum Dials { Dial0 = 0, Dial1 = 1, Dial2 = 2, Dial3 = 3 };
    Q_ENUM(Dials)
    // A fixed underlying type: a number outside the list (from a caller's
    // arithmetic) is a defined value that setLed() refuses.
    enum Leds : int { Led0 = 0, Led1 = 1, Led2 = 2, Led3 = 3, Led4 = 4 };

    // Result codes.
    static constexpr int Done = 0;
    static constexpr int AlreadyOpen = 1;
    static constexpr int NotOpenToClose = 2;
    static constexpr int NotOpen = -996;
    static constexpr int OpenFailed = -997;
    static constexpr int OutOfRange = -998;

    static constexpr unsigned short VendorId = 0x1FC9;
    static constexpr unsigned short ProductId = 0x0003;
    static constexpr int InputReportSize = 17;
    static constexpr int LedReportSize = 2;

    explicit Pultex(QObject* parent = nullptr);
    // Closes the panel (nothing when closed).
    ~Pultex() override;

    // Registers Buttons, Dials and DialButtons for queued connections.
    static void registerMetaType();
    // "1.0.0"; the panel is not asked.
    static QString version();

    // Lists the attached panels again. The list and the open below wait at
    // most half a second for the devices: one that does not answer by then
    // counts as not there (or not opened) this time, and while its call
    // still runs nothing more is asked of the devices.
    void scan();
    // The product string of every listed panel, in list order.
    QStringList devices() const;
    // Opens the listed panel `index` by its path (so panels with equal or no
    // serial numbers stay apart) and starts the panel thread: 0, 1 when
    // already open, -997 when the panel refused or another Pultex of this
    // program holds it, -998 for an index not below the number of listed
    // panels.
    int open(unsigned index);
    bool isOpen() const { return m_open.load(); }
    // True from the panel's failed read (linkLost()) until close(): open,
    // but nothing is read or written any more.
    bool lost() const { return m_lost.load(); }
    // Sets one LED and queues an LED report with all five: 0, -996 when
    // closed (the LEDs stay as they are), -998 for an LED above 4.
    int setLed(Leds led, bool on);
    // Switches every LED off, lets the thread write those reports (for up
    // to a second: a panel that takes no writes is closed without them),
    // stops it and closes the panel: 0, or 2 when not open. A held PTT key and held
    // paddles are released (signalled false) as the thread ends.
    int close();
    // One read of an input report into the buffer: true when exactly 17
    // bytes came. Only for a caller that runs no panel thread.
    bool read();
    // Compares the input buffer with the last state and emits the changes;
    // the panel thread calls it for every 17-byte report.
    void checkStates();

signals:
    void button(Pultex::Buttons button, bool state);
    void dialButton(Pultex::DialButtons button, bool state);
    void dial(Pultex::Dials dial, int value);
    void ptt(bool state);
    void dash(bool state);
    void dot(bool state);
    // The panel failed a read (it was unplugged): the thread reads no more
    // and has released a held PTT key and paddles. The device stays open
    // (lost() is true) until close().
    void linkLost();

protected:
    void run() override;

private:
    // Emits the release of a held PTT key, dash and dot and forgets them.
    void releaseHeld();
    // After close(): its time for the queued reports has run out.
    bool pastCloseTime();

    std::shared_ptr<pultex_hid::Backend> m_backend; // the one the list came from
    std::vector<pultex_hid::DeviceRecord> m_devices;
    std::shared_ptr<pultex_hid::Port> m_handle;
    std::string m_heldPath; // of the open panel, empty while closed
    std::atomic<bool> m_open{false};
    std::atomic<bool> m_lost{false};
    std::uint32_t m_lastState = 0;
    std::array<unsigned char, InputReportSize> m_input{};
    std::array<unsigned char, LedReportSize> m_led{};
    Kestrova::QueueConcurrent<QByteArray> m_queue;
    // Wakes a thread that lost its panel when close() clears the open flag.
    std::mutex m_closeMutex;
    std::condition_variable m_closing;
    // Until when the thread writes what close() queued (under m_closeMutex).
    std::chrono::steady_clock::time_point m_writeUntil;
};
