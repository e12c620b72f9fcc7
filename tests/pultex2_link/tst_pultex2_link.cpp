// The panel link on its own: the wrapper's errors, hidapi with no panel
// attached, the link over the simulated panel (open, a fresh enumeration at
// each open, the end of a run when the panel is unplugged), and the command
// templates' synchronous reads against a scripted link.

#include "Pultex2Impl.h"
#include "SimPultex2.h"
#include "hidapi_wraper.h"
#include "pultex2_cmd.h"
#include "zq_expected.h"
#include "zq_spinlock.h"
#include "zq_wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <sys/syscall.h>

using zq::pultex2::Commands;
using Lowpass = zq::pultex2::command<Commands::Lowpass, Pultex2::impl::lpf_params_t>;

namespace {

// A link that keeps every write and, when told, answers a read request from
// another thread as the panel would, right after the request went out.
class ScriptedLink : public zq::pultex2::link_abstract
{
public:
    // A std::thread destroyed while still joinable ends the program, so threads a test did not
    // join itself are joined here.
    ~ScriptedLink() override { joinAnswers(); }

    // Written frames are 65 bytes, with the id at index 1 and the payload length at index 2.
    // Length 0 marks a read request; a frame that carries a value, such as length 16, is recorded
    // but gets no answer. The result is always true, so a refused send in these tests comes from
    // the command and not from the link.
    bool execute(zq::pultex2::cmd_abstract& c) override
    {
        const auto f = c.field();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_written.push_back(QByteArray(reinterpret_cast<const char*>(f.data()), int(f.size())));
        if (f.size() == 65 && f[2] == 0 && m_answer.size()) {
            // The report is filled under the lock and captured by value, so a later answerWith()
            // cannot change an answer on its way. The copy takes the full size of m_answer, which
            // therefore must not exceed a frame.
            zq::pultex2::cmd_abstract::frame report{};
            std::memcpy(report.data(), m_answer.constData(), size_t(m_answer.size()));
            // The thread holds the command by reference. The command must live until the thread
            // has been joined, which is why tests that set an answer call joinAnswers() before
            // their command goes out of scope.
            m_answers.emplace_back([&c, report] { c.update(report); });
        }
        return true;
    }

    // The report that answers each read request (empty: none).
    void answerWith(const QByteArray& report)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answer = report;
    }
    std::vector<QByteArray> written()
    {
        // The list is copied under the lock, so the caller can inspect it while other threads go
        // on writing.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_written;
    }
    void joinAnswers()
    {
        // The threads are moved out under the lock and joined without it. An execute() that runs
        // meanwhile can still take the mutex, and a second call finds an empty list instead of
        // joining a thread twice.
        std::vector<std::thread> answers;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            answers.swap(m_answers);
        }
        for (auto& t : answers)
            t.join();
    }

private:
    std::mutex m_mutex;
    std::vector<QByteArray> m_written;
    QByteArray m_answer;
    std::vector<std::thread> m_answers;
};

// Builds a 64-byte answer of id, length and payload. It has no leading byte as written frames do,
// so the id sits at index 0 and the payload starts at index 2. The length is only what the report
// claims: the frequency is stored even when it says 0.
QByteArray lowpassAnswer(int length, float frequency)
{
    QByteArray r(64, '\0');
    r[0] = 23;
    r[1] = char(length);
    std::memcpy(r.data() + 2, &frequency, 4);
    return r;
}

