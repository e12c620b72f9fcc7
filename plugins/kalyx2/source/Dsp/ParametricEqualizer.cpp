#include "ParametricEqualizer.h"

ParametricEqualizer::ParametricEqualizer()
    : m_gains(bands, 0),
      m_frequencies{31, 63, 87, 125, 175, 250, 350, 500, 700, 1000, 1400, 2000, 2800, 4000, 5600, 8000, 11200, 16000},
      m_qualities(bands, 2.0),
      m_types(bands, BiQuadFilter::Peak)
{
    m_types[0] = BiQuadFilter::LowShelf;
    m_types[bands - 1] = BiQuadFilter::HighShelf;
    for (int i = 0; i < bands; ++i) {
        m_filters.push_back(std::make_unique<BiQuadFilter>());
        m_filters.back()->setEnable(true);
    }
    design(false);
}

void ParametricEqualizer::design(bool withGains)
{
    for (int i = 0; i < bands; ++i)
        m_filters[i]->init(m_types[i], m_frequencies[i] / m_sampleRate, m_qualities[i],
                           withGains ? m_gains[i] : 0.0);
}

bool ParametricEqualizer::init(const std::vector<int>& gainsDb)
{
    if (gainsDb.size() != static_cast<std::size_t>(bands))
        return false;
    m_gains = gainsDb;
    if (m_enabled)
        design(true);
    return true;
}

void ParametricEqualizer::setEnable(bool state)
{
    if (state == m_enabled)
        return;
    m_enabled = state;
    design(state);
}

void ParametricEqualizer::setSampleRate(double rate)
{
    if (!(rate > 0.0))
        return;
    m_sampleRate = rate;
    if (m_enabled)
        design(true);
}

bool ParametricEqualizer::process(COMPLEX* samples, int count)
{
    if (!m_enabled || samples == nullptr || count < 1)
        return true;
    BiQuadFilter* sections[bands];
    for (int i = 0; i < bands; ++i)
        sections[i] = m_filters[static_cast<size_t>(i)].get();
    BiQuadFilter::cascade(sections, bands, samples, count);
    return true;
}

void ParametricEqualizer::clear()
{
    for (auto& filter : m_filters)
        filter->clear();
}

void ParametricEqualizer::processPair(ParametricEqualizer& first, COMPLEX* a, ParametricEqualizer& second, COMPLEX* b,
                                      int count)
{
    if (!(first.m_enabled && second.m_enabled) || a == nullptr || b == nullptr || count < 1) {
        first.process(a, count);
        second.process(b, count);
        return;
    }
    BiQuadFilter* one[bands];
    BiQuadFilter* two[bands];
    for (int i = 0; i < bands; ++i) {
        one[i] = first.m_filters[static_cast<size_t>(i)].get();
        two[i] = second.m_filters[static_cast<size_t>(i)].get();
    }
    BiQuadFilter::cascadePair(one, two, bands, a, b, count);
}
