/*
 * Declares the keypad widget, whose slots serve its own keys and the display mode signals, and
 * whose three signals hand the entered frequency to the owner.
 */
#pragma once

#include <QList>
#include <QWidget>

class QDoubleValidator;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QSignalMapper;

// On-screen keypad for typing a frequency; values leave it in Hz.
class NumPad : public QWidget
{
    Q_OBJECT
public:
    explicit NumPad(QWidget* parent = nullptr);

    void setMinimum(double hz);
    void setMaximum(double hz);
    // true: the VFO A and VFO B keys, false: the single "Set" key.
    void setVfoABMode(bool state);
    void retranslate();

    QLineEdit* lineEdit() const { return m_edit; }
    const QList<QPushButton*>& keys() const { return m_keys; }

public slots:
    void setNumbers(int id);
    void clear();
    void setHz();
    void setKHz();
    void setMHz();
    void setVFO();
    void setVFOA();
    void setVFOB();
    void textChanged(const QString& text);
    void on4K(bool state);
    void reinitSize();

signals:
    void changeVFO(double hz);
    void changeVFOA(double hz);
    void changeVFOB(double hz);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createObjects();
    void layoutObjects();
    void connectObjects();
    void applySizes(bool high);
    double value(bool* ok) const;
    void scaleBy(double factor);

    // Inclusive limits in Hz; change them through the setters, which keep the validator's range
    // the same.
    double m_min = 0.0;
    double m_max = 160000000.0;
    QLineEdit* m_edit = nullptr;
    QDoubleValidator* m_validator = nullptr;
    // Indexed by fixed position, so a new key must not shift existing ones; the buttons are
    // children of the keypad.
    QList<QPushButton*> m_keys;
    QSignalMapper* m_mapper = nullptr;
    QGridLayout* m_grid = nullptr;
    // The size now applied, true for the large one; on4K compares against it.
    bool m_high = false;
};