// Nanoseconds the thread `tid` of this process has run; -1 once it is gone.
long long threadRunNs(long tid)
{
    QFile f(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The first number in schedstat is the time spent on the processor. Time spent asleep in a
    // read does not count, so a blocked thread stands still here while a spinning one grows by
    // about a second per second.
    return f.readAll().split(' ').value(0).toLongLong();
}

// Puts a simulated panel under the wrapper for one test.
struct SimUnderWrapper
{
    // Shared with the wrapper, so a test can plug, unplug and question the same panel that the
    // link is talking to.
    std::shared_ptr<SimPultex2> panel;
    explicit SimUnderWrapper(const std::string& path = "sim-pultex2/1") : panel(std::make_shared<SimPultex2>(path))
    {
        hid_api::set_backend(panel);
    }
    // Puts the wrapper back on the real hidapi for the next test. Tests declare this object before
    // their link or device, so it is destroyed after them and the panel is still there while they
    // close.
    ~SimUnderWrapper() { hid_api::set_backend(nullptr); }
};

} // namespace

// Qt Test runs the private slots in the order they are declared; a slot ending in _data supplies
// the rows for the slot of the same name.
class TstPultex2Link : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void errorString_data();
    void errorString();
    void expectedThen();
    void spinlockExcludes();
    void waitRunsEvents();

    void hidapiWithoutPanel();
    void enumeratorRange();
    void deviceErrors();
    void openRunningLink();
    void openAbsentPath();
    void freshEnumerationAtOpen();
    void unplugEndsRun();
    void shortReadDropped();

    void valueZeroSendsNothing();
    void answerBeforeLoopEndsWait();
    void answerLength_data();
    void answerLength();
    void secondValueWhilePending();
    void noAnswerTimesOut();
    void valueOverSimulatedPanel();
    void observerLength_data();
    void observerLength();
};

void TstPultex2Link::initTestCase()
{
    // The hidapi rows must not be steered to a socket by the caller's setting.
    ::unsetenv(hid_api::simulation_variable);
}

void TstPultex2Link::errorString_data()
{
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0u << QString();
    // Each known bit adds one line ending in a semicolon and a newline, lowest bit first: 0x3 is
    // bits 0 and 1, hence two lines.
    QTest::newRow("0x3") << 0x3u << QStringLiteral("Opus configuration error;\nEncoder buffer overflow;\n");
    QTest::newRow("0x10 has no text") << 0x10u << QString();
    QTest::newRow("0x40") << 0x40u << QStringLiteral("Dac Barrel overflow;\n");
    QTest::newRow("0x41") << 0x41u << QStringLiteral("Opus configuration error;\nDac Barrel overflow;\n");
    // Bit 14 has a text and bit 31 has none, so an unknown bit must neither add a line nor
    // suppress the known one.
    QTest::newRow("0x4000 and unused high bits") << 0x80004000u << QStringLiteral("Monitoring FIFO Overflow;\n");
}

void TstPultex2Link::errorString()
{
    QFETCH(quint32, mask);
    QFETCH(QString, text);
    QCOMPARE(zq::pultex2::errorString(zq::pultex2::ErrorID(mask)), text);
}

void TstPultex2Link::expectedThen()
{
    int seen = 0;
    const zq::expected<int> value(7);
    // The address is compared because then() has to return the object itself and not a copy, so
    // that calls can be chained.
    QVERIFY(&value.then([&](int v) { seen = v; }) == &value);
    QCOMPARE(seen, 7);
    const zq::expected<int> failed(zq::error("device not open"));
    // On an error the function must not run: seen would turn to -1, but it keeps the 7 from the
    // call above.
    failed.then([&](int) { seen = -1; });
    QCOMPARE(seen, 7);
    QVERIFY(!failed.has_value());
    QCOMPARE(QString(failed.error().what()), QStringLiteral("device not open"));
}

void TstPultex2Link::spinlockExcludes()
{
    zq::thread::spinlock lock;
    // Deliberately a plain long: without exclusion the two threads would overwrite each other's
    // increments and the sum could end below 200000.
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 100000; ++i) {
            std::lock_guard<zq::thread::spinlock> guard(lock);
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    QCOMPARE(counter, 200000L);
    QVERIFY(lock.try_lock());
    // The lock is not recursive. Even the thread that holds it is refused, so taking it twice with
    // lock() would never return.
    QVERIFY(!lock.try_lock());
    lock.unlock();
}

