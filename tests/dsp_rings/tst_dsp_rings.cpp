/*
 * Runs three sample rings through the same checks, so that differences in their fill counts,
 * positions or refusals show up. A small wrapper owns one ring of each type and forwards every
 * call to the one a test row selects. Scripted reads and writes are compared step by step with a
 * deque that models first-in first-out order, and a two-thread run checks that order under
 * concurrency. Resizing, the vector overloads and the ready signal have tests of their own, partly
 * on the rings directly.
 */
#include "CircularBuffer.h"
#include "QRingBuffer64fc.h"
#include "RingBuffer.h"

#include <QSignalSpy>
#include <QtTest>

#include <deque>
#include <memory>
#include <thread>
#include <vector>

namespace {

using cpx = Kestrova::complex<double>;

// The values double as test data: the tables loop k from 0 to 2, use it to index their name list
// and cast it back to Kind. Reordering the enumerators would mislabel rows.
enum Kind { Circular = 0, Ring = 1, QRing = 2 };

// One ring of any of the three kinds behind a common face.
struct AnyRing
{
    Kind kind;
    CircularBuffer<cpx> circular;
    Kestrova::RingBuffer<cpx> ring;
    Kestrova::QRingBuffer64fc qring;

    // All three rings are sized, though only the selected one is used afterwards. A resize may
    // round the capacity up, so a test that compares against the number it passed in must pass a
    // power of two.
    AnyRing(Kind k, unsigned capacity) : kind(k)
    {
        circular.resize(capacity);
        ring.resize(capacity);
        qring.resize(capacity);
    }
    bool write(const cpx* d, int n)
    {
        switch (kind) {
        case Circular: return circular.write(d, n);
        // These two rings take an unsigned count, where -3 would turn into a huge number, so
        // negatives are clamped to 0. The circular ring gets the signed value unchanged.
        case Ring: return ring.write(d, unsigned(std::max(n, 0)));
        default: return qring.write(d, unsigned(std::max(n, 0)));
        }
    }
    bool read(cpx* d, int n)
    {
        switch (kind) {
        case Circular: return circular.read(d, n);
        case Ring: return ring.read(d, unsigned(std::max(n, 0)));
        default: return qring.read(d, unsigned(std::max(n, 0)));
        }
    }
    unsigned capacity() const { return kind == Circular ? circular.capacity : kind == Ring ? ring.capacity : qring.capacity; }
    unsigned stored() const { return kind == Circular ? circular.count.load() : kind == Ring ? ring.count : qring.count; }
    unsigned space() const { return kind == Circular ? circular.free.load() : kind == Ring ? ring.free : qring.free; }
    unsigned writePos() const { return kind == Circular ? circular.writePos : kind == Ring ? ring.writePos : qring.writePos; }
    unsigned readPos() const { return kind == Circular ? circular.readPos : kind == Ring ? ring.readPos : qring.readPos; }
    const cpx* storage() const
    {
        return kind == Circular ? circular.buffer.data() : kind == Ring ? ring.buffer.data() : qring.buffer.data();
    }
};

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row
// added there, so the two names must stay matched.
class TestRings : public QObject
{
    Q_OBJECT
private slots:
    void boundaries_data();
    void boundaries();
    void resizeRoundsUp_data();
    void resizeRoundsUp();
    void vectorForms();
    void readyRead();
    void oneWriterOneReader_data();
    void oneWriterOneReader();
};

void TestRings::boundaries_data()
{
    // A script of writes ("w<n>") and reads ("r<n>") of sequence-numbered
    // samples. Every step's result and contents follow first-in first-out
    // with whole blocks only; the last step's result and the final fill and
    // positions are stated.
    QTest::addColumn<int>("kind");
    QTest::addColumn<unsigned>("capacity");
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("lastResult");
    QTest::addColumn<unsigned>("stored");
    QTest::addColumn<unsigned>("writePos");
    QTest::addColumn<unsigned>("readPos");
    const char* names[] = {"CircularBuffer", "RingBuffer", "QRingBuffer64fc"};
    for (int k = 0; k < 3; ++k) {
        // 16300 + 200 = 16500 exceeds 16384. Only 84 places are free, yet none of the block is
        // stored and the write position stays at 16300.
        QTest::addRow("%s: 16300 stored, a write of 200 is dropped whole", names[k])
            << k << 16384u << "w16300 w200" << false << 16300u << 16300u << 0u;
        // The write position wraps from 16384 to 0 and equals the read position, just as in an
        // empty ring. Only the stored count tells full from empty.
        QTest::addRow("%s: a write of 84 fills it exactly", names[k])
            << k << 16384u << "w16300 w84" << true << 16384u << 0u << 0u;
        QTest::addRow("%s: a read of 200 from 199 takes nothing", names[k])
            << k << 4096u << "w199 r200" << false << 199u << 199u << 0u;
        // 3996 + 300 = 4296, which wraps to 4296 - 4096 = 200. The earlier read has emptied the
        // ring, so 300 remain stored.
        QTest::addRow("%s: write of 300 at position 3996 wraps", names[k])
            << k << 4096u << "w3996 r3996 w300" << true << 300u << 200u << 3996u;
        QTest::addRow("%s: read of 300 across the end", names[k])
            << k << 4096u << "w3996 r3996 w300 r300" << true << 0u << 200u << 200u;
        QTest::addRow("%s: empty write and read fail", names[k]) << k << 4096u << "w10 w0 r0" << false << 10u << 10u << 0u;
        // 5 - 3 + 6 = 8 fills the ring, and the write position is 11 - 8 = 3, level with the read
        // position.
        QTest::addRow("%s: full ring refuses one more", names[k])
            << k << 8u << "w5 r3 w6 w1" << false << 8u << 3u << 3u;
        QTest::addRow("%s: drained to empty reads nothing", names[k])
            << k << 8u << "w8 r8 r1" << false << 0u << 0u << 0u;
    }
    // Only this ring has the row, because the wrapper would turn the count into 0 for the other
    // two.
    QTest::newRow("CircularBuffer: negative count") << 0 << 64u << "w5 w-3" << false << 5u << 5u << 0u;
}

void TestRings::boundaries()
{
    QFETCH(int, kind);
    QFETCH(unsigned, capacity);
    QFETCH(QString, script);
    QFETCH(bool, lastResult);
    QFETCH(unsigned, stored);
    QFETCH(unsigned, writePos);
    QFETCH(unsigned, readPos);

    AnyRing r(Kind(kind), capacity);
    // Holds just the real parts. Each sample's imaginary part is the negated real part, so one
    // number is enough to check both.
    std::deque<double> model;
    // Numbering starts at 1, so no real part ever equals the -1 that marks an untouched read
    // block.
    double next = 1.0;
    bool result = false;
    std::vector<cpx> block;
    for (const QString& step : script.split(' ')) {
        const int n = step.mid(1).toInt();
        if (step[0] == 'w') {
            block.assign(size_t(std::max(n, 0)), cpx{0.0, 0.0});
            for (auto& v : block) {
                v = {next, -next};
                next += 1.0;
            }
            result = r.write(block.data(), n);
            // Testing n >= 1 first keeps a negative count from reaching the cast to size_t. The
            // comparison uses the requested capacity, so rows need one that resizing leaves
            // unchanged.
            const bool fits = n >= 1 && model.size() + size_t(n) <= capacity;
            QCOMPARE(result, fits);
            if (fits)
                for (const auto& v : block)
                    model.push_back(v.re);
            else
                next -= std::max(n, 0); // the same numbers again next time
        } else {
            // At least one element even for a count of 0, because the failure branch below
            // inspects block[0].
            block.assign(size_t(std::max(n, 1)), cpx{-1.0, -1.0});
            result = r.read(block.data(), n);
            const bool available = n >= 1 && size_t(n) <= model.size();
            QCOMPARE(result, available);
            if (available) {
                for (int i = 0; i < n; ++i) {
                    QCOMPARE(block[size_t(i)].re, model.front());
                    QCOMPARE(block[size_t(i)].im, -model.front());
                    model.pop_front();
                }
            } else {
                QCOMPARE(block[0].re, -1.0); // nothing handed out
            }
        }
        // Holds after refused steps too: stored and free places always add up to the capacity.
        QCOMPARE(r.stored() + r.space(), r.capacity());
        QCOMPARE(size_t(r.stored()), model.size());
    }
    QCOMPARE(result, lastResult);
    QCOMPARE(r.stored(), stored);
    QCOMPARE(r.writePos(), writePos);
    QCOMPARE(r.readPos(), readPos);
    // The wrapping write of the table: 100 samples at the end, 200 at the start.
    if (script == "w3996 r3996 w300") {
        // Samples are numbered from 1, so the first 3996 fill places 0 to 3995 and number 3997
        // lands at place 3996. Number 4096 takes the last place, and 4097 to 4296 go to places 0
        // to 199.
        QCOMPARE(r.storage()[3996].re, 3997.0);
        QCOMPARE(r.storage()[4095].re, 4096.0);
        QCOMPARE(r.storage()[0].re, 4097.0);
        QCOMPARE(r.storage()[199].re, 4296.0);
    }
}

void TestRings::resizeRoundsUp_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<unsigned>("request");
    QTest::addColumn<unsigned>("capacity");
    // Sizes go up to the next power of two, so 3000 becomes 4096, while 4096 and 1 stay as they
    // are. A request of 0 gives a ring without room.
    for (int k = 0; k < 3; ++k) {
        QTest::addRow("kind %d: 3000", k) << k << 3000u << 4096u;
        QTest::addRow("kind %d: 4096", k) << k << 4096u << 4096u;
        QTest::addRow("kind %d: 1", k) << k << 1u << 1u;
        QTest::addRow("kind %d: 0", k) << k << 0u << 0u;
    }
}

