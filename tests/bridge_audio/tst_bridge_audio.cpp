/*
 * Exercises the audio server's routing through its public calls, with in-memory fakes in place of
 * real microphones, headphones and a device. Samples go from an attached source through the
 * server's read() to whoever asked, and from write() out to the attached destinations, while
 * notify() starts a listener that does both. The fakes record what reached them, and the tests
 * compare those records with known ramps. Server tests build their own server on the stack, so no
 * attachments carry over between them; the last one looks at the shared server held by the bridge.
 */
#include "Bridge.h"
#include "ZQAudioServer.h"

#include <QSignalSpy>
#include <QtTest>

#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <vector>

using Sample = Kestrova::complex<float>;
using Block = gsl::span<Sample>;

namespace {

// A microphone: hands out the blocks it was given, then reports false.
class FakeSource : public zq::audio::AudioSrcAbstract
{
public:
    std::deque<std::vector<Sample>> pending;
    int reads = 0;
    bool read(Block block) override
    {
        ++reads;
        if (pending.empty())
            return false;
        // The copy is as long as the queued block, not the caller's, so the caller's span must
        // hold at least that many samples. The fixtures use 4 on both sides. When nothing is
        // queued the span is left untouched.
        std::copy(pending.front().begin(), pending.front().end(), block.begin());
        pending.pop_front();
        return true;
    }
};

// Headphones: keep what they are given, and where it came from.
class FakeDestination : public zq::audio::AudioDstAbstract
{
public:
    std::vector<std::vector<Sample>> received;
    // Kept for comparing addresses only. The buffers belong to the caller, and those passed by
    // FakeListener::notify() are gone after each loop turn, so never dereference these; received
    // holds the lasting copies.
    std::vector<const Sample*> pointers;
    bool write(Block block) override
    {
        received.emplace_back(block.begin(), block.end());
        pointers.push_back(block.data());
        return false; // the server ignores the result
    }
};

// The device side: on notify, reads microphone blocks until the server says
// false and answers each with a block of its own for the headphones.
class FakeListener : public zq::audio::AudioEventListenerAbstract
{
public:
    // The server is not owned and must outlive any notify(). With the default null, notify() only
    // counts calls, which suits tests that check delivery and not audio.
    explicit FakeListener(zq::audio::AudioServerAbstract* server = nullptr) : m_server(server) {}
    int notifies = 0;
    std::vector<bool> enables;
    std::vector<float> thresholds;
    std::vector<std::vector<Sample>> heard;

    void notify() override
    {
        ++notifies;
        if (!m_server)
            return;
        std::vector<Sample> block(4);
        // Only a false from read() ends this loop. A server without a source answers true with
        // zeros, so a listener that holds a server needs a source attached before notify(), or it
        // spins forever.
        while (m_server->read(block)) {
            heard.push_back(block);
            std::vector<Sample> answer(4);
            for (std::size_t i = 0; i < answer.size(); ++i)
                answer[i] = {block[i].re * 2.0f, -block[i].im};
            m_server->write(answer);
        }
    }
    void setEnable(bool state) override { enables.push_back(state); }
    void setVoxThreshold(float threshold) override { thresholds.push_back(threshold); }

private:
    zq::audio::AudioServerAbstract* m_server;
};

// Gives four samples that rise by one, with the imaginary part the negative of the real: ramp(5)
// is (5,-5), (6,-6), (7,-7), (8,-8). Different starts let a test tell which block arrived.
std::vector<Sample> ramp(float start)
{
    std::vector<Sample> block(4);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = {start + static_cast<float>(i), -(start + static_cast<float>(i))};
    return block;
}

// Compares exactly, without tolerance, since samples should pass through unchanged. The size test
// must come first because std::equal takes b's length on trust.
bool same(const std::vector<Sample>& a, const std::vector<Sample>& b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](const Sample& x, const Sample& y) {
               return x.re == y.re && x.im == y.im;
           });
}

} // namespace

class TestBridgeAudio : public QObject
{
    Q_OBJECT
private slots:
    void readWithoutSourceGivesZeros();
    void readAsksFirstSourceOnly();
    void writeReachesEveryDestinationUncopied();
    void writeWithoutDestinationIsTrue();
    // Qt Test pairs this with voxThreshold() by its _data suffix and runs that test once per row,
    // instead of running this as a test itself.
    void voxThreshold_data();
    void voxThreshold();
    void enableSignalsBeforeListeners();
    void attachIsOnceDetachRemoves();
    void exchangeRoutesSourceListenerDestination();
    void answersItsNamesByCast();
    void bridgeServerIsOneObject();
};

