/*
 * Runs a firmware upload on a worker thread and reports it to a dialog through queued signals.
 * Start or the dialog's retry leads to startRun, which copies the key file settings and starts the
 * thread; run then calls upload and emits its result as the last state. upload goes from the
 * checks that need no device (keys, images) to the version gate, the boot loader, the erase and
 * the encrypted blocks. Failures before the erase leave the flash as it was. The members for the
 * reason and the missing image belong to the run thread and are reset at each run.
 */
#include "Control/Updater2/FirmwareUpdater.h"

#include "Control/Updater2/FirmwareUpdateGui.h"
#include "Control/driver/Crc32.h"
#include "Control/driver/UdpCmd2.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QtEndian>

namespace {

// An invalid connection ends the program here, since qFatal does not return. Unlike an assertion,
// the check and the connect call inside its argument also remain in release builds.
void checkedConnect(const QMetaObject::Connection& connection)
{
    if (!connection)
        qFatal("CHECKED_CONNECT failed");
}

bool hostIsAdmin()
{
    return QCoreApplication::arguments().contains(QStringLiteral("admin"));
}

} // namespace

FirmwareUpdater::FirmwareUpdater(UdpCmd2* channel, QObject* parent)
    : QThread(parent)
    , m_channel(channel)
    , m_adminMode(hostIsAdmin)
    , m_dialog(new FirmwareUpdateGui)
{
    // The reason goes first on the same queue, so the dialog has it when the
    // state arrives.
    checkedConnect(connect(this, &FirmwareUpdater::reason, m_dialog, &FirmwareUpdateGui::setReason,
                           Qt::QueuedConnection));
    checkedConnect(connect(this, &FirmwareUpdater::retryable, m_dialog, &FirmwareUpdateGui::setRetryable,
                           Qt::QueuedConnection));
    // The signals are emitted on the run thread, while widgets may only be touched on the GUI
    // thread, hence the queued delivery.
    checkedConnect(connect(this, &FirmwareUpdater::state, m_dialog, &FirmwareUpdateGui::setState,
                           Qt::QueuedConnection));
    checkedConnect(connect(this, &FirmwareUpdater::progress, m_dialog, &FirmwareUpdateGui::setProgress,
                           Qt::QueuedConnection));
    checkedConnect(connect(m_dialog, &FirmwareUpdateGui::retry, this, &FirmwareUpdater::retryUpgrade));
}

FirmwareUpdater::~FirmwareUpdater()
{
    // The run thread uses this object's members and emits its signals, so it must have ended
    // before they are destroyed. The dialog has no parent and is therefore released here, through
    // its event loop.
    wait();
    m_dialog->deleteLater();
}

void FirmwareUpdater::setAddrPort(QHostAddress address, quint16 port)
{
    m_address = address;
    m_port = port;
}

void FirmwareUpdater::Start(unsigned int mode, QHostAddress address, quint16 port)
{
    setAddrPort(address, port);
    if (mode == 0) {
        emit state(Done);
        return;
    }
    m_mode = mode;
    startRun();
}

void FirmwareUpdater::retryUpgrade()
{
    startRun();
}

void FirmwareUpdater::startRun()
{
    // A request during a run is dropped. This also keeps the two copies below unchanged while the
    // run thread reads them without a lock.
    if (isRunning())
        return;
    m_runKeyFile = m_keyFile;
    m_runSettingName = m_settingName;
    start(QThread::NormalPriority);
}

void FirmwareUpdater::setKeyFile(const QString& path)
{
    m_keyFile = path;
}

QString FirmwareUpdater::keyFile() const
{
    return m_keyFile;
}

void FirmwareUpdater::writeSettings(QSettings* settings) const
{
    settings->beginGroup(QStringLiteral("FirmwareUpdater"));
    settings->setValue(QStringLiteral("keyFile"), m_keyFile);
    settings->endGroup();
}

void FirmwareUpdater::readSettings(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("FirmwareUpdater"));
    m_keyFile = settings->value(QStringLiteral("keyFile"), QString()).toString();
    // Where the user finds the setting, for the message without a key file.
    m_settingName = settings->group() + QStringLiteral("/keyFile");
    // The group is closed only after group() was read, because that call also returns the groups
    // the caller had opened. Inside a group "Radio" the name becomes
    // "Radio/FirmwareUpdater/keyFile".
    settings->endGroup();
}