void TestRings::resizeRoundsUp()
{
    QFETCH(int, kind);
    QFETCH(unsigned, request);
    QFETCH(unsigned, capacity);
    AnyRing r(Kind(kind), 64);
    std::vector<cpx> block(40, cpx{1.0, 1.0});
    // Leaves 10 samples stored with the positions at 40 and 30, so the zeros expected after the
    // resize can't simply be left over from a fresh ring.
    QVERIFY(r.write(block.data(), 40));
    QVERIFY(r.read(block.data(), 30));
    switch (kind) {
    case Circular: r.circular.resize(request); break;
    case Ring: r.ring.resize(request); break;
    default: r.qring.resize(request); break;
    }
    QCOMPARE(r.capacity(), capacity);
    QCOMPARE(r.stored(), 0u);
    QCOMPARE(r.space(), capacity);
    QCOMPARE(r.writePos(), 0u);
    QCOMPARE(r.readPos(), 0u);
    // Usable to the last place.
    if (capacity > 0) {
        std::vector<cpx> fill(capacity, cpx{2.0, 2.0});
        QVERIFY(r.write(fill.data(), int(capacity)));
        QVERIFY(!r.write(fill.data(), 1));
    } else {
        QVERIFY(!r.write(block.data(), 1));
    }
}

void TestRings::vectorForms()
{
    CircularBuffer<cpx> c(16);
    std::vector<cpx> in{{1, 0}, {2, 0}, {3, 0}};
    QVERIFY(c.write(in));
    QVERIFY(!c.write(std::vector<cpx>()));
    std::vector<cpx> exact(2);
    // With true the read needs the vector's full size to be available. It takes samples 1 and 2
    // and leaves the third for the next read.
    QVERIFY(c.read(exact, true));
    QCOMPARE(exact[1].re, 2.0);
    std::vector<cpx> all(10);
    // With false the vector is shrunk to what was stored, here from 10 elements to 1. On an empty
    // ring the same call fails, empties the vector and leaves the underflow flag set.
    QVERIFY(c.read(all, false)); // whatever is there: one sample
    QCOMPARE(all.size(), size_t(1));
    QCOMPARE(all[0].re, 3.0);
    QVERIFY(!c.read(all, false));
    QVERIFY(all.empty());
    QVERIFY(c.underflow.load());
    QVERIFY(c.write(in));
    c.clear();
    QCOMPARE(c.stored(), 0u);
    QCOMPARE(c.space(), 16u);

    Kestrova::RingBuffer<float> r;
    r.resize(8);
    std::vector<float> empty;
    QVERIFY(!r.write(empty));
    QVERIFY(!r.read(empty));
    std::vector<float> five(5, 1.5f);
    QVERIFY(r.write(five));
    std::vector<float> six(6);
    // Five are stored, so a request for six fails and consumes nothing. The read of four that
    // follows still succeeds and leaves one.
    QVERIFY(!r.read(six));
    std::vector<float> four(4);
    QVERIFY(r.read(four));
    QCOMPARE(four[3], 1.5f);
    QCOMPARE(r.stored(), 1u);
}

