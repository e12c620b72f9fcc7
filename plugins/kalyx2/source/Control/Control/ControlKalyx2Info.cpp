// Device information, firmware version check and update trigger, address
// change, ADC mode, thermostat, protective stop and the controller's
// settings.
#include "Control/Control/ControlKalyx2.h"

#include "CheckedConnect.h"
#include "Control/Control/DeviceInformation.h"
#include "Control/Updater2/FirmwareUpdater.h"
#include "Control/driver/CommandHeader.h"
#include "Control/driver/Kalyx2Codes.h"
#include "Control/driver/UdpCmd2.h"
#include "Control/driver/sdrSensor.h"
#include "DeviceManagerAbstract.h"
#include "DeviceMessage.h"
#include "Options/Options.h"
#include "SensorsAbstract.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QtEndian>

#include "Common.h"

namespace {

namespace code = kalyx2::code;

// The information request is sent in two sizes: showInfo uses the bare header, avalibleVersuion
// and transceiverAvalible the long form. The reply is checked against the size of klx2_header in
// either case.
constexpr int infoShortBytes = CommandHeader::size;
constexpr int infoLongBytes = CommandHeader::size + 1024;
constexpr int bootProbeBytes = CommandHeader::size + 1200;

// Above this sensor temperature a started device is switched off, deg C.
constexpr float maxTemperature = 75.0f;

bool hasInformation(const QByteArray& reply)
{
    // Has to hold before informationOf is called, which reads behind the header without a check of
    // its own.
    return reply.size() >= CommandHeader::size + klx2_header::size;
}

klx2_header informationOf(const QByteArray& reply)
{
    return klx2_header::fromBytes(reply.constData() + CommandHeader::size);
}

// Four decimal numbers 0..255 joined by dots; the numbers in order.
bool parseIpv4(const QString& text, quint8 out[4])
{
    // Static, so the pattern is compiled once. It limits each part to three digits but not to 255,
    // which the loop checks.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    for (int i = 0; i < 4; ++i) {
        const int n = m.captured(i + 1).toInt();
        // A part of 300 passes the pattern and is refused here. Earlier parts may already be in
        // out by then, so out may be used only when the result is true.
        if (n > 255)
            return false;
        out[i] = static_cast<quint8>(n);
    }
    return true;
}

// A stored folder: UTF-8 text up to the first zero byte; bytes that are not
// UTF-8 come from older settings that kept the folder as Latin-1.
QString folderFromBytes(QByteArray bytes)
{
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QString text = QString::fromUtf8(bytes);
    // fromUtf8 puts the replacement character in place of bytes it cannot decode. If those three
    // bytes are in the stored text itself, the character was really part of it and the text stays
    // UTF-8. A lone 0xE9 is not valid UTF-8 and is read as Latin-1.
    if (text.contains(QChar::ReplacementCharacter) && !bytes.contains("\xEF\xBF\xBD"))
        return QString::fromLatin1(bytes);
    return text;
}

} // namespace

// --- ADC mode ---------------------------------------------------------------

quint32 ControlKalyx2::adcModeWord(AdcMode mode)
{
    // One bit for each switch, 1, 2, 4 and 8 in this order: dith with pga gives 5. adcModeFromWord
    // must use the same bits.
    return (mode.dith ? 1u : 0u) | (mode.rand ? 2u : 0u) | (mode.pga ? 4u : 0u) | (mode.bps ? 8u : 0u);
}

ControlKalyx2::AdcMode ControlKalyx2::adcModeFromWord(quint32 word)
{
    // The reverse of adcModeWord; bits above the lowest four are ignored, and each field becomes
    // exactly 0 or 1.
    AdcMode mode;
    mode.dith = (word & 1u) ? 1 : 0;
    mode.rand = (word & 2u) ? 1 : 0;
    mode.pga = (word & 4u) ? 1 : 0;
    mode.bps = (word & 8u) ? 1 : 0;
    return mode;
}

bool ControlKalyx2::setAdcMode(AdcMode mode)
{
    if (!m_opened || !m_cmd)
        return false;
    QByteArray data = CommandHeader::application(code::adcMode, 4).toDatagram(CommandHeader::size + 4, word32(adcModeWord(mode)));
    return m_cmd->Write(data, false, 40);
}

