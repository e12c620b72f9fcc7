#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QDoubleValidator;
class QLineEdit;
class QPushButton;
class QSignalMapper;
class QWidget;

// The keypad of the TZ5 interface's "SET FREQUENCY MANUALLY" page: binds the
// page's line edit "leFrequencyScale" and its seventeen buttons (found by
// name in the host), keeps the accepted range of frequencies (Hz, 0 to
// 160000000 at first) and hands the typed frequency to VFO A or B as a
// signal. The digits and the point type at the cursor; "Hz", "kHz" and "MHz"
// turn the typed number into Hz with one decimal. A value outside the range
// is never handed over. GUI thread only.
class NumPadTZ5 : public QObject
{
    Q_OBJECT
public:
    // Keys that click() presses: the ten digits and the point (any other
    // value is ignored).
    enum NumPudButtons : int {
        Num0 = 0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
        NumPoint = 10,
        NumClr, NumHz, NumKHz, NumMHz, NumSetA, NumSetB
    };
    Q_ENUM(NumPudButtons)

    NumPadTZ5(QWidget* host, QObject* parent);

    void initialize(QWidget* host);
    void setMinimum(double value);
    void setMaximum(double value);
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    void retranslate();
    void click(NumPudButtons button);
    void backspace();
    void setFocus();

signals:
    void changeVFO(double value);
    void changeVFOA(double value);
    void changeVFOB(double value);

public slots:
    void clear();
    void setVFOA();
    void setVFOB();

private slots:
    void setNumbers(int id);
    void setHz();
    void setKHz();
    void setMHz();
    void setVFO();
    void textChanged(QString text);

private:
    void scaleBy(double factor, bool testRange);
    // The line edit's value, when it reads as a number within the range.
    bool valueInRange(double* value) const;

    double m_minimum = 0.0;
    double m_maximum = 160000000.0;
    QList<QPushButton*> m_buttons;
    QLineEdit* m_edit = nullptr;
    QSignalMapper* m_mapper = nullptr;
    QDoubleValidator* m_validator = nullptr;
};
