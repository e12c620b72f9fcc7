#include "PultexOptions.h"

#include <QSettings>
#include <QSignalMapper>
#include <QTimer>

namespace {

constexpr int DialReleaseMs = 50;
const char* const Group = "Options";

struct Step
{
    const char* key;
    QSpinBox* Ui_PultexOptions::*box;
    int settingsDefault;
};

// In the order they are written and read.
const Step steps[] = {
    {"Volume", &Ui_PultexOptions::sbVolumeStep, 1},
    {"MicGain", &Ui_PultexOptions::sbMicGainStep, 1},
    {"Sql", &Ui_PultexOptions::sbSqlStep, 1},
    {"FilterHigh", &Ui_PultexOptions::sbFilterHighStep, 10},
    {"FilterLow", &Ui_PultexOptions::sbFilterLowStep, 10},
    {"FilterWidth", &Ui_PultexOptions::sbFilterWidthStep, 10},
    {"FilterShift", &Ui_PultexOptions::sbFilterShiftStep, 10},
    {"Drive", &Ui_PultexOptions::sbDriveStep, 1},
    {"RfGain", &Ui_PultexOptions::sbRfGainStep, 1},
};

struct Box
{
    const char* key;
    QCheckBox* Ui_PultexOptions::*box;
};

const Box firstBoxes[] = {
    {"UseIF", &Ui_PultexOptions::chbUseIf},         {"UseIFasRit", &Ui_PultexOptions::chbUseIf_Rit},
    {"UseIFasXit", &Ui_PultexOptions::chbUseIf_Xit}, {"VfoB", &Ui_PultexOptions::chbVfoB},
    {"KeyLed", &Ui_PultexOptions::chbKeyLed},        {"EncLed", &Ui_PultexOptions::chbEncoderLed},
};

const Box tuneBoxes[] = {
    {"AdaptiveTune", &Ui_PultexOptions::chbAdaptive},
    {"FineTune", &Ui_PultexOptions::chbFine},
    {"Enable", &Ui_PultexOptions::chbEnable},
};

// The stored value as an integer, when it is one.
bool storedInt(QSettings* s, const char* key, int* value)
{
    const QVariant v = s->value(QLatin1String(key));
    if (!v.isValid())
        return false;
    bool ok = false;
    *value = v.toInt(&ok);
    return ok;
}

// A stored index of a combo box: `fallback` (or nothing when negative) for
// a missing value, one that is no number, negative or not below the count.
void readIndex(QSettings* s, const char* key, QComboBox* box, int fallback)
{
    int index = 0;
    if (!storedInt(s, key, &index) || index < 0 || index >= box->count()) {
        if (fallback < 0)
            return;
        index = fallback;
    }
    box->setCurrentIndex(index);
}

void readBox(QSettings* s, const char* key, QCheckBox* box, bool profile)
{
    box->setChecked(s->value(QLatin1String(key), profile ? box->isChecked() : false).toBool());
}

} // namespace

PultexOptions::PultexOptions(QWidget* parent) : QWidget(parent), m_mapper(new QSignalMapper(this))
{
    ui.setupUi(this);
    for (int dial = 0; dial < 4; ++dial) {
        auto* timer = new QTimer;
        // A button is let go DialReleaseMs after the last step, not at a
        // coarse timer's rounding of it.
        timer->setTimerType(Qt::PreciseTimer);
        m_timers << timer;
        connect(timer, &QTimer::timeout, m_mapper, qOverload<>(&QSignalMapper::map));
        m_mapper->setMapping(timer, dial);
    }
    connect(m_mapper, &QSignalMapper::mappedInt, this, &PultexOptions::unpressDial1);
    connect(ui.chbKeyLed, &QCheckBox::toggled, this, &PultexOptions::setLedKey);
    connect(ui.chbEncoderLed, &QCheckBox::toggled, this, &PultexOptions::setLedEncoder);
}

PultexOptions::~PultexOptions()
{
    qDeleteAll(m_timers);
}

QPushButton* PultexOptions::dialButton(int dial) const
{
    switch (dial) {
    case 1: return ui.pbDial1;
    case 2: return ui.pbDial2;
    case 3: return ui.pbDial3;
    default: return nullptr;
    }
}

