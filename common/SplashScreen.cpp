/*
 * Draws start-up progress on a QSplashScreen. show() blocks while the picture fades in and then
 * starts a timer whose ticks step the loading line through its four texts; addMessage() puts a new
 * line under it at once. Both build one whole text from the shared message list and loading line
 * and pass it to showText().
 */
#include "SplashScreen.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QSplashScreen>
#include <QThread>
#include <QTimerEvent>

namespace {
constexpr int fadeInMs = 600;
constexpr int animationMs = 500;
constexpr int visibleMessages = 7;
} // namespace

SplashScreen::SplashScreen(QObject* parent)
    : QObject(parent)
    , m_screen(new QSplashScreen(QPixmap(QStringLiteral(":resource/SplashTARV.png"))))
{
}

SplashScreen::~SplashScreen()
{
    if (m_timerId)
        killTimer(m_timerId);
    m_screen->deleteLater();
}

void SplashScreen::show()
{
    QElapsedTimer clock;
    clock.start();
    m_screen->setWindowOpacity(0.0);
    m_screen->show();
    qreal opacity = 0.0;
    // Opacity follows the clock, not the number of passes, so a slow repaint skips levels instead
    // of lengthening the fade: 300 ms in, it is 300 / 600 = 0.5.
    while (opacity < 1.0) {
        opacity = qMin<qreal>(1.0, static_cast<qreal>(clock.elapsed()) / fadeInMs);
        m_screen->setWindowOpacity(opacity);
        m_screen->repaint();
        if (opacity < 1.0)
            QThread::msleep(15);
    }
    loading();
    m_timerId = startTimer(animationMs);
}

void SplashScreen::hide()
{
    if (m_timerId) {
        killTimer(m_timerId);
        // Zeroing the id keeps the destructor from killing the timer again.
        m_timerId = 0;
    }
    m_screen->hide();
}

void SplashScreen::finish(QWidget* window)
{
    m_screen->finish(window);
}

QString SplashScreen::text() const
{
    return m_screen->message();
}

void SplashScreen::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId)
        loading();
}

void SplashScreen::loading()
{
    static const char* const texts[] = {"Loading", "Loading.", "Loading..", "Loading..."};
    m_loadingText = QLatin1String(texts[m_phase]);
    m_phase = (m_phase + 1) % 4;
    QString text = QStringLiteral("\n\n\n") + m_loadingText + "\n";
    for (const QString& m : qAsConst(m_messages))
        text += m + "\n";
    showText(text);
}

void SplashScreen::addMessage(QString string)
{
    m_messages.append(string);
    QString text = QStringLiteral("\n\n\n\n\n") + m_loadingText + "\n";
    // Up to seven messages are shown from index 0; with nine, first is 9 - 7 = 2 and the two
    // oldest drop out.
    const int first = m_messages.size() < 8 ? 0 : m_messages.size() - visibleMessages;
    for (int i = first; i < m_messages.size(); ++i)
        text += m_messages.at(i) + "\n";
    showText(text);
}

void SplashScreen::showText(const QString& text)
{
    m_screen->showMessage(text, Qt::AlignLeft | Qt::AlignTop, QColor(18, 148, 255));
    m_screen->repaint();
}
