// The CW macro keyer on what TCI clients hand it. The input is a script, one
// operation a line: "s TEXT" keys a macro text, "m BEFORE,CALL,AFTER" a
// message, "c CALL" corrects the callsign, "t" stops, "x" closes and "o"
// opens the keyer (a TCI stop and start), "w N" / "u N" / "d N" set and step
// the speed, "l A,B,C,D" the four lengths, "p N" runs N ticks. The key must
// alternate down and up, the speeds stay within 1..60, the queue within its
// bound, a stop ends the keying two ticks later, a close at once, and every
// run ends.
#include "CwStateMachine.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

using Kestrova::CwStateMachine;

// Ticks (ms of keying) spent on one input at most.
constexpr qint64 kRunBudgetMs = 20000;

struct Harness
{
    CwStateMachine keyer;
    qint64 now = 0;
    bool key = false;

    Harness()
    {
        QObject::connect(&keyer, &CwStateMachine::keyer, [this](bool down) {
            if (down == key)
                std::abort(); // two downs or two ups in a row
            key = down;
        });
        keyer.open();
    }

    void check() const
    {
        const unsigned int wpm = keyer.wpm();
        const unsigned int keying = keyer.keyingWpm();
        if (wpm < 1 || wpm > 60 || keying < 1 || keying > 60)
            std::abort();
        if (keyer.unit() != int(1200 / keying))
            std::abort();
        if (keyer.queuedSymbols() > CwStateMachine::QueueCapacity)
            std::abort();
    }

    void run(qint64 ms)
    {
        for (qint64 i = 0; i < ms && keyer.isBusy(); ++i) {
            ++now;
            keyer.process();
        }
    }

    // A stop: the key is up after the next tick, the end follows on the one
    // after.
    void stop()
    {
        keyer.terminate();
        ++now;
        keyer.process();
        if (key)
            std::abort();
        ++now;
        keyer.process();
        if (keyer.isBusy())
            std::abort();
    }

    // Back to a fresh keyer between inputs.
    void reset()
    {
        keyer.open();
        stop();
        keyer.setWpm(30);
        keyer.setDelayBefore(50);
        keyer.setDotLength(100);
        keyer.setDashLength(300);
        keyer.setSymbolPause(100);
        keyer.setCharPause(300);
    }
};

unsigned int number(const QString& text)
{
    return text.trimmed().toUInt();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A TCI text message of a few kilobytes is already far beyond a macro.
    if (size > 8192)
        return 0;
    static Harness* harness = new Harness;
    Harness& h = *harness;

    const QString script = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    qint64 budget = kRunBudgetMs;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        if (line.isEmpty())
            continue;
        const QChar op = line.at(0);
        const QString rest = line.mid(2);
        if (op == QLatin1Char('s')) {
            h.keyer.send(rest);
        } else if (op == QLatin1Char('m')) {
            const QStringList parts = rest.split(QLatin1Char(','));
            h.keyer.sendMessage(parts.value(0), parts.value(1), parts.value(2));
        } else if (op == QLatin1Char('c')) {
            h.keyer.insertCallsign(rest);
        } else if (op == QLatin1Char('t')) {
            if (h.keyer.isOpen())
                h.stop();
            else
                h.keyer.terminate();
        } else if (op == QLatin1Char('x')) {
            h.keyer.close();
            if (h.key || h.keyer.isBusy() || h.keyer.pendingMessages() != 0)
                std::abort(); // a close ends everything at once
        } else if (op == QLatin1Char('o')) {
            h.keyer.open();
        } else if (op == QLatin1Char('w')) {
            h.keyer.setWpm(number(rest));
        } else if (op == QLatin1Char('u')) {
            h.keyer.setMakrosSpeedUp(number(rest));
        } else if (op == QLatin1Char('d')) {
            h.keyer.setMakrosSpeedDown(number(rest));
        } else if (op == QLatin1Char('l')) {
            const QStringList parts = rest.split(QLatin1Char(','));
            h.keyer.setDotLength(number(parts.value(0)));
            h.keyer.setDashLength(number(parts.value(1)));
            h.keyer.setSymbolPause(number(parts.value(2)));
            h.keyer.setCharPause(number(parts.value(3)));
        } else if (op == QLatin1Char('p')) {
            const qint64 ms = std::min<qint64>(number(rest), budget);
            h.run(ms);
            budget -= ms;
        }
        h.check();
    }
    h.run(budget);
    h.reset();
    return 0;
}
