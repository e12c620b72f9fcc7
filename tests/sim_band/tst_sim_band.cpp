// The simulated radio's band: the band file parser (the default file, and
// each kind of bad line refused with its line number), the renderer through
// the stream's 24-bit packets (a station in the span at its offset, one
// outside absent, a retune moving it, the phase continuous across packets
// and retunes), the band-scope frame, the CW keying (SIM1's envelope decodes
// as its text at its speed), the level mapping, an SSB station's band and
// its silent pauses, and the program's --band refusal and KEY lines.
#include "SimBand.h"
#include "SimStream.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

namespace {

using cd = std::complex<double>;
constexpr double rates[4] = {39062.5, 78125.0, 156250.0, 312500.0};
constexpr double twoPi = 6.283185307179586;

qint32 value24(const QByteArray& d, int at)
{
    const quint32 u = (quint32(quint8(d[at])) << 8) | (quint32(quint8(d[at + 1])) << 16)
        | (quint32(quint8(d[at + 2])) << 24);
    return qint32(u) >> 8;
}

// The 200 IQ pairs of a receive packet, full scale 1.0.
std::vector<cd> samplesOf(const QByteArray& packet)
{
    std::vector<cd> out;
    for (int i = 0; i < 200; ++i)
        out.emplace_back(value24(packet, 10 + 6 * i) / 8388608.0, value24(packet, 13 + 6 * i) / 8388608.0);
    return out;
}

// In-place radix-2 FFT (size a power of two).
void fft(std::vector<cd>& x)
{
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const cd w = std::polar(1.0, -twoPi / double(len));
        for (size_t i = 0; i < n; i += len) {
            cd v(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k, v *= w) {
                const cd a = x[i + k], b = x[i + k + len / 2] * v;
                x[i + k] = a + b;
                x[i + k + len / 2] = a - b;
            }
        }
    }
}

// Power (dB) of each bin of a Hann-windowed FFT, bin 0 at DC, negative
// frequencies from n / 2 on.
std::vector<double> spectrum(std::vector<cd> x)
{
    const size_t n = x.size();
    for (size_t i = 0; i < n; ++i)
        x[i] *= 0.5 - 0.5 * std::cos(twoPi * double(i) / double(n));
    fft(x);
    std::vector<double> p(n);
    for (size_t i = 0; i < n; ++i)
        p[i] = 10.0 * std::log10(std::norm(x[i]) + 1e-300);
    return p;
}

int signedBin(size_t bin, size_t n)
{
    return bin < n / 2 ? int(bin) : int(bin) - int(n);
}

double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

std::shared_ptr<const SimBand> bandOf(const QByteArray& text)
{
    const SimBand::ParseResult r = SimBand::parse(text);
    if (!r.ok)
        qWarning() << r.error;
    QString error;
    return r.ok ? SimBand::fromPlan(r.plan, QString(), &error) : nullptr;
}

std::shared_ptr<const SimBand> defaultBand()
{
    QString error;
    auto band = SimBand::load(QStringLiteral(SIM_RADIO_BAND), &error);
    if (!band)
        qWarning() << error;
    return band;
}

// A stream that never sends (no socket), for its packets.
std::unique_ptr<SimStream> streamOf(std::shared_ptr<const SimBand> band, int rateIndex)
{
    SimStream::Config c;
    c.band = std::move(band);
    c.rateIndex = rateIndex;
    auto s = std::make_unique<SimStream>(c);
    return s;
}

std::vector<cd> take(SimStream& s, int rx, int packets)
{
    std::vector<cd> out;
    for (int p = 0; p < packets; ++p) {
        const std::vector<cd> v = samplesOf(s.makePacket(0xFFFE, quint16(p), 2, quint8(rx)));
        out.insert(out.end(), v.begin(), v.end());
    }
    return out;
}

