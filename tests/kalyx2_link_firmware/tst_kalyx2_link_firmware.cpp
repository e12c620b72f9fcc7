// Firmware upload through the simulated boot loader, which decrypts every
// block with its own cipher and checks the image's CRC when the upload
// leaves it: the success path, the version and administrator gate, the
// failure states and the dialog.
#include "Control/Updater2/FirmwareUpdateGui.h"
#include "Control/Updater2/FirmwareUpdater.h"
#include "Control/driver/UdpCmd2.h"

#include "FileFaults.h"
#include "NetTestTools.h"
#include "SimRadio.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <random>

namespace {

// "0 1 2 8": the states in order, so a mismatch shows which came.
QString statesText(const QList<int>& states)
{
    QStringList out;
    for (int s : states)
        out << QString::number(s);
    return out.join(QLatin1Char(' '));
}

constexpr quint16 port = 50001;
constexpr int oldImageBytes = 407536;
constexpr int newImageBytes = 435908;

QByteArray randomImage(int size, unsigned seed)
{
    std::mt19937 rng(seed);
    QByteArray image(size, '\0');
    for (char& c : image)
        c = static_cast<char>(rng() & 0xFF);
    return image;
}

bool finalState(int s)
{
    return (s >= FirmwareUpdater::PortError && s <= FirmwareUpdater::ImageTooLarge)
        || s >= FirmwareUpdater::WriteError;
}

// The end states an answer of the radio that came later than the updater's
// time-out leads to (the boot loader is given 20 ms a question): "no device
// information", "no boot loader", "no revision".
bool lateAnswerState(int s)
{
    return s == FirmwareUpdater::NoDeviceInfo || s == FirmwareUpdater::BootLoaderError
        || s == FirmwareUpdater::ImageError;
}

constexpr int attempts = 3;

} // namespace

class tst_Kalyx2LinkFirmware : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void fullUpload_data();
    void fullUpload();
    void refusedOrFailed_data();
    void refusedOrFailed();
    void failedWriteStartsOver_data();
    void failedWriteStartsOver();
    void modeZeroStartsNothing();
    void keyFileSetting();
    void dialogStates_data();
    void dialogStates();

private:
    struct Run
    {
        QList<int> states;
        QList<int> progress;
        QStringList boxes; // text and informative text of every message box shown
    };
    // Runs one upload against `radio` until a final state (or `limitMs`).
    void upload(SimRadioNode& radio, bool admin, Run& run, int limitMs = 60000);
    // Runs uploads on fresh radios (made from `config`, then `prepare`d)
    // until one ends as `expected` or in a state that no late answer
    // explains, three at most: a loaded machine can delay an answer past the
    // updater's time-out, which ends a run early in one of the states a
    // silent radio leads to. Returns the radio of the last run.
    std::unique_ptr<SimRadioNode> uploadOnTime(const SimRadio::Config& config,
                                               const std::function<void(SimRadio&)>& prepare, bool admin,
                                               const QList<int>& expected, Run& run,
                                               const std::function<bool(SimRadio&)>& lateSign = {});
    SimRadio::Config radioConfig(bool inBoot, int revision, quint16 major, quint16 minor) const;

    QTemporaryDir m_dir;
    QString m_oldImage;
    QString m_newImage;
    QString m_hugeImage;
    QString m_emptyImage;
    QTimer m_boxCloser;
    QStringList* m_boxes = nullptr;
};

void tst_Kalyx2LinkFirmware::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const auto write = [this](const QString& name, const QByteArray& data) {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(data) == qint64(data.size());
    };
    m_oldImage = m_dir.filePath("mcu_old.mcu");
    m_newImage = m_dir.filePath("mcu_new.mcu");
    m_hugeImage = m_dir.filePath("mcu_huge.mcu");
    QVERIFY(write("mcu_old.mcu", randomImage(oldImageBytes, 1)));
    QVERIFY(write("mcu_new.mcu", randomImage(newImageBytes, 2)));
    QVERIFY(write("mcu_huge.mcu", randomImage(FirmwareUpdater::imageBytes + 1, 3)));
    m_emptyImage = m_dir.filePath("mcu_empty.mcu");
    QVERIFY(write("mcu_empty.mcu", QByteArray()));

    // Every modal box is noted and answered with Cancel (or OK).
    m_boxCloser.setInterval(20);
    connect(&m_boxCloser, &QTimer::timeout, this, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (m_boxes)
            m_boxes->append(box->text() + " | " + box->informativeText()
                            + (box->button(QMessageBox::Retry) ? " [Retry]" : ""));
        if (QAbstractButton* cancel = box->button(QMessageBox::Cancel))
            cancel->click();
        else
            box->accept();
    });
    m_boxCloser.start();
}

