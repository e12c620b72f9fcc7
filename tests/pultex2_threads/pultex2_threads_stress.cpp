// GUI-thread setters against the panel's link thread for a while (10 s by
// default, or the seconds given as the first argument): the simulated panel
// sends controls reports and, now and then, the headphone-overflow error
// that makes the link thread restart the streams, while the main thread
// calls every setter with changing values and closes and opens the panel.
// Every write the panel got must be the whole frame of one setter call (or
// of an open, close or restart): never half old, half new.
//
// Built by the project with the other tests (AddressSanitizer), and by hand
// under ThreadSanitizer with the small project in tsan/ (see its header).

#include "Pultex2.h"
#include "SimPultex2.h"
#include "hid_backend.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The panel's records encoded by hand, as the panel reads them.
struct Frame
{
    // Byte 0 stays zero, the id is byte 1, the length byte 2 and the payload starts at byte 3.
    // Whatever a record does not set stays zero, so a comparison with a real write covers the
    // unused tail too.
    std::string bytes = std::string(65, '\0');
    Frame(int id, int length)
    {
        bytes[1] = char(id);
        bytes[2] = char(length);
    }
    // Offsets count from the start of the payload, so offset 0 is byte 3 of the frame. The
    // reference returned lets the fields be chained.
    Frame& u8(int at, unsigned v)
    {
        bytes[std::size_t(3 + at)] = char(v & 0xff);
        return *this;
    }
    // Low byte first: 0x0102 at offset 4 puts 0x02 in byte 7 and 0x01 in byte 8. u8 masks its
    // value, so the upper bits need no masking here.
    Frame& u16(int at, unsigned v) { return u8(at, v).u8(at + 1, v >> 8); }
    Frame& f32(int at, float v)
    {
        // The bits of the float are copied, not its value: 1.0f is 0x3f800000 and goes out as 00
        // 00 80 3f.
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        return u16(at, u & 0xffff).u16(at + 2, u >> 16);
    }
};

// The main thread's copy of what the setters have set so far. The starting values must be those
// Pultex2 itself starts with, because a frame also carries the fields no setter has changed yet:
// the first setLowpassEnable sends the frequency 3000 along.
struct Model
{
    unsigned leds = 0;
    float lpFreq = 3000.0f, ngThreshold = -42.0f, compRatio = 2.5f, compThreshold = -12.0f, agcGain = 0.0f;
    bool lpOn = false, ngOn = false, compOn = false, agcOn = false;
    Pultex2::CwCoreParams cw;

