// The entry points are exported by the module's own entry file (a static
// library's symbols stay hidden inside the module), so the meta-object code
// below is built in the form that hands them over to it.
#define QT_STATICPLUGIN

#include "InterfaceSonovex.h"

#include "BridgeAbstract.h"
#include "SonovexControl.h"
#include "SonovexLog.h"
#include "SonovexManagerAbstract.h"

InterfaceSonovex::InterfaceSonovex(QObject* parent) : PluginAbstract(parent)
{
    sonovex::log(); // sets the logger's pattern once
}

InterfaceSonovex::~InterfaceSonovex()
{
    m_control.reset();
}

void InterfaceSonovex::initialize(BridgeAbstract& bridge)
{
    if (m_initialized)
        return;
    m_control = std::make_shared<SonovexControl>();
    bridge.sonovexManager().setControl(m_control);
    m_initialized = true;
}

void InterfaceSonovex::finalize()
{
    if (!m_initialized)
        return;
    m_control.reset();
    m_initialized = false;
}

bool InterfaceSonovex::isInitialized() const
{
    return m_initialized;
}

#include "moc_InterfaceSonovex.cpp"
