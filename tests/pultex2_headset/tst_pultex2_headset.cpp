// Pultex2's headset against the simulated panel in this process, whose
// headset encodes its microphone tone and decodes the headphone packets
// with libopus: the microphone reports and their blocks, each way a panel may
// split a packet over its reports, the headphone reports and what the panel
// hears, the resynchronisation after a lost report (of every split) or a
// close in mid-packet, and the rings.

#include "Pultex2.h"
#include "SimPultex2.h"
#include "hid_backend.h"
#include "zq_ring.h"

#include <QTest>

#include <cmath>
#include <complex>
#include <mutex>
#include <vector>

namespace {

// Long enough for the sanitized build on a loaded machine.
constexpr int waitMs = 60000;
constexpr double rate = 48000.0;
// Blocks at the start of a stream that the codecs' warm-up may colour.
constexpr std::size_t warmUp = 4;

using Sample = std::complex<float>;

// The level of a sine as its peak in dBFS, from the RMS of the samples.
double sineLevelDb(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += double(v) * v;
    const double rms = std::sqrt(sum / double(std::max<std::size_t>(x.size(), 1)));
    return 20.0 * std::log10(std::max(rms * std::sqrt(2.0), 1e-10));
}

double peakDb(const std::vector<float>& x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max(peak, std::abs(v));
    return 20.0 * std::log10(std::max(double(peak), 1e-10));
}

// The frequency of the strongest tone within `around` ± 50 Hz: a Hann-
// windowed DFT scanned in 0.25 Hz steps.
double toneHz(const std::vector<float>& x, double around)
{
    const std::size_t n = x.size();
    double best = 0.0, bestHz = 0.0;
    for (double hz = around - 50.0; hz <= around + 50.0; hz += 0.25) {
        const double w = 2.0 * M_PI * hz / rate;
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double win = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n - 1));
            re += win * x[i] * std::cos(w * double(i));
            im -= win * x[i] * std::sin(w * double(i));
        }
        const double m = re * re + im * im;
        if (m > best) {
            best = m;
            bestHz = hz;
        }
    }
    return bestHz;
}

std::vector<Sample> tone(std::size_t count, double leftHz, double leftDb, double rightHz, double rightDb,
                         std::size_t offset = 0)
{
    std::vector<Sample> s(count);
    const double la = std::pow(10.0, leftDb / 20.0), ra = std::pow(10.0, rightDb / 20.0);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i + offset) / rate;
        s[i] = {float(la * std::sin(2.0 * M_PI * leftHz * t)), float(ra * std::sin(2.0 * M_PI * rightHz * t))};
    }
    return s;
}

// The left (real) or right (imaginary) channel of blocks, from `from` on.
std::vector<float> channel(const std::vector<SimHeadset::Block>& blocks, bool left, std::size_t from = 0)
{
    std::vector<float> x;
    for (std::size_t b = from; b < blocks.size(); ++b)
        for (const Sample& s : blocks[b])
            x.push_back(left ? s.real() : s.imag());
    return x;
}

// Collects the microphone blocks the panel hands out (on its link thread).
class MicBlocks
{
public:
    explicit MicBlocks(Pultex2& panel) : m_panel(panel)
    {
        panel.setCallback([this](gsl::span<Sample> block) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_blocks.emplace_back(block.begin(), block.end());
        });
    }
    ~MicBlocks() { m_panel.setCallback({}); }
    MicBlocks(const MicBlocks&) = delete;
    MicBlocks& operator=(const MicBlocks&) = delete;

    std::vector<std::vector<Sample>> blocks() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocks;
    }
    std::size_t count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocks.size();
    }

private:
    Pultex2& m_panel;
    mutable std::mutex m_mutex;
    std::vector<std::vector<Sample>> m_blocks;
};

std::vector<float> realParts(const std::vector<std::vector<Sample>>& blocks, std::size_t from)
{
    std::vector<float> x;
    for (std::size_t b = from; b < blocks.size(); ++b)
        for (const Sample& s : blocks[b])
            x.push_back(s.real());
    return x;
}

} // namespace

