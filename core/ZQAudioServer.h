#pragma once

#include "ZqAudioServerAbstract.h"

#include <QObject>

#include <memory>
#include <mutex>
#include <vector>

namespace zq {
namespace tarv2 {

// Named so that the cast by name answers "AudioServerAbstract".
using audio::AudioDstAbstract;
using audio::AudioEventListenerAbstract;
using audio::AudioServerAbstract;
using audio::AudioSrcAbstract;

// The process-wide exchange through which two plug-ins trade audio without
// knowing each other: a control panel attaches its headset microphone as a
// source and its headphones as a destination, the device plug-in attaches a
// listener. The server owns no buffers and no thread; it forwards every
// call to the attached objects under one recursive lock, so a listener may
// read and write from inside its notify() on the same thread.
class ZQAudioServer : public QObject, public AudioServerAbstract
{
    Q_OBJECT
public:
    explicit ZQAudioServer(QObject* parent = nullptr);
    ~ZQAudioServer() override;

    // The process-wide server, built disabled by the first caller.
    static ZQAudioServer* instance();

    // To every destination in order; always true.
    bool write(gsl::span<Kestrova::complex<float>> block) override;
    // From the first source only; with none the block is zeroed and true.
    bool read(gsl::span<Kestrova::complex<float>> block) override;
    // GUI thread; emits enableChanged before telling the listeners.
    void setEnable(bool state) override;
    // dB, clamped to -70 ... -5; GUI thread.
    void setVoxThreshold(float threshold) override;
    void notify() override;
    void attach(const std::shared_ptr<AudioSrcAbstract>& source) override;
    void detach(const std::shared_ptr<AudioSrcAbstract>& source) override;
    void attach(const std::shared_ptr<AudioDstAbstract>& destination) override;
    void detach(const std::shared_ptr<AudioDstAbstract>& destination) override;
    void attach(const std::shared_ptr<AudioEventListenerAbstract>& listener) override;
    void detach(const std::shared_ptr<AudioEventListenerAbstract>& listener) override;

    bool enable() const;
    float voxThreshold() const;
    bool contains(const std::shared_ptr<AudioSrcAbstract>& source) const;
    bool contains(const std::shared_ptr<AudioDstAbstract>& destination) const;
    bool contains(const std::shared_ptr<AudioEventListenerAbstract>& listener) const;

signals:
    void enableChanged(bool state);

private:
    std::vector<std::shared_ptr<AudioSrcAbstract>> m_sources;
    std::vector<std::shared_ptr<AudioDstAbstract>> m_destinations;
    std::vector<std::shared_ptr<AudioEventListenerAbstract>> m_listeners;
    mutable std::recursive_mutex m_mutex;
    float m_voxThreshold = -30.0f;
    bool m_enable = false;
};

} // namespace tarv2
} // namespace zq