void TstPultex2Link::waitRunsEvents()
{
    bool ran = false;
    // A zero timer fires only when an event loop runs, so ran shows that the wait processes events
    // and does not merely sleep.
    QTimer::singleShot(0, [&ran] { ran = true; });
    QElapsedTimer clock;
    clock.start();
    zq::qt::wait(20);
    QVERIFY(clock.elapsed() >= 20);
    QVERIFY(ran);
}

void TstPultex2Link::hidapiWithoutPanel()
{
    hid_api::set_backend(nullptr);
    // No panel is attached where the project is built and tested.
    const hid_api::enumerator list(hid_api::pultex2_vendor_id, hid_api::pultex2_product_id);
    QCOMPARE(list.count(), std::size_t(0));
    QCOMPARE(Pultex2::discover(), 0);
    zq::pultex2::link link;
    // A hidraw node of this name may exist for some other device; both the link and the Pultex2
    // class must still refuse it.
    QVERIFY(!link.open("/dev/hidraw0"));
    QVERIFY(!link.running());
    Pultex2 panel;
    QVERIFY(!panel.open(QStringLiteral("/dev/hidraw0")));
    QVERIFY(!panel.isOpen());
}

void TstPultex2Link::enumeratorRange()
{
    SimUnderWrapper sim;
    const hid_api::enumerator list(hid_api::pultex2_vendor_id, hid_api::pultex2_product_id);
    QCOMPARE(list.count(), std::size_t(1));
    QVERIFY(list.contains("sim-pultex2/1"));
    // Paths are compared whole: a mere prefix of a listed path does not count as contained.
    QVERIFY(!list.contains("sim-pultex2/"));
    QCOMPARE(QString::fromStdString(list.path(0).value()), QStringLiteral("sim-pultex2/1"));
    QCOMPARE(list.at(0).value()->vendor_id, hid_api::pultex2_vendor_id);
    // With one entry, index 1 is the first one past the end. Both path() and at() report that as
    // an error value.
    QVERIFY(!list.path(1).has_value());
    QCOMPARE(QString(list.at(1).error().what()), QStringLiteral("HID device index out of range"));
    // Another product id lists nothing.
    QCOMPARE(hid_api::enumerator(0x1FC9, 0x0003).count(), std::size_t(0));
}

void TstPultex2Link::deviceErrors()
{
    // The steps build on each other: first a device never opened, then a failed open, a good one,
    // a second one on the open device, and at last the panel pulled away underneath it.
    SimUnderWrapper sim;
    hid_api::device device;
    std::uint8_t bytes[65] = {};
    auto w = device.write(bytes);
    QVERIFY(!w.has_value());
    QCOMPARE(QString(w.error().what()), QStringLiteral("device not open"));
    // Reads take 64 bytes while writes take 65, since a written frame has one byte in front of the
    // id.
    auto r = device.read(gsl::span<std::uint8_t>(bytes, 64), 10);
    QCOMPARE(QString(r.error().what()), QStringLiteral("device not open"));
    auto o = device.open(1);
    QCOMPARE(QString(o.error().what()), QStringLiteral("HID device index out of range"));
    // The failed open(1) must leave the device closed, or this call would report that it is
    // already open.
    o = device.open(0);
    QVERIFY(o.has_value() && o.value());
    QVERIFY(device.opened());
    o = device.open(0);
    QCOMPARE(QString(o.error().what()), QStringLiteral("already open"));
    // Nothing queued: a read times out with false.
    r = device.read(gsl::span<std::uint8_t>(bytes, 64), 10);
    // A timeout is a value of false, not an error. A reader can thus tell a quiet panel, where it
    // should go on, from a lost one.
    QVERIFY(r.has_value() && !r.value());
    w = device.write(bytes);
    QVERIFY(w.has_value() && w.value());
    QCOMPARE(sim.panel->writeCount(), std::size_t(1));
    sim.panel->unplug();
    w = device.write(bytes);
    QCOMPARE(QString(w.error().what()), QStringLiteral("failed to write bytes"));
    r = device.read(gsl::span<std::uint8_t>(bytes, 64), 10);
    QCOMPARE(QString(r.error().what()), QStringLiteral("failed to read bytes"));
    // The code is -1, the value hidapi's own calls return on failure.
    QCOMPARE(r.error().code(), -1);
    device.close();
    QVERIFY(!device.opened());
}