void tst_Kalyx2LinkFirmware::cleanup()
{
    m_boxes = nullptr;
}

SimRadio::Config tst_Kalyx2LinkFirmware::radioConfig(bool inBoot, int revision, quint16 major, quint16 minor) const
{
    SimRadio::Config c;
    c.port = port;
    c.startInBoot = inBoot;
    c.bootRevision = static_cast<quint16>(revision);
    c.versionMajor = major;
    c.versionMinor = minor;
    c.keys = simrc6::readKeyFile(SIM_RADIO_TEST_KEY);
    return c;
}

void tst_Kalyx2LinkFirmware::upload(SimRadioNode& radio, bool admin, Run& run, int limitMs)
{
    UdpCmd2 channel;
    FirmwareUpdater updater(&channel);
    updater.setKeyFile(SIM_RADIO_TEST_KEY);
    updater.setImagePaths(m_oldImage, m_newImage);
    updater.setAdminModeQuery([admin] { return admin; });
    connect(&updater, &FirmwareUpdater::state, this, [&run](int s) { run.states.append(s); });
    connect(&updater, &FirmwareUpdater::progress, this, [&run](int p) { run.progress.append(p); });
    m_boxes = &run.boxes;
    updater.Start(3, radio.radioAddress(), port);
    QTRY_VERIFY_WITH_TIMEOUT(!run.states.isEmpty() && finalState(run.states.last()), limitMs);
    QVERIFY(updater.wait(5000));
    QTest::qWait(100); // let the dialog's last box come and go
    QVERIFY(!channel.isOpen()); // the run opened the channel and closed it again
}

std::unique_ptr<SimRadioNode> tst_Kalyx2LinkFirmware::uploadOnTime(const SimRadio::Config& config,
                                                                  const std::function<void(SimRadio&)>& prepare,
                                                                  bool admin, const QList<int>& expected, Run& run,
                                                                  const std::function<bool(SimRadio&)>& lateSign)
{
    std::unique_ptr<SimRadioNode> node;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        node.reset(); // its link goes before the next radio's comes
        node = std::make_unique<SimRadioNode>(1, config);
        if (!node->isUp())
            return node;
        if (prepare)
            prepare(*node->operator->());
        run = Run();
        upload(*node, admin, run);
        if (QTest::currentTestFailed() || run.states.isEmpty())
            break;
        const bool lateEnd = run.states != expected && lateAnswerState(run.states.last());
        const bool lateStep = lateSign && lateSign(*node->operator->());
        if (!lateEnd && !lateStep)
            break;
        qInfo("attempt %d ended in state %d%s: an answer came late", attempt + 1, run.states.last(),
              lateStep ? " after a step made twice" : "");
    }
    return node;
}

void tst_Kalyx2LinkFirmware::fullUpload_data()
{
    QTest::addColumn<bool>("inBoot");
    QTest::addColumn<int>("revision");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("newImage");
    // What the radio hears, as target:code with repeats folded together.
    QTest::addColumn<QString>("sequence");
    QTest::newRow("application at 71.3, boot loader 5")
        << false << 5 << 71 << 3 << false << true << "0:05 1:1a 0:05 1:1c 0:05 0:04 0:01 0:02 0:06 1:1a";
    QTest::newRow("already in the boot loader, revision 4")
        << true << 4 << 72 << 8 << false << false << "0:05 0:04 0:01 0:02 0:06 1:1a";
    QTest::newRow("72.8 in administrator mode")
        << false << 5 << 72 << 8 << true << true << "0:05 1:1c 0:05 0:04 0:01 0:02 0:06 1:1a";
}

