/*
 * Turns the numbered states of a firmware run into what the user sees: a status line, a progress
 * bar and an error box. setState is the entry point and picks a busy bar, a bar from 0 to 100, an
 * information message or showError. setReason and setRetryable only store a value that the next
 * error uses up, so they must arrive before the failing state. showError resets both, then either
 * emits retry or hides the dialog.
 */
#include "Control/Updater2/FirmwareUpdateGui.h"

#include "Control/Updater2/FirmwareUpdater.h"

#include "DeviceMessage.h"

#include "ui_FirmwareUpdateGui.h"

#include <QIcon>
#include <QMessageBox>

FirmwareUpdateGui::FirmwareUpdateGui(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::FirmwareUpdateGui>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    setWindowTitle(QStringLiteral("Firmware updating"));
    setWindowIcon(QIcon(QStringLiteral(":/Kelyx2/chip.png")));
}

FirmwareUpdateGui::~FirmwareUpdateGui() = default;

// Several failures share one sentence, since a reason set beforehand carries the detail. An empty
// result marks a state that is no error, which setState relies on to open no box.
QString FirmwareUpdateGui::errorText(int state)
{
    switch (state) {
    case FirmwareUpdater::PortError:
        return QStringLiteral("Can not open port.");
    case FirmwareUpdater::BootLoaderError:
        return QStringLiteral("Can not go into bootloader mode.");
    case FirmwareUpdater::EraseError:
    case FirmwareUpdater::ImageError:
    case FirmwareUpdater::ImageTooLarge:
    case FirmwareUpdater::Unused11:
    case FirmwareUpdater::WriteError:
        return QStringLiteral("Can not firmware update for Kalyx2.");
    case FirmwareUpdater::KeyMissing:
        return QStringLiteral("The firmware key file is not set or not valid.");
    case FirmwareUpdater::NoDeviceInfo:
        return QStringLiteral("Can not connect to Kalyx2!");
    default:
        return QString();
    }
}

void FirmwareUpdateGui::showBusy(const QString& status)
{
    show();
    ui->lbStatus->setText(status);
    // A range of 0 to 0 puts QProgressBar into its busy animation, as these steps report no
    // percentage.
    ui->progressBar->setRange(0, 0);
    ui->progressBar->setValue(0);
}

void FirmwareUpdateGui::showStep(const QString& status)
{
    show();
    ui->lbStatus->setText(status);
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(0);
}

void FirmwareUpdateGui::showError(const QString& informative)
{
    DeviceMessage::Message box;
    box.icon = QMessageBox::Critical;
    box.text = QStringLiteral("Firmware update error!");
    box.informativeText = m_reason.isEmpty() ? informative : informative + QStringLiteral("\n\n") + m_reason;
    box.buttons = m_retryable ? QMessageBox::Retry | QMessageBox::Cancel : QMessageBox::Ok;
    box.defaultButton = m_retryable ? QMessageBox::Retry : QMessageBox::Ok;
    box.minimumWidth = 400;
    // Both values are reset before the box opens, so whatever is stored while it is open counts
    // for the next error. The local copy keeps the answer for this one.
    m_reason.clear();
    const bool retryable = m_retryable;
    m_retryable = true;
    // Choosing Retry leaves the dialog visible for the run that follows; another answer hides it.
    if (DeviceMessage::show(this, box) == QMessageBox::Retry && retryable)
        emit retry();
    else
        hide();
}

void FirmwareUpdateGui::setReason(const QString& text)
{
    m_reason = text;
}

void FirmwareUpdateGui::setRetryable(bool retryable)
{
    m_retryable = retryable;
}

void FirmwareUpdateGui::setState(int state)
{
    if (state == FirmwareUpdater::Started) {
        m_reason.clear(); // a new run
        m_retryable = true;
    }
    switch (state) {
    case FirmwareUpdater::Started:
    case FirmwareUpdater::SwitchingToBoot:
    case FirmwareUpdater::Erasing:
        showBusy(QStringLiteral("Connection"));
        break;
    case FirmwareUpdater::Writing:
        showStep(QStringLiteral("Executing step 1"));
        break;
    case FirmwareUpdater::Unused4:
        showStep(QStringLiteral("Executing step 2"));
        break;
    case FirmwareUpdater::Resetting:
        show();
        ui->lbStatus->setText(QStringLiteral("Reset"));
        ui->progressBar->setRange(0, 0);
        break;
    case FirmwareUpdater::Done:
        hide();
        break;
    case FirmwareUpdater::UpToDate:
        hide();
        DeviceMessage::information(this, QStringLiteral("Firmware is up to date."));
        break;
    default: {
        const QString text = errorText(state);
        // A number without an error text leaves the dialog as it is.
        if (!text.isEmpty())
            showError(text);
        break;
    }
    }
}

void FirmwareUpdateGui::setProgress(int percent)
{
    ui->progressBar->setValue(percent);
}
