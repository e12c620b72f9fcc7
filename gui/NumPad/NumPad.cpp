/*
 * Builds a keypad around one line edit and turns its text into a frequency in Hz. Digit and dot
 * keys go through a signal mapper to setNumbers, the unit keys rewrite the field as a plain
 * number, and the VFO keys parse it, emit the value and clear the field. A change of the text,
 * typed or set by code, comes back to textChanged, which enables the VFO A and VFO B keys for
 * values from m_min to m_max. Objects must be created before they are laid out and connected,
 * because the later steps index m_keys.
 */
#include "NumPad.h"

#include "CheckedConnect.h"
#include "StyleSheetControl.h"

#include <QDoubleValidator>
#include <QGridLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalMapper>
#include <QTimer>

NumPad::NumPad(QWidget* parent) : QWidget(parent)
{
    createObjects();
    layoutObjects();
    connectObjects();
}

void NumPad::createObjects()
{
    setObjectName(QStringLiteral("WidgetNumPud"));
    m_grid = new QGridLayout(this);
    m_grid->setSpacing(1);
    m_grid->setContentsMargins(4, 4, 4, 4);
    m_validator = new QDoubleValidator(0.0, 1000000.0, 6, this);
    // Standard notation refuses exponents, so "1e6" cannot be typed.
    m_validator->setNotation(QDoubleValidator::StandardNotation);
    // The C locale fixes the dot as decimal separator whatever the system language, matching the
    // dot key and the parsing in value().
    m_validator->setLocale(QLocale::c());
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("NumPudLineEdit"));
    m_edit->setValidator(m_validator);
    m_edit->setPlaceholderText(tr("Enter frequency"));
    m_edit->setFont(font());
    m_edit->setFixedHeight(25);
    // The position in this array is the key's index in m_keys, and layout, sizes and connections
    // rely on it: 0 to 9 digits, 10 the dot, 11 CLR, 12 to 14 units, 15 to 17 the VFO keys.
    const char* texts[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "CLR", "Hz", "kHz", "MHz",
                           "Set to \nVFOA", "Set to \nVFOB", "Set"};
    for (int i = 0; i < 18; ++i) {
        auto* key = new QPushButton(QString::fromLatin1(texts[i]), this);
        key->setObjectName(i <= 10 ? QStringLiteral("ButomNumPud")
                                   : (i <= 14 ? QStringLiteral("ButomNumPud2") : QStringLiteral("ButomNumPud3")));
        // Without a focus policy of their own the keys leave the keyboard focus in the field when
        // pressed.
        key->setFocusPolicy(Qt::NoFocus);
        m_keys << key;
    }
    // The second call decides the size, and m_high must agree with it, because on4K ignores a
    // state equal to m_high.
    applySizes(true);
    applySizes(false);
    m_high = false;
    m_mapper = new QSignalMapper(this);
    // These calls replace the range given to the validator above and set the limits that
    // textChanged and scaleBy check.
    setMinimum(0.0);
    setMaximum(160000000.0);
}

void NumPad::layoutObjects()
{
    m_grid->addWidget(m_edit, 0, 0, 1, 8);
    auto spacer = [this](int w, int h) {
        auto* s = new QWidget(this);
        if (w)
            s->setFixedWidth(w);
        if (h)
            s->setFixedHeight(h);
        return s;
    };
    m_grid->addWidget(spacer(0, 3), 1, 0, 1, 7);
    m_grid->addWidget(spacer(3, 0), 2, 3, 4, 1);
    m_grid->addWidget(spacer(3, 0), 2, 5, 4, 1);
    m_grid->addWidget(m_keys[0], 5, 0, 1, 2);
    // Digits run upwards as on a keyboard's number block: 1 gives row 4, column 0, while 9 gives
    // row 4 - 8 / 3 = 2, column 2.
    for (int d = 1; d <= 9; ++d)
        m_grid->addWidget(m_keys[d], 4 - (d - 1) / 3, (d - 1) % 3);
    m_grid->addWidget(m_keys[10], 5, 2);
    m_grid->addWidget(m_keys[11], 2, 4);
    m_grid->addWidget(m_keys[12], 3, 4);
    m_grid->addWidget(m_keys[13], 4, 4);
    m_grid->addWidget(m_keys[14], 5, 4);
    m_grid->addWidget(m_keys[15], 2, 6, 2, 1);
    m_grid->addWidget(m_keys[16], 4, 6, 2, 1);
    m_grid->addWidget(m_keys[17], 2, 7, 4, 1);
    // The keypad starts with the VFO A and VFO B keys; setVfoABMode(false) swaps in this one.
    m_keys[17]->hide();
    m_edit->setFocus();
}

