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

private:
    DriveControl() = default;
};
