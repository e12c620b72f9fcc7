// The routes that play the radio's receive audio on a sound card of their
// own besides the headphones' (the virtual audio cable and the line-out's
// card) against a radio whose clock runs fast or slow against the card's,
// in simulated time: a producer puts the audio into the route's ring as its
// thread would (the cable's: packets as the resampler thread delivers
// them; the line-out's: the channel reader's blocks of 200 frames, each
// late by up to a poll), and a card takes blocks of 1024 frames at exactly
// 48000 Hz through the route's own callback.
#include "DspTypes.h"
#include "LineOutCardFeed.h"
#include "tarvReceiverKalyx2.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <complex>
#include <deque>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double cardRate = 48000.0;
constexpr size_t cardFrames = 1024;
constexpr double pi = 3.14159265358979323846;

// One route as the test drives it: the producer's side and the card's.
class Route
{
public:
    virtual ~Route() = default;
    // Samples (stereo frames) the producer hands over at a time, and how
    // late each may come.
    virtual double packetFrames() const = 0;
    virtual double jitterSeconds() const = 0;
    // False when the ring had no room (the audio is lost).
    virtual bool write(const std::vector<COMPLEX>& block) = 0;
    // One card block; false when it was silent.
    virtual bool play() = 0;
    virtual unsigned stored() const = 0;
    virtual double ratio() const = 0;
    virtual unsigned long resets() const = 0;
};

// The cable: the receiver's ring, filled as its resampler thread does,
// read by vacIO (stereo out, no transmit audio).
class VacRoute : public Route
{
public:
    VacRoute() { m_rx.Start(); }
    ~VacRoute() override { m_rx.Stop(); }
    double packetFrames() const override { return 200.0 * cardRate / 39062.5; }
    double jitterSeconds() const override { return 0.002; }
    bool write(const std::vector<COMPLEX>& block) override { return m_rx.vacRxBuffer()->write(block); }
    bool play() override
    {
        m_out.assign(2 * cardFrames, 9.0f);
        if (!m_rx.vacIO(m_in, m_out, 0, 2))
            return false;
        return std::any_of(m_out.begin(), m_out.end(), [](float v) { return v != 0.0f; });
    }
    unsigned stored() const override { return m_rx.vacRxBuffer()->stored(); }
    double ratio() const override { return m_rx.vacReader().ratio(); }
    unsigned long resets() const override { return m_rx.vacReader().resets(); }

private:
    tarvReceiverKalyx2 m_rx{0};
    std::vector<float> m_in, m_out;
};

// The line-out's card: the channel's reader hands over blocks of 200
// frames (it polls every 5 ms while none is ready), the card reads them.
class LineOutRoute : public Route
{
public:
    double packetFrames() const override { return 200.0; }
    double jitterSeconds() const override { return 0.005; }
    bool write(const std::vector<COMPLEX>& block) override
    {
        m_floats.resize(2 * block.size());
        for (size_t k = 0; k < block.size(); ++k) {
            m_floats[2 * k] = float(block[k].re);
            m_floats[2 * k + 1] = float(block[k].im);
        }
        return m_feed.write(m_floats.data(), block.size());
    }
    bool play() override
    {
        m_out.assign(2 * cardFrames, 9.0f);
        return m_feed.play(m_out, 2) && std::any_of(m_out.begin(), m_out.end(), [](float v) { return v != 0.0f; });
    }
    unsigned stored() const override { return m_feed.stored(); }
    double ratio() const override { return m_feed.reader().ratio(); }
    unsigned long resets() const override { return m_feed.reader().resets(); }

private:
    LineOutCardFeed m_feed;
    std::vector<float> m_floats, m_out;
};

struct Run
{
    unsigned long silent = 0;  // card blocks without audio, after settling
    unsigned long refused = 0; // producer blocks the ring had no room for, after settling
    unsigned long resets = 0;  // after settling
    double meanRatio = 0;      // over the last ten seconds
    unsigned most = 0;         // the largest fill after settling
};

