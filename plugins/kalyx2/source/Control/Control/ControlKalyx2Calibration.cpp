// The two calibration sets of the transceiver (administrator and user):
// reading and writing them, their defaults, calibration files, the values
// the state model passes in and the receive stream's preamp correction.
#include "Control/Control/ControlKalyx2.h"

#include "CheckedConnect.h"
#include "Control/Control/CalibrationBlock.h"
#include "Control/TrxControl.h"
#include "Control/driver/CommandHeader.h"
#include "Control/driver/Kalyx2Codes.h"
#include "Control/driver/Stream/StreamKalyx2.h"
#include "Control/driver/UdpCmd2.h"
#include "DeviceManagerAbstract.h"
#include "DeviceMessage.h"
#include "Options/Options.h"
#include "Waiter.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>

namespace {

constexpr int readTimeoutMs = 200;
// Reply timeouts in milliseconds: a calibration write is given four times as long as a read.
constexpr int writeTimeoutMs = 800;
// After a confirmed write, before the CW parameters go out again.
constexpr int settleMs = 50;
constexpr quint32 statusSuccess = 1;

// Positions in AdminCalibration::values().
constexpr int ofFirst = 24;
// The three preamp groups hold four entries each, one per preamp step from 0 to 3. Step 2 is
// therefore at 28 + 2 = 30 for HF, 32 + 2 = 34 for VHF and 36 + 2 = 38 for the LNA. These
// positions must move together with the order of the table in AdminCalibration::values().
constexpr int hfPreampFirst = 28;
constexpr int vhfPreampFirst = 32;
constexpr int lnaPreampFirst = 36;
constexpr int frequencyIndex = 40;

// Widget object names, indexed by the same band number as UserCalibration::power. Changing the
// order would send a band's value to another band's slot.
const char* const userPowerBoxes[UserCalibration::bands] = {"dsb160", "dsb80", "dsb60", "dsb40", "dsb30", "dsb20",
                                                            "dsb17", "dsb15", "dsb12", "dsb10", "dsb6", "dsb2"};

const QString fileFilter = QStringLiteral("Calibrations (*.cff)");

// The block carried by a read reply; empty when the reply is too short.
QByteArray blockOf(const QByteArray& reply)
{
    // The length has to be checked first, because QByteArray::mid() would quietly return a
    // shortened block. Callers treat the empty result like a failed exchange.
    if (reply.size() < CommandHeader::size + CalibrationBlock::size)
        return QByteArray();
    return reply.mid(CommandHeader::size, CalibrationBlock::size);
}

DeviceMessage::Message infoBox(const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    DeviceMessage::Message m;
    m.icon = QMessageBox::Information;
    m.text = text;
    m.minimumWidth = 500;
    m.buttons = buttons;
    m.defaultButton = defaultButton;
    return m;
}

bool askDefaults(QWidget* parent)
{
    DeviceMessage::Message m;
    m.icon = QMessageBox::Information;
    m.text = QStringLiteral("You really want to write the default calibration?");
    m.buttons = QMessageBox::Yes | QMessageBox::No;
    m.defaultButton = QMessageBox::No;
    return DeviceMessage::show(parent, m) == QMessageBox::Yes;
}

} // namespace

void ControlKalyx2::setFileChooser(FileChooser chooser)
{
    m_fileChooser = chooser;
}

// Finds the box by object name on each call. The result is null without an options widget, for an
// index outside the table or when no child has that name, so callers test it before use.
QDoubleSpinBox* ControlKalyx2::adminBox(int index) const
{
    if (!m_options || index < 0 || index >= AdminCalibration::valueCount)
        return nullptr;
    return m_options->findChild<QDoubleSpinBox*>(QLatin1String(AdminCalibration::values()[index].widget));
}

QDoubleSpinBox* ControlKalyx2::userPowerBox(int band) const
{
    if (!m_options || band < 0 || band >= UserCalibration::bands)
        return nullptr;
    return m_options->findChild<QDoubleSpinBox*>(QLatin1String(userPowerBoxes[band]));
}

AdminCalibration ControlKalyx2::adminFromGUI() const
{
    // Starting from the defaults gives a value whose box is not found a defined content. Without
    // an options widget the whole result is the default set.
    AdminCalibration values = AdminCalibration::defaults();
    for (int i = 0; i < AdminCalibration::valueCount; ++i)
        if (QDoubleSpinBox* box = adminBox(i))
            values.at(i) = box->value();
    return values;
}

