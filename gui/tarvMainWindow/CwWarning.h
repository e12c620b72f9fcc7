#pragma once

#include <QObject>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

class QWidget;

// The warning that PTT switching delays are off (CW, and SSB while CW is
// keyed): a picture that blinks for about two seconds when the state begins
// and stays while it lasts; after start() each switch is also announced.
class CwWarning : public QObject
{
    Q_OBJECT
public:
    explicit CwWarning(QObject* parent = nullptr);
    ~CwWarning() override;

    // The label, for the main window to place.
    QWidget* widget() const;
    void retranslate();
    // From now on setEnable() also announces its changes.
    void start();
    bool enable() const { return m_enable; }
    // Blinking: the ticks shown since switched on (0 .. 12) and whether the
    // blink timer still runs.
    int blinkCount() const { return m_count; }
    bool blinking() const { return m_timer.isActive(); }

public slots:
    void setEnable(bool on);
    void setVisibleToolTip(bool visible);
    void onTimer();

signals:
    void showDialog(const QString& text);

private:
    QPointer<QLabel> m_label;
    QPixmap m_warning;
    QPixmap m_warning2;
    QTimer m_timer;
    bool m_started = false;
    bool m_enable = false;
    bool m_visibleToolTip = true;
    int m_count = 0;
};
