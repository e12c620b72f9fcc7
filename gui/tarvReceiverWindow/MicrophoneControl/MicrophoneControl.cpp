#include "MicrophoneControl.h"

#include "CheckedConnect.h"
#include "Manager.h"
#include "MicSync.h"
#include "ZQAudioServer.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

namespace {
const char* const MicList[] = {"Mic 1", "Mic 2", "Mic PC", "Pultex"};
constexpr int MicCount = 4;
constexpr int HeadsetMic = 3;
} // namespace

MicrophoneControl::MicrophoneControl(Manager* manager, QObject* parent) : QObject(parent), m_manager(manager)
{
    Q_ASSERT_X(manager != nullptr, "MicrophoneControl", "manager != nullptr");
    init();
}

MicrophoneControl::~MicrophoneControl()
{
    delete m_menu;
}

void MicrophoneControl::init()
{
    m_menu = new QMenu();
    m_group = new QActionGroup(m_menu);
    m_group->setExclusive(true);
    for (const char* name : MicList) {
        QAction* action = m_menu->addAction(QString::fromLatin1(name));
        action->setCheckable(true);
        m_group->addAction(action);
    }
    m_agc = new QAction(tr("Enable MIC AGC"), m_menu);
    m_agc->setCheckable(true);
    m_agc->setChecked(true);
    m_menu->addSeparator();
    m_menu->addAction(m_agc);
    m_group->actions().first()->setChecked(true);
    m_group->actions().last()->setVisible(false);

    CHECKED_CONNECT(m_group, &QActionGroup::triggered, this,
                    [this](QAction* action) { setCurrent(m_group->actions().indexOf(action)); });
    CHECKED_CONNECT(this, &MicrophoneControl::currentChanged, MicSync::instance(),
                    [](int index) { MicSync::instance()->setCurrent(static_cast<unsigned>(index)); });
    CHECKED_CONNECT(MicSync::instance(), &MicSync::currentIndexChanged, this,
                    [this](unsigned index) { setCurrent(static_cast<int>(index)); });
    CHECKED_CONNECT(zq::tarv2::ZQAudioServer::instance(), &zq::tarv2::ZQAudioServer::enableChanged, this,
                    &MicrophoneControl::onAudioServer);
    CHECKED_CONNECT(m_agc, &QAction::toggled, this, &MicrophoneControl::agcChanged);
}

void MicrophoneControl::setCurrent(int index)
{
    if (index < 0 || index >= MicCount || index == m_current)
        return;
    m_current = index;
    // Ticking does not trigger, so the group does not come back here; it
    // also works for the headset entry while that one is hidden.
    m_group->actions().at(index)->setChecked(true);
    m_manager->setMicId(0, static_cast<unsigned>(index));
    emit currentChanged(index);
}

QString MicrophoneControl::currentName() const
{
    const QAction* checked = m_group->checkedAction();
    return checked ? checked->text() : QString();
}

void MicrophoneControl::setAgc(bool state)
{
    m_agc->setChecked(state);
}

bool MicrophoneControl::agc() const
{
    return m_agc->isChecked();
}

void MicrophoneControl::onAudioServer(bool on)
{
    // The headset's entry shows while its panel is there. A headset chosen
    // stays chosen while the panel is away: the transmitter then has no
    // microphone audio (never another input's), and the headset's again
    // when the panel is back.
    m_group->actions().at(HeadsetMic)->setVisible(on);
}