void TestRings::readyRead()
{
    Kestrova::QRingBuffer64fc q;
    q.resize(256);
    // The spy records each emission during the write itself, so the counts can be compared right
    // away without running an event loop.
    QSignalSpy spy(&q, &Kestrova::QRingBuffer64fc::readyRead);
    std::vector<cpx> block(40, cpx{0.0, 0.0});
    // Level 0: after every successful write.
    QVERIFY(q.write(block.data(), 40));
    QVERIFY(q.write(block.data(), 40));
    QCOMPARE(spy.count(), 2);
    QVERIFY(!q.write(block.data(), 0));
    QCOMPARE(spy.count(), 2);
    // Level 100: only once at least 100 are stored.
    QVERIFY(q.read(block.data(), 40));
    q.setReadyLevel(100);
    QVERIFY(q.write(block.data(), 40)); // 80 stored
    QCOMPARE(spy.count(), 2);
    QVERIFY(q.write(block.data(), 40)); // 120 stored
    QCOMPARE(spy.count(), 3);
    // Shrinking the ring limits the level to half its capacity.
    q.resize(64);
    // The resize to 64 cuts the level from 100 to 64 / 2 = 32. The setter applies the same limit
    // to a request of 1000.
    QCOMPARE(q.readyLevel(), 32);
    q.setReadyLevel(1000);
    QCOMPARE(q.readyLevel(), 32);
}

