#pragma once

#include <QSlider>

class QTimer;

// A slider that reports when the pointer enters and leaves it, and keeps
// reporting "left" every second after a value change made from outside; it
// can snap back to 0 on a right click.
class TarvSlider : public QSlider
{
    Q_OBJECT
public:
    explicit TarvSlider(QWidget* parent = nullptr);

    void setResetOnRightClick(bool state);
    bool IsEnter() const;
    void onLeave();

signals:
    void entered();
    void leaved();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void changedCurrentValue(int value);

private:
    bool m_entered = false;
    bool m_resetOnRightClick = false;
    QTimer* m_timer;
};
