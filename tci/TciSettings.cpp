/*
 * Ties the widgets of the options page to signals and accessors, with the widgets themselves
 * holding the values. A setter writes into its box, and the box's change signal then emits the
 * page's own signal, so a user's edit and a call from the program take the same path. Setting a
 * value the box already shows emits nothing, which ends an echo between the page and whoever
 * listens to it. Speed steps are the exception: they cut that path while the box changes.
 */
#include "TciSettings.h"

#include <QEvent>

#include "ui_TciSettings.h"

#include <QTextDocument>

#include <climits>

namespace {

// Spin box values are ints; a larger unsigned request is the top of any range.
int toSpin(uint value)
{
    // 3000000000 gives 2147483647 here, where a plain cast would turn it negative and land at the
    // bottom of the box's range. setValue() then limits the result to the box's own maximum.
    return value > static_cast<uint>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

} // namespace

void TciSettings::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
    QWidget::changeEvent(event);
}

TciSettings::TciSettings(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TciSettings>())
{
    // Creates the widgets, so it comes before any use of ui; the connections follow it, so values
    // set during the set-up emit nothing from this page.
    ui->setupUi(this);
    ui->tbLog->document()->setMaximumBlockCount(MaxLogLines);
    ui->tbLog->hide();
    ui->pbClear->hide();

    // Runs on a change of the check state, by the user or through open() and close(); a second
    // open() in a row emits nothing.
    connect(ui->chbEnable, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked)
            emit opened();
        else
            emit closed();
    });
    connect(ui->sbPort, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int value) { emit portChanged(static_cast<ushort>(value)); });
    connectSpeed();
    connect(ui->sbCwDotLength, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int value) { emit macrosDotLengthChanged(static_cast<uint>(value)); });
    connect(ui->sbCwDashLength, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int value) { emit macrosDashLengthChanged(static_cast<uint>(value)); });
    connect(ui->sbCwDashDotPause, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int value) { emit macrosDashDotPauseLengthChanged(static_cast<uint>(value)); });
    connect(ui->sbCwPause, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int value) { emit macrosPauseLengthChanged(static_cast<uint>(value)); });
    connect(ui->sbCwDelayBefore, qOverload<int>(&QSpinBox::valueChanged), this,
            [this](int value) { emit macrosDelayBeforeChanged(static_cast<uint>(value)); });
}

// Defaulted here because unique_ptr needs the complete Ui::TciSettings to delete it, and the
// header only declares that class.
TciSettings::~TciSettings() = default;

void TciSettings::connectSpeed()
{
    // The handle is kept so that stepSpeed() can cut this one connection and leave other listeners
    // of the box alone.
    m_speedConnection = connect(ui->sbCwWpm, qOverload<int>(&QSpinBox::valueChanged), this,
                                [this](int value) { emit macrosSpeedChanged(static_cast<uint>(value)); });
}

void TciSettings::open()
{
    ui->chbEnable->setChecked(true);
}

void TciSettings::close()
{
    ui->chbEnable->setChecked(false);
}

bool TciSettings::isOpen() const
{
    return ui->chbEnable->isChecked();
}

void TciSettings::setPort(ushort port)
{
    ui->sbPort->setValue(port);
}

ushort TciSettings::port() const
{
    return static_cast<ushort>(ui->sbPort->value());
}

unsigned int TciSettings::macrosSpeed() const
{
    return static_cast<unsigned int>(ui->sbCwWpm->value());
}

unsigned int TciSettings::macrosDotLength() const
{
    return static_cast<unsigned int>(ui->sbCwDotLength->value());
}

unsigned int TciSettings::macrosDashLength() const
{
    return static_cast<unsigned int>(ui->sbCwDashLength->value());
}

unsigned int TciSettings::macrosDashDotPauseLength() const
{
    return static_cast<unsigned int>(ui->sbCwDashDotPause->value());
}

unsigned int TciSettings::macrosPauseLength() const
{
    return static_cast<unsigned int>(ui->sbCwPause->value());
}

unsigned int TciSettings::macrosDelayBefore() const
{
    return static_cast<unsigned int>(ui->sbCwDelayBefore->value());
}

int TciSettings::logLines() const
{
    const QTextDocument* document = ui->tbLog->document();
    // An empty log is one empty block.
    return document->isEmpty() ? 0 : document->blockCount();
}

void TciSettings::addLog(const QString& text)
{
    if (ui->chbLog->isChecked())
        ui->tbLog->append(text);
}

void TciSettings::setMacrosSpeed(uint wpm)
{
    ui->sbCwWpm->setValue(toSpin(wpm));
}

void TciSettings::stepSpeed(int step)
{
    disconnect(m_speedConnection);
    // Added in 64 bits, since the step may be as large as INT_MAX: 30 + 2147483647 would overflow
    // an int. The sum is bounded back to int, then by the box to its range.
    const qint64 value = static_cast<qint64>(ui->sbCwWpm->value()) + step;
    ui->sbCwWpm->setValue(static_cast<int>(qBound<qint64>(INT_MIN, value, INT_MAX)));
    connectSpeed();
}

void TciSettings::setMacrosSpeedUp(uint wpm)
{
    stepSpeed(toSpin(wpm));
}

void TciSettings::setMacrosSpeedDown(uint wpm)
{
    // toSpin() returns 0 to INT_MAX, so the negation cannot overflow.
    stepSpeed(-toSpin(wpm));
}

void TciSettings::setMacrosDotLength(uint procent)
{
    ui->sbCwDotLength->setValue(toSpin(procent));
}

void TciSettings::setMacrosDashLength(uint procent)
{
    ui->sbCwDashLength->setValue(toSpin(procent));
}

void TciSettings::setMacrosDashDotPauseLength(uint procent)
{
    ui->sbCwDashDotPause->setValue(toSpin(procent));
}

void TciSettings::setMacrosPauseLength(uint procent)
{
    ui->sbCwPause->setValue(toSpin(procent));
}

void TciSettings::setMacrosDelayBefore(uint ms)
{
    ui->sbCwDelayBefore->setValue(toSpin(ms));
}
