#pragma once

#include "SmParam.h"

#include <QWidget>

class tarvColor;
namespace Ui {
class SMeterOptionsClass;
}

// The S-meter's colour page: three built-in colour styles and a user style
// whose colours are picked on swatches. The record shown (the current
// record) goes to the meter with changedParam; the user record keeps the
// colours last chosen by hand.
class SMeterOptions : public QWidget
{
    Q_OBJECT
public:
    explicit SMeterOptions(QWidget* parent = nullptr);
    ~SMeterOptions() override;

    SM_PARAM getParam() const;
    void setParam(SM_PARAM param);
    // The user record, with the style box's current index as its style.
    SM_PARAM getSettingsParam() const;
    void setSettingsParam(SM_PARAM param);

    // The colours of a built-in style 0 "Light", 1 "Green" or 2 "Dark"
    // (lastChanged 0, colorSmStyle the style).
    static SM_PARAM styleColors(int style);

    Ui::SMeterOptionsClass* ui;

public slots:
    void setStyle(int style);
    void setColorSmLinesLow(QColor color);
    void setColorSmLinesHigh(QColor color);
    void setColorSmScaleNum(QColor color);
    void setColorSmDbmNum(QColor color);
    void setColorSmBackTopColor(QColor color);
    void setColorSmBackBottColor(QColor color);
    void setColorSmCursorColor(QColor color);
    void setColorSmCursorBorderColor(QColor color);
    void setColorSmSQLCursorColor(QColor color);
    void setColorSmSQLBorderColor(QColor color);
    void setColorSmLimitColor(QColor color);

signals:
    void changedParam(SM_PARAM param);

private:
    // An edit of colour n (1 to 11) on its swatch.
    void editColor(int n, const QColor& color);
    void connectSwatches();
    void disconnectSwatches();
    void showColors(const SM_PARAM& param);

    SM_PARAM m_param;     // current record
    SM_PARAM m_userParam; // user record
    tarvColor* m_swatch[SM_PARAM::colorCount];
};