ControlKalyx2::AdcMode ControlKalyx2::getAdcMode(bool* ok)
{
    // Cleared first so that each early return reports a failure. A failed read returns a default
    // AdcMode, which a caller cannot tell from a real answer without this flag.
    if (ok)
        *ok = false;
    if (!m_opened || !m_cmd)
        return AdcMode{};
    QByteArray data = CommandHeader::application(code::adcMode).toDatagram();
    // Write replaces the request in data with the reply. The exact size is required because the
    // word is read straight behind the header.
    if (!m_cmd->Write(data, true, 200) || data.size() != CommandHeader::size + 4)
        return AdcMode{};
    if (ok)
        *ok = true;
    return adcModeFromWord(qFromLittleEndian<quint32>(data.constData() + CommandHeader::size));
}

void ControlKalyx2::setAdcModeToGUI(AdcMode mode)
{
    if (!m_options)
        return;
    m_options->chbDITH->setChecked(mode.dith != 0);
    m_options->chbRand->setChecked(mode.rand != 0);
    m_options->chbPga->setChecked(mode.pga != 0);
    m_options->chbBps->setChecked(mode.bps != 0);
}

ControlKalyx2::AdcMode ControlKalyx2::getAdcModeFromGUI() const
{
    // Without the options page the default mode is returned, with no sign that nothing was read.
    AdcMode mode;
    if (!m_options)
        return mode;
    mode.dith = m_options->chbDITH->isChecked() ? 1 : 0;
    mode.rand = m_options->chbRand->isChecked() ? 1 : 0;
    mode.pga = m_options->chbPga->isChecked() ? 1 : 0;
    mode.bps = m_options->chbBps->isChecked() ? 1 : 0;
    return mode;
}

// --- information and firmware ------------------------------------------------

int ControlKalyx2::avalibleVersuion()
{
    // Besides classifying the firmware, a successful call records the unit and sets up the
    // sensors, so it is more than a query.
    if (!m_opened || !m_cmd)
        return DeviceInformation::NoAnswer;
    QByteArray data = CommandHeader::application(code::information).toDatagram(infoLongBytes);
    if (!m_cmd->Write(data, true, 300) || !hasInformation(data)) {
        qWarning("ControlKalyx2::avalibleVersuion(): Can't isUpdate()!");
        return DeviceInformation::NoAnswer;
    }
    const klx2_header info = informationOf(data);
    // Done before the classification, so a changed unit is reported even when its firmware then
    // turns out to be unsuitable.
    noteUnit(info);
    if (m_manager) {
        if (SensorsAbstract* sensors = m_manager->sensors()) {
            // The first setting depends on what the unit reports about its hardware, the second is
            // switched on for each unit that answers.
            sensors->setEnableI(DeviceInformation::hasHardwareCode(info));
            sensors->setEnableU(true);
        }
    }
    return DeviceInformation::classify(info.version_major, info.version_minor);
}

void ControlKalyx2::noteUnit(const klx2_header& info)
{
    // Copied before m_lastUnit is overwritten on the next line; the comparisons and the message
    // need the old values.
    const UnitIdentity before = m_lastUnit;
    m_lastUnit = {true, info.serial, info.version_major, info.version_minor, info.hw_code};
    // The first unit seen has nothing to be compared with and is just remembered.
    if (!before.known)
        return;
    // A different serial number or hardware code means another unit. If the firmware differs too,
    // the message still speaks of another unit; the firmware wording is used when that is the sole
    // difference.
    const bool otherUnit = before.serial != info.serial || before.hwCode != info.hw_code;
    const bool otherFirmware = before.major != info.version_major || before.minor != info.version_minor;
    if (!otherUnit && !otherFirmware)
        return;
    const QString address = deviceAddress().toString();
    const QString was = QStringLiteral("serial number %1, firmware %2.%3")
                            .arg(before.serial)
                            .arg(before.major)
                            .arg(before.minor);
    const QString now = QStringLiteral("serial number %1, firmware %2.%3")
                            .arg(info.serial)
                            .arg(info.version_major)
                            .arg(info.version_minor);
    qWarning("ControlKalyx2: the radio at %s restarted as %s: %s before, %s now", qPrintable(address),
             otherUnit ? "another unit" : "the same unit with other firmware", qPrintable(was), qPrintable(now));
    // The start goes on from here as a first one: the calibration, the
    // firmware check and the sensors are read from this unit.
    DeviceMessage::Message m;
    m.icon = QMessageBox::Warning;
    // arg with three strings fills %1 to %3 in one pass, so a percent sign inside one of them is
    // not taken for a place marker. The order is address, now, before.
    m.text = (otherUnit ? tr("Another Kalyx2 answers at %1 now.\nNow: %2\nBefore: %3\n"
                             "Its own calibration is read; the settings of this program are sent to it.")
                        : tr("The Kalyx2 at %1 runs other firmware now.\nNow: %2\nBefore: %3\n"
                             "Its calibration is read again."))
                 .arg(address, now, was);
    m.minimumWidth = 500;
    DeviceMessage::show(messageParent(), m);
}