void tst_Kalyx2LinkFirmware::fullUpload()
{
    QFETCH(bool, inBoot);
    QFETCH(int, revision);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(bool, admin);
    QFETCH(bool, newImage);
    QFETCH(QString, sequence);
    const QList<int> expected{0, 1, 2, 3, 5, 13};
    Run run;
    // The updater switches the radio into its boot loader a second time
    // when the boot loader's answer after the first switch came late.
    const auto switchedTwice = [](SimRadio& r) { return r.requests(1, 0x1C).size() > 1; };
    const std::unique_ptr<SimRadioNode> node = uploadOnTime(
        radioConfig(inBoot, revision, static_cast<quint16>(major), static_cast<quint16>(minor)), {}, admin,
        expected, run, switchedTwice);
    QVERIFY2(node->isUp(), qPrintable(node->error()));
    if (QTest::currentTestFailed())
        return;
    SimRadioNode& radio = *node;
    QCOMPARE(statesText(run.states), statesText(expected));
    QStringList heard;
    for (const SimRadio::Request& r : radio->requests()) {
        const QString step = QStringLiteral("%1:%2").arg(r.target).arg(r.command, 2, 16, QLatin1Char('0'));
        if (heard.isEmpty() || heard.last() != step)
            heard << step;
    }
    QCOMPARE(heard.join(' '), sequence);
    QVERIFY(run.boxes.isEmpty());
    QCOMPARE(radio->requests(1, 0x1C).isEmpty(), inBoot);
    QCOMPARE(radio->eraseCount(), 1);
    QCOMPARE(radio->blocksWritten(), FirmwareUpdater::blockCount);
    QVERIFY(radio->imageCrcOk().has_value());
    QVERIFY(*radio->imageCrcOk());
    QVERIFY(!radio->inBootLoader()); // back in the application
    QFile image(newImage ? m_newImage : m_oldImage);
    QVERIFY(image.open(QIODevice::ReadOnly));
    QCOMPARE(radio->flash(), FirmwareUpdater::frameImage(image.readAll()));

    // Blocks went out in order, one at each 1024-byte offset.
    const QList<SimRadio::Request> writes = radio->requests(0, 0x02);
    QCOMPARE(writes.size(), FirmwareUpdater::blockCount);
    for (int k = 0; k < writes.size(); ++k) {
        QCOMPARE(writes.at(k).argument, quint32(k * 1024));
        QCOMPARE(writes.at(k).datagram.size(), 1218);
    }
    QCOMPARE(run.progress.size(), FirmwareUpdater::blockCount + 1);
    QCOMPARE(run.progress.first(), 0);
    QCOMPARE(run.progress.at(run.progress.size() - 2), 99);
    QCOMPARE(run.progress.last(), 100);
}