class TstPultex2Headset : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void micTwoReportsOneBlock();
    void micTone();
    void micLengthBeyondReport();
    void micSplits_data();
    void micSplits();

    void phoneTones();
    void phoneEmptyRingSilence();
    void phoneRingShortByOne();

    void resyncAfterLostReport();
    void resyncSplitAfterLostReport_data();
    void resyncSplitAfterLostReport();
    void resyncAfterCloseInPacket();

    void ringBufferWholeOrNothing_data();
    void ringBufferWholeOrNothing();
    void ringWraps();
    void ringArrayWholeOrNothing();
    void writeSizes_data();
    void writeSizes();
    void callbackStaysAcrossReopen();

private:
    std::shared_ptr<SimPultex2> m_sim;
    std::unique_ptr<Pultex2> m_panel;
    void open()
    {
        QVERIFY(m_panel->open(QStringLiteral("sim-pultex2/1")));
        QVERIFY(m_sim->streaming());
    }
    void settle() { QVERIFY(m_sim->waitIdle(waitMs)); }
    void send(const QByteArray& report)
    {
        m_sim->sendReport(report);
        settle();
    }
};

void TstPultex2Headset::init()
{
    m_sim = std::make_shared<SimPultex2>("sim-pultex2/1");
    hid_api::set_backend(m_sim);
    m_panel = std::make_unique<Pultex2>();
}

void TstPultex2Headset::cleanup()
{
    m_sim->setMicPaced(false);
    m_panel.reset();
    hid_api::set_backend(nullptr);
    m_sim.reset();
}

void TstPultex2Headset::micTwoReportsOneBlock()
{
    MicBlocks mic(*m_panel);
    open();
    const QList<QByteArray> reports = m_sim->nextMicReports();
    QCOMPARE(reports.size(), 2);
    QCOMPARE(int(quint8(reports[0][1])), 62);
    QCOMPARE(int(quint8(reports[1][1])), 18);
    send(reports[0]);
    QCOMPARE(mic.count(), std::size_t(0)); // 62 alone: waits for more
    send(reports[1]);
    QCOMPARE(mic.count(), std::size_t(1));
    QCOMPARE(mic.blocks()[0].size(), std::size_t(480));
    // Each microphone block sends one headphone block back.
    QVERIFY(m_sim->waitForPhoneBlocks(1, waitMs));
}

void TstPultex2Headset::micTone()
{
    MicBlocks mic(*m_panel);
    open();
    m_sim->setMicTone(1000.0, -6.0);
    m_sim->sendMic(60);
    settle();
    const auto blocks = mic.blocks();
    QCOMPARE(blocks.size(), std::size_t(60));
    for (const auto& b : blocks) {
        QCOMPARE(b.size(), std::size_t(480));
        for (const Sample& s : b)
            QCOMPARE(s.real(), s.imag());
    }
    const std::vector<float> x = realParts(blocks, warmUp);
    const double level = sineLevelDb(x);
    QVERIFY2(std::abs(level + 6.0) <= 0.5, qPrintable(QString::number(level)));
    const double hz = toneHz(x, 1000.0);
    qInfo("microphone: %.2f dBFS, %.2f Hz", level, hz);
    QVERIFY2(std::abs(hz - 1000.0) <= 5.0, qPrintable(QString::number(hz)));
}

void TstPultex2Headset::micLengthBeyondReport()
{
    MicBlocks mic(*m_panel);
    open();
    m_sim->sendMic(warmUp);
    settle();
    QList<QByteArray> reports = m_sim->nextMicReports();
    // The length byte says 200; the report has room for 62 and they are
    // taken as a whole report, so the 18 that follow complete the packet.
    reports[0][1] = char(200);
    send(reports[0]);
    QCOMPARE(mic.count(), warmUp);
    send(reports[1]);
    QCOMPARE(mic.count(), warmUp + 1);
    const double level = sineLevelDb(realParts(mic.blocks(), warmUp));
    QVERIFY2(std::abs(level + 6.0) <= 1.0, qPrintable(QString::number(level)));
}