void NumPad::connectObjects()
{
    CHECKED_CONNECT(m_edit, &QLineEdit::textChanged, this, &NumPad::textChanged);
    // Typing emits both signals and setText or clear only the first; running the slot twice for
    // one edit gives the same result.
    CHECKED_CONNECT(m_edit, &QLineEdit::textEdited, this, &NumPad::textChanged);
    CHECKED_CONNECT(m_keys[11], &QPushButton::clicked, this, &NumPad::clear);
    CHECKED_CONNECT(m_keys[12], &QPushButton::clicked, this, &NumPad::setHz);
    CHECKED_CONNECT(m_keys[13], &QPushButton::clicked, this, &NumPad::setKHz);
    CHECKED_CONNECT(m_keys[14], &QPushButton::clicked, this, &NumPad::setMHz);
    CHECKED_CONNECT(m_keys[15], &QPushButton::clicked, this, &NumPad::setVFOA);
    CHECKED_CONNECT(m_keys[16], &QPushButton::clicked, this, &NumPad::setVFOB);
    CHECKED_CONNECT(m_keys[17], &QPushButton::clicked, this, &NumPad::setVFO);
    for (int i = 0; i <= 10; ++i) {
        CHECKED_CONNECT(m_keys[i], &QPushButton::clicked, m_mapper, qOverload<>(&QSignalMapper::map));
        m_mapper->setMapping(m_keys[i], i);
    }
    CHECKED_CONNECT(m_mapper, &QSignalMapper::mappedInt, this, &NumPad::setNumbers);
    // No text change has been signalled yet, so the empty field's disabled state is set by hand.
    m_keys[15]->setEnabled(false);
    m_keys[16]->setEnabled(false);
    CHECKED_CONNECT(StyleSheetControl::instance(), &StyleSheetControl::switched4kMode, this, &NumPad::on4K);
    CHECKED_CONNECT(StyleSheetControl::instance(), &StyleSheetControl::styleChanged, this,
                    [this]() { QTimer::singleShot(200, this, &NumPad::reinitSize); });
}

// Spanning keys include the grid's 1 pixel spacing: the zero key covers two columns, 2 * 30 + 1 =
// 61, or 2 * 45 + 1 = 91 in the large layout.
void NumPad::applySizes(bool high)
{
    const int unit = high ? 45 : 30;
    setFixedSize(high ? QSize(263, 254) : QSize(183, 163));
    m_edit->setFixedHeight(high ? 37 : 25);
    m_keys[0]->setFixedSize(high ? QSize(91, 45) : QSize(61, 30));
    for (int i = 1; i <= 14; ++i)
        m_keys[i]->setFixedSize(unit, unit);
    m_keys[15]->setFixedSize(high ? QSize(60, 91) : QSize(40, 61));
    m_keys[16]->setFixedSize(high ? QSize(60, 91) : QSize(40, 61));
    m_keys[17]->setFixedSize(high ? QSize(60, 184) : QSize(40, 123));
}

void NumPad::showEvent(QShowEvent* event)
{
    // Shown in a pop-up the keypad takes the keys at once: typed digits and
    // Enter go to the field, not to the pop-up around it.
    QWidget::showEvent(event);
    m_edit->setFocus(Qt::PopupFocusReason);
}