void tst_Kalyx2LinkFirmware::refusedOrFailed_data()
{
    QTest::addColumn<bool>("inBoot");
    QTest::addColumn<int>("major");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("reason"); // what the box says beyond the state's text; empty: nothing
    const QString keyBox = QStringLiteral("The firmware key file is not set or not valid.");
    const QString failBox = QStringLiteral("Can not firmware update for Kalyx2.");
    QTest::newRow("up to date, not administrator") << false << 72 << "" << QList<int>{0, 14}
                                                   << "Firmware is up to date." << "";
    QTest::newRow("information cannot be read") << false << 71 << "no info" << QList<int>{0, 16}
                                                << "Can not connect to Kalyx2!" << "";
    QTest::newRow("no key file set") << true << 71 << "unset key" << QList<int>{15} << keyBox
                                     << "No key file is set (setting FirmwareUpdater/keyFile).";
    QTest::newRow("key file missing") << true << 71 << "no key" << QList<int>{15} << keyBox
                                      << "missing.key\" cannot be read: No such file or directory.";
    QTest::newRow("key file is a FIFO") << true << 71 << "fifo key" << QList<int>{15} << keyBox
                                        << "key.fifo\" is not a regular file";
    QTest::newRow("key file is a folder") << true << 71 << "folder key" << QList<int>{15} << keyBox
                                          << "is a folder, not a file.";
    QTest::newRow("key file of 43 words") << true << 71 << "short key" << QList<int>{15} << keyBox
                                          << "short.key\" is not a key file: 43 words instead of 44.";
    QTest::newRow("revision cannot be read") << true << 71 << "no revision" << QList<int>{0, 1, 9} << failBox
                                             << "The boot loader did not report its revision.";
    // Without an image that can be read and framed nothing is erased, and a
    // radio in its own firmware is not even switched to the boot loader.
    const QString noImage = QStringLiteral("This program carries no firmware image to update the radio with");
    QTest::newRow("image missing") << true << 71 << "no image" << QList<int>{0, 9} << failBox << noImage;
    QTest::newRow("image missing, radio in its firmware") << false << 71 << "no image" << QList<int>{0, 9}
                                                          << failBox << noImage;
    QTest::newRow("image empty, radio in its firmware") << false << 71 << "empty image" << QList<int>{0, 9}
                                                        << failBox << "mcu_empty.mcu is empty or cannot be read whole";
    QTest::newRow("image too large") << true << 71 << "huge image" << QList<int>{0, 10} << failBox
                                     << "mcu_huge.mcu is larger than the flash (458752 bytes)";
    // Only the image for the boot loader's revision is bad: the radio is
    // switched, asked for its revision, and sent back without an erase.
    QTest::newRow("image for its revision empty") << false << 71 << "new image empty" << QList<int>{0, 1, 9}
                                                  << failBox << "mcu_empty.mcu is empty or cannot be read whole";
    QTest::newRow("erase refused") << true << 71 << "no erase" << QList<int>{0, 1, 2, 8} << failBox << "";
    QTest::newRow("boot loader unreachable") << false << 71 << "no boot" << QList<int>{0, 1, 7}
                                             << "Can not go into bootloader mode." << "";
}

