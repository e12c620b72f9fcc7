#include "Stend.h"

#include "HidControl.h"
#include "SensorsControl.h"
#include "StendPrivate.h"

#include <algorithm>
#include <cmath>

Stend::Stend(HidControl* hid)
    : m_private(new StendPrivate(hid))
    , m_hid(hid)
{
}

Stend::~Stend()
{
    delete m_private;
}

void Stend::setPTT(bool state)
{
    m_private->setPTT(state);
}

void Stend::setMH31PTT(bool state)
{
    m_private->setMH31(state);
}

void Stend::setDASH(bool state)
{
    m_private->setDASH(state);
}

void Stend::setDOT(bool state)
{
    m_private->setDOT(state);
}

bool Stend::extCtrl(uint bit)
{
    return m_private->extCtrl(bit);
}

void Stend::setGeneratorFreq(double freq)
{
    m_private->setGeneratorFreq(freq);
}

void Stend::setUpit(double value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_upit = value;
}

double Stend::Upit()
{
    return double(SensorsControl::instance()->u());
}

void Stend::setIpit(double value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ipit = value;
}

double Stend::Ipit()
{
    return double(SensorsControl::instance()->i());
}

double Stend::Swr()
{
    return double(SensorsControl::instance()->swr());
}

void Stend::setSwr(double value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_swr = std::isnan(value) ? 1.0 : std::clamp(value, 1.0, 11.0);
}

void Stend::setPwr(double value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pwr = value;
}

double Stend::Pwr()
{
    return double(SensorsControl::instance()->powerPeak());
}

Stend::Given Stend::given()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_upit, m_ipit, m_swr, m_pwr};
}

void Stend::setAtt(bool state)
{
    // The stand's attenuator is not driven from here.
    Q_UNUSED(state)
}

void Stend::setUpitIpitMode(bool enable)
{
    Q_UNUSED(enable)
}