void TestBridgeAudio::readWithoutSourceGivesZeros()
{
    zq::tarv2::ZQAudioServer server;
    // Starts from non-zero samples so that the zeros checked below can only come from read()
    // overwriting the block.
    std::vector<Sample> block(256, Sample{3.0f, -4.0f});
    QVERIFY(server.read(block));
    QVERIFY(std::all_of(block.begin(), block.end(), [](const Sample& s) { return s.re == 0.0f && s.im == 0.0f; }));
}

void TestBridgeAudio::readAsksFirstSourceOnly()
{
    zq::tarv2::ZQAudioServer server;
    auto a = std::make_shared<FakeSource>();
    auto b = std::make_shared<FakeSource>();
    b->pending.push_back(ramp(10.0f));
    server.attach(std::shared_ptr<zq::audio::AudioSrcAbstract>(a));
    server.attach(std::shared_ptr<zq::audio::AudioSrcAbstract>(b));
    std::vector<Sample> block(4);
    // The first source's false is handed straight back: the server does not fall through to the
    // second, although that one has a block waiting.
    QVERIFY(!server.read(block)); // A has nothing
    QCOMPARE(a->reads, 1);
    QCOMPARE(b->reads, 0);
    server.detach(std::shared_ptr<zq::audio::AudioSrcAbstract>(a));
    QVERIFY(server.read(block));
    QCOMPARE(b->reads, 1);
    QVERIFY(same(block, ramp(10.0f)));
}

void TestBridgeAudio::writeReachesEveryDestinationUncopied()
{
    zq::tarv2::ZQAudioServer server;
    auto first = std::make_shared<FakeDestination>();
    auto second = std::make_shared<FakeDestination>();
    server.attach(std::shared_ptr<zq::audio::AudioDstAbstract>(first));
    server.attach(std::shared_ptr<zq::audio::AudioDstAbstract>(second));
    std::vector<Sample> block = ramp(1.0f);
    QVERIFY(server.write(block)); // although both destinations answer false
    for (const auto& destination : {first, second}) {
        QCOMPARE(destination->received.size(), std::size_t(1));
        QVERIFY(same(destination->received.front(), block));
        // Equal addresses show that the destinations see the caller's own buffer, which equal
        // contents alone would not prove.
        QCOMPARE(destination->pointers.front(), block.data());
    }
}

void TestBridgeAudio::writeWithoutDestinationIsTrue()
{
    zq::tarv2::ZQAudioServer server;
    std::vector<Sample> block = ramp(1.0f);
    QVERIFY(server.write(block));
    QVERIFY(same(block, ramp(1.0f)));
}

void TestBridgeAudio::voxThreshold_data()
{
    QTest::addColumn<float>("given");
    QTest::addColumn<float>("stored");
    QTest::addColumn<bool>("told");
    QTest::newRow("below the range") << -80.0f << -70.0f << true;
    QTest::newRow("above the range") << 0.0f << -5.0f << true;
    // Qt's fuzzy float comparison scales the difference by 100000 and checks it against the
    // smaller magnitude. Here 0.0001 gives about 10, under 30, so it counts as no change; 0.001 in
    // the next row gives about 100 and is a change.
    QTest::newRow("within fuzz of -30") << -30.0001f << -30.0f << false;
    QTest::newRow("just beyond the fuzz") << -30.001f << -30.001f << true;
    QTest::newRow("in range") << -45.5f << -45.5f << true;
}

void TestBridgeAudio::voxThreshold()
{
    QFETCH(float, given);
    QFETCH(float, stored);
    QFETCH(bool, told);
    zq::tarv2::ZQAudioServer server;
    auto listener = std::make_shared<FakeListener>();
    server.attach(std::shared_ptr<zq::audio::AudioEventListenerAbstract>(listener));
    // The fuzz rows depend on this starting value, so it is checked before anything is set.
    QCOMPARE(server.voxThreshold(), -30.0f);
    server.setVoxThreshold(given);
    QCOMPARE(server.voxThreshold(), stored);
    // QCOMPARE on floats is fuzzy too, so for values near -30 it is this count, not the stored
    // value, that tells a change from no change.
    QCOMPARE(listener->thresholds.size(), std::size_t(told ? 1 : 0));
    if (told)
        QCOMPARE(listener->thresholds.front(), stored);
}

