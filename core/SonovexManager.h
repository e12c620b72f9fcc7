#pragma once

#include "SonovexManagerAbstract.h"

// Holds the sound-device plug-in's control for the audio users of the
// program. GUI thread only.
class SonovexManager : public SonovexManagerAbstract
{
    Q_OBJECT
public:
    static SonovexManager* instance();

    // Replaces the held control; the previous one is released.
    void setControl(std::shared_ptr<SonovexControlAbstract> control) override;
    // Empty until a sound-device plug-in has registered.
    std::shared_ptr<SonovexControlAbstract> control() override;

private:
    SonovexManager() = default;

    std::shared_ptr<SonovexControlAbstract> m_control;
};
