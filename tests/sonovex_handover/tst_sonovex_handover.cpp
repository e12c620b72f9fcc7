#include "CircularBuffer.h"
#include "Pa.h"

#include <QtTest>

#include <portaudio.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

class TestSonovexHandover : public QObject
{
    Q_OBJECT
private slots:
    void underrunsCounted_data();
    void underrunsCounted();
    void numberedStreamThroughThreeThreads_data();
    void numberedStreamThroughThreeThreads();
    void streamTiming();
};

// A script of ring steps: "wN" writes N numbered items, "rN" reads N, "c"
// clears. The ring holds 16; `prime` is the reader's cushion.
void TestSonovexHandover::underrunsCounted_data()
{
    QTest::addColumn<unsigned>("prime");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("lastResult");
    QTest::addColumn<unsigned>("stored");
    QTest::addColumn<unsigned>("space");
    QTest::addColumn<int>("underruns");
    QTest::newRow("a read of what is stored") << 0u << "w5 r5" << true << 0u << 16u << 0;
    QTest::newRow("a read of more than is stored takes nothing") << 0u << "w5 r6" << false << 5u << 11u << 1;
    QTest::newRow("every short read counts") << 0u << "w3 r4 r4 r3 r1" << false << 0u << 16u << 3;
    QTest::newRow("a read after a clear finds nothing") << 0u << "w8 c r1" << false << 0u << 16u << 1;
    QTest::newRow("a clear gives every place back") << 0u << "w16 c w16" << true << 16u << 0u << 0;
    QTest::newRow("a clear across the end of the storage") << 0u << "w12 r12 w9 c w16 r16" << true << 0u << 16u << 0;
    QTest::newRow("cushion 8: a read waits for it") << 8u << "w5 r4" << false << 5u << 11u << 0;
    QTest::newRow("cushion 8: reads take once it is there") << 8u << "w5 r4 w3 r4 r4" << true << 0u << 16u << 0;
    QTest::newRow("cushion 8: run dry, reads wait for it again") << 8u << "w8 r4 r4 r4 w4 r4" << false << 4u << 12u << 1;
    QTest::newRow("cushion 8: a clear makes reads wait again") << 8u << "w8 r4 c w4 r4" << false << 4u << 12u << 0;
    QTest::newRow("cushion 8: after the wait, the whole stream in order") << 8u << "w8 r4 r4 r4 w9 r8 r1" << true << 0u << 16u << 1;
}

void TestSonovexHandover::underrunsCounted()
{
    QFETCH(unsigned, prime);
    QFETCH(QString, script);
    QFETCH(bool, lastResult);
    QFETCH(unsigned, stored);
    QFETCH(unsigned, space);
    QFETCH(int, underruns);

    CircularBuffer<int> ring(16);
    ring.setPrime(prime);
    int next = 0;    // the next number written
    int expect = 0;  // the next number a read must see
    bool result = false;
    for (const QString& step : script.split(' ')) {
        const int n = step.mid(1).toInt();
        std::vector<int> block(static_cast<size_t>(std::max(n, 1)));
        if (step[0] == 'w') {
            for (int& v : block)
                v = next++;
            result = ring.write(block.data(), n);
            if (!result)
                next -= n;
        } else if (step[0] == 'r') {
            result = ring.read(block.data(), n);
            if (result) {
                for (int i = 0; i < n; ++i)
                    QCOMPARE(block[size_t(i)], expect + i);
                expect += n;
            }
        } else {
            ring.clear();
            expect = next;
        }
    }
    QCOMPARE(result, lastResult);
    QCOMPARE(ring.stored(), stored);
    QCOMPARE(ring.space(), space);
    QCOMPARE(int(ring.underruns.load()), underruns);
    if (script.endsWith(QLatin1String("r1")) && !lastResult)
        QVERIFY(ring.underflow.load());
}

// A writer pushes numbered samples in blocks of uneven size (retrying what
// does not fit), a reader takes blocks of one sound cycle as a callback
// would, and (in one row) a third thread clears the ring now and then. Every
// block read must be a run of consecutive numbers, later than the block
// before: a slot read while it is written, or handed back twice, breaks the
// run.
void TestSonovexHandover::numberedStreamThroughThreeThreads_data()
{
    QTest::addColumn<bool>("clearing");
    QTest::newRow("writer and reader") << false;
    QTest::newRow("writer, reader and a clearing thread") << true;
}

