#pragma once

// One second-generation control panel: opened by its HID path, it keeps a
// copy of every setting the panel must hold and sends them all again at each
// open, and turns the panel's controls, inputs and error reports into
// signals (emitted on the panel's link thread); a headphone overflow
// restarts the streams off that thread. It also carries the
// headset: every decoded microphone block goes to the callback, and the
// headphone samples queued with write() go back to the panel, one block for
// each microphone block.

#include <QMetaType>
#include <QObject>
#include <QString>

#include <gsl/span>

#include <complex>
#include <cstdint>
#include <functional>
#include <memory>

namespace hid_api {
class port;
}

class Pultex2 : public QObject
{
    Q_OBJECT

public:
    // The button number, equal to its bit in the controls report's mask.
    enum Buttons
    {
        Button0, Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button8,
        Button9, Button10, Button11, Button12, Button13, Button14, Button15, Button16, Button17,
    };
    Q_ENUM(Buttons)
    // Knob 0 is the main dial, 1..3 the auxiliary dials.
    enum Knobs
    {
        Knob0, Knob1, Knob2, Knob3,
    };
    Q_ENUM(Knobs)
    // The bit of each LED in the LED mask.
    enum Leds
    {
        VfoB = 0,      // VFO B in use
        Transmit = 1,  // any transceiver transmitting
        Receiver2 = 2, // the second receiver chosen
        Backlight = 3, // key backlight
        Encoder = 4,   // encoder light
    };
    Q_ENUM(Leds)

    // The panel's own CW keyer and sidetone (16 bytes on the wire).
    struct CwCoreParams
    {
        std::uint8_t speed = 30;         // words per minute
        std::uint8_t volume = 80;        // sidetone volume 0..127
        std::uint16_t dotWeight = 100;   // percent
        std::uint16_t dashWeight = 300;  // percent
        std::uint16_t pauseWeight = 100; // the record's value after the pause weight
        std::uint16_t ramp = 7;          // ms
        std::uint16_t pitch = 700;       // sidetone pitch, Hz
        std::uint16_t timing = 20;       // 30 with iambic type B clear, 0 with it set
        std::uint8_t reverse = 0;        // 1: dash and dot swapped
        std::uint8_t padding = 0;
    };

    struct impl;

    explicit Pultex2(QObject* parent = nullptr);
    ~Pultex2() override;

    // The number of panels attached now (a fresh enumeration).
    static int discover();

    // Opens the panel at `path` and sends every cached setting; false (and
    // nothing sent) when it is open already or does not open.
    bool open(const QString& path);
    // The same with the panel at `path` opened already (off the GUI thread):
    // the port is taken over; false when open already or `port` is null.
    bool open(const QString& path, std::shared_ptr<hid_api::port> port);
    // Dark LEDs, streaming off, link stopped; a held PTT or paddle is
    // reported released.
    void close();
    // True while the link thread runs.
    bool isOpen() const;

    void setPath(const QString& path);
    QString path() const;

    // The headset, 48000 Hz in blocks of 480 samples (10 ms). Samples are
    // complex: the real part is the left channel, the imaginary part the
    // right; a microphone block carries the same mono sample in both.
    using Callback = std::function<void(gsl::span<std::complex<float>>)>;
    // The function that receives each decoded microphone block, on the link
    // thread; it must take what it needs before it returns (the block is
    // then filled with the headphone samples) and must not call
    // setCallback. Stays set across close and open. GUI thread.
    void setCallback(Callback callback);
    // The button word of every controls report (bit n: button n pressed,
    // buttons 0..17), handed on the link thread before the buttonChanged
    // signals of its changes: a reader of the whole word takes a report at
    // the cost of one call. It must return at once. Set it while the panel
    // is closed (GUI thread).
    using ButtonSink = std::function<void(std::uint32_t buttons)>;
    void setButtonSink(ButtonSink sink);
    // Queues headphone samples (any thread; the application's audio side).
    // False, with a debug message, when they do not fit the 9600-sample
    // ring (200 ms) or the span is empty: then nothing is stored.
    bool write(gsl::span<const std::complex<float>> samples);
    // Samples the headphone ring holds now.
    std::size_t phoneQueued() const;

    // Setters: each caches its value (where listed) and sends it while the
    // panel is open; the cached records reach the panel at the next open.
    void setLed(Leds led, bool on);
    void setMonEnable(bool on);
    void setMonVolume(unsigned char volume);
    void setCwCoreParams(const CwCoreParams& params);
    void setLowpassEnable(bool on);
    void setLowpassFrequency(double hz);
    void setNoiseGateEnable(bool on);
    void setNoiseGateThreshold(double db);
    void setCompressorEnable(bool on);
    void setCompressorRatio(double ratio);
    void setCompressorThreshold(double db);
    void setAgcEnable(bool on);
    void setAgcGain(double db);

signals:
    void buttonChanged(Pultex2::Buttons button, bool pressed);
    void knobChanged(Pultex2::Knobs knob, int steps);
    void pttChanged(bool enable);
    void dashDotChanged(bool dash, bool dot);
    // The panel went away while open (a read failed, or it sent nothing for
    // a second after streaming its headset while an input was held); the
    // link has stopped and a held PTT and paddles were reported released
    // before this.
    void linkLost();

private:
    bool openWith(const QString& path, std::shared_ptr<hid_api::port> port);

    std::unique_ptr<impl> d;
};

Q_DECLARE_METATYPE(Pultex2::Buttons)
Q_DECLARE_METATYPE(Pultex2::Knobs)
Q_DECLARE_METATYPE(Pultex2::Leds)
Q_DECLARE_METATYPE(Pultex2::CwCoreParams)
