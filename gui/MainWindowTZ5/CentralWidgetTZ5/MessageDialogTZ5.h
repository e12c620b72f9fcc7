#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QTimer;

// The short notice of the TZ5 interface: a frameless dark box with one line
// of large white text that hides itself after a time-out, without buttons.
// Hidden after construction; a notice while one shows replaces its text and
// starts the time-out again.
class MessageDialogTZ5 : public QDialog
{
    Q_OBJECT
public:
    explicit MessageDialogTZ5(QWidget* parent = nullptr);
    ~MessageDialogTZ5() override;

    // Shows text for the current time-out.
    void showMessage(const QString& text);
    // Milliseconds for the following notices (2000 at the start); a notice
    // that shows keeps its time.
    void setTimeout(int ms);
    int timeout() const { return m_timeout; }
    QString message() const { return m_message; }

protected:
    // A dark veil over the style sheet's background and border.
    void paintEvent(QPaintEvent* event) override;

private:
    int m_timeout = 2000;
    QLabel* m_label = nullptr;
    QTimer* m_hideTimer = nullptr;
    QString m_message;
};