bool ControlKalyx2::isBoot()
{
    // Checks the channel itself and not m_opened. Any answer to this request counts as the boot
    // loader; its content is not looked at.
    if (!m_cmd || !m_cmd->isOpen())
        return false;
    QByteArray data = CommandHeader::boot(code::boot::readSerial).toDatagram(bootProbeBytes);
    return m_cmd->Write(data, true, 20);
}

bool ControlKalyx2::transceiverAvalible()
{
    // Remembers whether the link was opened for this question, so that a link already in use stays
    // open after a good answer.
    bool openedHere = false;
    if (!m_opened) {
        Open(true);
        if (!m_opened)
            return false;
        openedHere = true;
    }
    QByteArray data = CommandHeader::application(code::information).toDatagram(infoLongBytes);
    if (m_cmd && m_cmd->Write(data, true, 200) && hasInformation(data)) {
        if (openedHere && m_opened)
            closeLink();
        return true;
    }
    // Asked before closeLink, because isBoot needs the open channel. When the application does not
    // answer, the link is closed even if it was open before the call.
    const bool boot = isBoot();
    if (m_opened)
        closeLink();
    return boot;
}

QString ControlKalyx2::noImageText()
{
    return QStringLiteral("The Kalyx2 firmware differs from the one this program expects (%1.%2).\n"
                          "This program carries no firmware image to update it with; the Kalyx2 is left as it is.")
        .arg(DeviceInformation::expectedMajor)
        .arg(DeviceInformation::expectedMinor);
}

