#pragma once

#include <QFont>
#include <QObject>

#include <functional>

// Fits fonts to fixed pixel heights, so texts keep their size on any screen
// and with any font. Each operation returns a fitted copy.
class FontManager : public QObject
{
    Q_OBJECT
public:
    static FontManager* instance();
    ~FontManager() override;

    QFont getOptionsFont(QFont font);
    QFont getWindowFont(QFont font);
    QFont getSubRxFont(QFont font);
    QFont getSmeterFont(QFont font, bool large);
    // size 0, 1 or 2; any other size returns the font unchanged.
    QFont getVfoaFont(QFont font, int size);
    QFont getVfobFont(QFont font, int size);
    QFont getVfoaFontTZ5(QFont font, int size);
    QFont getVfobFontTZ5(QFont font, int size);

    // Line height of a font in pixels; `fractional` selects fractional
    // metrics.
    using Measure = std::function<qreal(const QFont& font, bool fractional)>;

    // Steps the point size by 0.5 until the line height is at or just below
    // (shrinking) or at or just above (growing) `pixels`. The search also
    // ends when the size reaches 0.5 pt or 512 pt, or when the height has not
    // changed for 40 steps (a face that does not scale), so it always ends.
    static QFont fit(QFont font, int pixels, const Measure& measure = Measure());

private:
    FontManager() = default;
};
