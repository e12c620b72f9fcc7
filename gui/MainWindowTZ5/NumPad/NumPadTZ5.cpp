/*
 * Drives a frequency keypad whose widgets live in a host form and are found there by object name.
 * Digit keys go through a signal mapper into the line edit, and unit keys rewrite the text as a
 * multiplied number. Each text change decides whether the two VFO buttons are enabled. Accepting
 * an entry checks the range again, emits the value and empties the field.
 */
#include "NumPadTZ5.h"

#include "CheckedConnect.h"

#include <QApplication>
#include <QDoubleValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalMapper>

namespace {

// The keys in the order of NumPudButtons.
const char* const kButtons[] = {"pbNum0", "pbNum1", "pbNum2", "pbNum3", "pbNum4", "pbNum5",
                                "pbNum6", "pbNum7", "pbNum8", "pbNum9", "pbNumPoint", "pbNumClr",
                                "pbNumHz", "pbNumkHz", "pbNumMHz", "pbNumSetA", "pbNumSetB"};

} // namespace

NumPadTZ5::NumPadTZ5(QWidget* host, QObject* parent)
    : QObject(parent)
{
    initialize(host);
}

void NumPadTZ5::initialize(QWidget* host)
{
    // Created first because setMinimum() and setMaximum() below write to it; they also replace the
    // range given here.
    m_validator = new QDoubleValidator(0.0, 1000000.0, 6, this);
    m_validator->setNotation(QDoubleValidator::StandardNotation);
    m_edit = host ? host->findChild<QLineEdit*>(QStringLiteral("leFrequencyScale")) : nullptr;
    Q_CHECK_PTR(m_edit);
    m_edit->setValidator(m_validator);
    for (const char* name : kButtons) {
        auto* button = host->findChild<QPushButton*>(QString::fromLatin1(name));
        Q_CHECK_PTR(button);
        // Appended in table order, which is what lets m_buttons be indexed by NumPudButtons.
        m_buttons.append(button);
    }
    m_mapper = new QSignalMapper(this);
    setMinimum(0.0);
    setMaximum(160000000.0);

    CHECKED_CONNECT(m_edit, SIGNAL(textChanged(QString)), this, SLOT(textChanged(QString)));
    // Typing emits both signals and setText() only textChanged. The slot just recomputes the
    // button state, so a second run changes nothing.
    CHECKED_CONNECT(m_edit, SIGNAL(textEdited(QString)), this, SLOT(textChanged(QString)));
    CHECKED_CONNECT(m_buttons.at(NumClr), SIGNAL(clicked()), this, SLOT(clear()));
    CHECKED_CONNECT(m_buttons.at(NumHz), SIGNAL(clicked()), this, SLOT(setHz()));
    CHECKED_CONNECT(m_buttons.at(NumKHz), SIGNAL(clicked()), this, SLOT(setKHz()));
    CHECKED_CONNECT(m_buttons.at(NumMHz), SIGNAL(clicked()), this, SLOT(setMHz()));
    CHECKED_CONNECT(m_buttons.at(NumSetA), SIGNAL(clicked()), this, SLOT(setVFOA()));
    CHECKED_CONNECT(m_buttons.at(NumSetB), SIGNAL(clicked()), this, SLOT(setVFOB()));
    // Relies on Num0 to NumPoint being consecutive and on each digit's enum value being the digit
    // itself, as setNumbers() prints it.
    for (int k = Num0; k <= NumPoint; ++k) {
        CHECKED_CONNECT(m_buttons.at(k), SIGNAL(clicked()), m_mapper, SLOT(map()));
        m_mapper->setMapping(m_buttons.at(k), k);
    }
    CHECKED_CONNECT(m_mapper, SIGNAL(mapped(int)), this, SLOT(setNumbers(int)));
    m_buttons.at(NumSetA)->setEnabled(false);
    m_buttons.at(NumSetB)->setEnabled(false);
}

void NumPadTZ5::setMinimum(double value)
{
    // The limit is kept twice: the member serves the checks in code, the validator restricts
    // typing.
    m_minimum = value;
    m_validator->setBottom(value);
}

void NumPadTZ5::setMaximum(double value)
{
    m_maximum = value;
    m_validator->setTop(value);
}

void NumPadTZ5::retranslate() {}

void NumPadTZ5::click(NumPudButtons button)
{
    // Pressing the real button sends panel keys down the same path as mouse clicks. Unit, clear
    // and VFO keys are refused.
    if (button >= Num0 && button <= NumPoint)
        m_buttons.at(button)->click();
}

void NumPadTZ5::backspace()
{
    // Posted events let the line edit apply its own cursor and selection rules. The text is still
    // unchanged on return, and the event queue owns and deletes both events.
    QApplication::postEvent(m_edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QString(), false, 1));
    QApplication::postEvent(m_edit, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Backspace, Qt::NoModifier, QString(), false, 1));
}

void NumPadTZ5::setFocus() { m_edit->setFocus(Qt::OtherFocusReason); }

void NumPadTZ5::clear()
{
    m_edit->clear();
    setFocus();
}

void NumPadTZ5::setNumbers(int id)
{
    m_edit->insert(id == NumPoint ? QStringLiteral(".") : QString::number(id));
    setFocus();
}

void NumPadTZ5::scaleBy(double factor, bool testRange)
{
    // With 14.2 in the field, MHz gives 14200000.0. A result out of range leaves the text as it
    // was, for example 200 MHz against the maximum of 160000000. Unreadable or empty text counts
    // as 0.
    const double value = m_edit->text().toDouble() * factor;
    if (!testRange || (m_minimum <= value && value <= m_maximum))
        m_edit->setText(QStringLiteral("%1").arg(value, 0, 'f', 1));
    setFocus();
}

void NumPadTZ5::setHz() { scaleBy(1.0, false); }

void NumPadTZ5::setKHz() { scaleBy(1000.0, true); }

void NumPadTZ5::setMHz() { scaleBy(1000000.0, true); }

bool NumPadTZ5::valueInRange(double* value) const
{
    // Both limits are included. Empty text fails the conversion, so it is rejected although 0 is
    // within the default range.
    bool ok = false;
    *value = m_edit->text().toDouble(&ok);
    return ok && m_minimum <= *value && *value <= m_maximum;
}

void NumPadTZ5::setVFOA()
{
    double value = 0.0;
    // Checked again because the front panel calls this without the button. The number goes out as
    // it stands, so 7.1 without a unit key is sent as 7.1. A rejected entry stays for correction.
    if (valueInRange(&value)) {
        emit changeVFOA(value);
        m_edit->clear();
    }
    setFocus();
}

void NumPadTZ5::setVFOB()
{
    double value = 0.0;
    if (valueInRange(&value)) {
        emit changeVFOB(value);
        m_edit->clear();
    }
    setFocus();
}

void NumPadTZ5::setVFO()
{
    double value = 0.0;
    if (valueInRange(&value)) {
        emit changeVFO(value);
        m_edit->clear();
    }
    setFocus();
}

void NumPadTZ5::textChanged(QString text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Same test as valueInRange(): 7100000 enables both buttons, 170000000 or an empty field
    // disables them.
    const bool enable = ok && m_minimum <= value && value <= m_maximum;
    m_buttons.at(NumSetA)->setEnabled(enable);
    m_buttons.at(NumSetB)->setEnabled(enable);
}