void PultexOptions::pDial1Changed(unsigned int dial, int value)
{
    Q_UNUSED(value)
    QPushButton* button = dial <= 3 ? dialButton(int(dial)) : nullptr;
    if (!button)
        return;
    QTimer* timer = m_timers.at(int(dial));
    button->setCheckable(true);
    button->setChecked(true);
    if (timer->isActive())
        timer->stop();
    timer->start(DialReleaseMs);
}

void PultexOptions::unpressDial1(int value)
{
    QPushButton* button = dialButton(value);
    if (!button)
        return;
    button->setChecked(false);
    button->setCheckable(false);
    m_timers.at(value)->stop();
}

void PultexOptions::retranslate()
{
    const int device = ui.cbDevice->currentIndex();
    const int receiver = ui.cbReceiver->currentIndex();
    ui.retranslateUi(this);
    ui.cbDevice->setCurrentIndex(device);
    ui.cbReceiver->setCurrentIndex(receiver);
}

void PultexOptions::write(QSettings* s)
{
    s->beginGroup(QLatin1String(Group));
    for (const Box& b : firstBoxes)
        s->setValue(QLatin1String(b.key), (ui.*b.box)->isChecked());
    for (const Step& step : steps)
        s->setValue(QLatin1String(step.key), (ui.*step.box)->value());
    s->setValue(QStringLiteral("Receiver"), ui.cbReceiver->currentIndex());
    for (const Box& b : tuneBoxes)
        s->setValue(QLatin1String(b.key), (ui.*b.box)->isChecked());
    s->setValue(QStringLiteral("PttTransferMode"), ui.cbPttTransfer->currentIndex());
    s->setValue(QStringLiteral("PttComName"), ui.cbPortName->currentText().toUtf8());
    s->setValue(QStringLiteral("PttComEnable"), ui.chbEnableComPort->isChecked());
    s->setValue(QStringLiteral("PttTransferDtr"), ui.chbDTR->isChecked());
    s->setValue(QStringLiteral("PttTransferRts"), ui.chbRTS->isChecked());
    s->endGroup();
}

void PultexOptions::read(QSettings* s, bool profile)
{
    s->beginGroup(QLatin1String(Group));
    for (const Box& b : firstBoxes)
        readBox(s, b.key, ui.*b.box, profile);
    for (const Step& step : steps) {
        QSpinBox* box = ui.*step.box;
        int value = 0;
        if (storedInt(s, step.key, &value) && value >= box->minimum() && value <= box->maximum())
            box->setValue(value);
        else if (!profile)
            box->setValue(step.settingsDefault);
    }
    readIndex(s, "Receiver", ui.cbReceiver, profile ? -1 : 0);
    for (const Box& b : tuneBoxes)
        readBox(s, b.key, ui.*b.box, profile);
    readIndex(s, "PttTransferMode", ui.cbPttTransfer, profile ? -1 : 0);
    auto readPortName = [&] {
        const QVariant v = s->value(QStringLiteral("PttComName"));
        if (!v.isValid())
            return;
        QByteArray bytes = v.toByteArray();
        const int zero = bytes.indexOf('\0');
        if (zero >= 0)
            bytes.truncate(zero);
        const int index = ui.cbPortName->findText(QString::fromUtf8(bytes), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            ui.cbPortName->setCurrentIndex(index);
    };
    if (profile)
        readPortName();
    readBox(s, "PttTransferRts", ui.chbRTS, profile);
    readBox(s, "PttTransferDtr", ui.chbDTR, profile);
    if (!profile)
        readPortName();
    // Last: enabling opens the port with the name and lines just read.
    readBox(s, "PttComEnable", ui.chbEnableComPort, profile);
    s->endGroup();
}

void PultexOptions::writeSettings(QSettings* settings)
{
    write(settings);
}

void PultexOptions::readSettings(QSettings* settings)
{
    read(settings, false);
}

void PultexOptions::writeProfile(QSettings* settings)
{
    write(settings);
}

void PultexOptions::readProfile(QSettings* settings)
{
    read(settings, true);
}
