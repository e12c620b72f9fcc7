#pragma once

#include <QColor>
#include <QWidget>

// A colour swatch of the Display options page: shows one colour; a click opens
// the platform colour dialog to change it. With the alpha flag on, the dialog
// also edits the alpha channel.
class ColorWgt : public QWidget
{
    Q_OBJECT
public:
    explicit ColorWgt(QWidget* parent = nullptr);
    ~ColorWgt() override;

    // An equal colour does nothing; another one is taken, announced with
    // ColorChanged(QColor) alone, and shown.
    void setColor(QColor color);
    QColor getColor() const;
    // Whether the dialog edits alpha; takes effect at the next click.
    void setAlpha(bool alpha);

signals:
    void ColorChanged(QColor color);
    void ColorChanged();

protected:
    // Any button: ask the colour dialog (modal, no parent). An accepted colour
    // is taken even when unchanged and emits both signals; Cancel changes
    // nothing. The event is not passed on.
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor m_color;
    bool m_alpha = false;
};
