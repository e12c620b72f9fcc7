// The macro keyer's three threads for ten seconds, for a ThreadSanitizer
// build of its own (tsan_keyer.sh): the real 1 ms timer runs the tick, a
// "server" thread sends texts and messages and corrects callsigns, and the
// main thread (the GUI's part) turns the speeds, weights and delay, stops,
// closes and opens. Debian's Qt is not built for ThreadSanitizer, so only
// the keyer, the timer and their locks and atomics are instrumented; Qt's
// own locking is suppressed (tsan.supp) and left to review.
#include "CwStateMachine.h"
#include "HighResTimer.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    Kestrova::CwStateMachine keyer;
    std::atomic<long> keys{0}, finishes{0}, ends{0};
    bool down = false; // touched only on the keying threads, under the keyer's lock
    long alternation = 0;
    QObject::connect(&keyer, &Kestrova::CwStateMachine::keyer, [&](bool state) {
        alternation += state == down ? 1 : 0;
        down = state;
        ++keys;
    });
    QObject::connect(&keyer, &Kestrova::CwStateMachine::finish, [&](int) { ++finishes; });
    QObject::connect(&keyer, &Kestrova::CwStateMachine::endCallsign, [&](const QString&) { ++ends; });

    HighResTimer::instance()->open(1);
    keyer.open();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::atomic<bool> stop{false};

    std::thread server([&] {
        std::mt19937 random(7);
        while (!stop.load()) {
            if (keyer.currentTrx() < 0)
                keyer.setCurrentTrx(random() % 2);
            switch (random() % 4) {
            case 0: keyer.send(QStringLiteral("cq test |ar| >e< 5nn")); break;
            case 1: keyer.sendMessage(QStringLiteral("cq "), QStringLiteral("k1abc$3"), QStringLiteral(" k")); break;
            case 2: keyer.insertCallsign(QStringLiteral("w1aw")); break;
            default: keyer.sendMessage(QStringLiteral("_"), QStringLiteral("ei"), QString()); break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 300));
        }
    });

    std::mt19937 random(11);
    long rounds = 0;
    while (std::chrono::steady_clock::now() < end) {
        keyer.setWpm(40 + random() % 21);
        keyer.setDotLength(60 + random() % 81);
        keyer.setDashLength(200 + random() % 301);
        keyer.setSymbolPause(60 + random() % 81);
        keyer.setCharPause(200 + random() % 301);
        keyer.setDelayBefore(10 + random() % 100);
        if (random() % 2)
            keyer.setMakrosSpeedUp(random() % 6);
        else
            keyer.setMakrosSpeedDown(random() % 6);
        switch (random() % 400) {
        case 0: keyer.terminate(); break;
        case 1: keyer.close(); keyer.open(); break;
        default: break;
        }
        (void)keyer.isBusy();
        (void)keyer.keyingWpm();
        (void)keyer.queuedSymbols();
        ++rounds;
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + random() % 5));
    }
    stop = true;
    server.join();
    const unsigned long long skipped = HighResTimer::instance()->skippedTicks();
    HighResTimer::instance()->close();
    keyer.close();
    std::printf("tsan_keyer: %d s, %ld setter rounds, %ld key changes, %ld ends, %ld callsign ends, %ld repeats of "
                "a key state, %llu timer ticks skipped\n",
                seconds, rounds, keys.load(), finishes.load(), ends.load(), alternation, skipped);
    return alternation == 0 && keys.load() > 0 ? 0 : 1;
}
