#pragma once

#include <QObject>
#include <QStringList>

class QSplashScreen;
class QWidget;

// The picture shown while the program starts, with an animated "Loading"
// line and the progress messages under it.
class SplashScreen : public QObject
{
    Q_OBJECT
public:
    explicit SplashScreen(QObject* parent = nullptr);
    ~SplashScreen() override;

    // Fades the picture in over 600 ms (the GUI thread waits meanwhile), then
    // animates the loading line every 500 ms while events are processed.
    void show();
    void hide();
    void finish(QWidget* window);

    // The text shown on the picture right now.
    QString text() const;

public slots:
    void addMessage(QString string);

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void loading();

private:
    void showText(const QString& text);

    QSplashScreen* m_screen = nullptr;
    QStringList m_messages;
    QString m_loadingText;
    int m_timerId = 0;
    int m_phase = 0;
};
