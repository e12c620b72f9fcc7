// The desktop key sender on an X11 display (Xvfb with XTest): a focused Qt
// window receives each media key as one press and one release of the Qt
// key, and the front panel's keyboard keys (posted to the key dispatcher) as
// the keys they stand for; the sender's connection to the display is opened
// by its first key, not when the program loads.

#include "KeyControl.h"
#include "KeyControlEvent.h"
#include "SenderKeyToSystem.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QWidget>
#include <QtTest>

#include <cstring>
#include <functional>

#include <unistd.h>

Q_DECLARE_METATYPE(std::function<void()>)

namespace {

// A window that writes down every key it gets: "press <key hex> <text>" or
// "release <key hex>".
class KeyWindow : public QWidget
{
public:
    QStringList keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { note(QStringLiteral("press"), e); }
    void keyReleaseEvent(QKeyEvent* e) override { note(QStringLiteral("release"), e); }

private:
    void note(const QString& what, QKeyEvent* e)
    {
        QString line = QStringLiteral("%1 0x%2").arg(what).arg(e->key(), 0, 16);
        if (e->type() == QEvent::KeyPress && !e->text().isEmpty())
            line += QLatin1Char(' ') + e->text();
        if (e->isAutoRepeat())
            line += QStringLiteral(" repeat");
        keys << line;
    }
};

QString hex(int key)
{
    return QStringLiteral("0x%1").arg(key, 0, 16);
}

// The sockets this process holds open (its connections to the X server among
// them).
int openSockets()
{
    int n = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        char target[256] = {};
        const QByteArray path = QFile::encodeName(fds.filePath(fd));
        if (::readlink(path.constData(), target, sizeof target - 1) > 0 && std::strncmp(target, "socket:", 7) == 0)
            ++n;
    }
    return n;
}

void post(int id)
{
    KeyControlEvent e(id);
    QCoreApplication::sendEvent(KeyControl::instance(), &e);
}

} // namespace

class TstKeyDesktop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { delete m_window; }
    void init() { m_window->keys.clear(); }
    // First: the sender's own connection comes with the first key.
    void displayOpenedAtTheFirstKey();
    void keysReachTheFocusedWindow_data();
    void keysReachTheFocusedWindow();

private:
    KeyWindow* m_window = nullptr;
};

void TstKeyDesktop::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    m_window = new KeyWindow;
    m_window->setFocusPolicy(Qt::StrongFocus);
    m_window->resize(200, 100);
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window, 60000));
    m_window->setFocus();
}

// Loading made the sender but opened nothing: its connection to the display
// is opened by the first key and then kept.
void TstKeyDesktop::displayOpenedAtTheFirstKey()
{
    const int before = openSockets();
    SenderKeyToSystem::instance()->sendVolumeMute();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->keys.size(), 2, 60000);
    QCOMPARE(openSockets(), before + 1);
    SenderKeyToSystem::instance()->sendVolumeMute();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->keys.size(), 4, 60000);
    QCOMPARE(openSockets(), before + 1);
}

void TstKeyDesktop::keysReachTheFocusedWindow_data()
{
    using Send = std::function<void()>;
    QTest::addColumn<Send>("send");
    QTest::addColumn<QStringList>("received");

    const auto tap = [](int key, const QString& text = {}) {
        return QStringList{QStringLiteral("press %1%2").arg(hex(key), text.isEmpty() ? QString() : " " + text),
                           QStringLiteral("release %1").arg(hex(key))};
    };
    SenderKeyToSystem* s = SenderKeyToSystem::instance();
    QTest::newRow("volume up") << Send([s] { s->sendVolumeUp(); }) << tap(Qt::Key_VolumeUp);
    QTest::newRow("volume down") << Send([s] { s->sendVolumeDown(); }) << tap(Qt::Key_VolumeDown);
    QTest::newRow("mute") << Send([s] { s->sendVolumeMute(); }) << tap(Qt::Key_VolumeMute);
    QTest::newRow("next track") << Send([s] { s->sendNextKey(); }) << tap(Qt::Key_MediaNext);
    QTest::newRow("previous track") << Send([s] { s->sendPrevKey(); }) << tap(Qt::Key_MediaPrevious);
    QTest::newRow("panel digit 7") << Send([] {
        post(2096);
        post(2097);
    }) << tap(Qt::Key_7, "7");
    QTest::newRow("panel digit 0 and comma") << Send([] {
        post(KeyControlEvent::DigitDown0);
        post(KeyControlEvent::DigitDown0 + 1);
        post(KeyControlEvent::CommaDown);
        post(KeyControlEvent::CommaUp);
    }) << tap(Qt::Key_0, "0") + tap(Qt::Key_Comma, ",");
    QTest::newRow("panel backspace") << Send([] {
        post(KeyControlEvent::BackspaceDown);
        post(KeyControlEvent::BackspaceUp);
    }) << QStringList{"press " + hex(Qt::Key_Backspace) + " \b", "release " + hex(Qt::Key_Backspace)};
    QTest::newRow("press held, then released") << Send([s] {
        s->pressKey(Qt::Key_5);
        s->releaseKey(Qt::Key_5);
    }) << tap(Qt::Key_5, "5");
}

void TstKeyDesktop::keysReachTheFocusedWindow()
{
    using Send = std::function<void()>;
    QFETCH(Send, send);
    QFETCH(QStringList, received);
    send();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->keys.size(), received.size(), 60000);
    // Nothing more follows.
    QTest::qWait(300);
    QCOMPARE(m_window->keys, received);
}

QTEST_MAIN(TstKeyDesktop)
#include "tst_key_desktop.moc"
