/*
 * Two widgets that form an editable frequency display. An item knows only its own digit and
 * reports steps and middle clicks by signal. The table holds the value in tenths of a hertz, the
 * limits and the layout, and answers those signals in updateNumber and emptyLowNumber, which work
 * out the place value from the item that sent them.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class QGridLayout;
class QTimer;

// One character of the band-scope read-out, drawn with a vertical gradient.
class ScaleFreqItem : public QWidget
{
    Q_OBJECT
public:
    explicit ScaleFreqItem(QWidget* parent = nullptr);

    void setPoint(int point) { m_point = point; }
    void setLock(bool state) { m_lock = state; }
    void setUse(bool state);
    void setNumber(int value);
    int number() const { return m_number; }
    bool isUsed() const { return m_use; }
    void setItemFont(const QFont& font);
    const QFont& itemFont() const { return m_font; }
    void setColors(const QColor& top, const QColor& bottom, const QColor& third);

public slots:
    void colorUpdate();

signals:
    // Carries the direction, +1 or -1, not the new digit.
    void changedNumber(int step);
    void emptyLowNumber();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void step(int direction);

    int m_point = 0;
    bool m_lock = false;
    bool m_hover = false;
    bool m_use = true;
    int m_number = 0;
    // Fade level between 180 and 255, shared by the two gradient colours.
    int m_alpha = 180;
    QColor m_top{255, 255, 255, 180};
    QColor m_bottom{255, 255, 255, 180};
    QColor m_third{Qt::lightGray};
    QFont m_font;
    QTimer* m_fade = nullptr;
};

// The band scope's centre-frequency read-out: eleven digits in 0.1 Hz up to
// the 1 GHz place.
class tarvScaleTable : public QWidget
{
    Q_OBJECT
public:
    tarvScaleTable(bool = false, bool = false, QWidget* parent = nullptr);

    double getFreq() const;
    // Only redraws the digits; m_value, and so getFreq, stays as it was.
    void setNumber(qint64 value);
    qint64 getNumber() const;
    void setLock(bool state);
    void setEnableDec(bool state);
    void init(QFont font, QColor top, QColor bottom, QColor third);
    void setColor(QColor top, QColor bottom, QColor third);

    // No range check: k runs from 0 to 10 here and from 0 to 2 for point.
    ScaleFreqItem* digit(int k) const { return m_digits[k]; }
    ScaleFreqItem* point(int k) const { return m_points[k]; }

public slots:
    void setFreq(double hz);
    void setFreqMin(double hz);
    void setFreqMax(double hz);
    void updateNumber(int step);
    void emptyLowNumber();

signals:
    // Raised after a user's edit, even when a limit refused the step, but not by setFreq.
    void changedFreq(double hz);
    void changedFreq2(double hz);

private:
    void sizeItems();

    QFont m_font;
    QFont m_small;
    ScaleFreqItem* m_digits[11] = {};
    ScaleFreqItem* m_points[3] = {};
    qint64 m_value = 0;
    // Tenths of a hertz like m_value, so this is 500 MHz.
    qint64 m_max = 5000000000LL;
    qint64 m_min = 0;
    qint64 m_digitValues[11] = {};
    bool m_dec = true;
    bool m_locked = false;
    QGridLayout* m_grid = nullptr;
};