void TstPultex2Link::openRunningLink()
{
    SimUnderWrapper sim;
    zq::pultex2::link link;
    QVERIFY(link.open("sim-pultex2/1"));
    QVERIFY(link.running());
    // A second open is refused without disturbing the run: the link keeps running and the panel
    // still counts a single open handle.
    QVERIFY(!link.open("sim-pultex2/1"));
    QVERIFY(link.running());
    QVERIFY(link.isRunning());
    QCOMPARE(sim.panel->openCount(), 1);
    link.stop();
    QVERIFY(!link.running());
    // Checked right after stop() with no wait between, so stop() may return only once the thread
    // has ended and the device is closed.
    QVERIFY(link.isFinished());
    QCOMPARE(sim.panel->openCount(), 0);
}

void TstPultex2Link::openAbsentPath()
{
    SimUnderWrapper sim;
    zq::pultex2::link link;
    QVERIFY(!link.open("sim-pultex2/2"));
    QVERIFY(!link.open(""));
    QVERIFY(!link.running());
    QCOMPARE(sim.panel->openCount(), 0);
    // A write on a stopped link sends nothing.
    zq::pultex2::command<Commands::MonitorVolume, unsigned char> volume(link);
    // The command can be built on a link that is not open; its send reports false instead of
    // queuing the value for later.
    QVERIFY(!volume.send(5));
    QCOMPARE(sim.panel->writeCount(), std::size_t(0));
}

void TstPultex2Link::freshEnumerationAtOpen()
{
    auto panel = std::make_shared<SimPultex2>("sim-pultex2/1");
    // Unplugged before the link is built, so a device list taken in the link's constructor would
    // be empty and the open further down would fail.
    panel->unplug();
    hid_api::set_backend(panel);
    // Built while nothing is attached; the panel comes later.
    zq::pultex2::link link;
    QVERIFY(!link.open("sim-pultex2/1"));
    panel->plug("sim-pultex2/7");
    // The panel came back under another path. The old one stays refused and the new one is
    // accepted, so the list is read at the time of open().
    QVERIFY(!link.open("sim-pultex2/1"));
    QVERIFY(link.open("sim-pultex2/7"));
    link.stop();
    hid_api::set_backend(nullptr);
}

