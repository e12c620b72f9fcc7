/*
 * Owns the line-out channels and keeps their numbering in step: a channel's place in m_channels is
 * also its transceiver number, its settings group and, plus one, its tab title. Channels are added
 * and removed at the end only, so the others keep their numbers. Signals from a channel are passed
 * on with its number. The volume and CW core calls act on the first channel alone.
 */
#include "LineOutManager.h"

#include "CwCoreAbstract.h"
#include "LineOutChannel.h"
#include "options/LineOutChannelOptions.h"
#include "options/LineOutManagerOptions.h"

#include <QApplication>
#include <QSettings>

LineOutManager* LineOutManager::instance()
{
    // Built on the first call and destroyed at program exit, when the application object may be
    // gone; hence the qApp test in the destructor.
    static LineOutManager manager;
    return &manager;
}

LineOutManager::LineOutManager()
{
    qRegisterMetaType<LineOutChannel::LineoutType>("LineOutChannel::LineoutType");
    m_options = new LineOutManagerOptions(nullptr);
    m_page = m_options;
    append();
}

LineOutManager::~LineOutManager()
{
    // Destroying a channel closes its sinks and joins its reader thread; this comes before the
    // options page goes.
    m_channels.clear();
    if (qApp)
        delete m_page.data();
}

void LineOutManager::append()
{
    const int index = m_channels.size();
    auto channel = std::make_shared<LineOutChannel>(static_cast<unsigned>(index), nullptr);
    m_channels.append(channel);
    if (m_page)
        m_options->addTab(channel->options(), tr("Channel ") + QString::number(index + 1));
    connect(channel.get(), &LineOutChannel::opened, this, &LineOutManager::onOpen);
    connect(channel.get(), &LineOutChannel::closed, this, &LineOutManager::onClose);
    connect(channel.get(), &LineOutChannel::typeChanged, this,
            [this](unsigned int trx, LineOutChannel::LineoutType type) { emit typeChanged(trx, type); });
}

void LineOutManager::setChannels(size_t count)
{
    if (static_cast<size_t>(m_channels.size()) == count)
        return;
    if (m_page)
        m_options->switchToSingleMode(count == 1);
    while (static_cast<size_t>(m_channels.size()) < count)
        append();
    while (static_cast<size_t>(m_channels.size()) > count) {
        // The tab goes first, because the channel's destructor deletes the page in it. Going from
        // 3 channels to 1 removes index 2, then 1. A caller still holding the pointer from
        // channel() keeps a removed channel alive, with its sinks as they were.
        if (m_page)
            m_options->removeTab(m_channels.last()->options());
        m_channels.removeLast();
    }
}

size_t LineOutManager::channels() const
{
    return static_cast<size_t>(m_channels.size());
}

std::shared_ptr<LineOutAbstract> LineOutManager::channel(size_t index)
{
    return lineOutChannel(index);
}

std::shared_ptr<LineOutChannel> LineOutManager::lineOutChannel(size_t index) const
{
    if (index >= static_cast<size_t>(m_channels.size()))
        return nullptr;
    return m_channels.at(static_cast<int>(index));
}

LineOutManagerOptions* LineOutManager::options() const
{
    return m_page ? m_options : nullptr;
}

bool LineOutManager::isOpen() const
{
    return !m_channels.isEmpty() && m_channels.first()->isOpen();
}

void LineOutManager::setMonVolume(double volume)
{
    if (m_channels.isEmpty())
        return;
    m_channels.first()->cwCoreSC()->setVolume(float(volume));
    m_channels.first()->cwCoreWV()->setVolume(float(volume));
}

void LineOutManager::setCwCoreOpen()
{
    if (m_channels.isEmpty())
        return;
    m_channels.first()->cwCoreSC()->open();
    m_channels.first()->cwCoreWV()->open();
}

void LineOutManager::setCwCoreClose()
{
    if (m_channels.isEmpty())
        return;
    m_channels.first()->cwCoreSC()->close();
    m_channels.first()->cwCoreWV()->close();
}

void LineOutManager::closeAll()
{
    for (const auto& channel : qAsConst(m_channels)) {
        channel->closeSC();
        channel->closeWave();
    }
}

void LineOutManager::saveState(QSettings& settings)
{
    settings.beginGroup(QStringLiteral("LineOut"));
    for (int i = 0; i < m_channels.size(); ++i) {
        settings.beginGroup(QStringLiteral("Channel") + QString::number(i));
        m_channels.at(i)->saveState(settings);
        settings.endGroup();
    }
    settings.endGroup();
}

void LineOutManager::restoreState(QSettings& settings)
{
    settings.beginGroup(QStringLiteral("LineOut"));
    const int groups = settings.childGroups().size();
    // The smaller number decides: with two groups stored and one channel, only Channel0 is
    // restored and no channel is added; with one stored and two channels, the second stays as it
    // is.
    for (int i = 0; i < groups && i < m_channels.size(); ++i) {
        settings.beginGroup(QStringLiteral("Channel") + QString::number(i));
        m_channels.at(i)->restoreState(settings);
        settings.endGroup();
    }
    settings.endGroup();
}

void LineOutManager::switchDpi()
{
    for (const auto& channel : qAsConst(m_channels)) {
        if (channel->page())
            channel->page()->switchDpi();
    }
}

void LineOutManager::onOpen()
{
    for (int i = 0; i < m_channels.size(); ++i) {
        // sender() is null outside the delivery of a signal, so a direct call emits nothing. A
        // channel emits opened() again when its second sink opens, and that is passed on too.
        if (m_channels.at(i).get() == sender()) {
            emit opened(i);
            return;
        }
    }
}

void LineOutManager::onClose()
{
    for (int i = 0; i < m_channels.size(); ++i) {
        if (m_channels.at(i).get() == sender()) {
            emit closed(i);
            return;
        }
    }
}
