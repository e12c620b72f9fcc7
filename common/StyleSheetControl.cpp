/*
 * Loads theme sheets from Qt resources and puts them in force on the whole application. A change
 * of theme or density updates the members first, then applies the matching sheet and emits
 * signals. updateGuiControls() comes from a timer, so it needs a running event loop.
 */
#include "StyleSheetControl.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

namespace {
constexpr int updateDelayMs = 200;

QString readSheet(const QString& path, bool* ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    if (!*ok)
        return QString();
    QByteArray data = file.readAll();
    // Text after a zero byte is dropped. An empty file still sets ok, so an empty sheet can be
    // applied, while a failed open cannot replace the old one.
    const int zero = data.indexOf('\0');
    if (zero >= 0)
        data.truncate(zero);
    return QString::fromLatin1(data);
}
} // namespace

StyleSheetControl* StyleSheetControl::instance()
{
    static StyleSheetControl control;
    return &control;
}

// Needs the QApplication to exist. It leaves the members of instance() alone: their defaults,
// theme 0 without 4K, already match this sheet.
void StyleSheetControl::setDefaultStyle()
{
    bool ok = false;
    const QString sheet = readSheet(styleResource(0, false), &ok);
    if (ok)
        qApp->setStyleSheet(sheet);
}

QString StyleSheetControl::styleResource(int style, bool is4K)
{
    if (style >= 1)
        return is4K ? QStringLiteral(":/style/resource/stylesheet/gray_4k.qss")
                    : QStringLiteral(":/style/resource/stylesheet/gray_macos.qss");
    return is4K ? QStringLiteral(":/style/resource/stylesheet/dark_4k.qss")
                : QStringLiteral(":/style/resource/stylesheet/dark_macos.qss");
}

void StyleSheetControl::reinitStyle()
{
    // Read before setStyle() overwrites m_requested. The detour through the other theme is needed
    // because setStyle() returns early when the theme stays the same: from 0 it goes to 1 and back
    // to 0.
    const bool dark = m_requested == 0;
    setStyle(dark ? 1 : 0);
    setStyle(dark ? 0 : 1);
}

void StyleSheetControl::holdSheet() { m_held = true; }

bool StyleSheetControl::sheetHeld() const { return m_held; }

void StyleSheetControl::reapplyStyle()
{
    m_held = false;
    m_style = qBound(0, m_requested, 1);
    bool ok = false;
    const QString sheet = readSheet(styleResource(m_style, m_4K), &ok);
    // Qt repolishes every widget on each setStyleSheet, even with the text
    // in force; a widget polished under that text already has its rules
    // (the sheets set no properties and select on no attribute), so the
    // pass is left out then.
    if (ok && sheet != qApp->styleSheet())
        qApp->setStyleSheet(sheet);
    applyColors();
    emit styleChanged();
    QTimer::singleShot(updateDelayMs, this, &StyleSheetControl::updateGuiControls);
}

void StyleSheetControl::setStyle(int index)
{
    // The raw index is stored even when nothing else changes: setStyle(5) leaves m_requested at 5
    // and m_style at 1, and a later setStyle(1) updates only m_requested.
    m_requested = index;
    const int style = qBound(0, index, 1);
    if (style == m_style)
        return;
    m_style = style;
    setStyleSheet(styleResource(m_style, m_4K));
    applyColors();
}

void StyleSheetControl::set4K(bool state)
{
    if (state == m_4K)
        return;
    // Set before the sheet is loaded, since the path depends on it.
    m_4K = state;
    setStyleSheet(styleResource(m_style, m_4K));
    applyColors();
    emit switched4kMode(state);
    QTimer::singleShot(updateDelayMs, this, &StyleSheetControl::updateGuiControls);
}

void StyleSheetControl::setStyleSheet(const QString& path)
{
    bool ok = false;
    const QString sheet = readSheet(path, &ok);
    if (ok && !m_held)
        qApp->setStyleSheet(sheet);
    emit styleChanged();
    QTimer::singleShot(updateDelayMs, this, &StyleSheetControl::updateGuiControls);
}

void StyleSheetControl::applyColors()
{
    if (m_style == 1) {
        m_ruler1 = QColor(68, 68, 68);
        m_ruler2 = QColor(65, 65, 65);
    } else {
        m_ruler1 = QColor(56, 56, 56);
        m_ruler2 = QColor(48, 48, 48);
    }
}

bool StyleSheetControl::is4K() const { return m_4K; }
int StyleSheetControl::style() const { return m_style; }
int StyleSheetControl::requestedStyle() const { return m_requested; }
QColor StyleSheetControl::firstRulerColor() const { return m_ruler1; }
QColor StyleSheetControl::secondRulerColor() const { return m_ruler2; }

QString StyleSheetControl::tz5Style() const
{
    bool ok = false;
    // The flag is ignored: a sheet that cannot be read comes back as an empty string.
    return readSheet(QStringLiteral(":/style/resource/stylesheet/tz5.qss"), &ok);
}