void TstPultex2Link::unplugEndsRun()
{
    SimUnderWrapper sim;
    zq::pultex2::link link;
    std::atomic<long> tid{0};
    // The observer's function runs on the link's own thread, and this is how the test learns the
    // thread id it needs to read the processor time later.
    zq::pultex2::command_observer<Commands::Inputs, unsigned char> inputs(
        link, [&tid](const unsigned char&) { tid = long(::syscall(SYS_gettid)); });
    std::atomic<int> lost{0};
    std::atomic<long long> lostAt{0};
    // The direct connection runs the function on the emitting thread at the moment of the signal.
    // A queued one would add the delay of the test's event loop to the measured time.
    connect(&link, &zq::pultex2::link::lost, this,
            [&] {
                // The time is stored before the count goes up, so whoever sees the new count also
                // reads the time that belongs to it.
                lostAt = SimPultex2::nowNs();
                ++lost;
            },
            Qt::DirectConnection);

    // The 20 ms bound is a scheduling matter on a loaded machine: it must
    // hold in one of three tries; the rest must hold in every one.
    long long bestNs = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::string path = "sim-pultex2/" + std::to_string(attempt + 1);
        sim.panel->plug(path);
        QVERIFY(link.open(path));
        // One report is needed to make the observer run and fill tid; without it there would be no
        // thread to measure.
        sim.panel->sendInputs(false, false, false);
        QVERIFY(sim.panel->waitIdle(60000));
        QVERIFY(tid.load() != 0);
        const int failedBefore = sim.panel->failedReads();
        const int lostBefore = lost.load();
        // Taken before the unplug, so the measured time includes the unplug call itself and cannot
        // come out too short.
        const long long unplugged = SimPultex2::nowNs();
        sim.panel->unplug();
        QTRY_VERIFY_WITH_TIMEOUT(lost.load() == lostBefore + 1, 60000);
        // The run must be over by now, since open() refuses a running link and the next try would
        // fail.
        QVERIFY(!link.running());
        const long long tookNs = lostAt.load() - unplugged;
        if (bestNs < 0 || tookNs < bestNs)
            bestNs = tookNs;
        // Exactly one failed read: the run ended at the first one.
        const long long before = threadRunNs(tid);
        // A second of quiet exposes a loop that keeps reading a dead device: it would add failed
        // reads, or use far more than 5 ms of processor time.
        QTest::qSleep(1000);
        const long long after = threadRunNs(tid);
        QCOMPARE(sim.panel->failedReads(), failedBefore + 1);
        QCOMPARE(lost.load(), lostBefore + 1);
        // Gone, or idle: under 5 ms of processor time in that second.
        if (before >= 0 && after >= 0)
            QVERIFY2(after - before < 5000000, qPrintable(QString::number(after - before)));
        if (bestNs <= 20000000)
            break;
    }
    qInfo("link ended %.2f ms after the unplug", double(bestNs) / 1e6);
    QVERIFY2(bestNs <= 20000000, qPrintable(QString::number(bestNs)));
    // The device is closed and the panel can open again.
    link.stop();
    QCOMPARE(sim.panel->openCount(), 0);
}

void TstPultex2Link::shortReadDropped()
{
    // A port that hands out one short report, then a whole one.
    class ShortPort : public hid_api::port
    {
    public:
        std::atomic<int> reads{0};
        int write(const unsigned char*, std::size_t length) override { return int(length); }
        int read_timeout(unsigned char* data, std::size_t length, int milliseconds) override
        {
            const int n = reads++;
            std::memset(data, 0, length);
            // Id 14 with length 1. The short report carries 4 and the whole one carries 1, so the
            // value seen tells which of them got through.
            data[0] = 14;
            data[1] = 1;
            data[2] = n == 0 ? 4 : 1;
            // Ten bytes already cover the id, length and value, so only the count of bytes read
            // gives the report away as incomplete.
            if (n == 0)
                return 10;
            if (n == 1)
                return int(length);
            // Waits out the timeout and returns 0, as a read with nothing to deliver does.
            // Returning at once would make the link's loop spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
            return 0;
        }
    };
    class ShortBackend : public hid_api::backend
    {
    public:
        std::vector<hid_api::device_record> enumerate(unsigned short, unsigned short) override
        {
            hid_api::device_record r;
            r.path = "short";
            return {r};
        }
        std::unique_ptr<hid_api::port> open_path(const std::string&) override { return std::make_unique<ShortPort>(); }
    };
    hid_api::set_backend(std::make_shared<ShortBackend>());
    zq::pultex2::link link;
    std::atomic<int> seen{-1};
    std::atomic<int> calls{0};
    zq::pultex2::command_observer<Commands::Inputs, unsigned char> inputs(link, [&](const unsigned char& v) {
        // Stored before the count, so once calls is 1 the value belongs to that call. Had the
        // short report been taken, seen would be 4 at this point.
        seen = v;
        ++calls;
    });
    QVERIFY(link.open("short"));
    QTRY_VERIFY_WITH_TIMEOUT(calls.load() == 1, 60000);
    QCOMPARE(seen.load(), 1);
    QVERIFY(link.running());
    link.stop();
    hid_api::set_backend(nullptr);
}

