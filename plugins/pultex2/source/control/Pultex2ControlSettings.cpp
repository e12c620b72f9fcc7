// The controller's options in the group "Pultex2" of the settings file.

#include "Pultex2Control.h"

#include "ui_Pultex2Options.h"

#include <QAction>
#include <QPushButton>
#include <QSettings>

#include <stdexcept>

namespace {

using zq::pageButtonCount;
using zq::dialCount;

// Has to stay equal to ButtonFunctionCount - 1 in Pultex2Functions.h. A function added to the enum
// without raising this would be saved but skipped on the next read.
constexpr int lastButtonFunction = 62;
// The same bound for the dials, DialFunctionCount - 1.
constexpr int lastDialFunction = 13;

// qFatal ends the program, so both callers use the pointer without a further test.
void requireSettings(QSettings* settings)
{
    if (settings == nullptr)
        qFatal("source/control/Pultex2Control: settings != nullptr");
}

} // namespace

// Takes the checks, numbers and port name from the page's widgets, but the button and dial
// functions from the dispatcher, which holds what is really attached.
void Pultex2Control::writeSettings(QSettings* settings)
{
    requireSettings(settings);
    settings->beginGroup(QStringLiteral("Pultex2"));
    settings->setValue(QStringLiteral("Enable"), ui->chbEnable->isChecked());
    settings->setValue(QStringLiteral("UseIF"), ui->chbUseIf->isChecked());
    settings->setValue(QStringLiteral("UseIFasRIT"), ui->chbUseIf_Rit->isChecked());
    settings->setValue(QStringLiteral("UseIFasXIT"), ui->chbUseIf_Xit->isChecked());
    settings->setValue(QStringLiteral("EnableVFOB"), ui->chbVfoB->isChecked());
    settings->setValue(QStringLiteral("KeyLed"), ui->chbKeyLed->isChecked());
    settings->setValue(QStringLiteral("EncoderLed"), ui->chbEncoderLed->isChecked());
    settings->setValue(QStringLiteral("SoundOut"), ui->chbSoundOut->isChecked());
    settings->setValue(QStringLiteral("Adaptive"), ui->chbAdaptive->isChecked());
    settings->setValue(QStringLiteral("Fine"), ui->chbFine->isChecked());
    // Saved as a position in the list, so reordering the entries of cbPttTransfer would change the
    // meaning of existing settings.
    settings->setValue(QStringLiteral("PttTransfer"), ui->cbPttTransfer->currentIndex());
    settings->setValue(QStringLiteral("SerialPortEnable"), ui->chbEnableComPort->isChecked());
    settings->setValue(QStringLiteral("SerialPortDtr"), ui->chbDTR->isChecked());
    settings->setValue(QStringLiteral("SerialPortRts"), ui->chbRTS->isChecked());
    // Saved by name, not by position, because the list of ports can differ at the next start. The
    // UTF-8 bytes are turned back with fromUtf8 in readSettings.
    settings->setValue(QStringLiteral("SerialPortName"), ui->cbPortName->currentText().toUtf8());
    settings->setValue(QStringLiteral("VoxThreshold"), ui->sbVoxThreshold->value());
    settings->setValue(QStringLiteral("MonEnable"), ui->chbMonEnable->isChecked());
    settings->setValue(QStringLiteral("MonInTx"), ui->chbMonInTX->isChecked());
    settings->setValue(QStringLiteral("LpfEnable"), ui->chbLowpass->isChecked());
    settings->setValue(QStringLiteral("LpfFreq"), ui->sbLpf->value());
    settings->setValue(QStringLiteral("NoiseGateEnable"), ui->chbNoiseGate->isChecked());
    settings->setValue(QStringLiteral("NoiseGateThreshold"), ui->sbNoiseGateThreshold->value());
    settings->setValue(QStringLiteral("CompressorEnable"), ui->chbCompressor->isChecked());
    settings->setValue(QStringLiteral("CompressorRatio"), ui->sbCompressorRatio->value());
    settings->setValue(QStringLiteral("CompressorThreshold"), ui->sbCompressorThreshold->value());
    settings->setValue(QStringLiteral("AgcEnable"), ui->chbAgc->isChecked());
    settings->setValue(QStringLiteral("AgcGain"), ui->sbAgcGain->value());
    // Keys count from 0 while the widgets count from 1: "Button0" belongs to pbFunc1 and
    // "Button16" to pbFunc17.
    for (int n = 0; n < pageButtonCount; ++n)
        settings->setValue(QStringLiteral("Button%1").arg(n),
                           uint(command.indexFunctionOf(Pultex2::Buttons(n))));
    for (int n = 0; n < dialCount; ++n)
        settings->setValue(QStringLiteral("Dial%1").arg(n), uint(command.indexFunctionOf(Pultex2::Knobs(n))));
    settings->endGroup();
}