void ControlKalyx2::adminToGUI(const AdminCalibration& values)
{
    // QDoubleSpinBox limits a value to its range and rounds it to its decimals, so adminFromGUI()
    // may later return something slightly different from what was put in here.
    for (int i = 0; i < AdminCalibration::valueCount; ++i)
        if (QDoubleSpinBox* box = adminBox(i))
            box->setValue(values.at(i));
}

UserCalibration ControlKalyx2::userFromGUI() const
{
    UserCalibration values = UserCalibration::defaults();
    for (int band = 0; band < UserCalibration::bands; ++band)
        if (QDoubleSpinBox* box = userPowerBox(band))
            values.power[band] = box->value();
    if (m_options)
        values.frequency = m_options->dsbFreqCoeffUser->value();
    return values;
}

// Makes sure the link and m_cmd are there before a command is sent. openedHere becomes true only
// if this call opened the link, so a caller can close what it opened and leave a link that was
// already in use alone.
bool ControlKalyx2::openForOperation(const char* warning, bool* openedHere)
{
    *openedHere = false;
    if (!m_opened) {
        Open(true);
        if (!m_opened || !m_cmd) {
            qWarning("%s", warning);
            return false;
        }
        *openedHere = true;
    }
    return m_cmd != nullptr;
}

QString ControlKalyx2::chooseFile(bool save, const QString& caption, const QString& start)
{
    // An installed chooser replaces the Qt dialogs completely. Either way an empty path means that
    // nothing was chosen, and the callers then stop without a message.
    if (m_fileChooser)
        return m_fileChooser(save, caption, start, fileFilter);
    return save ? QFileDialog::getSaveFileName(nullptr, caption, start, fileFilter)
                : QFileDialog::getOpenFileName(nullptr, caption, start, fileFilter);
}

// --- administrator set -------------------------------------------------------

void ControlKalyx2::readAdminCoeff()
{
    // Only a read asked for with its button questions a damaged block.
    const bool fromButton = m_options && sender() && sender() == m_options->pbCoeReadMan;
    bool openedHere = false;
    if (!openForOperation("Kalyx2::readAdminCoeff(): Can't open device!", &openedHere))
        return;
    // The same array carries the request out and the reply back, so blockOf() must look at it only
    // after Write() has succeeded.
    QByteArray data = CommandHeader::application(kalyx2::code::readAdminCalibration).toDatagram();
    const QByteArray block = m_cmd->Write(data, true, readTimeoutMs) ? blockOf(data) : QByteArray();
    // Covers both a failed exchange and a reply too short for a block. The link is closed here
    // even if it was open before the call.
    if (block.isEmpty()) {
        if (m_opened)
            closeLink();
        qWarning("Kalyx2::readAdminCoeff(): Can't read calibration!");
        // The log line is written in any case; only the message box is held back once
        // startGivenUp() reports true.
        if (!startGivenUp())
            DeviceMessage::show(messageParent(), infoBox(QStringLiteral("Can't read calibration!")));
        return;
    }
    // The block is a copy of its own by now, so the checks and conversions below need no link. If
    // defaults are written after a damaged block, that write opens the link again itself.
    if (openedHere && m_opened)
        closeLink();

    if (!CalibrationBlock::crcOk(block)) {
        // For a read not asked for with the button, a damaged block ends here and leaves both the
        // boxes and the model with their former values.
        if (!fromButton)
            return;
        qWarning("Kalyx2::readAdminCoeff(): error crc!");
        const auto answer = DeviceMessage::show(
            messageParent(), infoBox(QStringLiteral("Calibration isn't correct!\nDo you want write default calibration value?"),
                                     QMessageBox::Yes | QMessageBox::No));
        // This Yes does not write yet: defaultAdminCoeff() asks once more, with No preselected.
        if (answer == QMessageBox::Yes)
            defaultAdminCoeff();
        return;
    }

    const AdminCalibration values = CalibrationBlock::toAdmin(block);
    // The boxes are filled before the model is told, since the frequency correction below is taken
    // back out of its box. They are filled even when there is no manager.
    adminToGUI(values);
    if (!m_manager)
        return;
    // The model hears the block's own values; only the frequency correction
    // is passed as the widget holds it.
    for (int i = 0; i < AdminCalibration::preamps; ++i)
        m_manager->setRootPreampCorrection(0, i, values.preamp[i]);
    if (QDoubleSpinBox* box = adminBox(frequencyIndex))
        m_manager->setRootFreqCorrection(box->value());
    for (int i = 0; i < AdminCalibration::bands; ++i)
        m_manager->setRootPowerCorrection(i, values.power[i]);
    for (int i = 0; i < AdminCalibration::ofCount; ++i)
        m_manager->setRootOF(i, values.of[i]);
}