void TestSonovexHandover::numberedStreamThroughThreeThreads()
{
    QFETCH(bool, clearing);
    constexpr long long total = 400000;
    constexpr int cycle = 256;
    CircularBuffer<long long> ring(4096);
    std::atomic<bool> written{false};
    std::atomic<bool> stopClearing{false};

    std::thread writer([&] {
        std::vector<long long> block(1024);
        long long next = 0;
        int size = 1;
        while (next < total) {
            const int n = static_cast<int>(std::min<long long>(size, total - next));
            for (int i = 0; i < n; ++i)
                block[size_t(i)] = next + i;
            if (ring.write(block.data(), n)) {
                next += n;
                size = size % 700 + 37;
            } else {
                std::this_thread::yield();
            }
        }
        written = true;
    });
    std::thread clearer;
    if (clearing)
        clearer = std::thread([&] {
            while (!stopClearing.load()) {
                ring.clear();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });

    std::vector<long long> block(cycle);
    long long last = -1;
    long long received = 0;
    int broken = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // Once the writer is done and nothing clears any more, what is left
    // (less than a cycle) stays behind.
    while (!(written.load() && ring.stored() < unsigned(cycle)) && std::chrono::steady_clock::now() < deadline) {
        if (written.load() && clearing && !stopClearing.load()) {
            stopClearing = true;
            clearer.join();
        }
        if (!ring.read(block.data(), cycle)) {
            std::this_thread::yield();
            continue;
        }
        if (block.front() <= last)
            ++broken;
        for (int i = 1; i < cycle; ++i)
            broken += block[size_t(i)] != block[size_t(i) - 1] + 1;
        last = block.back();
        received += cycle;
    }
    writer.join();
    if (clearer.joinable()) {
        stopClearing = true;
        clearer.join();
    }
    QCOMPARE(broken, 0);
    QVERIFY2(written.load(), "the writer did not finish in time");
    QCOMPARE(ring.stored() + ring.space(), ring.capacity);
    if (clearing) {
        QVERIFY(received > 0);
        QVERIFY(received + ring.stored() <= total);
    } else {
        // Nothing lost: all but the last unfinished cycle arrived, in order.
        QCOMPARE(received + ring.stored(), total);
        QCOMPARE(last, received - 1);
    }
}

// The stream's account of its blocks: every block counted, those the sound
// system flagged as coming after an output that ran dry counted apart, and
// the longest block and pause at least as long as the test saw them.
void TestSonovexHandover::streamTiming()
{
    using clock = std::chrono::steady_clock;
    clock::duration callbackTook{};
    AudioFramework::Pa pa(
        [&](std::vector<float>&, std::vector<float>& out, size_t, size_t) {
            const auto start = clock::now();
            std::fill(out.begin(), out.end(), 0.25f);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            callbackTook = std::max(callbackTook, clock::now() - start);
            return true;
        },
        0, 2, nullptr);
    const unsigned long flags[] = {0, paOutputUnderflow, 0, paOutputUnderflow | paInputOverflow, paInputOverflow};
    std::vector<float> output(2 * 256, 0.0f);
    clock::duration between{};
    clock::time_point returned;
    for (size_t i = 0; i < sizeof(flags) / sizeof(flags[0]); ++i) {
        if (i == 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto before = clock::now();
        if (i > 0)
            between = std::max(between, before - returned);
        QCOMPARE(AudioFramework::Pa::PaStreamCallback(nullptr, output.data(), 256, nullptr, flags[i], &pa),
                 int(paContinue));
        returned = clock::now();
        QCOMPARE(output[511], 0.25f);
    }
    const AudioFramework::Pa::Timing t = pa.timing();
    QCOMPARE(t.blocks, 5ull);
    QCOMPARE(t.missed, 2ull);
    const auto us = [](clock::duration d) {
        return static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::microseconds>(d).count());
    };
    QVERIFY2(t.longestBlockUs >= us(callbackTook), qPrintable(QString::number(t.longestBlockUs)));
    QVERIFY2(t.longestPauseUs >= us(between), qPrintable(QString::number(t.longestPauseUs)));
    QVERIFY(t.longestPauseUs >= t.longestBlockUs);
}

QTEST_GUILESS_MAIN(TestSonovexHandover)
#include "tst_sonovex_handover.moc"