// True lets the start go on. Each way to false has closed the link and emitted forceClose first,
// so the caller finds the device already shut down.
bool ControlKalyx2::checkFirmwareAtStart()
{
    // A unit that answers as boot loader cannot be started. m_started is cleared before
    // updateFirmware, which would otherwise close the link and emit forceClose a second time.
    if (isBoot()) {
        closeLink();
        emit forceClose();
        m_started = false;
        // The update is no part of the start: the released power button
        // (the device closed above) gives none of its waits up.
        m_starting = false;
        updateFirmware();
        return false;
    }
    // Ends the start with one text: a quiet start writes it to the log as a single line, a start
    // already given up shows nothing, any other shows a message. The constant false lets the cases
    // below return it directly.
    const auto refuse = [this](const QString& text) {
        // A start given up meanwhile has no answer to show.
        if (m_quietStart)
            qWarning("Kalyx2: the start ends: %s", qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        else if (!startGivenUp())
            DeviceMessage::warning(messageParent(), text);
        closeLink();
        emit forceClose();
        return false;
    };
    const int version = avalibleVersuion();
    switch (version) {
    case DeviceInformation::UpToDate:
        return true;
    case DeviceInformation::ProgramTooOld:
        return refuse(QStringLiteral("The current Tarvos2 version is old.\nPlease download the latest version."));
    case DeviceInformation::NoAnswer:
        return refuse(QStringLiteral("Can't connect to Kalyx2!"));
    // What is left is a unit that answered with firmware this program could update, so the start
    // goes on to the offer below.
    default:
        break;
    }
    if (!m_updater || !m_updater->hasImage()) {
        // Nothing to offer: an update could not be made, so none is asked
        // for, and the radio runs with the firmware it has.
        DeviceMessage::warning(messageParent(), noImageText());
        return true;
    }
    DeviceMessage::Message question;
    question.icon = QMessageBox::Information;
    question.text = QStringLiteral("You need update the Kalyx2 firmware.") + QStringLiteral("\nDo you want update the Kalyx2 firmware?");
    question.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Ignore;
    question.defaultButton = QMessageBox::Yes;
    const QMessageBox::StandardButton answer = DeviceMessage::show(messageParent(), question);
    // Ignore carries on with the firmware in the unit. Yes and No both end this start, and Yes
    // then goes on to the update.
    if (answer == QMessageBox::Ignore)
        return true;
    closeLink();
    emit forceClose();
    if (answer == QMessageBox::Yes) {
        m_starting = false;
        updateFirmware();
    }
    return false;
}

void ControlKalyx2::showInfo()
{
    bool openedHere = false;
    if (!m_opened) {
        // Open's outcome is read from m_opened, which also tells the later steps whether there is
        // a link to close.
        Open(true);
        if (!m_opened)
            return;
        openedHere = true;
    }
    QByteArray data = CommandHeader::application(code::information).toDatagram(infoShortBytes);
    // The reply replaces the request in data, so the link can be closed before the information is
    // shown from this copy.
    if (!m_cmd || !m_cmd->Write(data, true, 200) || !hasInformation(data)) {
        if (m_opened)
            closeLink();
        DeviceMessage::critical(m_appMainWindow, QStringLiteral("Failed to get information about Kalyx2!"));
        return;
    }
    if (openedHere && m_opened)
        closeLink();
    DeviceMessage::Message box;
    box.text = QStringLiteral("Information.\t\t\t\t\t");
    box.informativeText = DeviceInformation::text(informationOf(data));
    box.minimumWidth = 500;
    DeviceMessage::show(m_appMainWindow, box);
}

void ControlKalyx2::updateFirmware()
{
    if (!m_options || !m_cmd || !m_updater)
        return;
    // Compared with the button because a press asks for the whole image to be written whatever the
    // version says; calls from the start go by the version.
    const bool fromButton = sender() != nullptr && sender() == m_options->pbUpdate;
    // A running device is shut down first; the link opened below is then a fresh one that belongs
    // to this method.
    if (m_started) {
        closeLink();
        emit forceClose();
    }
    m_updater->setAddrPort(QHostAddress(m_options->leDevAddr->text()), static_cast<quint16>(m_options->sbPort->value()));

    // The queries go to the address on the page: the link is opened for them
    // and closed again, since the uploader needs the channel to itself.
    bool openedHere = false;
    if (!m_opened) {
        Open(true);
        openedHere = m_opened;
    }
    // Closes the link only if it was opened here. It is called as soon as the queries are done,
    // before any message and before the upload begins.
    const auto release = [this, openedHere] {
        if (openedHere && m_opened)
            closeLink();
    };
    unsigned int mode = 3; // the boot loader answers: the whole image goes in
    // The boot loader is asked first. Only if it does not answer is the application asked for its
    // version.
    const bool inBoot = m_opened && m_cmd->bootReadSN();
    if (!inBoot) {
        klx2_header info;
        // With no link getInfo is not called and info stays unfilled, so info may be read only
        // after the haveInfo check.
        const bool haveInfo = m_opened && m_cmd->getInfo(&info);
        release();
        if (!haveInfo) {
            DeviceMessage::Message box;
            box.icon = QMessageBox::Critical;
            box.text = QStringLiteral("Can not connect to Kalyx2!");
            box.minimumWidth = 400;
            DeviceMessage::show(messageParent(), box);
            return;
        }
        // The bundled image is older than a firmware this program does not
        // know yet: writing it would take the unit back, so nothing is offered.
        if (DeviceInformation::classify(info.version_major, info.version_minor) == DeviceInformation::ProgramTooOld) {
            DeviceMessage::warning(messageParent(),
                                   QStringLiteral("The current Tarvos2 version is old.\nPlease download the latest version."));
            return;
        }
        // Pressing the button gives mode 3 even for current firmware. Otherwise updateMode
        // decides, and 0 means there is nothing to do, which leads to the question below.
        mode = fromButton ? 3 : DeviceInformation::updateMode(info.version_major, info.version_minor);
    } else {
        release();
    }
    // Without an image the user is just told. With one, a Yes turns mode 0 into 3, and any other
    // answer ends here.
    if (mode == 0) {
        if (!m_updater->hasImage()) {
            DeviceMessage::information(messageParent(),
                                       QStringLiteral("Firmware is up to date.\nThis program carries no firmware image "
                                                      "to write into the Kalyx2."));
            return;
        }
        DeviceMessage::Message box;
        box.icon = QMessageBox::Information;
        box.text = QStringLiteral("Firmware is up to date.\t\t");
        box.informativeText = QStringLiteral("Do you want to update firmware?");
        box.minimumWidth = 400;
        box.buttons = QMessageBox::Yes | QMessageBox::Cancel;
        box.defaultButton = QMessageBox::Cancel;
        if (DeviceMessage::show(messageParent(), box) != QMessageBox::Yes)
            return;
        mode = 3;
    }
    m_updater->Start(mode, QHostAddress(m_options->leDevAddr->text()), static_cast<quint16>(m_options->sbPort->value()));
}

// --- address change ----------------------------------------------------------

void ControlKalyx2::setIpAddress()
{
    if (!m_options)
        return;
    if (!m_opened)
        Open(true);
    if (!m_opened || !m_cmd) {
        DeviceMessage::Message box;
        box.icon = QMessageBox::Critical;
        box.text = QStringLiteral("Can't open port!");
        box.minimumWidth = 500;
        DeviceMessage::show(messageParent(), box);
        return;
    }
    // Read before the question is asked, so the values the user confirms are the ones that are
    // sent, even if the page changes while the question is open.
    const QString newAddress = m_options->leDevWrAddr->text();
    const int currentPort = m_options->sbPort->value();
    const int newPort = m_options->sbWrPort->value();

    DeviceMessage::Message question;
    question.text = QStringLiteral("Do you want to change the IP address and port?");
    question.informativeText = QStringLiteral("Current IP: ") + m_options->leDevAddr->text()
        + QStringLiteral("  current port: ") + QString::number(currentPort) + QStringLiteral("\nNew IP: ")
        + newAddress + QStringLiteral("  new port: ") + QString::number(newPort);
    question.buttons = QMessageBox::Yes | QMessageBox::No;
    question.defaultButton = QMessageBox::No;
    question.minimumWidth = 500;
    if (DeviceMessage::show(messageParent(), question) != QMessageBox::Yes)
        return;

    quint8 ip[4];
    // Checked before any payload is built; a wrong address leaves the unit and the page as they
    // were.
    if (!parseIpv4(newAddress, ip)) {
        qWarning("Kalyx2::setIpAddress(): Incorrect IP address!");
        DeviceMessage::critical(messageParent(), QStringLiteral("Incorrect IP address!"));
        return;
    }
    // The stream uses the port above the command port; a command port with
    // none above it would leave the unit without a stream.
    if (newPort < 0 || newPort >= 65535) {
        qWarning("Kalyx2::setIpAddress(): Incorrect port!");
        DeviceMessage::critical(messageParent(), QStringLiteral("Incorrect port!"));
        return;
    }

    // Bytes 0 to 3 are the address in written order, 4 and 5 the command port, 6 and 7 the stream
    // port, both little-endian. Port 50001 goes out as 51 C3 and the stream port 50002 as 52 C3.
    QByteArray payload(8, '\0');
    for (int i = 0; i < 4; ++i)
        payload[i] = static_cast<char>(ip[i]);
    qToLittleEndian<quint16>(static_cast<quint16>(newPort), payload.data() + 4);
    qToLittleEndian<quint16>(static_cast<quint16>(newPort + 1), payload.data() + 6);
    QByteArray data = CommandHeader::application(code::setAddress, 8).toDatagram(CommandHeader::size + 8, payload);

    // With the port unchanged the reply can still arrive, so the change counts only with status 1
    // in the answer. With a new port there is no reply to judge, and the change is taken as done.
    if (newPort == currentPort) {
        // The size is tested before the header is read, so a short reply counts as a refusal and
        // is not read past its end.
        const bool accepted = m_cmd->Write(data, true, 500) && data.size() >= CommandHeader::size
            && CommandHeader::read(data.constData()).status == 1;
        if (!accepted) {
            closeLink();
            qWarning() << "void ControlKalyx2::setIpAddress()" << __LINE__ << "Can't writeIPAddres()!";
            DeviceMessage::critical(messageParent(), QStringLiteral("Can't set IP address!"));
            return;
        }
    } else {
        // The reply, if any, comes from a port the channel no longer uses.
        m_cmd->Write(data, true, 40);
    }
    if (m_opened)
        closeLink();
    // The page follows the unit, since the next Open uses the address shown there. This is reached
    // only after an accepted change or one to a new port.
    m_options->leDevAddr->setText(newAddress);
    m_options->sbPort->setValue(newPort);
}

// --- thermostat and protective stop ------------------------------------------

void ControlKalyx2::changedTermostat(int)
{
    if (!m_options)
        return;
    QObject* from = sender();
    // Each box limits the other: a start of 45 lets stop go up to 44, and a stop of 40 keeps start
    // from going below 40. A spin box whose value lies outside its new limit is moved to that
    // limit.
    if (from && from == m_options->sbTermostatStart)
        m_options->sbTermostatStop->setMaximum(m_options->sbTermostatStart->value() - 1);
    else if (from && from == m_options->sbTermostatStop)
        m_options->sbTermostatStart->setMinimum(m_options->sbTermostatStop->value());
    // The bool picks the other overload, which does the sending. An int here would call this
    // method again without end.
    changedTermostat(true);
}

void ControlKalyx2::changedTermostat(bool)
{
    if (!m_opened || !m_cmd || !m_options)
        return;
    // Byte 0 is the stop temperature, byte 1 the start temperature, byte 2 stays zero and byte 3
    // switches the thermostat. Each call sends the whole set as it stands on the page.
    QByteArray payload(4, '\0');
    payload[0] = static_cast<char>(static_cast<quint8>(m_options->sbTermostatStop->value()));
    payload[1] = static_cast<char>(static_cast<quint8>(m_options->sbTermostatStart->value()));
    payload[3] = m_options->chbTermostat->isChecked() ? 1 : 0;
    QByteArray data = CommandHeader::application(code::thermostat, 4).toDatagram(CommandHeader::size + 4, payload);
    if (!m_cmd->Write(data, false, 40))
        qWarning("ControlKalyx2::changedTermostat(): Can't set thermostat!");
}

// Acts only on a started device and a reading above 75 that plausible accepts. Exactly 75 does
// nothing, and neither does NaN, because the negated comparison is true for it.
void ControlKalyx2::setTemperature(float t)
{
    // The protective stop acts on readings the sensor can give only.
    if (!(t > maxTemperature) || !sdrSensor::plausible(sdrSensor::Temperature, t) || !m_started)
        return;
    // Emitted before the message, so the request to close does not wait until the user has
    // answered the box.
    emit forceClose();
    criticalStop();
}

void ControlKalyx2::criticalStop()
{
    // Only tells the user; the closing itself was requested through forceClose in setTemperature.
    DeviceMessage::Message box;
    box.icon = QMessageBox::Warning;
    box.windowTitle = QStringLiteral("Critical stop");
    box.text = QStringLiteral("Transceiver temperature exceed the ") + QString::number(double(maxTemperature), 'g')
        + QStringLiteral(" degrees Celsius.");
    DeviceMessage::show(messageParent(), box);
}

void ControlKalyx2::setVoltage(float) {}

// --- settings and the sample-rate connection ---------------------------------

void ControlKalyx2::writeSettings(QSettings* settings)
{
    if (!settings)
        return;
    settings->beginGroup(QStringLiteral("ControlKalyx2"));
    // Stored as UTF-8 bytes, the form folderFromBytes expects when the settings are read again.
    settings->setValue(QStringLiteral("path"), m_calibrationFolder.toUtf8());
    settings->endGroup();
    // Called after endGroup, so the updater's keys do not land inside this group; readSettings
    // keeps the same order.
    m_updater->writeSettings(settings);
}

void ControlKalyx2::readSettings(QSettings* settings)
{
    if (!settings)
        return;
    settings->beginGroup(QStringLiteral("ControlKalyx2"));
    // A missing key gives the general settings folder, encoded the same way so that one decoder
    // serves both cases.
    const QByteArray stored = settings->value(QStringLiteral("path"), Common::settingsPath().toUtf8()).toByteArray();
    settings->endGroup();
    const QString folder = folderFromBytes(stored);
    // An empty stored folder does not replace the one already set.
    if (!folder.isEmpty())
        m_calibrationFolder = folder;
    m_updater->readSettings(settings);
}

void ControlKalyx2::onDisconnect()
{
    disconnect(m_sampleRateConnection);
    // Reset to an empty handle, which onConnect tests to find out whether it has to connect again.
    m_sampleRateConnection = QMetaObject::Connection();
}

void ControlKalyx2::onConnect()
{
    // An existing connection is kept. A second one would call changedSampleRate twice for each
    // change of the box.
    if (!m_options || m_sampleRateConnection)
        return;
    m_sampleRateConnection = connect(m_options->cbSampleRate, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                                     &ControlKalyx2::changedSampleRate);
}
