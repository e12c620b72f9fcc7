// Keeps the OpenGL driver module loaded until the process ends, for the
// sanitized OpenGL tests.
//
// The X display closes while the application object goes, and with it the
// GLX library unloads the Mesa driver. Memory that the driver keeps to itself
// and never frees is reported after that, when its frames can no longer be
// named, so tests/lsan.supp could not tell it from a leak of ours. Pinning the
// driver (RTLD_NODELETE on the copy already loaded) keeps its name in the
// report.

#include <QCoreApplication>

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

int pinDriver(dl_phdr_info* info, size_t, void*)
{
    const char* path = info->dlpi_name;
    if (path && std::strstr(path, "/dri/") && std::strstr(path, "_dri.so"))
        dlopen(path, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

void pinLoadedDrivers()
{
    dl_iterate_phdr(pinDriver, nullptr);
}

void registerPin()
{
    // Post routines run as the application object goes, before the display
    // is closed.
    qAddPostRoutine(pinLoadedDrivers);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerPin)
