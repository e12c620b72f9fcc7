#pragma once

#include "VacManagerAbstract.h"

#include <mutex>
#include <vector>

class VacChannel;

// The virtual-audio-cable channels: none until setChannels.
class VacManager : public VacManagerAbstract
{
    Q_OBJECT
public:
    // Created without parent on first use.
    static VacManager* instance();
    ~VacManager() override;

    // Keeps the first `count` channels and adds new ones; dropped channels
    // are closed at once.
    void setChannels(size_t count) override;
    size_t channels() const override;
    // Empty for an index at or beyond channels().
    std::shared_ptr<VacAbstract> channel(size_t index) const override;

private:
    VacManager() = default;

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<VacChannel>> m_channels;
};
