// Keyboard-shortcut ids that raise the state hub's tuning, zoom and filter
// step events, and the five that ask the main window for something.

#include "KeySequence.h"
#include "Manager.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <memory>

namespace {

// Every event a shortcut can raise on the hub.
const char* const kEvents[] = {
    SIGNAL(freqUp(uint)),         SIGNAL(freqDown(uint)),         SIGNAL(vfoaUp(uint)),
    SIGNAL(vfoaDown(uint)),       SIGNAL(vfobUp(uint)),           SIGNAL(vfobDown(uint)),
    SIGNAL(freqUpx100(uint)),     SIGNAL(freqDownx100(uint)),     SIGNAL(vfoaUpx100(uint)),
    SIGNAL(vfoaDownx100(uint)),   SIGNAL(vfobUpx100(uint)),       SIGNAL(vfobDownx100(uint)),
    SIGNAL(zoomAddChanged(uint)), SIGNAL(zoomSubChanged(uint)),   SIGNAL(filterUpChanged(uint)),
    SIGNAL(filterDownChanged(uint)),
};

// The event name without the signal marker and argument list.
QString eventName(const char* signal)
{
    QString s = QString::fromLatin1(signal + 1);
    return s.left(s.indexOf('('));
}

} // namespace

class TstKeySequence : public QObject
{
    Q_OBJECT

private slots:
    void raisesHubEvent_data();
    void raisesHubEvent();
    void asksTheMainWindow_data();
    void asksTheMainWindow();
    void receiversAddressed();
};

void TstKeySequence::raisesHubEvent_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("event"); // empty: no event
    QTest::addColumn<uint>("trx");

    QTest::newRow("177 freq up, rx 1") << 177 << "freqUp" << 0u;
    QTest::newRow("178 freq down, rx 1") << 178 << "freqDown" << 0u;
    QTest::newRow("179 freq up, rx 2") << 179 << "freqUp" << 1u;
    QTest::newRow("180 freq down, rx 2") << 180 << "freqDown" << 1u;
    QTest::newRow("181 vfo A up") << 181 << "vfoaUp" << 0u;
    QTest::newRow("184 vfo A down, rx 2") << 184 << "vfoaDown" << 1u;
    QTest::newRow("186 vfo B down") << 186 << "vfobDown" << 0u;
    QTest::newRow("187 vfo B up, rx 2") << 187 << "vfobUp" << 1u;
    QTest::newRow("189 coarse freq up") << 189 << "freqUpx100" << 0u;
    QTest::newRow("192 coarse freq down, rx 2") << 192 << "freqDownx100" << 1u;
    QTest::newRow("193 coarse vfo A up") << 193 << "vfoaUpx100" << 0u;
    QTest::newRow("196 coarse vfo A down, rx 2") << 196 << "vfoaDownx100" << 1u;
    QTest::newRow("197 coarse vfo B up") << 197 << "vfobUpx100" << 0u;
    QTest::newRow("200 coarse vfo B down, rx 2") << 200 << "vfobDownx100" << 1u;
    QTest::newRow("201 zoom in") << 201 << "zoomAddChanged" << 0u;
    QTest::newRow("202 zoom out") << 202 << "zoomSubChanged" << 0u;
    QTest::newRow("203 zoom in, rx 2") << 203 << "zoomAddChanged" << 1u;
    QTest::newRow("204 zoom out, rx 2") << 204 << "zoomSubChanged" << 1u;
    QTest::newRow("88 filter up, rx 1") << 88 << "filterUpChanged" << 0u;
    QTest::newRow("89 filter down, rx 1") << 89 << "filterDownChanged" << 0u;
    QTest::newRow("164 filter up, rx 2") << 164 << "filterUpChanged" << 1u;
    QTest::newRow("165 filter down, rx 2") << 165 << "filterDownChanged" << 1u;
    QTest::newRow("176 last of rx 2 block") << 176 << "" << 0u;
    QTest::newRow("205 beyond the ids") << 205 << "" << 0u;
    QTest::newRow("-1") << -1 << "" << 0u;
}

void TstKeySequence::raisesHubEvent()
{
    QFETCH(int, id);
    QFETCH(QString, event);
    QFETCH(uint, trx);

    Manager hub;
    KeySequence* keys = KeySequence::instance();
    keys->setManager(&hub);

    std::map<QString, std::unique_ptr<QSignalSpy>> spies;
    for (const char* signal : kEvents)
        spies[eventName(signal)] = std::make_unique<QSignalSpy>(&hub, signal);

    keys->execute(id);
    keys->setManager(nullptr);

    for (const auto& [name, spy] : spies) {
        if (name == event) {
            QCOMPARE(spy->count(), 1);
            QCOMPARE(spy->at(0).at(0).toUInt(), trx);
        } else {
            QVERIFY2(spy->isEmpty(), qPrintable(name));
        }
    }
}

namespace {

// The page's own requests, in declaration order.
const char* const kRequests[] = {
    SIGNAL(start()), SIGNAL(options()), SIGNAL(showRx2()), SIGNAL(showBandScope()), SIGNAL(showMemoryPanel()),
};

} // namespace

void TstKeySequence::asksTheMainWindow_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("withHub");
    QTest::addColumn<QString>("request"); // empty: none

    QTest::newRow("0 start software") << 0 << true << "start";
    QTest::newRow("1 options") << 1 << true << "options";
    QTest::newRow("2 RX2") << 2 << true << "showRx2";
    QTest::newRow("3 band scope") << 3 << true << "showBandScope";
    QTest::newRow("4 memory panel") << 4 << true << "showMemoryPanel";
    // The window's requests need no hub.
    QTest::newRow("0 without hub") << 0 << false << "start";
    QTest::newRow("4 without hub") << 4 << false << "showMemoryPanel";
    QTest::newRow("5 sample rate is the hub's") << 5 << true << "";
    QTest::newRow("-1") << -1 << false << "";
}

void TstKeySequence::asksTheMainWindow()
{
    QFETCH(int, id);
    QFETCH(bool, withHub);
    QFETCH(QString, request);

    Manager hub;
    KeySequence* keys = KeySequence::instance();
    keys->setManager(withHub ? &hub : nullptr);
    std::map<QString, std::unique_ptr<QSignalSpy>> spies;
    for (const char* signal : kRequests)
        spies[eventName(signal)] = std::make_unique<QSignalSpy>(keys, signal);
    QSignalSpy tuning(&hub, SIGNAL(freqUp(uint)));

    keys->execute(id);
    keys->setManager(nullptr);

    for (const auto& [name, spy] : spies)
        QVERIFY2(spy->count() == (name == request ? 1 : 0), qPrintable(name));
    QVERIFY(tuning.isEmpty());
}

void TstKeySequence::receiversAddressed()
{
    KeySequence* keys = KeySequence::instance();
    QCOMPARE(keys->receivers(), 2u);
    keys->setReceivers(1);
    QCOMPARE(keys->receivers(), 1u);
    // Receiver 2's shortcuts still reach the hub with one receiver.
    Manager hub;
    keys->setManager(&hub);
    QSignalSpy up(&hub, SIGNAL(freqUp(uint)));
    keys->execute(179);
    keys->setManager(nullptr);
    QCOMPARE(up.count(), 1);
    QCOMPARE(up.at(0).at(0).toUInt(), 1u);
    keys->setReceivers(2);
    QCOMPARE(keys->receivers(), 2u);
}

QTEST_MAIN(TstKeySequence)
#include "tst_key_sequence.moc"
