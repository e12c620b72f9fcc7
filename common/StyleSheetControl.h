#pragma once

#include <QColor>
#include <QObject>
#include <QString>

// The application-wide style sheet: a dark (0) and a gray (1) theme, each in
// a normal and a high-density ("4K") variant. Windows follow its signals to
// redo their sizes and fonts after a change.
class StyleSheetControl : public QObject
{
    Q_OBJECT
public:
    static StyleSheetControl* instance();

    // Applies the dark theme before the first window exists; no signal.
    static void setDefaultStyle();
    // Holds the application's sheet back until reapplyStyle(): theme and
    // density changes meanwhile set the members and emit as usual, but no
    // sheet is put in force. Start-up builds its main window so: under an
    // application sheet every widget placed into a layout takes its style
    // again together with everything below it, which cost most of the
    // window's construction; one pass at the end gives the same look.
    void holdSheet();
    bool sheetHeld() const;

    // The resource of a theme (clamped to 0..1) and density.
    static QString styleResource(int style, bool is4K);

    // Applies the other theme and then the requested one again, so that the
    // whole sheet reaches windows built since.
    void reinitStyle();
    // Makes the requested theme's sheet the one in force, so that a window
    // built since has it: what reinitStyle achieves in two passes over every
    // widget through the other theme. When that sheet is in force already,
    // the widgets were polished under it and no pass is made; otherwise one.
    // Start-up calls it once the main window exists. The members stay;
    // emits as setStyleSheet does. Ends a hold (holdSheet()).
    void reapplyStyle();
    // Applies one style sheet resource (its text up to the first zero byte)
    // to the application; a resource that cannot be read leaves the previous
    // sheet. Always emits styleChanged() and, 200 ms later, updateGuiControls().
    void setStyleSheet(const QString& path);

    bool is4K() const;
    int style() const;
    int requestedStyle() const;
    QColor firstRulerColor() const;
    QColor secondRulerColor() const;
    QString tz5Style() const;

public slots:
    void setStyle(int index);
    void set4K(bool state);

signals:
    void switched4kMode(bool state);
    void styleChanged();
    void updateGuiControls();

private:
    StyleSheetControl() = default;
    void applyColors();

    QColor m_ruler1{56, 56, 56};
    QColor m_ruler2{48, 48, 48};
    bool m_4K = false;
    int m_style = 0;
    int m_requested = 0;
    bool m_held = false;
};