void TstPultex2Headset::micSplits_data()
{
    QTest::addColumn<QList<int>>("split"); // payload lengths of one packet's reports
    QTest::newRow("62 + 18") << QList<int>{62, 18};
    QTest::newRow("40 + 40") << QList<int>{40, 40};
    QTest::newRow("20 + 60") << QList<int>{20, 60};
    QTest::newRow("60 + 20") << QList<int>{60, 20};
    QTest::newRow("four of 20") << QList<int>{20, 20, 20, 20};
    QTest::newRow("1 + 62 + 17") << QList<int>{1, 62, 17};
}

void TstPultex2Headset::micSplits()
{
    QFETCH(QList<int>, split);
    MicBlocks mic(*m_panel);
    open();
    m_sim->setMicSplit(std::vector<int>(split.begin(), split.end()));
    // One packet, report by report: its block comes with the last one.
    const QList<QByteArray> reports = m_sim->nextMicReports();
    QCOMPARE(reports.size(), split.size());
    for (int i = 0; i < reports.size(); ++i) {
        QCOMPARE(int(quint8(reports[i][1])), split[i]);
        send(reports[i]);
        QCOMPARE(mic.count(), std::size_t(i + 1 == reports.size() ? 1 : 0));
    }
    // A run of them: one block a packet, the tone as the panel sent it.
    constexpr int packets = 40;
    m_sim->sendMic(packets);
    settle();
    const auto blocks = mic.blocks();
    QCOMPARE(blocks.size(), std::size_t(packets + 1));
    const std::vector<float> x = realParts(blocks, warmUp);
    const double level = sineLevelDb(x);
    QVERIFY2(std::abs(level + 6.0) <= 0.5, qPrintable(QString::number(level)));
    const double hz = toneHz(x, 1000.0);
    QVERIFY2(std::abs(hz - 1000.0) <= 5.0, qPrintable(QString::number(hz)));
}

void TstPultex2Headset::phoneTones()
{
    open();
    // 200 ms of 440 Hz left at -6 dBFS and 660 Hz right at -12 dBFS fill
    // the ring; each microphone block takes one 10 ms block of it.
    const auto samples = tone(9600, 440.0, -6.0, 660.0, -12.0);
    QVERIFY(m_panel->write(samples));
    m_sim->sendMic(20);
    QVERIFY(m_sim->waitForPhoneBlocks(20, waitMs));
    settle();
    QCOMPARE(m_panel->phoneQueued(), std::size_t(0));
    const std::vector<int> lengths = m_sim->phoneReportLengths();
    QCOMPARE(lengths.size(), std::size_t(60));
    for (std::size_t i = 0; i < lengths.size(); i += 3) {
        QCOMPARE(lengths[i], 62);
        QCOMPARE(lengths[i + 1], 62);
        QCOMPARE(lengths[i + 2], 36);
    }
    QCOMPARE(m_sim->phoneErrors(), 0);
    const auto blocks = m_sim->phoneBlocks();
    QCOMPARE(blocks.size(), std::size_t(20));
    const std::vector<float> left = channel(blocks, true, warmUp);
    const std::vector<float> right = channel(blocks, false, warmUp);
    const double lHz = toneHz(left, 440.0), rHz = toneHz(right, 660.0);
    QVERIFY2(std::abs(lHz - 440.0) <= 5.0, qPrintable(QString::number(lHz)));
    QVERIFY2(std::abs(rHz - 660.0) <= 5.0, qPrintable(QString::number(rHz)));
    const double lDb = sineLevelDb(left), rDb = sineLevelDb(right);
    qInfo("headphones: left %.2f dBFS %.2f Hz, right %.2f dBFS %.2f Hz", lDb, lHz, rDb, rHz);
    QVERIFY2(std::abs(lDb + 6.0) <= 0.5, qPrintable(QString::number(lDb)));
    QVERIFY2(std::abs(rDb + 12.0) <= 0.5, qPrintable(QString::number(rDb)));
}