void TstPultex2Link::valueZeroSendsNothing()
{
    ScriptedLink link;
    Lowpass lowpass(link);
    // A wait of zero could never receive an answer, so no request goes out and the command is not
    // left pending.
    QVERIFY(!lowpass.value(0).has_value());
    QVERIFY(link.written().empty());
    QVERIFY(!lowpass.pending());
}

void TstPultex2Link::answerBeforeLoopEndsWait()
{
    ScriptedLink link;
    Lowpass lowpass(link);
    link.answerWith(lowpassAnswer(16, 1234.5f));
    // The answer comes from another thread at once, before or while the
    // waiting side enters its loop; either way it ends the wait: fifty reads
    // with two minutes each come back long before one would time out.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 50; ++i) {
        const auto v = lowpass.value(120000);
        QVERIFY(v.has_value());
        QCOMPARE(v->frequency, 1234.5f);
        // Joined before the next round, so no answer thread still holds the command when a new
        // read starts.
        link.joinAnswers();
    }
    QVERIFY2(clock.elapsed() < 120000, qPrintable(QString::number(clock.elapsed())));
    // Each read sent one request of length 0.
    QCOMPARE(int(link.written().size()), 50);
    QCOMPARE(int(link.written().front().at(2)), 0);
    QCOMPARE(int(link.written().front().at(1)), 23);
}

void TstPultex2Link::answerLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("taken");
    // A length of 0 is accepted and the payload used all the same; otherwise the length must be
    // the 16 bytes of the parameters exactly, neither shorter nor longer.
    QTest::newRow("0: taken") << 0 << true;
    QTest::newRow("16: taken") << 16 << true;
    QTest::newRow("8: ignored") << 8 << false;
    QTest::newRow("17: ignored") << 17 << false;
}

void TstPultex2Link::answerLength()
{
    QFETCH(int, length);
    QFETCH(bool, taken);
    ScriptedLink link;
    Lowpass lowpass(link);
    link.answerWith(lowpassAnswer(length, 900.25f));
    // A good answer ends the long wait early. A bad one must let the wait run out, so 50 ms keeps
    // that row short.
    const auto v = lowpass.value(taken ? 120000 : 50);
    link.joinAnswers();
    QCOMPARE(v.has_value(), taken);
    if (taken) // whatever the panel's payload bytes hold
        QCOMPARE(v->frequency, 900.25f);
    QVERIFY(!lowpass.pending());
}

void TstPultex2Link::secondValueWhilePending()
{
    ScriptedLink link;
    Lowpass lowpass(link);
    bool secondEmpty = false;
    bool sendRefused = false;
    std::size_t writtenDuring = 0;
    // The first value() runs the event loop while it waits, so this timer fires inside it at about
    // 5 ms of 300. Results are only stored here: a failing QVERIFY would leave just the lambda.
    QTimer::singleShot(5, [&] {
        secondEmpty = !lowpass.value(50).has_value();
        sendRefused = !lowpass.send(Pultex2::impl::lpf_params_t());
        writtenDuring = link.written().size();
    });
    QVERIFY(!lowpass.value(300).has_value());
    QVERIFY(secondEmpty);
    QVERIFY(sendRefused);
    // Only the first read's request went out.
    QCOMPARE(writtenDuring, std::size_t(1));
    QCOMPARE(link.written().size(), std::size_t(1));
}

