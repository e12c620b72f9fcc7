#pragma once

// The TZ5 main window among its real neighbours: the state hub of a
// ManagerLoader, a main and a second command bus (with a panel bus joined
// back to back to the second one, as the TZ5 panel's plug-in sends), the
// options dialog and the device plug-in's capabilities with a band list.

#include "DeviceManagerAbstract.h"
#include "FunctionsKalyx2.h"
#include "MainWindowTZ5.h"
#include "ManagerLoader.h"
#include "tarvCommand.h"
#include "tarvOptions.h"

#include <memory>

class BandsTZ5 : public FunctionsKalyx2
{
public:
    BandsTZ5() : FunctionsKalyx2(bands()) {}
    static AmatureBand band(const char* name, quint64 begin, quint64 end);
    // 160M .. 6M and 2M: "6M" is index 11.
    static QList<AmatureBand> bands();
};

struct WindowHostTZ5
{
    tarvCommand bus{false, false};
    tarvCommand bus2{false, false};
    tarvCommand panel{false, false};
    ManagerLoader loader;
    tarvOptions options{&bus, false};
    BandsTZ5 device;
    std::unique_ptr<MainWindowTZ5> window;

    WindowHostTZ5();
    ~WindowHostTZ5();
    // Builds the window (once more after destroy()).
    void build();
    void destroy();

    DeviceManagerAbstract* hub() const { return loader.getManager(); }
    MainWindowTZ5& w() const { return *window; }
    template <typename T>
    T* find(const char* name) const
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
};
