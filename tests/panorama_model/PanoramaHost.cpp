/*
 * Runs a Panorama on its own command bus, options and manager loader, and logs the traffic around
 * it as short text lines. Bus commands, device manager signals, TCI state changes and the
 * panorama's own signals go to four separate lists. The first three recorders are connected before
 * the Panorama is created, so they also catch what its constructor triggers; the fourth can only
 * start afterwards.
 */
#include "PanoramaHost.h"

#include "DeviceManagerAbstract.h"
#include "ManagerLoader.h"
#include "Panorama.h"
#include "TciManager.h"
#include "tarvCommand.h"
#include "tarvOptions.h"

namespace {
QString num(double v)
{
    // One decimal is kept and a bare ".0" is cut, so 7100.0 reads "7100" and 12.5 stays "12.5".
    return QString::number(v, 'f', 1).remove(QRegExp(QStringLiteral("\\.0$")));
}
} // namespace

// Members initialise in declaration order, so m_bus must be declared before m_options, which takes
// its pointer.
PanoramaHost::PanoramaHost()
    : m_bus(std::make_unique<tarvCommand>(false, false)),
      m_loader(std::make_unique<ManagerLoader>()),
      m_options(std::make_unique<tarvOptions>(m_bus.get(), false))
{
    connect(m_bus.get(), &tarvCommand::sCommand, this, [this](QVariant cmd) {
        QStringList parts;
        // Only doubles go through num(); other types use their own string form. A variant that
        // does not convert to a list logs an empty line.
        for (const QVariant& v : cmd.toList())
            parts << (v.type() == QVariant::Double ? num(v.toDouble()) : v.toString());
        bus << parts.join(QLatin1Char(' '));
    });
    DeviceManagerAbstract* m = m_loader->getManager();
    connect(m, &DeviceManagerAbstract::oscChanged, this,
            [this](uint t, double v) { hub << QStringLiteral("osc %1 %2").arg(t).arg(num(v)); });
    connect(m, &DeviceManagerAbstract::ifChanged, this,
            [this](uint t, double v) { hub << QStringLiteral("if %1 %2").arg(t).arg(num(v)); });
    connect(m, &DeviceManagerAbstract::bandFilterChanged, this, [this](uint t, double l, double h) {
        hub << QStringLiteral("filter %1 %2 %3").arg(t).arg(num(l), num(h));
    });
    Kestrova::TciTrxState& s = TciManager::instance().trxState();
    // The TCI state belongs to a singleton rather than this host, so these connections are kept
    // for the destructor to cut.
    m_tciConnections << connect(&s, &Kestrova::TciTrxState::ddsFreqChanged, this, [this](uint t, double v) {
        tci << QStringLiteral("dds %1 %2").arg(t).arg(num(v));
    });
    m_tciConnections << connect(&s, &Kestrova::TciTrxState::ifFreqChanged, this,
                                [this](uint t, uint c, double v) {
                                    tci << QStringLiteral("if %1 %2 %3").arg(t).arg(c).arg(num(v));
                                });
    m_tciConnections << connect(&s, &Kestrova::TciTrxState::vfoChanged, this,
                                [this](uint t, uint c, qlonglong v) {
                                    tci << QStringLiteral("vfo %1 %2 %3").arg(t).arg(c).arg(v);
                                });
    m_tciConnections << connect(&s, &Kestrova::TciTrxState::rxFilterChanged, this,
                                [this](uint t, int l, int h) {
                                    tci << QStringLiteral("filter %1 %2 %3").arg(t).arg(l).arg(h);
                                });

    m_panorama = new Panorama(m_bus.get(), m_options.get(), 0, m_loader.get());
    Panorama* p = m_panorama;
    connect(p, &Panorama::changedVfoA, this, [this](double v) { own << QStringLiteral("vfoA ") + num(v); });
    connect(p, &Panorama::changedVfoB, this, [this](double v) { own << QStringLiteral("vfoB ") + num(v); });
    connect(p, &Panorama::changedSkimmerFreq, this,
            [this](uint t, double v) { own << QStringLiteral("skimmer %1 %2").arg(t).arg(num(v)); });
    connect(p, &Panorama::changedBandFilterA, this,
            [this](double l, double h) { own << QStringLiteral("band %1 %2").arg(num(l), num(h)); });
    connect(p, &Panorama::changedRitValue, this, [this](int v) { own << QStringLiteral("rit %1").arg(v); });
    connect(p, &Panorama::changedXitValue, this, [this](int v) { own << QStringLiteral("xit %1").arg(v); });
    connect(p, &Panorama::notchFilterChanged, this, [this](size_t i, bool on, double f, double w) {
        own << QStringLiteral("notch %1 %2 %3 %4").arg(i).arg(on ? 1 : 0).arg(num(f), num(w));
    });
}

PanoramaHost::~PanoramaHost()
{
    // Cut first, so TCI changes during teardown are not logged. QObject's own disconnect would
    // come only after the lists are gone.
    for (const auto& c : m_tciConnections)
        disconnect(c);
    // Deleted by hand because the panorama was given raw pointers to the bus, options and loader,
    // which are destroyed after this body.
    delete m_panorama;
}

// Connections stay in place, so recording continues into the emptied lists.
void PanoramaHost::clear()
{
    bus.clear();
    hub.clear();
    tci.clear();
    own.clear();
}