// `seconds` of a radio `clock` times the card's rate; the card's callback
// is held up for `cardStall` seconds at `stallAt` (the card plays nothing
// meanwhile and goes on at its pace after).
Run simulate(Route& route, double clock, double seconds, double settle, double cardStall, double stallAt)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> late(0.0, route.jitterSeconds());
    const double period = route.packetFrames() / (cardRate * clock);
    // A tone of 1 kHz on the radio's clock, a rotating phasor (cheap under
    // the sanitizers), on both sides of the pair.
    const double step = 2 * pi * 1000.0 / cardRate / clock;
    const std::complex<double> turn(std::cos(step), std::sin(step));
    std::complex<double> phasor(1.0, 0.0);
    double nextSend = 0, lastArrival = 0, fraction = 0;
    std::deque<std::pair<double, std::vector<COMPLEX>>> onTheWay;
    Run r;
    double sum = 0;
    long counted = 0;
    const long blocks = static_cast<long>(seconds * cardRate / double(cardFrames));
    for (long k = 0; k < blocks; ++k) {
        const double now = double(k + 1) * double(cardFrames) / cardRate;
        while (nextSend <= now) {
            fraction += route.packetFrames();
            const auto n = static_cast<size_t>(fraction);
            fraction -= double(n);
            std::vector<COMPLEX> packet(n);
            for (auto& s : packet) {
                const double v = 0.25 * phasor.imag();
                phasor *= turn;
                s = COMPLEX{v, v};
            }
            lastArrival = std::max(lastArrival, nextSend + late(random));
            onTheWay.emplace_back(lastArrival, std::move(packet));
            nextSend += period;
        }
        while (!onTheWay.empty() && onTheWay.front().first <= now) {
            const bool kept = route.write(onTheWay.front().second);
            if (!kept && now >= settle)
                ++r.refused;
            onTheWay.pop_front();
        }
        if (cardStall > 0 && now >= stallAt && now < stallAt + cardStall)
            continue;
        const unsigned long resetsBefore = route.resets();
        const bool played = route.play();
        if (now >= settle) {
            r.silent += played ? 0 : 1;
            r.resets += route.resets() - resetsBefore;
            r.most = std::max(r.most, route.stored());
        }
        if (now >= seconds - 10) {
            sum += route.ratio();
            ++counted;
        }
    }
    r.meanRatio = counted ? sum / double(counted) : 0;
    return r;
}

std::unique_ptr<Route> makeRoute(const QString& name)
{
    if (name == QLatin1String("cable"))
        return std::make_unique<VacRoute>();
    return std::make_unique<LineOutRoute>();
}

} // namespace

