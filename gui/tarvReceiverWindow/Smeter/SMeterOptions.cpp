/*
 * Keeps two colour records, the one in use and the one chosen by hand, in step with eleven
 * swatches and a style box. Choosing a style runs setStyle, which loads the swatches and emits
 * changedParam. An edit on a swatch runs editColor, which makes the current colours the user
 * record, selects index 3 and emits too. The two paths meet, because setting the box index from
 * code also runs setStyle when the index changes. So the records must be complete before the box
 * or a connected swatch is touched.
 */
#include "SMeterOptions.h"

#include "CheckedConnect.h"
#include "tarvColor.h"
#include "ui_SMeterOptions.h"

// The table of member addresses gives the colour fields an index; i must be 0 to 10 and is not
// checked. Its order must match colorSlots, the holders in the constructor and the numbers passed
// to editColor, or a swatch would change another field.
QColor& SM_PARAM::color(int i)
{
    QColor* fields[colorCount] = {&colorSmLinesLow, &colorSmLinesHigh, &colorSmScaleNum, &colorSmDbmNum,
                                  &colorSmBackTopColor, &colorSmBackBottColor, &colorSmCursorColor,
                                  &colorSmCursorBorderColor, &colorSmSQLCursorColor, &colorSmSQLBorderColor,
                                  &colorSmLimitColor};
    return *fields[i];
}

// The cast only lets the const version share the table above; nothing is written, and the caller
// gets a const reference.
const QColor& SM_PARAM::color(int i) const { return const_cast<SM_PARAM*>(this)->color(i); }

bool SM_PARAM::operator==(const SM_PARAM& other) const
{
    // lastChanged counts too: records with equal colours but different last edits are unequal.
    if (lastChanged != other.lastChanged || colorSmStyle != other.colorSmStyle)
        return false;
    for (int i = 0; i < colorCount; ++i) {
        if (color(i) != other.color(i))
            return false;
    }
    return true;
}

namespace {
using Slot = void (SMeterOptions::*)(QColor);
const Slot colorSlots[SM_PARAM::colorCount] = {
    &SMeterOptions::setColorSmLinesLow,       &SMeterOptions::setColorSmLinesHigh,
    &SMeterOptions::setColorSmScaleNum,       &SMeterOptions::setColorSmDbmNum,
    &SMeterOptions::setColorSmBackTopColor,   &SMeterOptions::setColorSmBackBottColor,
    &SMeterOptions::setColorSmCursorColor,    &SMeterOptions::setColorSmCursorBorderColor,
    &SMeterOptions::setColorSmSQLCursorColor, &SMeterOptions::setColorSmSQLBorderColor,
    &SMeterOptions::setColorSmLimitColor};
} // namespace

SM_PARAM SMeterOptions::styleColors(int style)
{
    SM_PARAM p;
    // The number is stored as given, even when it takes the default branch: style 7 would return
    // the green colours with colorSmStyle 7.
    p.colorSmStyle = quint32(style);
    p.colorSmScaleNum = QColor(255, 255, 255);
    p.colorSmDbmNum = QColor(255, 255, 0);
    p.colorSmCursorColor = QColor(255, 255, 255);
    // Alpha 150 of 255 makes this colour about 59 % opaque; the others set here are fully opaque.
    p.colorSmLimitColor = QColor(255, 255, 255, 150);
    switch (style) {
    case 0:
        p.colorSmLinesLow = QColor(72, 217, 245);
        p.colorSmLinesHigh = QColor(252, 255, 20);
        p.colorSmBackTopColor = QColor(80, 80, 80);
        p.colorSmBackBottColor = QColor(127, 127, 127);
        p.colorSmCursorBorderColor = QColor(5, 5, 255);
        p.colorSmSQLCursorColor = QColor(255, 255, 255);
        p.colorSmSQLBorderColor = QColor(255, 0, 0);
        break;
    case 2:
        p.colorSmLinesLow = QColor(32, 203, 58);
        p.colorSmLinesHigh = QColor(211, 211, 211);
        p.colorSmBackTopColor = QColor(74, 74, 74);
        p.colorSmBackBottColor = QColor(47, 47, 47);
        p.colorSmCursorBorderColor = QColor(255, 0, 0);
        p.colorSmSQLCursorColor = QColor(255, 0, 0);
        p.colorSmSQLBorderColor = QColor(255, 255, 0);
        break;
    default: // 1 "Green"
        p.colorSmLinesLow = QColor(14, 255, 126);
        p.colorSmLinesHigh = QColor(255, 0, 0);
        p.colorSmBackTopColor = QColor(38, 45, 41);
        p.colorSmBackBottColor = QColor(43, 91, 59);
        p.colorSmCursorBorderColor = QColor(0, 0, 0);
        p.colorSmSQLCursorColor = QColor(255, 255, 0);
        p.colorSmSQLBorderColor = QColor(0, 0, 0);
        break;
    }
    return p;
}

