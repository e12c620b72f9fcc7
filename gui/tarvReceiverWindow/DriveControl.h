#pragma once

#include <QObject>

// Carries the drive settings between the transceiver windows. While drives
// are synchronised every window shows the same drive and tune drive and none
// records them per band.
class DriveControl : public QObject
{
    Q_OBJECT
public:
    // Built on the first call; start-up deletes it after the main window.
    static DriveControl* instance();
    ~DriveControl() override;

    // Offer a drive (band, mode) or tune drive (band) of the window `origin`
    // to the other windows; percent of the slider.
    void setDrive(QObject* origin, quint32 band, quint32 mode, double value);
    void setTone(QObject* origin, quint32 band, double value);
    void setSync(bool on);
    bool sync() const { return m_sync; }

signals:
    void driveChanged(QObject* sender, quint32 band, quint32 mode, double value);
    void toneChanged(QObject* sender, quint32 band, double value);
    void syncChanged(bool state);

private:
    DriveControl() = default;
    bool m_sync = false;
};
