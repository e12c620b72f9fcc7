/*
 * Passes audio blocks between the program and the attached objects: write() gives a block to every
 * destination, read() fills one from a single source, and listeners hear of setting changes and
 * notifications. The three lists share one recursive mutex, held during the block and notify()
 * calls, so a called object may call back into the server on the same thread without deadlock. The
 * templates below do the list work for all three kinds.
 */
#include "ZQAudioServer.h"

#include <QtGlobal>

#include <algorithm>

namespace zq {
namespace tarv2 {

namespace {

// Entries are compared by object address. A second entry for one destination would hand it each
// block twice; empty pointers are kept out because the loops call entries without a test.
template <typename T>
void attachOnce(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& object)
{
    if (!object)
        return;
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const std::shared_ptr<T>& entry) { return entry.get() == object.get(); });
    if (found == list.end())
        list.push_back(object);
}

// The remaining entries keep their order, which decides the source that read() uses. An object
// that is not in the list changes nothing.
template <typename T>
void detachAll(std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& object)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::shared_ptr<T>& entry) { return entry.get() == object.get(); }),
               list.end());
}

template <typename T>
bool listed(const std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& object)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const std::shared_ptr<T>& entry) { return entry.get() == object.get(); });
}

} // namespace

ZQAudioServer::ZQAudioServer(QObject* parent) : QObject(parent) {}

ZQAudioServer::~ZQAudioServer() = default;

ZQAudioServer* ZQAudioServer::instance()
{
    static ZQAudioServer server;
    return &server;
}

bool ZQAudioServer::write(gsl::span<Kestrova::complex<float>> block)
{
    // Held over the whole loop, so a detach() on another thread waits until the block has been
    // delivered.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const auto& destination : m_destinations)
        destination->write(block);
    return true;
}

bool ZQAudioServer::read(gsl::span<Kestrova::complex<float>> block)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Only the source attached first is read, sources are not mixed. With A and then B attached, B
    // is heard once A is detached.
    if (!m_sources.empty())
        return m_sources.front()->read(block);
    // Without a source the block is zeroed, so the caller gets silence instead of whatever the
    // buffer held.
    for (auto& sample : block) {
        sample.re = 0.0f;
        sample.im = 0.0f;
    }
    return true;
}

void ZQAudioServer::setEnable(bool state)
{
    if (state == m_enable)
        return;
    // Stored before anyone is told, so a directly connected slot that calls enable() reads the new
    // state.
    m_enable = state;
    emit enableChanged(state);
    for (const auto& listener : m_listeners)
        listener->setEnable(state);
}

void ZQAudioServer::setVoxThreshold(float threshold)
{
    // Clamped before the comparison: -80 becomes -70, and if -70 is already set the listeners hear
    // nothing. The range also excludes zero, near which qFuzzyCompare() does not work usefully.
    threshold = std::clamp(threshold, -70.0f, -5.0f);
    if (qFuzzyCompare(threshold, m_voxThreshold))
        return;
    m_voxThreshold = threshold;
    for (const auto& listener : m_listeners)
        listener->setVoxThreshold(threshold);
}

void ZQAudioServer::notify()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const auto& listener : m_listeners)
        listener->notify();
}

void ZQAudioServer::attach(const std::shared_ptr<AudioSrcAbstract>& source)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    attachOnce(m_sources, source);
}

void ZQAudioServer::detach(const std::shared_ptr<AudioSrcAbstract>& source)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    detachAll(m_sources, source);
}

void ZQAudioServer::attach(const std::shared_ptr<AudioDstAbstract>& destination)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    attachOnce(m_destinations, destination);
}

void ZQAudioServer::detach(const std::shared_ptr<AudioDstAbstract>& destination)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    detachAll(m_destinations, destination);
}

void ZQAudioServer::attach(const std::shared_ptr<AudioEventListenerAbstract>& listener)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    attachOnce(m_listeners, listener);
}

void ZQAudioServer::detach(const std::shared_ptr<AudioEventListenerAbstract>& listener)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    detachAll(m_listeners, listener);
}

bool ZQAudioServer::enable() const
{
    return m_enable;
}

float ZQAudioServer::voxThreshold() const
{
    return m_voxThreshold;
}

bool ZQAudioServer::contains(const std::shared_ptr<AudioSrcAbstract>& source) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return listed(m_sources, source);
}

bool ZQAudioServer::contains(const std::shared_ptr<AudioDstAbstract>& destination) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return listed(m_destinations, destination);
}

bool ZQAudioServer::contains(const std::shared_ptr<AudioEventListenerAbstract>& listener) const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return listed(m_listeners, listener);
}

} // namespace tarv2
} // namespace zq
