/*
 * Keeps a list of channels and one options tab for each. A channel's position in the list is its
 * number in lookups, settings groups and channelOpenChanged. The channels' opened and closed
 * signals arrive here, and the sender is looked up to report that number. Shrinking takes channels
 * off the end, so the others keep their numbers.
 */
#include "VacManager.h"

#include "VacChannel/VacChannel.h"
#include "VacChannel/options/VacChannelOptions.h"
#include "VacChannel/options/VacManagerOptions.h"

#include <QApplication>
#include <QSettings>

VacManager* VacManager::instance()
{
    static VacManager manager;
    return &manager;
}

VacManager::VacManager()
{
    // The page comes first because addChannel() puts a tab on it.
    m_options = new VacManagerOptions(nullptr);
    addChannel();
}

VacManager::~VacManager()
{
    for (const auto& channel : m_channels)
        channel->close();
    m_channels.clear();
    // This runs at exit, possibly after the application object is gone, when a widget must not be
    // destroyed. The pointer is null if a parent already deleted the page.
    if (qApp)
        delete m_options.data();
}

void VacManager::addChannel()
{
    auto channel = std::make_shared<VacChannel>();
    m_channels.push_back(channel);
    // Counted after the push, so titles start at 1: the first channel is "Channel 1" here but
    // "Channel0" in the settings.
    m_options->addTabWidget(channel->options(), QStringLiteral("Channel %1").arg(m_channels.size()));
    connect(channel.get(), &VacAbstract::opened, this, &VacManager::onOpen);
    connect(channel.get(), &VacAbstract::closed, this, &VacManager::onClose);
}

void VacManager::setChannels(size_t count)
{
    if (count == 0)
        return;
    while (m_channels.size() < count)
        addChannel();
    while (m_channels.size() > count) {
        // The copy keeps the channel alive past pop_back(). When it is closed it is already off
        // the list, so onClose() finds no index and emits nothing.
        std::shared_ptr<VacChannel> last = m_channels.back();
        m_options->removeTabWidget(last->options());
        m_channels.pop_back();
        // Closed now: another holder (the device plug-in) may keep the
        // object a while longer.
        last->close();
    }
}

size_t VacManager::channels() const
{
    return m_channels.size();
}

std::shared_ptr<VacAbstract> VacManager::channel(size_t index) const
{
    if (index >= m_channels.size())
        return nullptr;
    return m_channels[index];
}

void VacManager::setReceiveOnly(bool on)
{
    if (on == m_receiveOnly)
        return;
    m_receiveOnly = on;
    for (const auto& channel : m_channels)
        channel->setReceiveOnly(on);
}

void VacManager::switchedDisplayDpi()
{
    for (const auto& channel : m_channels)
        channel->options()->switchedDisplayDpi();
}

void VacManager::closeAll()
{
    for (const auto& channel : m_channels)
        channel->close();
}

void VacManager::saveState(QSettings& settings)
{
    settings.beginGroup(QStringLiteral("VacManager"));
    for (size_t i = 0; i < m_channels.size(); ++i) {
        settings.beginGroup(QStringLiteral("Channel%1").arg(i));
        m_channels[i]->options()->saveState(settings);
        settings.endGroup();
    }
    settings.endGroup();
}

void VacManager::restoreState(QSettings& settings)
{
    settings.beginGroup(QStringLiteral("VacManager"));
    // Only existing channels are read, so setChannels() comes first: with two stored groups and
    // three channels, 0 and 1 are restored and 2 is left alone.
    const size_t stored = static_cast<size_t>(settings.childGroups().size());
    for (size_t i = 0; i < stored && i < m_channels.size(); ++i) {
        settings.beginGroup(QStringLiteral("Channel%1").arg(i));
        m_channels[i]->options()->restoreState(settings);
        settings.endGroup();
    }
    settings.endGroup();
}

void VacManager::setChannelOpen(uint ch, bool enable)
{
    if (ch >= m_channels.size())
        return;
    m_channels[ch]->options()->setUserEnable(enable);
    if (enable)
        m_channels[ch]->open();
    else
        m_channels[ch]->close();
}

// Compares addresses; -1 for a null sender or a channel no longer listed.
int VacManager::indexOf(QObject* channel) const
{
    for (size_t i = 0; i < m_channels.size(); ++i) {
        if (m_channels[i].get() == channel)
            return static_cast<int>(i);
    }
    return -1;
}

void VacManager::onOpen()
{
    const int index = indexOf(sender());
    if (index >= 0)
        emit channelOpenChanged(static_cast<uint>(index), true);
}

void VacManager::onClose()
{
    const int index = indexOf(sender());
    if (index >= 0)
        emit channelOpenChanged(static_cast<uint>(index), false);
}
