/*
 * Wraps a recursive filter cascade with parameter checks and an on/off switch. init() must succeed
 * before process() changes a sample; until then, or while disabled, blocks pass through.
 */
#include "tarvIirFilter.h"

#include <QDebug>

bool tarvIirFilter::init(Filter kind, Type type, double frequency, double sampleRate, unsigned order,
                         double ripple)
{
    // The request is stored before it is checked, so order() and sampleRate() also report refused
    // values; ready() tells whether the design holds.
    m_filterKind = kind;
    m_filterType = type;
    m_order = order;
    m_sampleRate = sampleRate;
    m_ready = false;
    m_cascade.reset();

    const bool chebyshev = kind != Butterworth;
    const bool low = type == LowPass;
    // The same text for both designs.
    const char* what = "Can't genLowpass() ";
    // The negated comparisons refuse NaN as well. At 39062.5 Hz the cut-off must stay below
    // 19531.25.
    if (!(sampleRate > 0.0) || !(frequency > 0.0) || !(frequency < sampleRate / 2.0)) {
        qWarning() << "IirFilter::init(" << sampleRate << ") : " << what << "frequency out of range";
        return false;
    }
    if (order < 1 || order > static_cast<unsigned>(sigproc::IirCascade::maxOrder)) {
        qWarning() << "IirFilter::init(" << sampleRate << ") : " << what << "order out of range";
        return false;
    }
    if (chebyshev && !(ripple > 0.0)) {
        qWarning() << "IirFilter::init(" << sampleRate << ") : " << what << "ripple out of range";
        return false;
    }
    // The cascade takes the cut-off as a fraction of the sample rate: 3000 Hz at 39062.5 Hz is
    // 0.0768.
    m_ready = m_cascade.design(chebyshev ? sigproc::IirKind::ChebyshevI : sigproc::IirKind::Butterworth,
                               low ? sigproc::IirPass::LowPass : sigproc::IirPass::HighPass,
                               frequency / sampleRate, static_cast<int>(order), ripple);
    if (!m_ready)
        qWarning() << "IirFilter::init(" << sampleRate << ") : " << what << "design failed";
    return m_ready;
}

bool tarvIirFilter::process(COMPLEX* samples, int count)
{
    // The history stands still while disabled, so call clear() before enabling again if old
    // samples must not ring on.
    if (!m_enabled || !m_ready || samples == nullptr || count < 1)
        return true;
    m_cascade.process(samples, count);
    return true;
}

void tarvIirFilter::clear()
{
    m_cascade.reset();
}