// Morse as the envelope's key-down and key-up lengths in units.
QString decode(const std::vector<std::pair<bool, double>>& runs, double unit)
{
    static const QHash<QString, QChar> table = {
        {".-", 'A'},    {"-...", 'B'},  {"-.-.", 'C'},  {"-..", 'D'},   {".", 'E'},     {"..-.", 'F'},  {"--.", 'G'},
        {"....", 'H'},  {"..", 'I'},    {".---", 'J'},  {"-.-", 'K'},   {".-..", 'L'},  {"--", 'M'},    {"-.", 'N'},
        {"---", 'O'},   {".--.", 'P'},  {"--.-", 'Q'},  {".-.", 'R'},   {"...", 'S'},   {"-", 'T'},     {"..-", 'U'},
        {"...-", 'V'},  {".--", 'W'},   {"-..-", 'X'},  {"-.--", 'Y'},  {"--..", 'Z'},  {"-----", '0'}, {".----", '1'},
        {"..---", '2'}, {"...--", '3'}, {"....-", '4'}, {".....", '5'}, {"-....", '6'}, {"--...", '7'}, {"---..", '8'},
        {"----.", '9'},
    };
    QString text, symbol;
    for (const auto& [down, seconds] : runs) {
        const double units = seconds / unit;
        if (down) {
            symbol += units < 2 ? '.' : '-';
        } else if (units > 2) {
            text += table.value(symbol, '#');
            symbol.clear();
            if (units > 5)
                text += ' ';
        }
    }
    if (!symbol.isEmpty())
        text += table.value(symbol, '#');
    return text.trimmed();
}

} // namespace

class tst_sim_band : public QObject
{
    Q_OBJECT

private slots:
    // --- the band file ---------------------------------------------------------------

    void defaultFile()
    {
        QFile file(QStringLiteral(SIM_RADIO_BAND));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const SimBand::ParseResult r = SimBand::parse(file.readAll());
        QVERIFY2(r.ok, qPrintable(r.error));
        struct Want
        {
            const char* name;
            double hz;
            SimBand::Mode mode;
            double dBm;
        };
        const Want want[] = {{"SIM1", 14025000, SimBand::Mode::CW, -73}, {"SIM2", 7010000, SimBand::Mode::CW, -93},
                             {"USB1", 14200000, SimBand::Mode::USB, -80}, {"LSB1", 7150000, SimBand::Mode::LSB, -80},
                             {"AM1", 7200000, SimBand::Mode::AM, -70},    {"NFM1", 145500000, SimBand::Mode::NFM, -80},
                             {"WFM1", 98000000, SimBand::Mode::WFM, -60}};
        for (const Want& w : want) {
            const auto it = std::find_if(r.plan.stations.begin(), r.plan.stations.end(),
                                         [&w](const SimBand::Station& s) { return s.name == QLatin1String(w.name); });
            QVERIFY2(it != r.plan.stations.end(), w.name);
            QCOMPARE(it->frequencyHz, w.hz);
            QCOMPARE(int(it->mode), int(w.mode));
            QCOMPARE(it->levelDbm, w.dBm);
        }
        const auto& s = r.plan.stations;
        QCOMPARE(s.at(0).text, QStringLiteral("CQ CQ DE SIM1 SIM1 K"));
        QCOMPARE(s.at(0).wpm, 20.0);
        QCOMPARE(s.at(1).text, QStringLiteral("CQ DE SIM2 SIM2 K"));
        QCOMPARE(s.at(1).wpm, 18.0);
        QCOMPARE(s.at(4).depth, 0.8);
        QCOMPARE(s.at(5).ctcssHz, 88.5);
        QCOMPARE(s.at(5).deviationHz, 2500.0);
        QCOMPARE(s.at(6).deviationHz, 75000.0);
        // Its speech files load, relative to the file's folder.
        QVERIFY(defaultBand());
    }

