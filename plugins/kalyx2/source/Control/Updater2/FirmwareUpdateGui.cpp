#include "Control/Updater2/FirmwareUpdateGui.h"

#include "Control/Updater2/FirmwareUpdater.h"

#include "ui_FirmwareUpdateGui.h"

#include <QGridLayout>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace {

// QMessageBox sizes itself to its texts; a spacer across its grid keeps the
// box at least `width` pixels wide.
void setBoxMinimumWidth(QMessageBox& box, int width)
{
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

} // namespace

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
    auto* box = new QMessageBox;
    box->setText(QStringLiteral("Firmware update error!"));
    box->setInformativeText(informative);
    box->setIcon(QMessageBox::Critical);
    box->setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Retry);
    setBoxMinimumWidth(*box, 400);
    const int answer = box->exec();
    box->deleteLater();
    if (answer == QMessageBox::Retry)
        emit retry();
    else
        hide();
}

void FirmwareUpdateGui::setState(int state)
{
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
    case FirmwareUpdater::UpToDate: {
        hide();
        QMessageBox box(QMessageBox::Information, QStringLiteral("Tarvos2"),
                        QStringLiteral("Firmware is up to date."), QMessageBox::Ok);
        box.exec();
        break;
    }
    default: {
        const QString text = errorText(state);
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