SMeterOptions::SMeterOptions(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::SMeterOptionsClass)
{
    // Registration lets changedParam carry the record through a queued connection.
    qRegisterMetaType<SM_PARAM>("SM_PARAM");
    ui->setupUi(this);
    QWidget* holders[SM_PARAM::colorCount] = {
        ui->cdSmLinesLow,       ui->cdSmLinesHigh,          ui->cdSmScaleNum,       ui->cdSmDbmNum,
        ui->cdSmBackTopColor,   ui->cdSmBackBottColor,      ui->cdSmCursorColor,    ui->cdSmCursorBorderColor,
        ui->cdSmSQLCursorColor, ui->cdSmSQLBorderColor,     ui->cdSmLimitColor};
    for (int i = 0; i < SM_PARAM::colorCount; ++i) {
        m_swatch[i] = new tarvColor(holders[i]);
        m_swatch[i]->resize(50, 25);
    }
    connectSwatches();
    // Connected after setupUi and after the swatches exist, since setStyle uses them all; an index
    // set while the form is built does not reach it.
    CHECKED_CONNECT(ui->cbSmStyle, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &SMeterOptions::setStyle);

    // The swatches show the "Green" colours (nothing is connected to the
    // emission yet, so nothing leaves the page), the current record takes
    // them with a dark grey squelch border as a user style.
    const SM_PARAM green = styleColors(1);
    disconnectSwatches();
    showColors(green);
    connectSwatches();
    m_param = green;
    m_param.colorSmSQLBorderColor = QColor(128, 128, 128);
    m_param.colorSmStyle = 3;
    m_userParam = m_param;
}

SMeterOptions::~SMeterOptions()
{
    for (tarvColor* swatch : m_swatch)
        delete swatch;
    // Frees only the struct of pointers; the form's widgets are children of this page and go with
    // it.
    delete ui;
}

void SMeterOptions::connectSwatches()
{
    // Must not run twice without disconnectSwatches between, or each edit would be handled twice.
    for (int i = 0; i < SM_PARAM::colorCount; ++i)
        CHECKED_CONNECT(m_swatch[i], &tarvColor::ColorChanged, this, colorSlots[i]);
}

void SMeterOptions::disconnectSwatches()
{
    for (int i = 0; i < SM_PARAM::colorCount; ++i)
        disconnect(m_swatch[i], &tarvColor::ColorChanged, this, colorSlots[i]);
}

void SMeterOptions::showColors(const SM_PARAM& param)
{
    for (int i = 0; i < SM_PARAM::colorCount; ++i)
        m_swatch[i]->setColor(param.color(i));
}

SM_PARAM SMeterOptions::getParam() const { return m_param; }

void SMeterOptions::setParam(SM_PARAM param)
{
    m_param = param;
    // A new index runs setStyle inside this call, and changedParam comes from there; an index
    // already selected emits nothing.
    ui->cbSmStyle->setCurrentIndex(int(param.colorSmStyle));
}

SM_PARAM SMeterOptions::getSettingsParam() const
{
    // The user record itself carries style 3, so the box supplies the selected style. With "Dark"
    // selected the result holds the hand-picked colours and style 2, and setSettingsParam can
    // restore both.
    SM_PARAM p = m_userParam;
    p.colorSmStyle = quint32(ui->cbSmStyle->currentIndex());
    return p;
}