class TestDspRouteClock : public QObject
{
    Q_OBJECT

private slots:
    // After settling, the card never plays a silent block, the ring never
    // refuses the radio's audio, nothing is reset, and the ratio of radio
    // samples taken per sample played has come to the clocks' ratio (the
    // slow loop is within 30 ppm of it after a minute). A card held up for
    // 100 ms (the radio's audio piling up meanwhile) is taken in without a
    // reset and worked off (what the loop's integral took up meanwhile is
    // still going 80 s later, within 80 ppm); one held up for 200 ms leaves more than the
    // ring's room: cut back to the target at once, one reset, and nothing
    // refused or silent.
    void followsTheRadioClock_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<double>("clock");
        QTest::addColumn<double>("ratioWithin");
        QTest::addColumn<double>("cardStall");
        QTest::addColumn<int>("resets");
        for (const char* route : {"cable", "line out"}) {
            const auto row = [route](const char* what) { return QByteArray(route) + ", " + what; };
            QTest::newRow(row("on time")) << route << 1.0 << 3e-5 << 0.0 << 0;
            QTest::newRow(row("radio +100 ppm")) << route << 1.0001 << 3e-5 << 0.0 << 0;
            QTest::newRow(row("radio -100 ppm")) << route << 0.9999 << 3e-5 << 0.0 << 0;
            QTest::newRow(row("radio +1 %")) << route << 1.01 << 2e-4 << 0.0 << 0;
            QTest::newRow(row("radio -1 %")) << route << 0.99 << 2e-4 << 0.0 << 0;
            QTest::newRow(row("-100 ppm, card held up 100 ms")) << route << 0.9999 << 8e-5 << 0.1 << 0;
            QTest::newRow(row("+100 ppm, card held up 200 ms")) << route << 1.0001 << 3e-5 << 0.2 << 1;
        }
    }
    void followsTheRadioClock()
    {
        QFETCH(QString, route);
        QFETCH(double, clock);
        QFETCH(double, ratioWithin);
        QFETCH(double, cardStall);
        QFETCH(int, resets);
        const std::unique_ptr<Route> r = makeRoute(route);
        const Run run = simulate(*r, clock, 90.0, 10.0, cardStall, 12.0);
        qInfo("silent %lu, refused %lu, resets %lu, ratio %.6f, at most %u waiting", run.silent, run.refused,
              run.resets, run.meanRatio, run.most);
        QCOMPARE(run.silent, 0ul);
        QCOMPARE(run.refused, 0ul);
        QCOMPARE(run.resets, static_cast<unsigned long>(resets));
        QVERIFY2(std::abs(run.meanRatio - clock) <= ratioWithin, qPrintable(QString::number(run.meanRatio - clock)));
    }

    // The line-out card's block in the card's channels: left and right in
    // the first two (their mean for mono), the rest silent; silent until
    // the cushion waits. A block the ring has no room for is refused whole.
    void lineOutCardChannels_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("frames");
        QTest::newRow("mono") << 1 << 256;
        QTest::newRow("stereo") << 2 << 1024;
        QTest::newRow("six, odd length") << 6 << 199;
    }
    void lineOutCardChannels()
    {
        QFETCH(int, channels);
        QFETCH(int, frames);
        LineOutCardFeed feed;
        const std::vector<float> block(400, 0.0f);
        std::vector<float> stereo(2 * 200);
        for (size_t k = 0; k < 200; ++k) {
            stereo[2 * k] = 0.125f;
            stereo[2 * k + 1] = -0.25f;
        }
        // A float more than the frames' (a part frame) where there is room for one.
        const size_t part = channels > 1 ? 1 : 0;
        std::vector<float> out(size_t(channels * frames) + part, 9.0f);
        QVERIFY(feed.write(stereo.data(), 200));
        QVERIFY(!feed.play(out, size_t(channels))); // short of the cushion
        QVERIFY(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
        for (int b = 0; b < 20; ++b)
            QVERIFY(feed.write(stereo.data(), 200));
        QVERIFY(feed.play(out, size_t(channels)));
        constexpr size_t rise = 32; // the resampler's filter starts from silence
        const auto near = [](float v, double want) { return std::fabs(v - want) <= 2e-5; };
        for (size_t k = rise; k < size_t(frames); ++k) {
            const float* f = out.data() + k * size_t(channels);
            if (channels == 1) {
                QVERIFY2(near(f[0], 0.5 * (0.125 - 0.25)), qPrintable(QString::number(f[0])));
                continue;
            }
            QVERIFY2(near(f[0], 0.125), qPrintable(QString::number(f[0])));
            QVERIFY2(near(f[1], -0.25), qPrintable(QString::number(f[1])));
            for (int c = 2; c < channels; ++c)
                QCOMPARE(f[c], 0.0f);
        }
        if (part > 0)
            QCOMPARE(out.back(), 0.0f);
        // Filled to the ring's end: the block that does not fit is refused
        // whole, and what waits is kept.
        while (feed.stored() + 200 <= LineOutCardFeed::ringFrames)
            QVERIFY(feed.write(block.data(), 200));
        const unsigned full = feed.stored();
        QVERIFY(!feed.write(block.data(), 200));
        QCOMPARE(feed.stored(), full);
    }
};

QTEST_GUILESS_MAIN(TestDspRouteClock)
#include "tst_dsp_route_clock.moc"
