#pragma once

// The panel headset joined to the application's bridge audio server. The
// panel's decoded 10 ms microphone blocks clock both directions: each block
// goes into the source's ring, the two level meters are updated, and the
// server's notify() lets the device plug-in's listener take the microphone
// audio and write receive audio back through the server to the destination,
// and so to the panel's headphone queue. All of that runs on the panel's
// link thread, inside the panel's callback.
//
// The panel controller owns one bridge: it attaches it once (source first)
// and detaches it before the panel and the bridge go, binds the panel to it,
// empties the source before each open attempt, starts the meter clock when
// the panel opens and resets the meters when the panel is switched off.
// micLevel and phoneLevel are emitted on the link thread.

#include "AudioDst.h"
#include "AudioSrc.h"
#include "Complex.h"

#include <QObject>

#include <gsl/span>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class Pultex2;

namespace zq {
namespace audio {
class AudioServerAbstract;
}
} // namespace zq

class HeadsetBridge : public QObject
{
    Q_OBJECT

public:
    // The meters' floor, dB.
    static constexpr float floorDb = -90.0f;
    // The meters are emitted when more than this has passed since the last
    // emission (with blocks every 10 ms: about every 40 ms).
    static constexpr std::int64_t meterPeriodMs = 30;
    // A monotonic clock in ms.
    using Clock = std::function<std::int64_t()>;

    explicit HeadsetBridge(zq::audio::AudioServerAbstract& server, QObject* parent = nullptr);
    // Detaches both objects from the server first.
    ~HeadsetBridge() override;

    // Source, then destination; and off the server again.
    void attach();
    void detach();

    // The panel's microphone blocks come to pultexCallback and the
    // destination's blocks go to the panel's headphone queue. unbind before
    // the panel goes, unless the bridge was detached already.
    void bind(Pultex2& panel);
    void unbind(Pultex2& panel);

    // One microphone block (link thread): see the header. Always true.
    bool pultexCallback(gsl::span<Kestrova::complex<float>> block);
    // The peak of a block in dB: 20·log10 of the largest |re| or |im|, at
    // least 1e-10 (-200 dB for silence and for an empty block).
    float measure(gsl::span<const Kestrova::complex<float>> block) const;

    // Before each open attempt (GUI thread): no old microphone audio is sent.
    void clearSource() { m_src->clear(); }
    // When the panel opens: the next emission is a period away.
    void startMeters();
    // While the panel is closed: both peaks to -90.
    void resetMeters();

    const std::shared_ptr<AudioSrc>& audioSrc() const { return m_src; }
    const std::shared_ptr<AudioDst>& audioDst() const { return m_dst; }

    // For tests: a clock of their own in place of the steady clock.
    void setClock(Clock clock);

signals:
    void micLevel(double dB);
    void phoneLevel(double dB);

private:
    static constexpr std::int64_t unset = INT64_MIN;

    zq::audio::AudioServerAbstract& m_server;
    std::shared_ptr<AudioSrc> m_src;
    std::shared_ptr<AudioDst> m_dst;
    float m_micPeak = floorDb;
    float m_phonePeak = floorDb;
    std::atomic<std::int64_t> m_meterClock{unset};
    Clock m_clock;
};