void SMeterOptions::setSettingsParam(SM_PARAM param)
{
    m_userParam = param;
    m_userParam.colorSmStyle = 3;
    // Set before the swatches change: editColor copies all of m_param into m_userParam, so old
    // colours left here would overwrite the loaded ones at the first reported edit.
    m_param = m_userParam;
    // With the swatches connected: a swatch whose colour changes reports it
    // as an edit, which keeps the colours and selects "User".
    showColors(m_userParam);
    // Comes last, because edits reported by the swatches may have moved the box to 3. For a saved
    // style 1 the box then goes to 1 and setStyle shows the green colours, leaving the user record
    // alone.
    ui->cbSmStyle->setCurrentIndex(int(param.colorSmStyle));
}

void SMeterOptions::setStyle(int style)
{
    // Without this, each swatch changed by showColors would report an edit, overwrite the user
    // record and switch the box to "User".
    disconnectSwatches();
    if (style >= 0 && style <= 2) {
        const SM_PARAM colors = styleColors(style);
        showColors(colors);
        // Copies the colours only, so lastChanged keeps its number instead of the 0 from
        // styleColors.
        for (int i = 0; i < SM_PARAM::colorCount; ++i)
            m_param.color(i) = colors.color(i);
        m_param.colorSmStyle = quint32(style);
    } else {
        // Index 3 comes here, and so does -1, which the box reports when nothing is selected.
        showColors(m_userParam);
        m_param = m_userParam;
    }
    emit changedParam(m_param);
    for (int i = 0; i < SM_PARAM::colorCount; ++i) {
        if (!connect(m_swatch[i], &tarvColor::ColorChanged, this, colorSlots[i]))
            qFatal("void SMeterOptions::setStyle(int): CHECKED_CONNECT failed (%s:%d)", __FILE__, __LINE__);
    }
}

void SMeterOptions::editColor(int n, const QColor& color)
{
    // n counts from 1, the index from 0: n = 11 changes color(10), colorSmLimitColor.
    m_param.color(n - 1) = color;
    m_param.lastChanged = quint32(n);
    m_param.colorSmStyle = 3;
    // All eleven colours are taken, not just the edited one: changing the scale numbers while
    // "Dark" is shown gives a user style of ten dark-style colours and the new one.
    for (int i = 0; i < SM_PARAM::colorCount; ++i)
        m_userParam.color(i) = m_param.color(i);
    m_userParam.lastChanged = quint32(n);
    m_userParam.colorSmStyle = 3;
    // Moving the box from a built-in style runs setStyle(3) at once, which reloads m_param from
    // m_userParam; the user record must already hold the edit or it would be lost. In that case
    // changedParam is emitted twice with equal records.
    ui->cbSmStyle->setCurrentIndex(3);
    emit changedParam(m_param);
}

// Swatch i reports to the slot that passes i + 1: m_swatch[9] reaches editColor(10), which writes
// color(9).
void SMeterOptions::setColorSmLinesLow(QColor color) { editColor(1, color); }
void SMeterOptions::setColorSmLinesHigh(QColor color) { editColor(2, color); }
void SMeterOptions::setColorSmScaleNum(QColor color) { editColor(3, color); }
void SMeterOptions::setColorSmDbmNum(QColor color) { editColor(4, color); }
void SMeterOptions::setColorSmBackTopColor(QColor color) { editColor(5, color); }
void SMeterOptions::setColorSmBackBottColor(QColor color) { editColor(6, color); }
void SMeterOptions::setColorSmCursorColor(QColor color) { editColor(7, color); }
void SMeterOptions::setColorSmCursorBorderColor(QColor color) { editColor(8, color); }
void SMeterOptions::setColorSmSQLCursorColor(QColor color) { editColor(9, color); }
void SMeterOptions::setColorSmSQLBorderColor(QColor color) { editColor(10, color); }
void SMeterOptions::setColorSmLimitColor(QColor color) { editColor(11, color); }
