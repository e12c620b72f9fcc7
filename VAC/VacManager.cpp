#include "VacManager.h"

#include "VacChannel.h"

VacManager* VacManager::instance()
{
    static VacManager manager;
    return &manager;
}

VacManager::~VacManager() = default;

void VacManager::setChannels(size_t count)
{
    std::vector<std::shared_ptr<VacChannel>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (m_channels.size() > count) {
            dropped.push_back(std::move(m_channels.back()));
            m_channels.pop_back();
        }
        while (m_channels.size() < count)
            m_channels.push_back(std::make_shared<VacChannel>());
    }
    for (const auto& channel : dropped)
        channel->close();
}

size_t VacManager::channels() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_channels.size();
}

std::shared_ptr<VacAbstract> VacManager::channel(size_t index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index >= m_channels.size())
        return nullptr;
    return m_channels[index];
}