void TstPultex2Link::noAnswerTimesOut()
{
    ScriptedLink link;
    Lowpass lowpass(link);
    // 50 ms, not less; not much more in one of three tries (a loaded
    // machine may wake the waiter late).
    qint64 best = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!lowpass.value(50).has_value());
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= 50, qPrintable(QString::number(took)));
        if (best < 0 || took < best)
            best = took;
        if (best <= 60)
            break;
    }
    QVERIFY2(best <= 60, qPrintable(QString::number(best)));
    QVERIFY(!lowpass.pending());
    const std::size_t before = link.written().size();
    Pultex2::impl::lpf_params_t p;
    p.frequency = 2500.0f;
    // A read that timed out must release the command; if it stayed pending, this send would be
    // refused.
    QVERIFY(lowpass.send(p));
    QCOMPARE(link.written().size(), before + 1);
    const QByteArray last = link.written().back();
    QCOMPARE(last.size(), 65);
    // The length byte is the full 16 bytes of the parameters, which also sets this frame apart
    // from a read request with length 0.
    QCOMPARE(int(last[2]), 16);
}

void TstPultex2Link::valueOverSimulatedPanel()
{
    SimUnderWrapper sim;
    zq::pultex2::link link;
    Lowpass lowpass(link);
    zq::pultex2::command<Commands::MonitorEnable, bool> monitor(link);
    QVERIFY(link.open("sim-pultex2/1"));
    Pultex2::impl::lpf_params_t p;
    p.frequency = 2800.5f;
    p.enable = 1;
    QVERIFY(lowpass.send(p));
    const auto back = lowpass.value(120000);
    QVERIFY(back.has_value());
    QCOMPARE(back->frequency, 2800.5f);
    QCOMPARE(int(back->enable), 1);
    // The test never sets fixed0, yet 0.8 has to come back with the rest of the parameters.
    QCOMPARE(back->fixed0, 0.8f);
    QVERIFY(monitor.send(true));
    QCOMPARE(monitor.value(120000), std::optional<bool>(true));
    QCOMPARE(sim.panel->record(20), QByteArray(1, '\x01'));
    // The panel now takes writes for id 23 without answering reads, so the read times out on a
    // real link and the send after it must still go through.
    sim.panel->setAnswer(23, SimPultex2::Answer::Silent);
    QVERIFY(!lowpass.value(50).has_value());
    const std::size_t before = sim.panel->writeCount();
    QVERIFY(lowpass.send(p));
    QCOMPARE(sim.panel->writeCount(), before + 1);
    link.stop();
}

void TstPultex2Link::observerLength_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("taken");
    // An observer takes a report only if both the id and the exact length fit: 12 for the
    // controls. Unlike the answer to a read, a length of 0 is not accepted here.
    QTest::newRow("controls 12") << 11 << 12 << true;
    QTest::newRow("controls 11") << 11 << 11 << false;
    QTest::newRow("controls 13") << 11 << 13 << false;
    QTest::newRow("controls 0") << 11 << 0 << false;
    QTest::newRow("id 19") << 19 << 12 << false;
    QTest::newRow("id 16") << 16 << 12 << false;
    QTest::newRow("id 200") << 200 << 12 << false;
}

void TstPultex2Link::observerLength()
{
    QFETCH(int, id);
    QFETCH(int, length);
    QFETCH(bool, taken);
    ScriptedLink link;
    int calls = 0;
    std::uint32_t buttons = 0;
    zq::pultex2::command_observer<Commands::Controls, Pultex2::impl::controls_t> controls(
        link, [&](const Pultex2::impl::controls_t& c) {
            ++calls;
            buttons = c.buttons;
        });
    zq::pultex2::cmd_abstract::frame report{};
    report[0] = std::uint8_t(id);
    report[1] = std::uint8_t(length);
    // The first payload byte is the lowest byte of buttons, so 0x08 here reads back as 0x08u.
    report[2] = 0x08;
    // Called directly on the test's thread, so the observer has run or been passed over by the
    // time this returns, and plain counters are enough.
    link.dispatch(report);
    QCOMPARE(calls, taken ? 1 : 0);
    if (taken)
        QCOMPARE(buttons, 0x08u);
}

// Creates the application object that the timers and event waits need, then runs the slots.
QTEST_MAIN(TstPultex2Link)
#include "tst_pultex2_link.moc"