    void badLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("reason");
        const QByteArray good = "# a band\nA1 7000000 CW -80 text=\"E\"\n";
        QTest::newRow("unknown mode") << good + "B 7000000 FM -80\n" << 3 << "mode 'FM'";
        QTest::newRow("too few fields") << good + "B 7000000 AM\n" << 3 << "needs a name";
        QTest::newRow("frequency not a number") << good + "B 7.0MHz AM -80\n" << 3 << "frequency '7.0MHz'";
        QTest::newRow("frequency above the range") << good + "B 170000000 AM -80\n" << 3 << "frequency";
        QTest::newRow("level above 0 dBm") << good + "B 7000000 AM 3\n" << 3 << "level '3'";
        QTest::newRow("bad name") << good + "B/2 7000000 AM -80\n" << 3 << "name 'B/2'";
        QTest::newRow("name taken") << good + "\nA1 7100000 AM -80\n" << 4 << "taken by line 2";
        QTest::newRow("key of another mode") << good + "B 7000000 AM -80 wpm=20\n" << 3 << "AM takes no wpm";
        QTest::newRow("not key=value") << good + "B 7000000 AM -80 1000\n" << 3 << "'1000' is not key=value";
        QTest::newRow("key given twice") << good + "B 7000000 AM -80 tone=900 tone=800\n" << 3 << "tone given twice";
        QTest::newRow("value out of range") << good + "B 7000000 AM -80 depth=120\n" << 3 << "depth '120'";
        QTest::newRow("CW without text") << good + "B 7000000 CW -80 wpm=20\n" << 3 << "CW needs text";
        QTest::newRow("no Morse code") << good + "B 7000000 CW -80 text=\"CQ @\"\n" << 3 << "'@' has no Morse";
        QTest::newRow("unterminated quote") << good + "B 7000000 CW -80 text=\"CQ\n" << 3 << "unterminated quote";
        QTest::newRow("message longer than its repeat")
            << good + "B 7000000 CW -80 text=\"CQ CQ CQ DE SIM1\" wpm=5 every=10\n" << 3 << "more than every=10";
        QTest::newRow("edge longer than a dot") << good + "B 7000000 CW -80 text=\"E\" wpm=60 edge=30\n" << 3
                                                << "longer than a dot";
        QTest::newRow("SSB without speech") << good + "B 7000000 LSB -80\n" << 3 << "LSB needs speech";
        QTest::newRow("CTCSS below its range") << good + "B 145000000 NFM -80 ctcss=30\n" << 3 << "ctcss '30'";
        QTest::newRow("noise without a value") << good + "noise\n" << 3 << "noise takes one value";
        QTest::newRow("noise out of range") << good + "noise -20\n" << 3 << "noise '-20'";
        QTest::newRow("second noise line") << "noise -140\n" + good + "noise -150\n" << 4 << "second noise";
        QTest::newRow("bad first line") << QByteArray("X 1 CW\n") + good << 1 << "needs a name";
    }
    void badLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QString, reason);
        const SimBand::ParseResult r = SimBand::parse(text);
        QVERIFY(!r.ok);
        QCOMPARE(r.errorLine, line);
        QVERIFY2(r.error.startsWith(QStringLiteral("line %1: ").arg(line)) && r.error.contains(reason),
                 qPrintable(r.error));
    }

    // A speech file that cannot be read refuses the band with its line.
    void missingSpeech()
    {
        QTemporaryDir dir;
        QFile band(dir.filePath(QStringLiteral("x.band")));
        QVERIFY(band.open(QIODevice::WriteOnly));
        band.write("noise -150\n\nS 14200000 USB -80 speech=none.wav\n");
        band.close();
        QString error;
        QVERIFY(!SimBand::load(band.fileName(), &error));
        QVERIFY2(error.contains(QStringLiteral("line 3: speech file")) && error.contains(QStringLiteral("none.wav")),
                 qPrintable(error));
    }

    // --- the renderer --------------------------------------------------------------

    // A carrier inside the span lies at its offset (within one bin of an
    // FFT of the stream's samples); outside the span, or too wide for the
    // rate, it is absent; a retune moves it.
    void span_data()
    {
        QTest::addColumn<int>("rateIndex");
        QTest::addColumn<double>("centre");
        QTest::addColumn<QByteArray>("station");
        QTest::addColumn<double>("offset"); // NaN: absent
        const double absent = std::nan("");
        QTest::newRow("39 kHz, +5 kHz") << 0 << 7195000.0 << QByteArray("AM 7200000 AM -40 depth=0") << 5000.0;
        QTest::newRow("39 kHz, -12.3 kHz") << 0 << 7212300.0 << QByteArray("AM 7200000 AM -40 depth=0") << -12300.0;
        QTest::newRow("39 kHz, outside") << 0 << 7230000.0 << QByteArray("AM 7200000 AM -40 depth=0") << absent;
        QTest::newRow("312 kHz, +140 kHz") << 3 << 14060000.0 << QByteArray("C 14200000 CW -40 text=\"T\" every=1")
                                           << 140000.0;
        QTest::newRow("312 kHz, outside") << 3 << 13900000.0 << QByteArray("C 14200000 CW -40 text=\"T\" every=1")
                                          << absent;
        QTest::newRow("WFM at 312 kHz") << 3 << 98010000.0 << QByteArray("W 98000000 WFM -30") << -10000.0;
        QTest::newRow("WFM at 156 kHz: absent") << 2 << 98000000.0 << QByteArray("W 98000000 WFM -30") << absent;
    }
    void span()
    {
        QFETCH(int, rateIndex);
        QFETCH(double, centre);
        QFETCH(QByteArray, station);
        QFETCH(double, offset);
        auto s = streamOf(bandOf("noise -160\n" + station + '\n'), rateIndex);
        QVERIFY(s);
        s->setReceiverFrequency(1, centre);
        const size_t n = 16384;
        const std::vector<cd> x = take(*s, 1, 82);
        const std::vector<double> p = spectrum(std::vector<cd>(x.begin(), x.begin() + long(n)));
        const size_t peak = size_t(std::max_element(p.begin(), p.end()) - p.begin());
        const double floor = median(p);
        const double binHz = rates[rateIndex] / double(n);
        if (std::isnan(offset)) {
            QVERIFY2(p[peak] - floor < 20.0, qPrintable(QStringLiteral("a peak %1 dB above the floor at bin %2")
                                                             .arg(p[peak] - floor)
                                                             .arg(signedBin(peak, n))));
            return;
        }
        QVERIFY2(p[peak] - floor > 40.0, qPrintable(QString::number(p[peak] - floor)));
        // WFM's carrier is not its strongest line; its band's middle is.
        if (!station.contains("WFM")) {
            QVERIFY2(std::abs(signedBin(peak, n) * binHz - offset) <= binHz,
                     qPrintable(QStringLiteral("peak at %1 Hz").arg(signedBin(peak, n) * binHz)));
        } else {
            double sum = 0, weighted = 0;
            for (size_t i = 0; i < n; ++i) {
                const double w = std::pow(10.0, p[i] / 10.0);
                sum += w;
                weighted += w * signedBin(i, n) * binHz;
            }
            QVERIFY2(std::abs(weighted / sum - offset) <= 1000.0, qPrintable(QString::number(weighted / sum)));
        }

        // Tuned 3 kHz up, the station lies 3 kHz lower.
        s->setReceiverFrequency(1, centre + 3000.0);
        const std::vector<cd> y = take(*s, 1, 82);
        const std::vector<double> q = spectrum(std::vector<cd>(y.begin(), y.begin() + long(n)));
        const size_t moved = size_t(std::max_element(q.begin(), q.end()) - q.begin());
        if (!station.contains("WFM"))
            QVERIFY2(std::abs(signedBin(moved, n) * binHz - (offset - 3000.0)) <= binHz,
                     qPrintable(QStringLiteral("peak at %1 Hz").arg(signedBin(moved, n) * binHz)));
    }

    // Sample to sample, the phase advances by the offset's step: across
    // packets, and across a retune (after which the step is the new one).
    void phaseContinuity()
    {
        auto s = streamOf(bandOf("noise -200\nC 7100000 AM -20 depth=0\n"), 1);
        s->setReceiverFrequency(0, 7100000 - 2345.6);
        const double step1 = twoPi * 2345.6 / rates[1];
        const double step2 = twoPi * -7777.7 / rates[1];
        std::vector<cd> x = take(*s, 0, 5);
        const size_t before = x.size();
        s->setReceiverFrequency(0, 7100000 + 7777.7);
        const std::vector<cd> y = take(*s, 0, 5);
        x.insert(x.end(), y.begin(), y.end());
        double worst = 0;
        for (size_t i = 1; i < x.size(); ++i) {
            // The first sample after the retune still follows the old step.
            const double want = i <= before ? step1 : step2;
            const double got = std::arg(x[i] * std::conj(x[i - 1]));
            worst = std::max(worst, std::abs(std::remainder(got - want, twoPi)));
        }
        QVERIFY2(worst < 1e-4, qPrintable(QString::number(worst)));
        QVERIFY(std::abs(std::abs(x.front()) - 0.1) < 1e-4);
    }

    // The band-scope frame holds the stations as peaks at their
    // frequencies; above 80 MHz it comes mirrored, as the program expects.
    void bandScope_data()
    {
        QTest::addColumn<double>("centre");
        QTest::addColumn<int>("decimation");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIM1, full width") << 40e6 << 0 << "SIM1";
        QTest::newRow("AM1, full width") << 40e6 << 0 << "AM1";
        QTest::newRow("SIM2, 1/256") << 7.0e6 << 8 << "SIM2";
        QTest::newRow("NFM1, second zone") << 120e6 << 0 << "NFM1";
    }
    void bandScope()
    {
        QFETCH(double, centre);
        QFETCH(int, decimation);
        QFETCH(QString, name);
        auto band = defaultBand();
        QVERIFY(band);
        const int station = band->find(name);
        QVERIFY(station >= 0);
        auto s = streamOf(band, 0);
        s->setBandScope(centre, decimation);
        // 20 ms into the stream SIM1 and SIM2 hold their first dash.
        take(*s, 0, 4);
        const auto frame = s->makeBandScopeFrame();
        QCOMPARE(frame.size(), size_t(4096));
        std::vector<cd> x;
        for (const auto& [re, im] : frame)
            x.emplace_back(centre > 80e6 ? im : re, centre > 80e6 ? re : im);
        const std::vector<double> p = spectrum(x);
        const double binHz = 160e6 / double(1 << decimation) / 4096.0;
        const int bin = int(std::lround((band->plan().stations[size_t(station)].frequencyHz - centre) / binHz));
        const double floor = median(p);
        double at = -1e300;
        for (int b = bin - 1; b <= bin + 1; ++b)
            at = std::max(at, p[size_t((b + 4096) % 4096)]);
        QVERIFY2(at - floor > 10.0, qPrintable(QStringLiteral("%1 dB above the floor").arg(at - floor)));
    }

    // SIM1's keying envelope, as the stream carries it, decodes as its text
    // at 20 wpm, and the message comes again at 20 s.
    void cwKeying()
    {
        auto band = defaultBand();
        QVERIFY(band);
        SimBand::Receiver rx(band, 1);
        const double rate = rates[0];
        std::vector<cd> x(size_t(rate * 21));
        for (size_t at = 0; at < x.size(); at += 200)
            rx.render(14025000, rate, x.data() + at, int(std::min<size_t>(200, x.size() - at)));
        const double a = SimBand::amplitude(-73);
        std::vector<std::pair<bool, double>> runs;
        bool down = false;
        size_t since = 0;
        for (size_t i = 0; i < size_t(rate * 19.9); ++i) {
            const double v = std::abs(x[i]);
            const bool now = down ? v > 0.35 * a : v > 0.65 * a; // the noise does not chatter
            if (now != down) {
                if (i > 0)
                    runs.emplace_back(down, double(i - since) / rate);
                down = now;
                since = i;
            }
        }
        QVERIFY(!runs.empty());
        QVERIFY(runs.front().first == false && runs.front().second < 0.003); // key down from 0 s on
        runs.erase(runs.begin());
        double dot = 1e9;
        for (const auto& [d, seconds] : runs)
            if (d)
                dot = std::min(dot, seconds);
        QVERIFY2(std::abs(dot - 1.2 / 20) < 0.001, qPrintable(QString::number(dot)));
        QCOMPARE(decode(runs, 1.2 / 20), QStringLiteral("CQ CQ DE SIM1 SIM1 K"));
        // Again from 20 s on: up just before, down 10 ms after.
        QVERIFY(std::abs(x[size_t(rate * 19.99)]) < 0.1 * a);
        QVERIFY(std::abs(x[size_t(rate * 20.01)]) > 0.9 * a);
        QVERIFY(std::abs(rx.streamTime() - 21.0) < 1e-3);
    }

    // SIM1 (-73 dBm) and SIM2 (-93 dBm) key down differ by 20 dB in the
    // stream; -73 dBm is 10^(-73/20) of full scale.
    void levels()
    {
        auto band = defaultBand();
        QVERIFY(band);
        auto s = streamOf(band, 0);
        s->setReceiverFrequency(0, 14025000);
        s->setReceiverFrequency(1, 7010000);
        // From 10 ms on both keys are down (each message starts with C).
        take(*s, 0, 2);
        take(*s, 1, 2);
        const auto mean = [](const std::vector<cd>& v) {
            cd sum = 0;
            for (const cd& c : v)
                sum += c;
            return std::abs(sum) / double(v.size());
        };
        const double a1 = mean(take(*s, 0, 8));
        const double a2 = mean(take(*s, 1, 8));
        QVERIFY2(std::abs(20.0 * std::log10(a1) - -73.0) < 0.2, qPrintable(QString::number(20.0 * std::log10(a1))));
        QVERIFY2(std::abs(20.0 * std::log10(a1 / a2) - 20.0) < 0.3, qPrintable(QString::number(20.0 * std::log10(a1 / a2))));
    }

    // An SSB station's speech lies on its side of the carrier between 300
    // and 2700 Hz, and its pauses stay silent: a second of white noise,
    // then a second of digital silence, in which a filter cut straight at
    // the band's edges rang on at 300 and 2700 Hz some 40 dB down (a
    // receiver's AGC raises that to full loudness).
    void ssbSpeech_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<double>("low");  // Hz from the carrier
        QTest::addColumn<double>("high");
        QTest::newRow("USB") << QByteArray("USB") << 300.0 << 2700.0;
        QTest::newRow("LSB") << QByteArray("LSB") << -2700.0 << -300.0;
    }
    void ssbSpeech()
    {
        QFETCH(QByteArray, mode);
        QFETCH(double, low);
        QFETCH(double, high);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const int fileRate = 8000;
        QByteArray pcm;
        std::mt19937 random(7);
        std::normal_distribution<double> gauss(0.0, 4000.0);
        for (int i = 0; i < 2 * fileRate; ++i) {
            const qint16 v = i < fileRate ? qint16(std::clamp(gauss(random), -32767.0, 32767.0)) : 0;
            pcm.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
        }
        QFile wav(dir.filePath(QStringLiteral("burst.wav")));
        QVERIFY(wav.open(QIODevice::WriteOnly));
        QDataStream w(&wav);
        w.setByteOrder(QDataStream::LittleEndian);
        w.writeRawData("RIFF", 4);
        w << quint32(36 + pcm.size());
        w.writeRawData("WAVEfmt ", 8);
        w << quint32(16) << quint16(1) << quint16(1) << quint32(fileRate) << quint32(2 * fileRate) << quint16(2)
          << quint16(16);
        w.writeRawData("data", 4);
        w << quint32(pcm.size());
        w.writeRawData(pcm.constData(), int(pcm.size()));
        wav.close();

        const SimBand::ParseResult r = SimBand::parse("noise -200\nS 14200000 " + mode + " -30 speech=burst.wav\n");
        QVERIFY2(r.ok, qPrintable(r.error));
        QString error;
        auto band = SimBand::fromPlan(r.plan, dir.path(), &error);
        QVERIFY2(band, qPrintable(error));
        // The carrier 5 kHz from the centre: the speech between 5.3 and
        // 7.7 kHz on the station's side.
        const double offset = mode == "USB" ? 5000.0 : -5000.0;
        auto s = streamOf(band, 0);
        s->setReceiverFrequency(0, 14200000 - offset);
        const double rate = rates[0];
        const std::vector<cd> x = take(*s, 0, int(2 * rate / 200) + 1);

        // The first 1.68 s: the burst and the start of its pause.
        const size_t n = 65536;
        const std::vector<double> p = spectrum(std::vector<cd>(x.begin(), x.begin() + long(n)));
        double total = 0, inside = 0;
        for (size_t i = 0; i < n; ++i) {
            const double e = std::pow(10.0, p[i] / 10.0);
            const double hz = signedBin(i, n) * rate / double(n) - offset;
            total += e;
            if (hz >= low && hz <= high)
                inside += e;
        }
        QVERIFY2(inside / total > 0.999, qPrintable(QStringLiteral("%1 % inside").arg(100.0 * inside / total)));

        // The pause, 0.1 s after the burst and before the loop comes round
        // again, at least 60 dB below the burst.
        const auto power = [&x, rate](double from, double to) {
            double sum = 0;
            for (size_t i = size_t(from * rate); i < size_t(to * rate); ++i)
                sum += std::norm(x[i]);
            return sum / ((to - from) * rate);
        };
        const double down = 10.0 * std::log10(power(0.1, 0.9) / power(1.1, 1.9));
        QVERIFY2(down >= 60.0, qPrintable(QStringLiteral("the pause %1 dB below the burst").arg(down)));
    }

    // --- the program ---------------------------------------------------------------

    // A bad band file ends the program with status 2 and names the line.
    void programRefusesBadBand()
    {
        QTemporaryDir dir;
        QFile band(dir.filePath(QStringLiteral("bad.band")));
        QVERIFY(band.open(QIODevice::WriteOnly));
        band.write("noise -150\nA 7000000 CW -80 text=\"E\"\nB 7000000 XM -80\n");
        band.close();
        QProcess sim;
        sim.start(QStringLiteral(SIM_RADIO_PROGRAM), {"--stream", "--band", band.fileName()});
        QVERIFY(sim.waitForFinished(120000));
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), 2);
        const QString err = QString::fromUtf8(sim.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("line 3: mode 'XM'")), qPrintable(err));
    }

    // The keyer command's key-down bit comes out as KEY lines, its paddle
    // bits as PADDLE lines, with the REQ line's time.
    void programKeyLines()
    {
        QProcess sim;
        sim.start(QStringLiteral(SIM_RADIO_PROGRAM), {"--address", "127.0.0.2", "--port", "50071", "--stream",
                                                      "--band", QStringLiteral(SIM_RADIO_BAND)});
        QVERIFY(sim.waitForStarted(60000));
        QByteArray out;
        QDeadlineTimer ready(180000);
        while (!out.contains("READY") && !ready.hasExpired() && sim.state() == QProcess::Running)
            if (sim.waitForReadyRead(1000))
                out += sim.readAllStandardOutput();
        QVERIFY2(out.contains("READY"), out.constData());
        QUdpSocket socket;
        QVERIFY(socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        const auto keyer = [&socket](quint32 word) {
            QByteArray d(22, '\0');
            d[0] = 1;
            d[1] = char(0xFF);
            d[2] = 0x23;
            d[4] = 4;
            for (int i = 0; i < 4; ++i)
                d[18 + i] = char((word >> (8 * i)) & 0xFF);
            socket.writeDatagram(d, QHostAddress(QStringLiteral("127.0.0.2")), 50071);
        };
        keyer(8);
        keyer(0);
        keyer(2);
        keyer(0);
        QRegularExpression key(QStringLiteral("^KEY (\\d+) ([01])$"), QRegularExpression::MultilineOption);
        QDeadlineTimer deadline(120000);
        while (out.count("PADDLE") < 2 && !deadline.hasExpired())
            if (sim.waitForReadyRead(1000))
                out += sim.readAllStandardOutput();
        sim.write("quit\n");
        if (!sim.waitForFinished(60000))
            sim.kill();
        QStringList states;
        auto it = key.globalMatch(QString::fromUtf8(out));
        while (it.hasNext())
            states << it.next().captured(2);
        QCOMPARE(states, QStringList({"1", "0", "0", "0"}));
        QVERIFY2(out.contains("PADDLE") && QRegularExpression(QStringLiteral("PADDLE \\d+ 0 1\\n(.|\\n)*PADDLE \\d+ 0 0"))
                                               .match(QString::fromUtf8(out))
                                               .hasMatch(),
                 out.constData());
        // The KEY line's time is the REQ line's.
        const QRegularExpressionMatch req =
            QRegularExpression(QStringLiteral("^REQ (\\d+) .*cmd=0x23 .*payload=08000000$"), QRegularExpression::MultilineOption)
                .match(QString::fromUtf8(out));
        QVERIFY(req.hasMatch());
        QVERIFY(out.contains(("KEY " + req.captured(1) + " 1").toUtf8()));
    }
};

QTEST_GUILESS_MAIN(tst_sim_band)
#include "tst_sim_band.moc"
