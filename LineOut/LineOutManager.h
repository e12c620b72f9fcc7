#pragma once

#include "LineOutManagerAbstract.h"

#include <mutex>
#include <vector>

class LineOutChannel;

// The line-out channels: none until setChannels.
class LineOutManager : public LineOutManagerAbstract
{
    Q_OBJECT
public:
    // Created without parent on first use.
    static LineOutManager* instance();
    ~LineOutManager() override;

    // Keeps the first `count` channels and adds new ones; dropped channels
    // are closed at once.
    void setChannels(size_t count) override;
    size_t channels() const override;
    // Empty for an index at or beyond channels().
    std::shared_ptr<LineOutAbstract> channel(size_t index) override;

private:
    LineOutManager() = default;

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<LineOutChannel>> m_channels;
};