void ControlKalyx2::writeAdminCoeff()
{
    sendCalibration(kalyx2::code::writeAdminCalibration, CalibrationBlock::fromAdmin(adminFromGUI()), "Kalyx2::writeAdminCoeff(): Can't open device!",
                    "Kalyx2::writeAdminCoeff(): Can't write amin calibrations!", QStringLiteral("Can't write calibration!"),
                    false);
}

void ControlKalyx2::defaultAdminCoeff()
{
    if (!askDefaults(messageParent()))
        return;
    // writeAdminCoeff() collects its values from the boxes, so the defaults must be in them first.
    // They stay there even if the write then fails.
    adminToGUI(AdminCalibration::defaults());
    writeAdminCoeff();
}

// --- user set ------------------------------------------------------------------

void ControlKalyx2::readUserCoeff()
{
    bool openedHere = false;
    if (!openForOperation("Kalyx2::readUserCoeff(): Can't open device!", &openedHere))
        return;
    QByteArray data = CommandHeader::application(kalyx2::code::readUserCalibration).toDatagram();
    // As in the administrator read, a failed exchange and a short reply both end up as an empty
    // block.
    const QByteArray block = m_cmd->Write(data, true, readTimeoutMs) ? blockOf(data) : QByteArray();
    if (block.isEmpty()) {
        if (m_opened)
            closeLink();
        qWarning("Kalyx2::readUserCoeff(): Can't readUserCoeff()!");
        if (!startGivenUp())
            DeviceMessage::show(messageParent(), infoBox(QStringLiteral("Can't read user calibration!")));
        return;
    }
    // The ADC mode travels with the user set.
    bool adcOk = false;
    // This needs the link, so it comes before the close below. It also comes before the checksum
    // test, so the mode is shown even when the block turns out to be damaged, and a failure here
    // does not stop the calibration from being used.
    const AdcMode mode = getAdcMode(&adcOk);
    if (adcOk)
        setAdcModeToGUI(mode);
    else
        DeviceMessage::warning(messageParent(), QStringLiteral("Can not read ADC mode!"));
    if (openedHere && m_opened)
        closeLink();

    // Unlike the administrator read, a damaged user block leads to the question no matter what
    // started the read.
    if (!CalibrationBlock::crcOk(block)) {
        qWarning("Kalyx2::readUserCoeff(): error crc!");
        const auto answer = DeviceMessage::show(
            messageParent(), infoBox(QStringLiteral("User calibration isn,t correct!\nDo you want write default calibration value?"),
                                     QMessageBox::Yes | QMessageBox::No));
        if (answer == QMessageBox::Yes)
            defaultUserCoeff();
        return;
    }
    const UserCalibration values = CalibrationBlock::toUser(block);
    for (int band = 0; band < UserCalibration::bands; ++band)
        if (QDoubleSpinBox* box = userPowerBox(band))
            box->setValue(values.power[band]);
    if (m_options)
        m_options->dsbFreqCoeffUser->setValue(values.frequency);
}

void ControlKalyx2::writeUserCoeff()
{
    sendCalibration(kalyx2::code::writeUserCalibration, CalibrationBlock::fromUser(userFromGUI()), "Kalyx2::writeUserCoeff(): Can't open device!",
                    "Kalyx2::writeUserCoeff(): Can't writeUserCoeff()!", QStringLiteral("Can't write user calibration!"),
                    true);
}

void ControlKalyx2::defaultUserCoeff()
{
    if (!askDefaults(messageParent()))
        return;
    // Only the band powers and the frequency are reset. The ADC mode is no part of these defaults:
    // writeUserCoeff() sends the one the GUI shows.
    const UserCalibration defaults = UserCalibration::defaults();
    for (int band = 0; band < UserCalibration::bands; ++band)
        if (QDoubleSpinBox* box = userPowerBox(band))
            box->setValue(defaults.power[band]);
    if (m_options)
        m_options->dsbFreqCoeffUser->setValue(defaults.frequency);
    writeUserCoeff();
}