void FirmwareUpdater::setImagePaths(const QString& oldImage, const QString& newImage)
{
    m_oldImage = oldImage;
    m_newImage = newImage;
}

void FirmwareUpdater::setAdminModeQuery(std::function<bool()> query)
{
    // An empty function brings back the default; calling an empty std::function in upload would
    // throw.
    m_adminMode = query ? std::move(query) : std::function<bool()>(hostIsAdmin);
}

FirmwareUpdateGui* FirmwareUpdater::dialog() const
{
    return m_dialog;
}

QByteArray FirmwareUpdater::frameImage(const QByteArray& image)
{
    if (image.size() > imageBytes)
        return QByteArray();
    QByteArray buffer(imageBytes, '\0');
    std::copy(image.cbegin(), image.cend(), buffer.begin());
    // The checksum covers the first 458748 bytes, zero padding included, and so depends on the
    // padded length and not only on the file. A CRC of 0x11223344 ends the buffer with the bytes
    // 44 33 22 11.
    const quint32 crc = Crc32(reinterpret_cast<const unsigned char*>(buffer.constData()), imageBytes - 4);
    for (int i = 0; i < 4; ++i)
        buffer[imageBytes - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFFu);
    return buffer;
}

FirmwareUpdater::PreparedImage FirmwareUpdater::prepareImage(const QString& path)
{
    // Starts as an unusable image with state ImageError, so an early return only has to add its
    // reason, and the state where it differs.
    PreparedImage out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.reason = QStringLiteral("This program carries no firmware image to update the radio with "
                                    "(%1 not found); the radio is left as it is.")
                         .arg(path);
        return out;
    }
    if (file.size() > imageBytes) {
        out.state = ImageTooLarge;
        out.reason = QStringLiteral("The firmware image %1 is larger than the flash (%2 bytes); the radio is "
                                    "left as it is.")
                         .arg(path)
                         .arg(imageBytes);
        return out;
    }
    // One byte more than the limit is requested, so a file that grew after the size check shows up
    // as too long instead of being cut silently to a size that fits.
    const QByteArray data = file.read(imageBytes + 1);
    if (data.isEmpty() || data.size() != file.size()) {
        out.reason = QStringLiteral("The firmware image %1 is empty or cannot be read whole; the radio is left "
                                    "as it is.")
                         .arg(path);
        return out;
    }
    out.framed = frameImage(data);
    if (out.framed.isEmpty()) {
        out.state = ImageTooLarge;
        out.reason = QStringLiteral("The firmware image %1 is larger than the flash (%2 bytes); the radio is "
                                    "left as it is.")
                         .arg(path)
                         .arg(imageBytes);
    }
    return out;
}

bool FirmwareUpdater::hasImage() const
{
    // One usable image is enough here; whether it is the one the device needs is known only once
    // upload has read the boot loader revision.
    return !prepareImage(m_oldImage).framed.isEmpty() || !prepareImage(m_newImage).framed.isEmpty();
}

void FirmwareUpdater::run()
{
    m_reason.clear();
    m_noImage = false;
    const int result = upload();
    // The state goes last because the dialog opens its error box on it, using the reason and the
    // retry flag received by then.
    if (!m_reason.isEmpty())
        emit reason(m_reason);
    // Without an image another try ends the same way: none is offered.
    if (m_noImage)
        emit retryable(false);
    emit state(result);
}

