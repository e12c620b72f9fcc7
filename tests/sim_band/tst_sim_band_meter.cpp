// The band's levels through the plug-in's own receive chain: the simulated
// radio's 24-bit packets, read as the stream reads them, into the device
// engine at 39062.5 Hz; its S-meter (the value TCI's rx_smeter reports)
// reads each station's level in dBm. The reading is taken after every
// pass from what the pass hands the sensor hub, so it does not depend on
// when the receiver's 20 ms meter reports fall on an unpaced stream.
#include "Bridge.h"
#include "Common.h"
#include "DspKalyx2.h"
#include "FunctionsKalyx2.h"
#include "Kalyx2Rates.h"
#include "Options/Options.h"
#include "SimBand.h"
#include "SimStream.h"
#include "TestSensors.h"
#include "ThreadPoolImpl.h"
#include "tarvReceiverKalyx2.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QtTest>

#include <cmath>

namespace {

using COMPLEX = Kestrova::complex<double>;
constexpr double rate = 39062.5;

// A 24-bit stream value as the plug-in's stream reads it.
double in24(const char* b)
{
    const quint32 u = (quint32(quint8(b[0])) << 8) | (quint32(quint8(b[1])) << 16) | (quint32(quint8(b[2])) << 24);
    return double(qint32(u)) * 4.656613428188971e-10;
}

// The sensor hub as the receiver's pass sees it: the newest S-meter value
// of receiver 0, channel A.
class PassMeter : public TestSensors
{
public:
    void setRxDbm(uint receiver, uint channel, float dBm) override
    {
        if (receiver == 0 && channel == 0)
            latest = dBm;
    }
    std::atomic<float> latest{0};
};

} // namespace

class tst_sim_band_meter : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<tp::ThreadPoolImpl> m_pool;
    std::shared_ptr<FunctionsKalyx2> m_functions;

private slots:
    void initTestCase()
    {
        m_pool = std::make_unique<tp::ThreadPoolImpl>(tp::ThreadPoolOptions(2, 256));
        m_functions = std::make_shared<FunctionsKalyx2>();
    }

    void level_data()
    {
        QTest::addColumn<QByteArray>("band");   // empty: the default band
        QTest::addColumn<QString>("station");
        QTest::addColumn<double>("centre");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("dBm");
        QTest::addColumn<double>("within"); // dB
        const int usb = DeviceFunctionsAbstract::USB, am = DeviceFunctionsAbstract::AM;
        const int nfm = DeviceFunctionsAbstract::NFM;
        QTest::newRow("carrier at -73 dBm, USB") << QByteArray("noise -145\nC 14026000 AM -73 depth=0\n") << "C"
                                                 << 14025000.0 << usb << 100.0 << 2900.0 << -73.0 << 1.0;
        QTest::newRow("carrier at -93 dBm, USB") << QByteArray("noise -145\nC 7011000 AM -93 depth=0\n") << "C"
                                                 << 7010000.0 << usb << 100.0 << 2900.0 << -93.0 << 1.0;
        QTest::newRow("AM1, AM") << QByteArray() << "AM1" << 7200000.0 << am << -4000.0 << 4000.0 << -70.0 << 1.0;
        QTest::newRow("NFM1, NFM") << QByteArray() << "NFM1" << 145500000.0 << nfm << -6000.0 << 6000.0 << -80.0 << 1.0;
        // Speech: the meter's mean over two loops of the 4 s file.
        QTest::newRow("USB1, USB") << QByteArray() << "USB1" << 14200000.0 << usb << 100.0 << 2900.0 << -80.0 << 3.0;
        QTest::newRow("LSB1, LSB") << QByteArray() << "LSB1" << 7150000.0 << int(DeviceFunctionsAbstract::LSB) << -2900.0
                                   << -100.0 << -80.0 << 3.0;
    }
    void level()
    {
        QFETCH(QByteArray, band);
        QFETCH(QString, station);
        QFETCH(double, centre);
        QFETCH(int, mode);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, dBm);
        QFETCH(double, within);
        QString error;
        std::shared_ptr<const SimBand> b;
        if (band.isEmpty()) {
            b = SimBand::load(QStringLiteral(SIM_RADIO_BAND), &error);
        } else {
            const SimBand::ParseResult r = SimBand::parse(band);
            QVERIFY2(r.ok, qPrintable(r.error));
            b = SimBand::fromPlan(r.plan, QString(), &error);
        }
        QVERIFY2(b && b->find(station) >= 0, qPrintable(error));
        SimStream::Config c;
        c.band = b;
        SimStream stream(c);
        stream.setReceiverFrequency(0, centre);

        PassMeter sensors; // outlives the engine, which writes to it
        Options options;
        options.cbSampleRate->setCurrentIndex(kalyx2::sampleRateList.indexOf(rate));
        m_functions->setCurrentSampleRateRX(rate);
        DspKalyx2 dsp(1, *m_pool, Bridge::instance()->signalAnalyzer(), *Bridge::instance(), &options, m_functions);
        dsp.setMode(0, 0, DeviceFunctionsAbstract::Mode(mode), true);
        dsp.setBandFilter(0, 0, low, high);
        dsp.setSensors(&sensors);
        dsp.Start(true);

        // Ten seconds of stream (the meter rises by 5 % of the difference
        // per block); the reading is the mean of every pass's value over
        // the last eight seconds (two loops of the speech).
        QVector<COMPLEX> audio(200);
        std::vector<QVector<COMPLEX>> rx(1, QVector<COMPLEX>(200));
        const int packets = int(10 * rate / 200);
        std::vector<double> last;
        for (int p = 0; p < packets; ++p) {
            const QByteArray packet = stream.makePacket(0xFFFE, quint16(p), 1, 0);
            for (int i = 0; i < 200; ++i)
                rx[0][i] = COMPLEX{in24(packet.constData() + 10 + 6 * i), in24(packet.constData() + 13 + 6 * i)};
            dsp.processRx(rx.data(), audio, 0, 1);
            QDeadlineTimer deadline(20000);
            while (!dsp.receiver(0).get()->idle() && !deadline.hasExpired())
                QThread::usleep(50);
            if (p > packets / 5)
                last.push_back(sensors.latest.load());
        }
        dsp.Start(false);
        QVERIFY(!last.empty());
        double sum = 0;
        for (double v : last)
            sum += v;
        const double read = sum / double(last.size());
        qInfo("%s: the S-meter reads %.2f dBm", qPrintable(station), read);
        QVERIFY2(std::abs(read - dBm) <= within, qPrintable(QStringLiteral("%1 dBm").arg(read)));
    }
};

QTEST_MAIN(tst_sim_band_meter)
#include "tst_sim_band_meter.moc"