// --- writing a block -----------------------------------------------------------

bool ControlKalyx2::sendCalibration(quint16 command, const QByteArray& block, const char* openWarning,
                                    const char* failWarning, const QString& failText, bool withAdcMode)
{
    // A running device is stopped for the write and started again after
    // it, which reads both sets back; a closed link is opened for it only.
    const bool wasStarted = m_started;
    // Stays false when the link was already open, so a successful write leaves such a link open.
    // The early return below happens before any signal is disconnected, so nothing has to be
    // restored there.
    bool closeAfter = false;
    if (!m_opened) {
        if (!openForOperation(openWarning, &closeAfter))
            return false;
    }

    // The stop and restart must not count as a lost stream.
    bool watchedForce = false;
    // disconnect() returns true only if there was a connection to remove. Keeping both results
    // lets the end of the function restore exactly what was there, without adding a second
    // connection.
    bool watchedClose = false;
    if (m_stream) {
        watchedForce = disconnect(m_stream, &StreamKalyx2::forceClose, this, &ControlKalyx2::setForceStop);
        watchedClose = disconnect(m_stream, &StreamKalyx2::sClose, this, &ControlKalyx2::setForceStop);
    }
    // The stop must follow the disconnects above; otherwise a signal raised by stopping could
    // reach setForceStop().
    if (wasStarted)
        Start(false);

    // A refused ADC mode only gives a warning, and the calibration block is still sent.
    if (withAdcMode && !setAdcMode(getAdcModeFromGUI()))
        DeviceMessage::warning(messageParent(), QStringLiteral("Can not write ADC mode!"));

    // The header announces the length of the block, and the datagram is sized for header plus
    // block. As in the reads, data holds the reply after Write().
    QByteArray data = CommandHeader::application(command, CalibrationBlock::size)
                          .toDatagram(CommandHeader::size + CalibrationBlock::size, block);
    // Done only when the device confirms: a reply that reports a failure
    // leaves the old set in place.
    const bool done = m_cmd && m_cmd->Write(data, true, writeTimeoutMs) && data.size() >= CommandHeader::size
        && CommandHeader::read(data.constData()).status == statusSuccess;

    if (done) {
        Waiter::wait(settleMs);
        // Has to run while the link is still open, so it comes before the restart or the close.
        setCw(m_cwParam);
        if (wasStarted)
            Start(true);
        else if (closeAfter && m_opened)
            closeLink();
    } else {
        // On failure the link is closed whoever opened it, so a device that was running is not
        // restarted.
        closeLink();
        qWarning("%s", failWarning);
        // A device that was running is off now: the host must hear of it.
        if (wasStarted)
            emit forceClose();
        DeviceMessage::show(messageParent(), infoBox(failText));
    }

    // Both outcomes pass through here, after any restart or close, so the watching resumes only
    // when the link changes made by this function are over.
    if (m_stream) {
        if (watchedForce)
            CHECKED_CONNECT(m_stream, &StreamKalyx2::forceClose, this, &ControlKalyx2::setForceStop);
        if (watchedClose)
            CHECKED_CONNECT(m_stream, &StreamKalyx2::sClose, this, &ControlKalyx2::setForceStop);
    }
    return done;
}

// --- calibration files -----------------------------------------------------------

void ControlKalyx2::writeAdminCoeffToFile()
{
    // The unit's serial number names the file.
    klx2_header info;
    bool haveInfo = false;
    bool openedHere = false;
    if (!m_opened) {
        Open(true);
        openedHere = m_opened;
    }
    if (m_opened && m_cmd)
        haveInfo = m_cmd->getInfo(&info);
    // The link is released before the file dialog appears, so it isn't held while the user picks a
    // name.
    if (openedHere && m_opened)
        closeLink();

    // Without a serial number a null pointer is passed and saving goes on: the values come from
    // the boxes, so the device is needed only for the proposed name.
    const QString proposed = CalibrationFile::proposedName(m_calibrationFolder, haveInfo ? &info.serial : nullptr);
    const QString path = chooseFile(true, QStringLiteral("Save File"), proposed);
    if (path.isEmpty())
        return;
    if (!CalibrationFile::write(path, adminFromGUI())) {
        qWarning("Kalyx2::writeAdminCoeffToFile(): Can't write %s!", qPrintable(path));
        DeviceMessage::warning(messageParent(), QStringLiteral("Can't save calibration!"));
        return;
    }
    // Remembered only after a successful save. The next save proposal and the next open dialog
    // both start from this folder.
    m_calibrationFolder = QFileInfo(path).absolutePath();
}