void NumPad::setMinimum(double hz)
{
    m_min = hz;
    m_validator->setBottom(hz);
}

void NumPad::setMaximum(double hz)
{
    m_max = hz;
    m_validator->setTop(hz);
}

void NumPad::setVfoABMode(bool state)
{
    m_keys[15]->setVisible(state);
    m_keys[16]->setVisible(state);
    m_keys[17]->setVisible(!state);
}

void NumPad::retranslate()
{
    m_edit->setPlaceholderText(tr("Enter frequency"));
}

// Replaces a selection or inserts at the cursor. With "125" and the cursor after the 2, id 10
// gives "12.5" with the cursor at 3; a second dot is Invalid and leaves the field untouched.
void NumPad::setNumbers(int id)
{
    // Goes through the validator exactly as typing does.
    const QString character = id == 10 ? QStringLiteral(".") : QString::number(id);
    QString text = m_edit->text();
    int pos = m_edit->cursorPosition();
    if (m_edit->hasSelectedText()) {
        pos = m_edit->selectionStart();
        text.remove(pos, m_edit->selectedText().size());
    }
    text.insert(pos, character);
    // A copy goes to the validator, which takes the position by reference and may change it; pos
    // is still needed below.
    int check = pos + 1;
    if (m_validator->validate(text, check) == QValidator::Invalid)
        return;
    m_edit->setText(text);
    // setText moves the cursor to the end, so it is put back behind the inserted character.
    m_edit->setCursorPosition(pos + 1);
}

void NumPad::clear()
{
    m_edit->clear();
}

double NumPad::value(bool* ok) const
{
    return QLocale::c().toDouble(m_edit->text(), ok);
}

// Text that does not parse, such as an empty field, becomes "0.0".
void NumPad::setHz()
{
    bool ok = false;
    double v = value(&ok);
    if (!ok)
        v = 0.0;
    m_edit->setText(QStringLiteral("%1").arg(v, 0, 'f', 1));
}

// Treats the number as kHz or MHz and writes it back in Hz with one decimal. For 14.2 and a factor
// of 1000000 the field reads "14200000.0"; pressing MHz again would exceed the default maximum, so
// the text stays.
void NumPad::scaleBy(double factor)
{
    bool ok = false;
    double v = value(&ok);
    if (!ok)
        v = 0.0;
    v *= factor;
    if (v >= m_min && v <= m_max)
        m_edit->setText(QStringLiteral("%1").arg(v, 0, 'f', 1));
}

void NumPad::setKHz()
{
    scaleBy(1000.0);
}

void NumPad::setMHz()
{
    scaleBy(1000000.0);
}

// An empty field does not parse, so nothing is emitted. The value is read before the field is
// cleared.
void NumPad::setVFO()
{
    bool ok = false;
    const double v = value(&ok);
    if (!ok)
        return;
    emit changeVFO(v);
    m_edit->clear();
}

void NumPad::setVFOA()
{
    bool ok = false;
    const double v = value(&ok);
    if (!ok)
        return;
    emit changeVFOA(v);
    m_edit->clear();
}

// Clearing the field after the signal runs textChanged with empty text, which disables this key
// until a new value is entered.
void NumPad::setVFOB()
{
    bool ok = false;
    const double v = value(&ok);
    if (!ok)
        return;
    emit changeVFOB(v);
    m_edit->clear();
}

// The range is checked here as well because the validator lets intermediate input stand, which can
// be outside the limits.
void NumPad::textChanged(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    const bool enable = ok && v >= m_min && v <= m_max;
    m_keys[15]->setEnabled(enable);
    m_keys[16]->setEnabled(enable);
}

void NumPad::on4K(bool state)
{
    if (state == m_high)
        return;
    m_high = state;
    applySizes(state);
}

// Switches to the other size and back, since on4K would return at once for the current state.
// m_high ends as it began.
void NumPad::reinitSize()
{
    const bool mode = m_high;
    on4K(!mode);
    on4K(mode);
}