void tst_Kalyx2LinkFirmware::refusedOrFailed()
{
    QFETCH(bool, inBoot);
    QFETCH(int, major);
    QFETCH(QString, how);
    QFETCH(QList<int>, states);
    QFETCH(QString, box);
    QFETCH(QString, reason);
    const QString failBox = QStringLiteral("Can not firmware update for Kalyx2.");
    // As in fullUpload, a run that a late answer ended early is made again.
    std::unique_ptr<SimRadioNode> node;
    std::unique_ptr<UdpCmd2> link;
    std::unique_ptr<FirmwareUpdater> updating;
    std::unique_ptr<filefaults::FifoWatchdog> watch;
    Run run;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        updating.reset();
        link.reset();
        node.reset(); // its link goes before the next radio's comes
        node = std::make_unique<SimRadioNode>(1, radioConfig(inBoot, 5, static_cast<quint16>(major), 8));
        SimRadioNode& radio = *node;
        QVERIFY2(radio.isUp(), qPrintable(radio.error()));
        SimRadio::Fault f;
        f.kind = SimRadio::Fault::Drop;
        if (how == "no info") {
            f.target = 1;
            f.command = 0x1A;
            radio->addFault(f);
        } else if (how == "no revision") {
            radio->setBootRevision(-1);
        } else if (how == "no erase") {
            f.kind = SimRadio::Fault::FailStatus;
            f.target = 0;
            f.command = 0x01;
            radio->addFault(f);
        } else if (how == "no boot") {
            f.target = 0;
            f.command = 0x05; // the boot loader never answers its probe
            radio->addFault(f);
        }

        QString keyFile = SIM_RADIO_TEST_KEY;
        if (how == "unset key") {
            keyFile.clear();
        } else if (how == "no key") {
            keyFile = m_dir.filePath("missing.key");
        } else if (how == "fifo key") {
            keyFile = m_dir.filePath("key.fifo");
            QFile::remove(keyFile);
            QVERIFY(filefaults::makeFifo(keyFile));
        } else if (how == "folder key") {
            keyFile = m_dir.path();
        } else if (how == "short key") {
            QFile shared(SIM_RADIO_TEST_KEY);
            QVERIFY(shared.open(QIODevice::ReadOnly));
            const QByteArray text = shared.readAll();
            keyFile = m_dir.filePath("short.key");
            QVERIFY(filefaults::writeFile(keyFile, text.left(text.lastIndexOf("0x"))));
        }
        // An updater thread stuck on the FIFO is freed after a while, and the
        // row fails instead of hanging.
        watch.reset();
        watch = std::make_unique<filefaults::FifoWatchdog>(keyFile, 15000);
        filefaults::FifoWatchdog& watchdog = *watch;

        link = std::make_unique<UdpCmd2>();
        UdpCmd2& channel = *link;
        updating = std::make_unique<FirmwareUpdater>(&channel);
        FirmwareUpdater& updater = *updating;
        updater.setKeyFile(keyFile);
        QString oldPath = m_oldImage;
        QString newPath = m_newImage;
        if (how == "no image")
            oldPath = newPath = m_dir.filePath("absent.mcu");
        else if (how == "huge image")
            oldPath = newPath = m_hugeImage;
        else if (how == "empty image")
            oldPath = newPath = m_emptyImage;
        else if (how == "new image empty")
            newPath = m_emptyImage;
        updater.setImagePaths(oldPath, newPath);
        updater.setAdminModeQuery([] { return false; });
        run = Run();
        connect(&updater, &FirmwareUpdater::state, this, [&run](int s) { run.states.append(s); });
        m_boxes = &run.boxes;
        updater.Start(3, radio.radioAddress(), port);
        QTRY_VERIFY_WITH_TIMEOUT(!run.states.isEmpty() && finalState(run.states.last()), 60000);
        QVERIFY(updater.wait(5000));
        QVERIFY2(!watchdog.fired(), "the updater blocked on the key file");
        QTRY_COMPARE_WITH_TIMEOUT(run.boxes.size(), 1, 10000);
        if (run.states == states || !lateAnswerState(run.states.last()))
            break;
        qInfo("attempt %d ended in state %d: an answer came late", attempt + 1, run.states.last());
        m_boxes = nullptr;
    }
    SimRadioNode& radio = *node;
    UdpCmd2& channel = *link;
    QCOMPARE(statesText(run.states), statesText(states));
    // "text | informative text": the state's own text, then the reason.
    const QString shown = run.boxes.first();
    QVERIFY2(shown.contains(box), qPrintable(shown));
    if (reason.isEmpty())
        QVERIFY2(!shown.contains("\n\n"), qPrintable(shown));
    else
        QVERIFY2(shown.contains(box + "\n\n") && shown.contains(reason), qPrintable(shown));
    QVERIFY(!channel.isOpen());
    QVERIFY(radio->requests(0, 0x02).isEmpty()); // nothing was written
    if (!inBoot && how != "no boot")
        QVERIFY(how == "new image empty" || radio->requests(1, 0x1C).isEmpty()); // never sent into the boot loader
    if (!states.contains(FirmwareUpdater::Erasing))
        QVERIFY(radio->requests(0, 0x01).isEmpty()); // never erased
    // Without an image another try cannot succeed, and none is offered.
    if (how.contains("image"))
        QVERIFY2(!shown.endsWith("[Retry]"), qPrintable(shown));
    else if (box == failBox)
        QVERIFY2(shown.endsWith("[Retry]"), qPrintable(shown));
    if (how == "new image empty") {
        QVERIFY(!radio->requests(1, 0x1C).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!radio->inBootLoader(), 5000); // sent back to its firmware
    }
    if (states == QList<int>{FirmwareUpdater::KeyMissing})
        QVERIFY(radio->requests().isEmpty()); // without keys the device is not touched
}

void tst_Kalyx2LinkFirmware::failedWriteStartsOver_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<QList<int>>("states");
    QTest::newRow("one refused block: second attempt succeeds") << 1 << QList<int>{0, 1, 2, 3, 2, 3, 5, 13};
    QTest::newRow("every block refused: two attempts, then given up") << -1 << QList<int>{0, 1, 2, 3, 2, 3, 12};
}

