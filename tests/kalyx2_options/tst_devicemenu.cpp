// The device panel: stored values, one change signal per real change, the
// clamped sample rate and the swallowed mouse wheel.

#include "tst_devicemenu.h"

#include "dialogs/DeviceMenuKalyx2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>

namespace {

// A label that is not found gives a text with its name, so the comparison fails readably instead
// of crashing on a null pointer.
QString labelText(const DeviceMenuKalyx2& panel, const char* name)
{
    auto* label = panel.findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// The exact markup the setters are expected to wrap around a value. Labels are compared as
// strings, so even a harmless change of markup shows up.
QString paragraph(const QString& text)
{
    return QStringLiteral("<html><head/><body><p align=\"left\">%1</p></body></html>").arg(text);
}

} // namespace

void TestDeviceMenu::initialState()
{
    DeviceMenuKalyx2 panel;
    QCOMPARE(panel.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(panel.size(), QSize(550, 338));
    // The label starts with the form's own text while address() is still empty, so the two agree
    // only after the first setAddress().
    QCOMPARE(labelText(panel, "lbAddress"), QStringLiteral("192.168.16.200:50001"));
    QCOMPARE(labelText(panel, "lbSerial"), QString());
    QVERIFY(panel.serial().isEmpty());
    QVERIFY(panel.address().isEmpty());
    // The sample rate is handled as an index into the combo, not as a frequency.
    QCOMPARE(panel.sampleRate(), 0);
    QVERIFY(!panel.lpf() && !panel.lpfAuto() && !panel.vhfLna() && !panel.pll());
    auto* rate = panel.findChild<QComboBox*>(QStringLiteral("cbSampleRate"));
    QVERIFY(rate);
    QStringList items;
    for (int i = 0; i < rate->count(); ++i)
        items << rate->itemText(i);
    // The order gives the indexes their meaning: each step doubles the rate, from 39062.5 at 0 to
    // 312500 at 3.
    QCOMPARE(items, QStringList({"39062.5", "78125", "156250", "312500"}));
}

void TestDeviceMenu::textSetters_data()
{
    QTest::addColumn<bool>("serial");
    QTest::newRow("serial") << true;
    QTest::newRow("address") << false;
}

void TestDeviceMenu::textSetters()
{
    QFETCH(bool, serial);
    DeviceMenuKalyx2 panel;
    QStringList emitted;
    // The signal carries a view into text owned elsewhere, so it is copied into a string during
    // the call.
    connect(&panel, serial ? &DeviceMenuKalyx2::serialChanged : &DeviceMenuKalyx2::addressChanged, this,
            [&](QStringView v) { emitted << v.toString(); });
    const QString value = serial ? QStringLiteral("KX2-000417") : QStringLiteral("127.0.0.1:50011");
    auto set = [&](const QString& v) { serial ? panel.setSerial(v) : panel.setAddress(v); };

    set(value);
    set(value);
    // The value was set twice, but the second call changed nothing and must stay silent.
    QCOMPARE(emitted, QStringList{value});
    QCOMPARE(labelText(panel, serial ? "lbSerial" : "lbAddress"), paragraph(value));
    QCOMPARE((serial ? panel.serial() : panel.address()).toString(), value);
    if (serial) {
        // "Kalyx2:" with its number, or nothing: no dangling colon.
        auto* model = panel.findChild<QLabel*>(QStringLiteral("label"));
        QVERIFY(model);
        // isHidden() is used because the panel is never shown here: isVisible() would be false
        // whether or not the label had been hidden.
        QVERIFY(!model->isHidden());
        set(QString());
        QVERIFY(model->isHidden());
        QVERIFY(panel.findChild<QLabel*>(QStringLiteral("lbSerial"))->isHidden());
        // A panel that has not been given a serial must start out the same way as one whose serial
        // was cleared.
        DeviceMenuKalyx2 fresh;
        QVERIFY(fresh.findChild<QLabel*>(QStringLiteral("label"))->isHidden());
    }
}

void TestDeviceMenu::sampleRateClamped_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("emitted"); // -1: nothing

    // 7 is cut to the last index, 3, and the signal carries 3 rather than the value given.
    QTest::newRow("above the range") << 0 << 7 << 3 << "312500" << 3;
    QTest::newRow("below the range") << 2 << -1 << 0 << "39062.5" << 0;
    // The clamped value is the one compared: -1 becomes 0, which is already stored, so nothing is
    // emitted.
    QTest::newRow("below the range, already 0") << 0 << -1 << 0 << "39062.5" << -1;
    QTest::newRow("in range") << 0 << 2 << 2 << "156250" << 2;
    QTest::newRow("equal") << 1 << 1 << 1 << "78125" << -1;
}

void TestDeviceMenu::sampleRateClamped()
{
    QFETCH(int, start);
    QFETCH(int, given);
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, emitted);

    DeviceMenuKalyx2 panel;
    panel.setSampleRate(start);
    // Created after the start value is set, so that first change is not counted.
    QSignalSpy spy(&panel, &DeviceMenuKalyx2::sampleRateChanged);
    panel.setSampleRate(given);
    QCOMPARE(panel.sampleRate(), stored);
    QCOMPARE(panel.findChild<QComboBox*>(QStringLiteral("cbSampleRate"))->currentText(), shown);
    QCOMPARE(spy.count(), emitted < 0 ? 0 : 1);
    // With no signal expected the spy is empty, and reading its first entry would be out of range.
    if (emitted >= 0)
        QCOMPARE(spy.at(0).at(0).toInt(), emitted);
}