void TestRings::oneWriterOneReader_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("CircularBuffer") << int(Circular);
    QTest::newRow("RingBuffer") << int(Ring);
    QTest::newRow("QRingBuffer64fc") << int(QRing);
}

void TestRings::oneWriterOneReader()
{
    // 400000 numbered samples through a ring of 4096 in blocks of uneven
    // size; the writer retries refused blocks, so the reader must see every
    // number once and in order.
    QFETCH(int, kind);
    AnyRing r(Kind(kind), 4096);
    const int total = 400000;
    // The lambda uses the ring and the total by reference, so the thread has to be joined before
    // this function returns.
    std::thread writer([&] {
        std::mt19937 rng(1);
        // The longest write (700) and the longest read (500) together stay far below 4096, so one
        // side can always proceed and the two retry loops can't block each other.
        std::uniform_int_distribution<int> len(1, 700);
        std::vector<cpx> block;
        int next = 0;
        while (next < total) {
            const int n = std::min(len(rng), total - next);
            block.resize(size_t(n));
            for (int i = 0; i < n; ++i)
                block[size_t(i)] = {double(next + i), 0.0};
            while (!r.write(block.data(), n))
                std::this_thread::yield();
            // Advances only once the block is accepted, so a refused block is offered again with
            // the same numbers.
            next += n;
        }
    });
    std::mt19937 rng(2);
    std::uniform_int_distribution<int> len(1, 500);
    std::vector<cpx> block(500);
    int expected = 0;
    // Mismatches are collected here rather than checked in the loop: a failing QVERIFY returns at
    // once, and destroying a thread that is still joinable terminates the program.
    bool inOrder = true;
    while (expected < total) {
        // Trimming the last request to what is still to come matters because reads are all or
        // nothing. A longer request would never be satisfied and the loop would not end.
        const int n = std::min(len(rng), total - expected);
        if (!r.read(block.data(), n)) {
            std::this_thread::yield();
            continue;
        }
        for (int i = 0; i < n; ++i)
            inOrder = inOrder && block[size_t(i)].re == double(expected + i);
        expected += n;
    }
    writer.join();
    QVERIFY(inOrder);
    // Read after the join, when neither side is active any more. Zero shows that no samples were
    // stored beyond the expected total.
    QCOMPARE(r.stored(), 0u);
}

QTEST_GUILESS_MAIN(TestRings)
#include "tst_dsp_rings.moc"