void TstPultex2Headset::phoneEmptyRingSilence()
{
    open();
    // The panel's own pace: a microphone packet every 10 ms.
    m_sim->setMicPaced(true);
    QVERIFY(m_sim->waitForPhoneBlocks(10, waitMs));
    m_sim->setMicPaced(false);
    settle();
    const auto blocks = m_sim->phoneBlocks();
    // One headphone block for every microphone packet.
    QCOMPARE(std::int64_t(blocks.size()), m_sim->micPacketsSent());
    for (const auto& b : blocks) {
        QCOMPARE(b.size(), std::size_t(480));
        std::vector<float> both;
        for (const Sample& s : b) {
            both.push_back(s.real());
            both.push_back(s.imag());
        }
        QVERIFY2(peakDb(both) < -60.0, qPrintable(QString::number(peakDb(both))));
    }
    QCOMPARE(m_panel->phoneQueued(), std::size_t(0));
}

void TstPultex2Headset::phoneRingShortByOne()
{
    open();
    const auto samples = tone(480, 1000.0, -6.0, 1000.0, -6.0);
    QVERIFY(m_panel->write(gsl::span<const Sample>(samples.data(), 479)));
    m_sim->sendMic(1);
    QVERIFY(m_sim->waitForPhoneBlocks(1, waitMs));
    QCOMPARE(m_panel->phoneQueued(), std::size_t(479));
    {
        const auto first = m_sim->phoneBlocks()[0];
        const std::vector<float> x = channel({first}, true);
        QVERIFY2(peakDb(x) < -60.0, qPrintable(QString::number(peakDb(x))));
    }
    QVERIFY(m_panel->write(gsl::span<const Sample>(samples.data() + 479, 1)));
    // The next block takes all 480; the one after it carries the codec's
    // delayed tail of the tone.
    m_sim->sendMic(2);
    QVERIFY(m_sim->waitForPhoneBlocks(3, waitMs));
    QCOMPARE(m_panel->phoneQueued(), std::size_t(0));
    const auto blocks = m_sim->phoneBlocks();
    const double db = peakDb(channel(blocks, true, 1));
    QVERIFY2(db > -20.0, qPrintable(QString::number(db)));
}

void TstPultex2Headset::resyncAfterLostReport()
{
    MicBlocks mic(*m_panel);
    open();
    m_sim->sendMic(warmUp);
    settle();
    QCOMPARE(mic.count(), warmUp);
    // The 62-byte report of one packet is lost: its 18 bytes alone end a
    // packet too short to decode.
    const QList<QByteArray> lost = m_sim->nextMicReports();
    send(lost[1]);
    QCOMPARE(mic.count(), warmUp);
    m_sim->sendMic(3);
    settle();
    QCOMPARE(mic.count(), warmUp + 3); // exactly the lost block is missing
    const double level = sineLevelDb(realParts(mic.blocks(), warmUp + 1));
    QVERIFY2(std::abs(level + 6.0) <= 1.0, qPrintable(QString::number(level)));
    QVERIFY(m_sim->waitForPhoneBlocks(warmUp + 3, waitMs));
}

void TstPultex2Headset::resyncSplitAfterLostReport_data()
{
    QTest::addColumn<QList<int>>("split");
    QTest::addColumn<int>("lost"); // the report of one packet that never comes
    QTest::newRow("62 + 18, tail lost") << QList<int>{62, 18} << 1;
    QTest::newRow("62 + 18, head lost") << QList<int>{62, 18} << 0;
    QTest::newRow("40 + 40, tail lost") << QList<int>{40, 40} << 1;
    QTest::newRow("40 + 40, head lost") << QList<int>{40, 40} << 0;
    QTest::newRow("20 + 60, tail lost") << QList<int>{20, 60} << 1;
    QTest::newRow("20 + 60, head lost") << QList<int>{20, 60} << 0;
    QTest::newRow("four of 20, last lost") << QList<int>{20, 20, 20, 20} << 3;
    QTest::newRow("four of 20, first lost") << QList<int>{20, 20, 20, 20} << 0;
    QTest::newRow("four of 20, second lost") << QList<int>{20, 20, 20, 20} << 1;
}

