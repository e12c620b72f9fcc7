#include "KeySequence.h"

#include "DeviceManagerAbstract.h"

#include <array>

namespace {

using HubSignal = void (DeviceManagerAbstract::*)(uint);

// Tuning and zoom ids come in groups of four from id 177: the first signal
// for receiver 1, the second for receiver 1, the first for receiver 2, the
// second for receiver 2.
constexpr int kTuningFirstId = 177;
const std::array<std::pair<HubSignal, HubSignal>, 7> kTuningGroups = {{
    {&DeviceManagerAbstract::freqUp, &DeviceManagerAbstract::freqDown},
    {&DeviceManagerAbstract::vfoaUp, &DeviceManagerAbstract::vfoaDown},
    {&DeviceManagerAbstract::vfobUp, &DeviceManagerAbstract::vfobDown},
    {&DeviceManagerAbstract::freqUpx100, &DeviceManagerAbstract::freqDownx100},
    {&DeviceManagerAbstract::vfoaUpx100, &DeviceManagerAbstract::vfoaDownx100},
    {&DeviceManagerAbstract::vfobUpx100, &DeviceManagerAbstract::vfobDownx100},
    {&DeviceManagerAbstract::zoomAddChanged, &DeviceManagerAbstract::zoomSubChanged},
}};

// Each receiver has a block of 76 functions (receiver 1 from id 25, receiver
// 2 from id 101); "Filter Up" and "Filter Down" are entries 63 and 64.
constexpr int kReceiverBlock[2] = {25, 101};
constexpr int kFilterUp = 63;
constexpr int kFilterDown = 64;

} // namespace

KeySequence* KeySequence::INSTANCE = nullptr;

KeySequence* KeySequence::instance()
{
    if (!INSTANCE)
        INSTANCE = new KeySequence();
    return INSTANCE;
}

KeySequence::KeySequence(QWidget* parent)
    : QWidget(parent)
{
}

void KeySequence::setManager(DeviceManagerAbstract* manager)
{
    m_manager = manager;
}

DeviceManagerAbstract* KeySequence::manager() const
{
    return m_manager;
}

void KeySequence::execute(int index)
{
    switch (index) {
    case 0:
        emit start();
        return;
    case 1:
        emit options();
        return;
    case 2:
        emit showRx2();
        return;
    case 3:
        emit showBandScope();
        return;
    case 4:
        emit showMemoryPanel();
        return;
    default:
        break;
    }
    if (!m_manager || index < 0 || index >= ShortcutCount)
        return;

    if (index >= kTuningFirstId) {
        const int offset = index - kTuningFirstId;
        const auto& group = kTuningGroups[static_cast<size_t>(offset / 4)];
        const uint trx = (offset % 4) / 2;
        const HubSignal signal = (offset % 2) == 0 ? group.first : group.second;
        emit(m_manager->*signal)(trx);
        return;
    }

    for (uint trx = 0; trx < 2; ++trx) {
        if (index == kReceiverBlock[trx] + kFilterUp)
            emit m_manager->filterUpChanged(trx);
        else if (index == kReceiverBlock[trx] + kFilterDown)
            emit m_manager->filterDownChanged(trx);
    }
}

void KeySequence::setMainWindow(QWidget* window)
{
    m_mainWindow = window;
}

QWidget* KeySequence::mainWindow() const
{
    return m_mainWindow;
}

void KeySequence::setReceivers(unsigned int receivers)
{
    m_receivers = receivers;
}

unsigned int KeySequence::receivers() const
{
    return m_receivers;
}
