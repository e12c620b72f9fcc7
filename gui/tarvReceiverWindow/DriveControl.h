#pragma once

#include <QObject>

// Carries the drive settings between the transceiver windows.
class DriveControl : public QObject
{
    Q_OBJECT
public:
    // Built on the first call; start-up deletes it after the main window.
    static DriveControl* instance();
    ~DriveControl() override;

    // Whether the windows share one drive; a change is announced.
    bool sync() const { return m_sync; }
    void setSync(bool state)
    {
        if (state == m_sync)
            return;
        m_sync = state;
        emit syncChanged(state);
    }

signals:
    // Drive (band, mode) or tune drive (band) set in the window `sender`,
    // for the other windows; the value is 0 .. 1 of the slider's range.
    void driveChanged(QObject* sender, quint32 band, quint32 mode, double value);
    void toneChanged(QObject* sender, quint32 band, double value);
    void syncChanged(bool state);

private:
    DriveControl() = default;

    bool m_sync = false;
};