void TstPultex2Headset::resyncSplitAfterLostReport()
{
    QFETCH(QList<int>, split);
    QFETCH(int, lost);
    MicBlocks mic(*m_panel);
    open();
    m_sim->setMicSplit(std::vector<int>(split.begin(), split.end()));
    m_sim->sendMic(warmUp);
    settle();
    QCOMPARE(mic.count(), warmUp);
    const QList<QByteArray> cut = m_sim->nextMicReports();
    QCOMPARE(cut.size(), split.size());
    for (int i = 0; i < cut.size(); ++i) {
        if (i != lost)
            send(cut[i]);
    }
    // A packet short of one report gives nothing.
    QCOMPARE(mic.count(), warmUp);
    // Every later packet gives one block. Where the loss cannot be told at
    // once (equal reports, or a packet's inside that reads as a packet), the
    // first of them is made of two packets' bytes and the collection is in
    // step again from the next; a collection out of step would give noise
    // for ever.
    constexpr std::size_t after = 16;
    m_sim->sendMic(int(after));
    settle();
    const auto blocks = mic.blocks();
    QCOMPARE(blocks.size(), warmUp + after);
    QStringList levels;
    for (std::size_t b = warmUp; b < blocks.size(); ++b)
        levels << QString::number(sineLevelDb(realParts({blocks[b]}, 0)), 'f', 1);
    qInfo("blocks after the loss: %s dBFS", qPrintable(levels.join(' ')));
    // The decoder settles within ten blocks; from then on the tone is back,
    // block by block.
    const std::size_t settled = warmUp + 10;
    for (std::size_t b = settled; b < blocks.size(); ++b) {
        const double level = sineLevelDb(realParts({blocks[b]}, 0));
        QVERIFY2(std::abs(level + 6.0) <= 1.0, qPrintable(QStringLiteral("block %1: %2 dBFS").arg(b).arg(level)));
    }
    const std::vector<float> x = realParts(blocks, settled);
    const double level = sineLevelDb(x);
    QVERIFY2(std::abs(level + 6.0) <= 0.5, qPrintable(QString::number(level)));
    const double hz = toneHz(x, 1000.0);
    QVERIFY2(std::abs(hz - 1000.0) <= 5.0, qPrintable(QString::number(hz)));
    QVERIFY(m_sim->waitForPhoneBlocks(warmUp + after, waitMs));
}

void TstPultex2Headset::resyncAfterCloseInPacket()
{
    MicBlocks mic(*m_panel);
    open();
    m_sim->sendMic(warmUp);
    settle();
    send(m_sim->nextMicReports()[0]); // 62 bytes, then the panel is closed
    m_panel->close();
    open();
    m_sim->sendMic(3);
    settle();
    QCOMPARE(mic.count(), warmUp + 3);
    const double level = sineLevelDb(realParts(mic.blocks(), warmUp + 1));
    QVERIFY2(std::abs(level + 6.0) <= 1.0, qPrintable(QString::number(level)));
}

void TstPultex2Headset::ringBufferWholeOrNothing_data()
{
    QTest::addColumn<int>("stored");  // written first
    QTest::addColumn<int>("write");   // then written
    QTest::addColumn<bool>("written");
    QTest::addColumn<int>("read");    // then read
    QTest::addColumn<bool>("taken");
    QTest::newRow("empty write") << 3 << 0 << false << 3 << true;
    QTest::newRow("fills") << 3 << 5 << true << 8 << true;
    QTest::newRow("one too many") << 3 << 6 << false << 3 << true;
    QTest::newRow("empty read") << 3 << 0 << false << 0 << false;
    QTest::newRow("read more than stored") << 3 << 0 << false << 4 << false;
}

