#include "HeadsetBridge.h"

#include "Pultex2.h"
#include "ZqAudioServerAbstract.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>

static_assert(sizeof(Kestrova::complex<float>) == sizeof(std::complex<float>),
              "the panel's samples and the server's are laid out alike");

namespace {

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

HeadsetBridge::HeadsetBridge(zq::audio::AudioServerAbstract& server, QObject* parent)
    : QObject(parent)
    , m_server(server)
    , m_src(std::make_shared<AudioSrc>())
    , m_dst(std::make_shared<AudioDst>())
    , m_clock(steadyMs)
{
}

HeadsetBridge::~HeadsetBridge()
{
    detach();
}

void HeadsetBridge::attach()
{
    m_server.attach(std::static_pointer_cast<zq::audio::AudioSrcAbstract>(m_src));
    m_server.attach(std::static_pointer_cast<zq::audio::AudioDstAbstract>(m_dst));
}

void HeadsetBridge::detach()
{
    m_server.detach(std::static_pointer_cast<zq::audio::AudioSrcAbstract>(m_src));
    m_server.detach(std::static_pointer_cast<zq::audio::AudioDstAbstract>(m_dst));
}

void HeadsetBridge::bind(Pultex2& panel)
{
    Pultex2* device = &panel;
    m_dst->setSink([device](gsl::span<Kestrova::complex<float>> block) {
        return device->write(
            gsl::span<const std::complex<float>>(reinterpret_cast<const std::complex<float>*>(block.data()),
                                                 block.size()));
    });
    panel.setCallback([this](gsl::span<std::complex<float>> block) {
        pultexCallback(gsl::span<Kestrova::complex<float>>(reinterpret_cast<Kestrova::complex<float>*>(block.data()),
                                                            block.size()));
    });
}

void HeadsetBridge::unbind(Pultex2& panel)
{
    panel.setCallback({});
    m_dst->setSink({});
}

bool HeadsetBridge::pultexCallback(gsl::span<Kestrova::complex<float>> block)
{
    m_src->write(block);
    m_micPeak = std::max(m_micPeak, measure(block));
    m_phonePeak = std::max(m_phonePeak, m_dst->level());
    const std::int64_t now = m_clock();
    const std::int64_t last = m_meterClock.load();
    if (last == unset || now - last > meterPeriodMs) {
        emit micLevel(double(m_micPeak));
        emit phoneLevel(double(m_phonePeak));
        m_meterClock.store(now);
        m_micPeak = floorDb;
        m_phonePeak = floorDb;
    }
    m_server.notify();
    return true;
}

float HeadsetBridge::measure(gsl::span<const Kestrova::complex<float>> block) const
{
    float peak = 0.0f;
    for (const auto& s : block)
        peak = std::max({peak, std::abs(s.re), std::abs(s.im)});
    return float(20.0 * std::log10(std::max(double(peak), 1e-10)));
}

void HeadsetBridge::startMeters()
{
    m_meterClock.store(m_clock());
}

void HeadsetBridge::resetMeters()
{
    m_micPeak = floorDb;
    m_phonePeak = floorDb;
}

void HeadsetBridge::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(steadyMs);
}
