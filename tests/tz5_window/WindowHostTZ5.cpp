/*
 * Sets the hub's counts before building the window over it. Destroying drops just the window: hub,
 * buses and options live on, so build() can be called again and the new window starts from the
 * state left in the hub.
 */
#include "WindowHostTZ5.h"

BandsTZ5::AmatureBand BandsTZ5::band(const char* name, quint64 begin, quint64 end)
{
    AmatureBand b;
    b.begin = begin;
    b.end = end;
    b.name = QLatin1String(name);
    return b;
}

QList<BandsTZ5::AmatureBand> BandsTZ5::bands()
{
    return {band("160M", 1810000, 2000000),   band("80M", 3500000, 3800000),   band("60M", 5351500, 5366500),
            band("40M", 7000000, 7200000),    band("30M", 10100000, 10150000), band("20M", 14000000, 14350000),
            band("17M", 18068000, 18168000),  band("15M", 21000000, 21450000), band("12M", 24890000, 24990000),
            band("11M", 26965000, 27405000),  band("10M", 28000000, 29700000), band("6M", 50000000, 54000000),
            band("2M", 144000000, 146000000)};
}

WindowHostTZ5::WindowHostTZ5()
{
    QObject::connect(&panel, &tarvCommand::sCommand, &bus2, &tarvCommand::setCommand);
    // Set before build(), so the window finds them in place. With four preamp settings 3 is the
    // last, and the next step expects 0.
    hub()->setTranceivers(2);
    hub()->setAgcCount(6);
    hub()->setPreampCount(4);
    build();
}

WindowHostTZ5::~WindowHostTZ5() { destroy(); }

void WindowHostTZ5::build()
{
    window = std::make_unique<MainWindowTZ5>(&bus, &bus2, &options, &loader, nullptr);
    window->setDeviceFunctions(&device);
}

void WindowHostTZ5::destroy() { window.reset(); }