void TstPultex2Headset::ringBufferWholeOrNothing()
{
    QFETCH(int, stored);
    QFETCH(int, write);
    QFETCH(bool, written);
    QFETCH(int, read);
    QFETCH(bool, taken);
    zq::containers::ring_buffer<int> ring(8);
    std::vector<int> first(static_cast<std::size_t>(stored)), more(static_cast<std::size_t>(write));
    for (int i = 0; i < stored; ++i)
        first[std::size_t(i)] = i + 1;
    for (int i = 0; i < write; ++i)
        more[std::size_t(i)] = 100 + i;
    QVERIFY(ring.write(first));
    QCOMPARE(ring.write(more), written);
    const std::size_t held = std::size_t(stored + (written ? write : 0));
    QCOMPARE(ring.stored(), held);
    QCOMPARE(ring.available(), 8 - held);
    std::vector<int> out(static_cast<std::size_t>(read), -1);
    QCOMPARE(ring.read(out), taken);
    if (taken) {
        for (int i = 0; i < read; ++i)
            QCOMPARE(out[std::size_t(i)], i < stored ? i + 1 : 100 + i - stored);
        QCOMPARE(ring.stored(), held - std::size_t(read));
    } else {
        QCOMPARE(ring.stored(), held); // unchanged
        for (int v : out)
            QCOMPARE(v, -1);
    }
}

void TstPultex2Headset::ringWraps()
{
    zq::containers::ring_buffer<int> ring(5);
    int next = 0, expect = 0;
    for (int round = 0; round < 7; ++round) {
        std::vector<int> in(3);
        for (int& v : in)
            v = next++;
        QVERIFY(ring.write(in));
        std::vector<int> out(3);
        QVERIFY(ring.read(out));
        for (int v : out)
            QCOMPARE(v, expect++);
    }
    ring.clear();
    QCOMPARE(ring.stored(), std::size_t(0));
    QCOMPARE(ring.available(), std::size_t(5));
}

void TstPultex2Headset::ringArrayWholeOrNothing()
{
    zq::containers::ring_array<std::uint8_t, 800> ring;
    std::vector<std::uint8_t> packet(160);
    for (std::size_t i = 0; i < packet.size(); ++i)
        packet[i] = std::uint8_t(i);
    for (int i = 0; i < 5; ++i)
        QVERIFY(ring.write(gsl::span<const std::uint8_t>(packet)));
    QVERIFY(!ring.write(gsl::span<const std::uint8_t>(packet.data(), 1)));
    QCOMPARE(ring.stored(), std::size_t(800));
    std::vector<std::uint8_t> out(62);
    QVERIFY(ring.read(out));
    QCOMPARE(out[61], std::uint8_t(61));
    std::vector<std::uint8_t> tooMany(800 - 62 + 1);
    QVERIFY(!ring.read(tooMany));
    QCOMPARE(ring.stored(), std::size_t(800 - 62));
}

void TstPultex2Headset::writeSizes_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("result");
    QTest::newRow("9600") << 9600 << true;
    QTest::newRow("9601") << 9601 << false;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << true;
}

void TstPultex2Headset::writeSizes()
{
    QFETCH(int, count);
    QFETCH(bool, result);
    const std::vector<Sample> samples(std::size_t(count), Sample(0.25f, -0.25f));
    if (!result)
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(QStringLiteral("Failed to write %1 samples to Pultex2, avaliable 9600").arg(count)));
    QCOMPARE(m_panel->write(samples), result);
    QCOMPARE(m_panel->phoneQueued(), std::size_t(result ? count : 0));
}

void TstPultex2Headset::callbackStaysAcrossReopen()
{
    MicBlocks mic(*m_panel);
    open();
    m_sim->sendMic(1);
    settle();
    m_panel->close();
    open();
    m_sim->sendMic(1);
    settle();
    QCOMPARE(mic.count(), std::size_t(2));
    m_panel->setCallback({});
    m_sim->sendMic(1);
    settle();
    QCOMPARE(mic.count(), std::size_t(2));
    // Without a callback the headphone block still goes out.
    QVERIFY(m_sim->waitForPhoneBlocks(3, waitMs));
}

QTEST_GUILESS_MAIN(TstPultex2Headset)
#include "tst_pultex2_headset.moc"