int FirmwareUpdater::upload()
{
    // Without the boot loader's round keys nothing could be written that the
    // device accepts, so the device is not touched at all.
    const std::optional<Rc6::RoundKeys> keys = Rc6::readKeyFile(m_runKeyFile, &m_reason);
    if (!keys) {
        // Replaces the text from readKeyFile, which knows only the plain setting name, with one
        // that includes the caller's group.
        if (m_runKeyFile.isEmpty())
            m_reason = QStringLiteral("No key file is set (setting %1).").arg(m_runSettingName);
        qWarning("Firmware update refused: %s", qPrintable(m_reason));
        return KeyMissing;
    }
    m_rc6.setRoundKeys(*keys);

    // Both images are read, size-checked and framed before anything is sent:
    // the device is switched to its boot loader and erased only when there
    // is something to put on it.
    emit state(Started);
    const PreparedImage oldImage = prepareImage(m_oldImage);
    const PreparedImage newImage = prepareImage(m_newImage);
    // A single missing image does not stop the run yet, as the device may need the other one. With
    // both missing, the reason and state of the new image are reported.
    if (oldImage.framed.isEmpty() && newImage.framed.isEmpty()) {
        m_reason = newImage.reason;
        m_noImage = true;
        qWarning("Firmware update refused, the device is left as it is: %s", qPrintable(m_reason));
        return newImage.state;
    }

    bool ownChannel = false;
    // A channel that was already open belongs to someone else and stays open after the run. Only
    // one opened here is closed, so each return from here on goes through finish.
    if (!m_channel->isOpen()) {
        if (!m_channel->Open(m_port, m_address))
            return PortError;
        ownChannel = true;
    }
    const auto finish = [&](int result) {
        if (ownChannel)
            m_channel->Close();
        return result;
    };

    // Version gate. A device whose information cannot be read is not
    // flashed on a guess: only the administrator mode or a device that is
    // already in its boot loader goes on without it.
    const bool wasInBoot = m_channel->bootReadSN();
    if (!m_adminMode() && !wasInBoot) {
        klx2_header info;
        if (!m_channel->getInfo(&info))
            return finish(NoDeviceInfo);
        // The gate tests for equality, not order: 72.8 ends the run as up to date, while 72.7 and
        // 73.0 both go on.
        if (info.version_major == upToDateMajor && info.version_minor == upToDateMinor)
            return finish(UpToDate);
    }

    emit state(SwitchingToBoot);
    if (!m_channel->bootReadSN()) {
        // The second call is made only if the first one fails, giving two tries; the erase below
        // follows the same pattern.
        if (!m_channel->goToBoot() && !m_channel->goToBoot())
            return finish(BootLoaderError);
    }

    const int revision = m_channel->bootReadRev();
    if (revision < 0) {
        m_reason = QStringLiteral("The boot loader did not report its revision.");
        return finish(ImageError);
    }
    // Revision 4 takes the old image, revision 5 the new one.
    const PreparedImage& image = revision > 4 ? newImage : oldImage;
    if (image.framed.isEmpty()) {
        // Not erased: a device this run switched to its boot loader goes
        // back to its own firmware.
        m_reason = image.reason;
        m_noImage = true;
        qWarning("Firmware update refused, nothing was erased: %s", qPrintable(m_reason));
        if (!wasInBoot)
            m_channel->quitFromBoot();
        return finish(image.state);
    }
    const QByteArray& framed = image.framed;

    // A failed block costs one of two attempts, and the next one starts over with an erase and
    // block 0, since part of the flash has been written by then. An erase that fails twice ends
    // the run at once.
    int attemptsLeft = 2;
    while (attemptsLeft > 0) {
        emit state(Erasing);
        if (!m_channel->bootErase() && !m_channel->bootErase())
            return finish(EraseError);
        QThread::msleep(1000);
        emit state(Writing);

        bool written = true;
        for (int k = 0; k < blockCount; ++k) {
            QByteArray block(blockBytes, '\0');
            // 1024 bytes are 64 whole cipher blocks, so no tail is left unencrypted. Block k is
            // read from and written to offset k * 1024; the last, 447, starts at 457728 and ends
            // exactly at 458752.
            m_rc6.Rc6BufferEncrypt(reinterpret_cast<unsigned char*>(block.data()),
                                   reinterpret_cast<const unsigned char*>(framed.constData()) + k * blockBytes,
                                   blockBytes);
            if (!m_channel->bootWriteFlash(block, static_cast<quint32>(k * blockBytes))) {
                written = false;
                break;
            }
            // Integer division gives 50 for k = 224 and 99 for k = 447, so the full 100 is emitted
            // separately after the loop.
            emit progress(100 * k / blockCount);
        }
        if (!written) {
            --attemptsLeft;
            continue;
        }
        emit progress(100);
        emit state(Resetting);
        QThread::msleep(1000);
        m_channel->quitFromBoot();
        return finish(Done);
    }
    return finish(WriteError);
}