    // The 0.8 is a literal because the loop calls no setter for it. The flag is at payload byte
    // 12; bytes 13 to 15 count in the length of 16 and stay zero.
    std::string lowpass() const { return Frame(23, 16).f32(0, lpFreq).f32(4, 0.8f).u8(12, lpOn).bytes; }
    std::string noiseGate() const
    {
        return Frame(22, 20).f32(0, 30.0f).f32(4, 5.0f).f32(8, 3.0f).f32(12, ngThreshold).u8(16, ngOn).bytes;
    }
    std::string compressor() const
    {
        return Frame(24, 20).f32(0, 0.1f).f32(4, 38.0f).f32(8, compRatio).f32(12, compThreshold).u8(16, compOn).bytes;
    }
    std::string agc() const
    {
        return Frame(25, 28)
            .f32(0, 0.3f).f32(4, 50.0f).f32(8, 1.0f).f32(12, -3.0f).f32(16, -20.0f).f32(20, agcGain).u8(24, agcOn)
            .bytes;
    }
    std::string cwCore() const
    {
        return Frame(18, 16)
            .u8(0, cw.speed).u8(1, cw.volume).u16(2, cw.dotWeight).u16(4, cw.dashWeight).u16(6, cw.pauseWeight)
            .u16(8, cw.ramp).u16(10, cw.pitch).u16(12, cw.timing).u8(14, cw.reverse)
            .bytes;
    }
    // The mask is a parameter and not taken from leds, so that the dark mask can be allowed
    // whatever the model holds.
    std::string ledMask(unsigned mask) const { return Frame(12, 1).u8(0, mask).bytes; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;

    auto sim = std::make_shared<SimPultex2>("sim-pultex2/1");
    hid_api::set_backend(sim);
    std::set<std::string> allowed;
    Model m;
    // Adds the frames of the present state; the set only grows, so frames of earlier states stay
    // allowed. Set and model belong to the main thread alone and need no lock: the writes are
    // compared after the threads have stopped.
    auto allowNow = [&] {
        allowed.insert(m.lowpass());
        allowed.insert(m.noiseGate());
        allowed.insert(m.compressor());
        allowed.insert(m.agc());
        allowed.insert(m.cwCore());
        allowed.insert(m.ledMask(m.leds));
    };
    allowNow();
    allowed.insert(Frame(10, 1).u8(0, 0).bytes);
    allowed.insert(Frame(10, 1).u8(0, 1).bytes);
    allowed.insert(m.ledMask(0));
    // 64000 fits in 16 bits, so the low word holds all of it and the high word at offset 2 is
    // zero.
    allowed.insert(Frame(13, 8).u16(0, 64000 & 0xffff).u16(2, 0).u16(4, 160).bytes);
    // The loop's default branch sends random values from 0 to 255 without noting them in the
    // model, so each one-byte value is allowed beforehand.
    for (unsigned v = 0; v < 256; ++v)
        allowed.insert(Frame(21, 1).u8(0, v).bytes);
    allowed.insert(Frame(20, 1).u8(0, 0).bytes);
    allowed.insert(Frame(20, 1).u8(0, 1).bytes);

    std::atomic<long> signalCount{0};
    {
        Pultex2 panel;
        // A direct connection runs the lambda on the emitting thread, hence the atomic counter. A
        // queued one would wait for an event loop, which this main never runs.
        QObject::connect(&panel, &Pultex2::knobChanged, &panel, [&](Pultex2::Knobs, int) { ++signalCount; },
                         Qt::DirectConnection);
        QObject::connect(&panel, &Pultex2::buttonChanged, &panel, [&](Pultex2::Buttons, bool) { ++signalCount; },
                         Qt::DirectConnection);
        if (!panel.open(QStringLiteral("sim-pultex2/1"))) {
            std::fprintf(stderr, "the simulated panel did not open\n");
            return 1;
        }

        std::atomic<bool> cueing{true};
        std::thread cues([&] {
            // Each thread has a generator of its own, since std::mt19937 may not be shared without
            // a lock. The fixed seeds repeat the values from run to run, though not the timing
            // between the threads.
            std::mt19937 random(7);
            int n = 0;
            while (cueing.load()) {
                // Eighteen random key bits and a movement from -2 to 2, as the remainder is 0 to
                // 4.
                sim->sendControls(random() & 0x3ffff, std::int16_t(random() % 5) - 2, 1, 0, -1);
                if (++n % 20 == 0)
                    sim->sendError(0x40);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });

        std::mt19937 random(11);
        QElapsedTimer clock;
        clock.start();
        qint64 lastCycle = 0;
        long calls = 0;
        int cycles = 0;
        std::vector<qint64> setterNs; // how long each setter call took
        setterNs.reserve(1 << 20);
        QElapsedTimer call;
        while (clock.elapsed() < seconds * 1000) {
            call.start();
            switch (random() % 12) {
            case 0: {
                const auto led = Pultex2::Leds(random() % 5);
                const bool on = random() & 1;
                // The model changes before the frames are added, so the set holds the mask this
                // very call produces.
                m.leds = on ? (m.leds | (1u << led)) : (m.leds & ~(1u << led));
                allowNow();
                panel.setLed(led, on);
                break;
            }
            case 1: m.lpFreq = float(300 + random() % 5000) + 0.5f; allowNow(); panel.setLowpassFrequency(m.lpFreq); break;
            case 2: m.lpOn = !m.lpOn; allowNow(); panel.setLowpassEnable(m.lpOn); break;
            // A remainder of 0 gives -0.0f, whose bits are 0x80000000. Frames are compared byte by
            // byte, so the sign of a zero counts.
            case 3: m.ngThreshold = -float(random() % 80); allowNow(); panel.setNoiseGateThreshold(m.ngThreshold); break;
            case 4: m.ngOn = !m.ngOn; allowNow(); panel.setNoiseGateEnable(m.ngOn); break;
            // 1.0 to 8.5 in halves.
            case 5: m.compRatio = 1.0f + float(random() % 16) / 2; allowNow(); panel.setCompressorRatio(m.compRatio); break;
            case 6: m.compThreshold = -float(random() % 40); allowNow(); panel.setCompressorThreshold(m.compThreshold); break;
            case 7: m.compOn = !m.compOn; allowNow(); panel.setCompressorEnable(m.compOn); break;
            // The cast comes before the subtraction: on the unsigned remainder, 0 - 20 would wrap
            // round. The range is -20 to 19.
            case 8: m.agcGain = float(random() % 40) - 20; allowNow(); panel.setAgcGain(m.agcGain); break;
            case 9: m.agcOn = !m.agcOn; allowNow(); panel.setAgcEnable(m.agcOn); break;
            case 10:
                // Two fields change for one call, so a frame with the new speed and the old pitch
                // is normally not in the set and is found.
                m.cw.speed = std::uint8_t(5 + random() % 50);
                m.cw.pitch = std::uint16_t(300 + random() % 900);
                allowNow();
                panel.setCwCoreParams(m.cw);
                break;
            default: panel.setMonVolume((unsigned char)(random() % 256)); panel.setMonEnable(random() & 1); break;
            }
            setterNs.push_back(call.nsecsElapsed());
            ++calls;
            // Closing and opening happens while the other thread goes on sending reports and
            // errors, so start and stop of the link thread are exercised under load.
            if (clock.elapsed() - lastCycle >= 250) {
                lastCycle = clock.elapsed();
                panel.close();
                m.leds = 0; // the next open sends a dark mask; the cache restarts from it
                if (!panel.open(QStringLiteral("sim-pultex2/1"))) {
                    std::fprintf(stderr, "the simulated panel did not open again\n");
                    return 1;
                }
                ++cycles;
            }
        }
        // The sender stops first and then the panel closes, so the list of writes read next is
        // final.
        cueing.store(false);
        cues.join();
        panel.close();

        const auto writes = sim->writes();
        long bad = 0;
        for (const auto& w : writes) {
            // toStdString keeps the zero bytes, so the whole 65 bytes are looked up.
            if (w.bytes.size() != 65 || !allowed.count(w.bytes.toStdString())) {
                if (++bad <= 5)
                    std::fprintf(stderr, "a write that no setter made: %s\n", w.bytes.toHex().constData());
            }
        }
        std::printf("%ld setter calls, %d close/open cycles, %zu writes, %ld signals, %ld writes not matching\n",
                    calls, cycles, writes.size(), signalCount.load(), bad);
        // For the record only (the read holds the device for up to 10 ms).
        std::sort(setterNs.begin(), setterNs.end());
        if (!setterNs.empty())
            std::printf("setter call: median %.3f ms, 99%% %.3f ms, longest %.3f ms\n",
                        double(setterNs[setterNs.size() / 2]) / 1e6, double(setterNs[setterNs.size() * 99 / 100]) / 1e6,
                        double(setterNs.back()) / 1e6);
        // Without a write or a signal the run has exercised nothing, and that counts as a failure
        // as well.
        if (bad || writes.empty() || signalCount.load() == 0)
            return 1;
    }
    // Reached after the block above has destroyed the panel, which used the backend to its end.
    hid_api::set_backend(nullptr);
    return 0;
}
