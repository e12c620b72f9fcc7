#include "SkimmerControl.h"

#include <QTabWidget>

#include <cmath>

namespace {

// A receiver count comes from the device, a handful at most.
constexpr int kMaxChannels = 64;

QString tabTitle(int index)
{
    return SkimmerControl::tr("RX ") + QString::number(index + 1);
}

} // namespace

SkimmerControl::SkimmerControl(QObject* parent)
    : QObject(parent)
{
    createObjects();
}

SkimmerControl::SkimmerControl(tarvCommand* command, QObject* parent)
    : QObject(parent)
    , m_command(command)
{
    createObjects();
}

SkimmerControl::~SkimmerControl()
{
    // Once handed to the options dialog the page is the dialog's.
    if (m_tabs && !m_tabs->parent())
        delete m_tabs.data();
}

void SkimmerControl::createObjects()
{
    m_tabs = new QTabWidget();
    m_tabs->setObjectName(QStringLiteral("MainTabSkimmerControl"));
    m_tabs->addTab(new QWidget(), tabTitle(0));
}

QWidget* SkimmerControl::mainWidget() const
{
    return m_tabs;
}

void SkimmerControl::setChannels(int channels)
{
    if (!m_tabs)
        return;
    const int wanted = qBound(1, channels, kMaxChannels);
    while (m_tabs->count() < wanted)
        m_tabs->addTab(new QWidget(), tabTitle(m_tabs->count()));
    while (m_tabs->count() > wanted) {
        QWidget* page = m_tabs->widget(m_tabs->count() - 1);
        m_tabs->removeTab(m_tabs->count() - 1);
        page->deleteLater();
    }
}

int SkimmerControl::channels() const
{
    return m_tabs ? m_tabs->count() : 0;
}

void SkimmerControl::retranslate()
{
    if (!m_tabs)
        return;
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->setTabText(i, tabTitle(i));
}

void SkimmerControl::close()
{
    if (!m_tabs)
        return;
    QTabWidget* tabs = m_tabs;
    m_tabs = nullptr;
    tabs->setParent(nullptr);
    tabs->close();
    tabs->deleteLater();
}

void SkimmerControl::setBufferIQ(uint index, IqRing* ring)
{
    if (index >= uint(kMaxChannels))
        return;
    if (int(index) >= m_rings.size())
        m_rings.resize(int(index) + 1);
    m_rings[int(index)] = ring;
}

SkimmerControl::IqRing* SkimmerControl::bufferIQ(uint index) const
{
    return int(index) < m_rings.size() ? m_rings.at(int(index)) : nullptr;
}

namespace {

void store(QVector<double>& values, uint trx, double hz)
{
    if (trx >= uint(kMaxChannels))
        return;
    if (int(trx) >= values.size())
        values.resize(int(trx) + 1);
    values[int(trx)] = hz;
}

} // namespace

void SkimmerControl::setQsy(uint trx, double hz)
{
    store(m_qsy, trx, hz);
}

void SkimmerControl::setCentralFreq(uint trx, double hz)
{
    store(m_central, trx, hz);
}

void SkimmerControl::setSampleRateDev(double hz)
{
    if (std::isfinite(hz) && hz > 0.0)
        m_sampleRateDev = hz;
}

void SkimmerControl::on4K(bool on)
{
    m_4K = on;
}

double SkimmerControl::qsy(uint trx) const
{
    return m_qsy.value(int(trx));
}

double SkimmerControl::centralFreq(uint trx) const
{
    return m_central.value(int(trx));
}
