/*
 * Finds the point size whose line height matches a wanted pixel height, by stepping and measuring
 * in fit(). The named getters only supply the target height, some of them through pick(), which
 * chooses among three by size index.
 */
#include "FontManager.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>

namespace {
FontManager* g_fontManager = nullptr;

constexpr qreal step = 0.5;
constexpr qreal smallest = 0.5;
constexpr qreal largest = 512.0;
// At 0.5 pt a step, 40 steps cover 20 pt without any change in height.
constexpr int stallSteps = 40;

qreal defaultMeasure(const QFont& font, bool fractional)
{
    if (fractional)
        return QFontMetricsF(font).height();
    return QFontMetrics(font).height();
}

QFont pick(const QFont& font, int size, int a, int b, int c)
{
    switch (size) {
    case 0: return FontManager::fit(font, a);
    case 1: return FontManager::fit(font, b);
    case 2: return FontManager::fit(font, c);
    default: return font;
    }
}
} // namespace

FontManager* FontManager::instance()
{
    if (!g_fontManager)
        g_fontManager = new FontManager();
    return g_fontManager;
}

FontManager::~FontManager()
{
    if (g_fontManager == this)
        g_fontManager = nullptr;
}

QFont FontManager::fit(QFont font, int pixels, const Measure& measure)
{
    // An empty std::function would throw when called, so the default stands in for it.
    const Measure& height = measure ? measure : Measure(&defaultMeasure);
    // A font given by pixel size has no point size to step; start from the
    // point size it resolves to.
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(qMax(smallest, QFontInfo(font).pointSizeF()));

    // Only this first measurement is fractional; the steps below use whole-pixel metrics. A font
    // that already matches exactly is returned at its size.
    qreal h = height(font, true);
    if (h > pixels) {
        int unchanged = 0;
        while (h > pixels && font.pointSizeF() - step >= smallest && unchanged < stallSteps) {
            font.setPointSizeF(font.pointSizeF() - step);
            const qreal next = height(font, false);
            // Counts steps in a row: a single change of height starts the count again, so rounding
            // that repeats a height for a few steps does not end the search.
            unchanged = next == h ? unchanged + 1 : 0;
            h = next;
        }
    } else if (h < pixels) {
        int unchanged = 0;
        // Stops at the first height that reaches the target, so the result may be above it: with
        // heights 11, 12, 14 and a target of 13, it ends at 14.
        while (h < pixels && font.pointSizeF() + step <= largest && unchanged < stallSteps) {
            font.setPointSizeF(font.pointSizeF() + step);
            const qreal next = height(font, false);
            unchanged = next == h ? unchanged + 1 : 0;
            h = next;
        }
    }
    return font;
}

QFont FontManager::getOptionsFont(QFont font) { return fit(font, 13); }
QFont FontManager::getWindowFont(QFont font) { return fit(font, 13); }
QFont FontManager::getSubRxFont(QFont font) { return fit(font, 12); }
QFont FontManager::getSmeterFont(QFont font, bool large) { return fit(font, large ? 17 : 15); }
QFont FontManager::getVfoaFont(QFont font, int size) { return pick(font, size, 48, 31, 13); }
QFont FontManager::getVfobFont(QFont font, int size) { return pick(font, size, 36, 24, 11); }
QFont FontManager::getVfoaFontTZ5(QFont font, int size) { return pick(font, size, 95, 75, 92); }
QFont FontManager::getVfobFontTZ5(QFont font, int size) { return pick(font, size, 80, 62, 80); }