void tst_Kalyx2LinkFirmware::failedWriteStartsOver()
{
    QFETCH(int, failures);
    QFETCH(QList<int>, states);
    Run run;
    const std::unique_ptr<SimRadioNode> node = uploadOnTime(
        radioConfig(true, 5, 71, 0),
        [failures](SimRadio& r) {
            SimRadio::Fault f;
            f.kind = SimRadio::Fault::FailStatus;
            f.target = 0;
            f.command = 0x02;
            f.argument = 200 * 1024; // block 200
            f.count = failures;
            r.addFault(f);
        },
        false, states, run);
    QVERIFY2(node->isUp(), qPrintable(node->error()));
    if (QTest::currentTestFailed())
        return;
    SimRadioNode& radio = *node;
    QCOMPARE(statesText(run.states), statesText(states));
    QCOMPARE(radio->eraseCount(), 2);
    const QList<SimRadio::Request> writes = radio->requests(0, 0x02);
    if (failures == 1) {
        QCOMPARE(writes.size(), 201 + FirmwareUpdater::blockCount);
        QCOMPARE(writes.at(201).argument, 0u); // started over from block 0
        QVERIFY(radio->imageCrcOk().value_or(false));
        QVERIFY(run.boxes.isEmpty());
    } else {
        QCOMPARE(writes.size(), 2 * 201);
        QVERIFY(!radio->imageCrcOk().has_value()); // never left the boot loader
        QCOMPARE(run.boxes.size(), 1);
        QVERIFY(run.boxes.first().contains("Can not firmware update for Kalyx2."));
    }
}

void tst_Kalyx2LinkFirmware::modeZeroStartsNothing()
{
    SimRadioNode radio(1, radioConfig(false, 5, 71, 0));
    QVERIFY2(radio.isUp(), qPrintable(radio.error()));
    UdpCmd2 channel;
    FirmwareUpdater updater(&channel);
    updater.setKeyFile(SIM_RADIO_TEST_KEY);
    QList<int> states;
    connect(&updater, &FirmwareUpdater::state, this, [&states](int s) { states.append(s); });
    updater.dialog()->show();
    updater.Start(0, radio.radioAddress(), port);
    QCOMPARE(states, QList<int>{13});
    QVERIFY(!updater.isRunning());
    QTRY_VERIFY(!updater.dialog()->isVisible());
    QTest::qWait(100);
    QVERIFY(radio->requests().isEmpty());
}

void tst_Kalyx2LinkFirmware::keyFileSetting()
{
    QSettings settings(m_dir.filePath("settings.ini"), QSettings::IniFormat);
    UdpCmd2 channel;
    {
        FirmwareUpdater fresh(&channel);
        fresh.readSettings(&settings);
        QVERIFY(fresh.keyFile().isEmpty()); // no key file until one is set
        fresh.setKeyFile("/keys/boot.key");
        fresh.writeSettings(&settings);
    }
    FirmwareUpdater again(&channel);
    again.readSettings(&settings);
    QCOMPARE(again.keyFile(), QStringLiteral("/keys/boot.key"));
    QCOMPARE(settings.value("FirmwareUpdater/keyFile").toString(), QStringLiteral("/keys/boot.key"));
}

void tst_Kalyx2LinkFirmware::dialogStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("maximum");
    QTest::newRow("started") << 0 << true << "Connection" << 0;
    QTest::newRow("erasing") << 2 << true << "Connection" << 0;
    QTest::newRow("writing") << 3 << true << "Executing step 1" << 100;
    QTest::newRow("step 2") << 4 << true << "Executing step 2" << 100;
    QTest::newRow("reset") << 5 << true << "Reset" << 0;
    QTest::newRow("done") << 13 << false << "" << -1;
    QTest::newRow("outside the range") << 42 << true << "Executing step 1" << 100;
}

void tst_Kalyx2LinkFirmware::dialogStates()
{
    QFETCH(int, state);
    QFETCH(bool, visible);
    QFETCH(QString, status);
    QFETCH(int, maximum);
    FirmwareUpdateGui gui;
    QCOMPARE(gui.windowTitle(), QStringLiteral("Firmware updating"));
    gui.setState(3); // a known state first, so "no change" can be seen
    gui.setState(state);
    QCOMPARE(gui.isVisible(), visible);
    if (!visible)
        return;
    auto* label = gui.findChild<QLabel*>("lbStatus");
    auto* bar = gui.findChild<QProgressBar*>("progressBar");
    QVERIFY(label && bar);
    QCOMPARE(label->text(), status);
    QCOMPARE(bar->maximum(), maximum);
}

NETTEST_MAIN(tst_Kalyx2LinkFirmware)
#include "tst_kalyx2_link_firmware.moc"
