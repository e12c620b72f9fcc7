#include "LineOutManager.h"

#include "LineOutChannel.h"

LineOutManager* LineOutManager::instance()
{
    static LineOutManager manager;
    return &manager;
}

LineOutManager::~LineOutManager() = default;

void LineOutManager::setChannels(size_t count)
{
    std::vector<std::shared_ptr<LineOutChannel>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (m_channels.size() > count) {
            dropped.push_back(std::move(m_channels.back()));
            m_channels.pop_back();
        }
        while (m_channels.size() < count)
            m_channels.push_back(std::make_shared<LineOutChannel>());
    }
    for (const auto& channel : dropped)
        channel->closeSC();
}

size_t LineOutManager::channels() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channels.size();
}

std::shared_ptr<LineOutAbstract> LineOutManager::channel(size_t index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index >= m_channels.size())
        return nullptr;
    return m_channels[index];
}