// Restores by setting the widgets, so whatever is connected to their change signals runs during
// the read. A widget that already holds the saved value sends no such signal.
void Pultex2Control::readSettings(QSettings* settings)
{
    requireSettings(settings);
    settings->beginGroup(QStringLiteral("Pultex2"));

    for (int n = 0; n < pageButtonCount; ++n) {
        // A missing key or text that is no number gives 0, which is Unused, so that button loses
        // its function rather than keeping it.
        const int f = settings->value(QStringLiteral("Button%1").arg(n), 0).toInt();
        // A number outside 0..62, say 63 from another settings file, leaves the button untouched.
        // The test also guards the caption lists below, since QStringList::at does not throw on a
        // bad index.
        if (f < 0 || f > lastButtonFunction)
            continue;
        try {
            // The vectors' at() throws when this button's menu has no such action, which ends the
            // work on this button before its caption or function changes. setChecked does not emit
            // triggered, so the function is attached explicitly below.
            buttonActions.at(std::size_t(n)).at(std::size_t(f))->setChecked(true);
            QPushButton* button = findChild<QPushButton*>(QStringLiteral("pbFunc%1").arg(n + 1));
            if (!button)
                continue;
            button->setText(buttonShortNames.at(f));
            button->setToolTip(buttonNames.at(f));
            command.attach(n, zq::FUNCTION_BUTTON(f));
        } catch (const std::out_of_range&) {
            // That button stays as it was.
        }
    }
    for (int n = 0; n < dialCount; ++n) {
        const int f = settings->value(QStringLiteral("Dial%1").arg(n), 0).toInt();
        if (f < 0 || f > lastDialFunction)
            continue;
        try {
            const QList<QAction*> actions = dialGroups.at(n)->actions();
            // QList::at does not throw, so a group with fewer actions than the saved number needs
            // this test; the catch below would not help.
            if (f >= actions.size())
                continue;
            actions.at(f)->setChecked(true);
            QPushButton* button = dials.at(std::size_t(n));
            button->setText(dialShortNames.at(f));
            button->setToolTip(dialNames.at(f));
            command.attach(n, zq::FUNCTION_DIAL(f));
        } catch (const std::out_of_range&) {
        }
    }

    const std::pair<const char*, QCheckBox*> boxes[] = {
        {"Enable", ui->chbEnable},          {"UseIF", ui->chbUseIf},
        {"UseIFasRIT", ui->chbUseIf_Rit},   {"UseIFasXIT", ui->chbUseIf_Xit},
        {"EnableVFOB", ui->chbVfoB},        {"KeyLed", ui->chbKeyLed},
        {"EncoderLed", ui->chbEncoderLed},  {"SoundOut", ui->chbSoundOut},
        {"Adaptive", ui->chbAdaptive},      {"Fine", ui->chbFine},
    };
    for (const auto& [key, box] : boxes) {
        // qstrcmp gives 0 for equal text, so SoundOut alone starts ticked when its key is missing.
        const bool fallback = qstrcmp(key, "SoundOut") == 0;
        box->setChecked(settings->value(QLatin1String(key), fallback).toBool());
    }

    const int transfer = settings->value(QStringLiteral("PttTransfer"), 0).toInt();
    if (transfer >= 0 && transfer < ui->cbPttTransfer->count())
        ui->cbPttTransfer->setCurrentIndex(transfer);

    const QByteArray port = settings->value(QStringLiteral("SerialPortName")).toByteArray();
    if (!port.isEmpty()) {
        // A saved port that is not in the list now gives -1, and the current selection stays.
        const int i = ui->cbPortName->findText(QString::fromUtf8(port), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i >= 0)
            ui->cbPortName->setCurrentIndex(i);
    }
    ui->chbDTR->setChecked(settings->value(QStringLiteral("SerialPortDtr"), false).toBool());
    ui->chbRTS->setChecked(settings->value(QStringLiteral("SerialPortRts"), false).toBool());
    // Ticked after the port name, DTR and RTS are in place, so that a handler of this box finds
    // them restored.
    ui->chbEnableComPort->setChecked(settings->value(QStringLiteral("SerialPortEnable"), false).toBool());

    // The box's own value is the fallback, so a missing key changes nothing; a number outside the
    // box's range is clamped by the box.
    ui->sbVoxThreshold->setValue(settings->value(QStringLiteral("VoxThreshold"), ui->sbVoxThreshold->value()).toInt());

    const std::pair<const char*, QCheckBox*> processing[] = {
        {"MonEnable", ui->chbMonEnable},       {"MonInTx", ui->chbMonInTX},
        {"LpfEnable", ui->chbLowpass},         {"NoiseGateEnable", ui->chbNoiseGate},
        {"CompressorEnable", ui->chbCompressor}, {"AgcEnable", ui->chbAgc},
    };
    for (const auto& [key, box] : processing)
        box->setChecked(settings->value(QLatin1String(key), false).toBool());

    ui->sbLpf->setValue(settings->value(QStringLiteral("LpfFreq"), ui->sbLpf->value()).toInt());
    ui->sbNoiseGateThreshold->setValue(
        settings->value(QStringLiteral("NoiseGateThreshold"), ui->sbNoiseGateThreshold->value()).toInt());
    // Read as a double, unlike its neighbours, because a ratio such as 2.5 would lose its fraction
    // as an integer.
    ui->sbCompressorRatio->setValue(
        settings->value(QStringLiteral("CompressorRatio"), ui->sbCompressorRatio->value()).toDouble());
    ui->sbCompressorThreshold->setValue(
        settings->value(QStringLiteral("CompressorThreshold"), ui->sbCompressorThreshold->value()).toInt());
    ui->sbAgcGain->setValue(settings->value(QStringLiteral("AgcGain"), ui->sbAgcGain->value()).toInt());

    // Reached on every normal path, as the loops above only continue and catch their own
    // out_of_range. Without it the caller's next keys would be looked up inside "Pultex2".
    settings->endGroup();
}