// Boxes, setters and signals are given by name and looked up at run time, so a renamed one fails
// in the test rather than in the compiler.
void TestDeviceMenu::switches_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QByteArray>("setter");
    QTest::addColumn<QByteArray>("signal");

    QTest::newRow("lpf") << "chbLpf" << QByteArray("setLpf") << QByteArray("lpfChanged(bool)");
    QTest::newRow("auto") << "chbLpfAuto" << QByteArray("setLpfAuto") << QByteArray("lpfAutoChanged(bool)");
    QTest::newRow("vhf lna") << "chbVhfLna" << QByteArray("setVhfLna") << QByteArray("vhfLnaChanged(bool)");
    QTest::newRow("pll") << "chbPll" << QByteArray("setPll") << QByteArray("pllChanged(bool)");
}

// A change from outside and a click on the box both emit exactly once; an
// equal value emits nothing.
void TestDeviceMenu::switches()
{
    QFETCH(QString, box);
    QFETCH(QByteArray, setter);
    QFETCH(QByteArray, signal);

    DeviceMenuKalyx2 panel;
    auto* check = panel.findChild<QCheckBox*>(box);
    QVERIFY(check);
    QVERIFY(check->text().isEmpty());
    // The leading "2" is the mark the SIGNAL() macro adds, and the spy's string constructor
    // expects it: "2lpfChanged(bool)".
    QSignalSpy spy(&panel, QByteArray("2" + signal).constData());
    // Without this check a misspelled signal would simply count as zero emissions.
    QVERIFY(spy.isValid());
    const char* name = setter.constData();

    // Returns false when the panel has no such invokable method. The call is direct on this
    // thread, so the count can be read at once.
    QVERIFY(QMetaObject::invokeMethod(&panel, name, Q_ARG(bool, true)));
    QVERIFY(QMetaObject::invokeMethod(&panel, name, Q_ARG(bool, true)));
    QCOMPARE(spy.count(), 1);
    QVERIFY(check->isChecked());
    // The box is checked at this point, so the click clears it and the signal carries false.
    check->click();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    // Emits nothing because the click has already brought the panel's own value to false.
    QVERIFY(QMetaObject::invokeMethod(&panel, name, Q_ARG(bool, false)));
    QCOMPARE(spy.count(), 2);
}

void TestDeviceMenu::buttons()
{
    DeviceMenuKalyx2 panel;
    QSignalSpy info(&panel, &DeviceMenuKalyx2::info);
    QSignalSpy discover(&panel, &DeviceMenuKalyx2::discover);
    auto* pbInfo = panel.findChild<QPushButton*>(QStringLiteral("pbInfo"));
    auto* pbDiscover = panel.findChild<QPushButton*>(QStringLiteral("pbDiscover"));
    QVERIFY(pbInfo && pbDiscover);
    QCOMPARE(pbInfo->text(), QStringLiteral("INFO"));
    QCOMPARE(pbDiscover->text(), QStringLiteral("Discover"));
    pbInfo->click();
    QCOMPARE(info.count(), 1);
    // Each button has its own signal, so pressing one must leave the other's count alone.
    QCOMPARE(discover.count(), 0);
    pbDiscover->click();
    QCOMPARE(discover.count(), 1);
}

void TestDeviceMenu::wheelIgnored()
{
    DeviceMenuKalyx2 panel;
    panel.show();
    auto* rate = panel.findChild<QComboBox*>(QStringLiteral("cbSampleRate"));
    // Index 1 leaves room in both directions; at 0 or 3 one of the two turns would change nothing
    // even with a working wheel.
    panel.setSampleRate(1);
    QSignalSpy spy(&panel, &DeviceMenuKalyx2::sampleRateChanged);
    // 120 is one notch of an ordinary wheel, so this is one notch each way.
    for (int delta : {-120, 120}) {
        QWheelEvent wheel(QPointF(5, 5), rate->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(rate, &wheel);
    }
    // The two turns could cancel out here, but the spy below would still have counted the changes.
    QCOMPARE(rate->currentIndex(), 1);
    QCOMPARE(spy.count(), 0);
}

void TestDeviceMenu::switchDpiKeepsTexts()
{
    DeviceMenuKalyx2 panel;
    auto* rate = panel.findChild<QComboBox*>(QStringLiteral("cbSampleRate"));
    // A position other than the default, so a list rebuilt by switchDpi() and left at index 0
    // would be noticed.
    panel.setSampleRate(2);
    QSignalSpy spy(&panel, &DeviceMenuKalyx2::sampleRateChanged);
    panel.switchDpi();
    QCOMPARE(rate->itemText(0), QStringLiteral("39062.5"));
    QCOMPARE(rate->itemText(3), QStringLiteral("312500"));
    QCOMPARE(rate->currentIndex(), 2);
    // Even a change that is undone again would be counted here and would look like a new sample
    // rate to listeners.
    QCOMPARE(spy.count(), 0);
}
