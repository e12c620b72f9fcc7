#pragma once

#include "PluginAbstract.h"

#include <memory>

class SonovexControl;

// Root object of the sound-device plug-in. The program's scan for new-style
// plug-ins hands it the bridge once; it then registers its control with the
// bridge's sound-device manager, through which every audio route lists the
// computer's devices and makes its streams. PortAudio is not touched until
// the first device query.
class InterfaceSonovex : public PluginAbstract
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "Kestrova.Tarvos2.plugin" FILE "Sonovex.json")
    Q_INTERFACES(PluginAbstract)
public:
    explicit InterfaceSonovex(QObject* parent = nullptr);
    ~InterfaceSonovex() override;

    // Registers a new control with bridge.sonovexManager(); a second call
    // does nothing.
    void initialize(BridgeAbstract& bridge) override;
    // Drops the plug-in's own reference; the manager keeps its copy.
    void finalize() override;
    bool isInitialized() const override;

private:
    bool m_initialized = false;
    std::shared_ptr<SonovexControl> m_control;
};
