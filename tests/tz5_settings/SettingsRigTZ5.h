#pragma once

#include "FormHostTZ5.h"

#include <memory>

class DeviceManagerAbstract;
class ManagerLoader;
class QFrame;
class QImage;
class QPushButton;
class QSlider;
class SettingsControlTZ5;

// The central form in its stand-in window with the TZ5 style sheet, the real
// state model (two transceivers, four sample rates) and the settings
// controller on both; the process-wide synchronisers are put back to their
// start values before the controller is built.
class SettingsRigTZ5
{
public:
    SettingsRigTZ5();
    ~SettingsRigTZ5();

    // Shows the window with page `index` of "swFunctions" and lets it settle.
    bool show(int index);

    QSlider* slider(const char* name) const;
    QPushButton* button(const char* name) const;
    QFrame* frame(const char* name) const;

    // Colour of the frame's left border, halfway down, in a picture of it.
    static QRgb borderColour(QFrame* frame);

    DeviceManagerAbstract* manager() const;

    std::unique_ptr<ManagerLoader> loader;
    std::unique_ptr<FormHostTZ5> host;
    std::unique_ptr<SettingsControlTZ5> control;
};
