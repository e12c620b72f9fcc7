#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QTime>
#include <QWidget>

class Panorama;
class QAction;
class QActionGroup;
class QGridLayout;
class QMenu;
class QPushButton;
class QTimer;

// One character of the VFO read-out: a digit or a point.
class ScaleItem : public QWidget
{
    Q_OBJECT
public:
    enum MODE { Digit = 0, Point = 1 };

    ScaleItem(MODE mode, QWidget* parent);

    void setFontSize(int px);
    void setLock(bool state);
    void setUse(bool state);
    void setNumber(int value);
    void setBottomMargin(int px);
    int Number() const;
    bool isUsed() const { return m_use; }
    int fontSize() const { return m_font.pixelSize(); }
    // Where the drawn digit (or point) lies in the item: its font is made
    // smaller where the item is lower than the digit's own height above the
    // bottom margin, so that the digit shows whole.
    QRectF inkRect() const;

public slots:
    void colorUpdate();

signals:
    void changedNumber(int step);
    void emptyLowNumber();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPainterPath digitPath() const;

    MODE m_mode;
    bool m_lock = false;
    bool m_hover = false;
    bool m_use = true;
    int m_number = 0;
    QColor m_color{255, 255, 255, 180};
    int m_alpha = 180;
    QFont m_font;
    QTimer* m_fade = nullptr;
    int m_bottomMargin = 0;
};

// The seven-segment frequency read-out of a VFO with its quick memory of the
// places where the panorama rested for two seconds.
class Scale : public QWidget
{
    Q_OBJECT
public:
    struct MemItem
    {
        double center = 0.0;
        double filterA = 0.0;
        double sampleRate = 0.0;
        QTime time;
    };

    explicit Scale(bool flag = false, QWidget* parent = nullptr);
    ~Scale() override;

    double getFreq() const;
    void setNumber(qint64 value);
    qint64 getNumber() const;
    void setFontSize(int px, bool = false, bool = false);
    void setLock(bool state);
    void setBottomMargin(int px);
    void setVisibleQuickMenu(bool state);
    void setPanorama(Panorama* panorama);
    void retranslate();

    // For the owner's views and tests.
    const QList<ScaleItem*>& digits() const { return m_digits; }
    const QList<ScaleItem*>& points() const { return m_points; }
    QMenu* quickMenu() const { return m_menu; }
    const QList<QAction*>& quickActions() const { return m_actions; }
    const QList<MemItem>& memory() const { return m_memory; }

public slots:
    void setFreq(double hz);
    void setFreqMin(double hz);
    void setFreqMax(double hz);
    void setEnableDec(bool state);
    void setEnableTZ5(bool state);
    void updateNumber(int step);
    void emptyLowNumber();
    void addFreqToMenu();
    void changedCurrentMem(QAction* action);
    void quickMemPrev();
    void quickMemNext();

signals:
    void changedFreq(double hz);
    void changedFreq2(double hz);

private:
    void init();
    void restore(const MemItem& item);
    int checkedPosition() const;

    QList<ScaleItem*> m_digits;
    QList<ScaleItem*> m_points;
    QList<QPushButton*> m_buttons;
    QWidget* m_quickMem = nullptr;
    QGridLayout* m_grid = nullptr;
    QFont m_font;
    qint64 m_number = 0;
    qint64 m_max = 800000000;
    qint64 m_min = 0;
    qint64 m_digitValues[9] = {};
    bool m_dec = true;
    bool m_locked = false;
    bool m_tz5 = false;
    QMenu* m_menu = nullptr;
    QActionGroup* m_group = nullptr;
    QList<QAction*> m_actions;
    QList<MemItem> m_memory;
    QTimer* m_record = nullptr;
    Panorama* m_panorama = nullptr;
};
