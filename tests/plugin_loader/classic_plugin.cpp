// A plug-in for the loader test that answers only the classic plug-in id.
#include "ContractGlobal.h"

#include <QObject>

class ClassicInterface
{
public:
    virtual ~ClassicInterface() = default;
};
Q_DECLARE_INTERFACE(ClassicInterface, TARVOS_PLUGIN_IID)

class TestClassicPlugin : public QObject, public ClassicInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TARVOS_PLUGIN_IID)
    Q_INTERFACES(ClassicInterface)
};

#include "classic_plugin.moc"