void TestBridgeAudio::enableSignalsBeforeListeners()
{
    zq::tarv2::ZQAudioServer server;
    auto listener = std::make_shared<FakeListener>();
    server.attach(std::shared_ptr<zq::audio::AudioEventListenerAbstract>(listener));
    QSignalSpy spy(&server, &zq::tarv2::ZQAudioServer::enableChanged);
    // A new server is already disabled, so this changes nothing and must stay silent.
    server.setEnable(false);
    QCOMPARE(spy.count(), 0);
    QVERIFY(listener->enables.empty());

    // 99 is a count the listener cannot reach here, so the check for 0 also fails if the signal
    // never runs the lambda.
    std::size_t heardAtSignal = 99;
    connect(&server, &zq::tarv2::ZQAudioServer::enableChanged, this,
            [&] { heardAtSignal = listener->enables.size(); });
    server.setEnable(true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(heardAtSignal, std::size_t(0));
    QCOMPARE(listener->enables, std::vector<bool>{true});
    QVERIFY(server.enable());
}

void TestBridgeAudio::attachIsOnceDetachRemoves()
{
    zq::tarv2::ZQAudioServer server;
    auto source = std::make_shared<FakeSource>();
    const std::shared_ptr<zq::audio::AudioSrcAbstract> asSource(source);
    server.attach(asSource);
    server.attach(asSource);
    QVERIFY(server.contains(asSource));
    // A second list entry from the repeated attach would make this 4.
    QCOMPARE(source.use_count(), 3L); // ours, asSource, one list entry
    server.detach(asSource);
    QVERIFY(!server.contains(asSource));
    QCOMPARE(source.use_count(), 2L);
    server.detach(asSource); // not listed: nothing changes
    std::vector<Sample> block(2, Sample{1.0f, 1.0f});
    // With the source gone, read() is back to its no-source answer of true, and the detached
    // source is not asked.
    QVERIFY(server.read(block));
    QCOMPARE(source->reads, 0);

    auto listener = std::make_shared<FakeListener>();
    const std::shared_ptr<zq::audio::AudioEventListenerAbstract> asListener(listener);
    server.attach(asListener);
    server.attach(asListener);
    server.notify();
    QCOMPARE(listener->notifies, 1);
}

void TestBridgeAudio::exchangeRoutesSourceListenerDestination()
{
    // The panel's audio thread calls notify(); the device's listener reads
    // the microphone through the server and writes the headphone audio back,
    // all on that thread under the server's one recursive lock.
    zq::tarv2::ZQAudioServer server;
    auto microphone = std::make_shared<FakeSource>();
    auto headphones = std::make_shared<FakeDestination>();
    auto device = std::make_shared<FakeListener>(&server);
    microphone->pending = {ramp(1.0f), ramp(5.0f), ramp(9.0f)};
    server.attach(std::shared_ptr<zq::audio::AudioSrcAbstract>(microphone));
    server.attach(std::shared_ptr<zq::audio::AudioDstAbstract>(headphones));
    server.attach(std::shared_ptr<zq::audio::AudioEventListenerAbstract>(device));

    // The async policy forces a separate thread. A deferred call would not start during
    // wait_for(), which would then not report ready.
    auto done = std::async(std::launch::async, [&] { server.notify(); });
    QVERIFY2(done.wait_for(std::chrono::seconds(5)) == std::future_status::ready, "the exchange blocked");

    QCOMPARE(device->heard.size(), std::size_t(3));
    QVERIFY(same(device->heard[0], ramp(1.0f)));
    QVERIFY(same(device->heard[2], ramp(9.0f)));
    QCOMPARE(headphones->received.size(), std::size_t(3));
    // Second block, third sample: ramp(5) holds (7,-7) there, and the listener doubles the real
    // part and negates the imaginary one, giving (14,7).
    QCOMPARE(headphones->received[1][2].re, 14.0f); // (5 + 2) * 2
    QCOMPARE(headphones->received[1][2].im, 7.0f);
}

void TestBridgeAudio::answersItsNamesByCast()
{
    zq::tarv2::ZQAudioServer server;
    QCOMPARE(server.qt_metacast("zq::tarv2::ZQAudioServer"), static_cast<void*>(&server));
    // The expected pointer goes through the interface type before void*, because a base subobject
    // may sit at a different address from the whole object.
    QCOMPARE(server.qt_metacast("AudioServerAbstract"),
             static_cast<void*>(static_cast<zq::audio::AudioServerAbstract*>(&server)));
}

void TestBridgeAudio::bridgeServerIsOneObject()
{
    zq::audio::AudioServerAbstract& first = Bridge::instance()->audioServer();
    QCOMPARE(&Bridge::instance()->audioServer(), &first);
    // The pointer form of dynamic_cast yields null for another type, so a mismatch fails the check
    // instead of throwing.
    QVERIFY(dynamic_cast<zq::tarv2::ZQAudioServer*>(&first));
}

// Runs the tests under QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBridgeAudio)
#include "tst_bridge_audio.moc"
