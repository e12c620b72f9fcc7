#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>

class QPushButton;

// Makes a checked record button blink between its idle and blink icons every
// 500 ms; unchecking it stops the blinking and puts the idle icon back.
class recIndicator : public QObject
{
    Q_OBJECT
public:
    static constexpr int blinkMs = 500;

    // The button is not owned and must outlive the indicator.
    recIndicator(QPushButton* button, const QIcon& normal, const QIcon& disabled, QObject* parent = nullptr);

    const QTimer& timer() const { return m_timer; }

public slots:
    void setChacked(bool state);
    void update();

private:
    QPushButton* m_button;
    QIcon m_normal;
    QIcon m_blink;
    QTimer m_timer;
    bool m_phase = true;
};
