#pragma once

#include "Control/Updater2/Rc6.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QThread>

#include <functional>

class FirmwareUpdateGui;
class QSettings;
class UdpCmd2;

// Writes a new firmware image into the transceiver through its boot loader:
// reads and frames the image, switches the device into the boot loader,
// erases the flash, writes the
// image as 448 encrypted blocks of 1024 bytes and returns the device to its
// application firmware, reporting state and progress to its dialog. Runs on
// its own thread; every channel call is made from there.
class FirmwareUpdater : public QThread
{
    Q_OBJECT
public:
    // What the upload reports through state(int).
    enum State : int {
        Started = 0,
        SwitchingToBoot = 1,
        Erasing = 2,
        Writing = 3,
        Unused4 = 4,
        Resetting = 5,
        PortError = 6,
        BootLoaderError = 7,
        EraseError = 8,
        ImageError = 9,     // the revision cannot be read, or no image can be read: nothing erased
        ImageTooLarge = 10,
        Unused11 = 11,
        WriteError = 12,    // both attempts at writing failed
        Done = 13,
        UpToDate = 14,      // firmware 72.8 and the host not in administrator mode
        KeyMissing = 15,    // no valid round-key file: nothing is sent
        NoDeviceInfo = 16,  // the information block could not be read
    };

    static constexpr int imageBytes = 0x70000; // 458752: the framed flash image
    static constexpr int blockBytes = 1024;
    static constexpr int blockCount = imageBytes / blockBytes; // 448
    static constexpr quint16 upToDateMajor = 72;
    static constexpr quint16 upToDateMinor = 8;

    explicit FirmwareUpdater(UdpCmd2* channel, QObject* parent = nullptr);
    ~FirmwareUpdater() override;

    void setAddrPort(QHostAddress address, quint16 port);
    // Mode 0 reports Done at once and starts nothing; any other mode starts
    // the upload thread.
    void Start(unsigned int mode, QHostAddress address, quint16 port);

    // The file that holds the boot loader's 44 round-key words (see
    // Rc6::readKeyFile). Read at the start of every run; a run uses the
    // name as it was when the run was started.
    void setKeyFile(const QString& path);
    QString keyFile() const;
    // Group "FirmwareUpdater", key "keyFile", inside the group the caller
    // has opened (the device plug-in's own).
    void writeSettings(QSettings* settings) const;
    void readSettings(QSettings* settings);

    // Where the two images are read from; by default the plug-in's resources
    // ":/Kelyx2/mcu_old.mcu" (boot-loader revision 4 and below) and
    // ":/Kelyx2/mcu_new.mcu" (above 4).
    void setImagePaths(const QString& oldImage, const QString& newImage);
    // Tells whether the host runs in administrator mode; by default whether
    // its command line holds the argument "admin".
    void setAdminModeQuery(std::function<bool()> query);

    FirmwareUpdateGui* dialog() const;

    // Whether one of the two images can be read and framed: without one no
    // update is offered, and a run ends in ImageError before the device is
    // touched. Reads the images; call it from the thread that set the paths.
    bool hasImage() const;

    // The image in a zero-filled buffer of imageBytes whose last four bytes
    // hold the CRC-32 (little-endian) of all the others. Larger images give
    // an empty array.
    static QByteArray frameImage(const QByteArray& image);

signals:
    void state(int state);
    void progress(int percent);
    // Why a run failed, for the user, just before its final state; only
    // where there is more to say than the state's own text.
    void reason(const QString& text);
    // False just before the final state when another try cannot succeed
    // (there is no usable image).
    void retryable(bool retryable);

public slots:
    void retryUpgrade();

protected:
    void run() override;

private:
    struct PreparedImage
    {
        QByteArray framed; // empty: not usable
        int state = ImageError;
        QString reason;
    };
    // The image at `path` read whole, checked and framed, or why it cannot be.
    static PreparedImage prepareImage(const QString& path);

    // One run; returns the final state and sets m_reason where it has one.
    int upload();
    void startRun();

    UdpCmd2* m_channel;
    unsigned int m_mode = 0;
    quint16 m_port = 50001;
    QHostAddress m_address{QStringLiteral("192.168.16.200")};
    Rc6 m_rc6;
    QString m_keyFile;
    QString m_settingName{QStringLiteral("FirmwareUpdater/keyFile")}; // with the caller's group
    QString m_runKeyFile;     // the run thread's copies, set before it starts
    QString m_runSettingName;
    QString m_reason;     // the run thread's
    bool m_noImage = false; // the run thread's: the run ended for want of an image
    QString m_oldImage{QStringLiteral(":/Kelyx2/mcu_old.mcu")};
    QString m_newImage{QStringLiteral(":/Kelyx2/mcu_new.mcu")};
    std::function<bool()> m_adminMode;
    FirmwareUpdateGui* m_dialog;
};