void ControlKalyx2::readAdminCoeffFromFile()
{
    const QString path = chooseFile(false, QStringLiteral("Open File"), m_calibrationFolder);
    if (path.isEmpty())
        return;
    QString error;
    const std::optional<AdminCalibration> values = CalibrationFile::read(path, &error);
    // A file that can't be read leaves the boxes untouched; the reason goes to the log and into
    // the message.
    if (!values) {
        qWarning("Kalyx2::readAdminCoeffFromFile(): %s", qPrintable(error));
        DeviceMessage::Message m;
        m.icon = QMessageBox::Warning;
        m.text = QStringLiteral("Can't load calibration!");
        m.informativeText = error;
        m.minimumWidth = 500;
        DeviceMessage::show(messageParent(), m);
        return;
    }
    // The values reach the device with the next administrator write.
    adminToGUI(*values);
}

// --- the state model's values -------------------------------------------------

void ControlKalyx2::readRootCoeffFromManager()
{
    readAdminCoeff();
}

void ControlKalyx2::writeRootCoeffFromManager()
{
    writeAdminCoeff();
}

void ControlKalyx2::setRootPowerCorrectionFromManager(quint32 band, double value)
{
    // The comparison is made unsigned, before the cast to int, so a very large number is rejected
    // instead of turning negative. Only the box changes here; the device gets the value with the
    // next administrator write.
    if (band >= quint32(AdminCalibration::bands))
        return;
    if (QDoubleSpinBox* box = adminBox(int(band)))
        box->setValue(value);
}

void ControlKalyx2::setRootFreqCorrectionFromManager(double value)
{
    if (QDoubleSpinBox* box = adminBox(frequencyIndex))
        box->setValue(value);
}

// The first argument is ignored. The index runs on through the HF, VHF and LNA groups: index 5
// gives 28 + 5 = 33, which is VHF step 1.
void ControlKalyx2::setRootPreampCorrectionFromManager(quint32, quint32 index, double value)
{
    if (index >= quint32(AdminCalibration::preamps))
        return;
    if (QDoubleSpinBox* box = adminBox(hfPreampFirst + int(index)))
        box->setValue(value);
}

void ControlKalyx2::setRootOfCorrectionFromManager(quint32 index, double value)
{
    if (index >= quint32(AdminCalibration::ofCount))
        return;
    // The index counts from the start of its group, so index 2 reaches position 24 + 2 = 26.
    if (QDoubleSpinBox* box = adminBox(ofFirst + int(index)))
        box->setValue(value);
}

// --- preamp correction of the receive stream -----------------------------------

void ControlKalyx2::changedPreampCoeff(double)
{
    // While this holds, the stream keeps the correction it was last given.
    if (m_trxControl && m_trxControl->txFromCW())
        return;
    // Each group has four steps. A step of 4 would run into the next one: 28 + 4 = 32 is already
    // the first VHF entry.
    if (m_preamp > 3 || !m_options)
        return;
    const int step = int(m_preamp);
    double correction = 0;
    // The frequency in the first receive slot alone selects the group; exactly at the boundary the
    // VHF group applies.
    if (m_rxDdsFreq[0] < lnaBoundaryHz) {
        if (QDoubleSpinBox* box = adminBox(hfPreampFirst + step))
            correction = box->value();
    } else {
        if (QDoubleSpinBox* box = adminBox(vhfPreampFirst + step))
            correction = box->value();
        // The LNA's correction is added to the VHF one for the same step. At step 2, with 1.5 in
        // box 34 and 0.8 in box 38, the stream gets 2.3 with the LNA checked and 1.5 without.
        if (m_options->cbVhfLna->isChecked())
            if (QDoubleSpinBox* box = adminBox(lnaPreampFirst + step))
                correction += box->value();
    }
    // The sum is built anew from the boxes on each call, not from the signal's argument, so
    // repeated calls don't accumulate. A box that is not found contributes 0.
    if (m_stream)
        m_stream->setPreampCorrect(correction);
}
