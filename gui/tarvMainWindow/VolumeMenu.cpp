/*
 * Builds a push button whose drop-down menu holds one panel of sliders and check boxes, and
 * reports their changes as signals. The widgets themselves hold the levels and options, so user
 * input and setter calls take the same path to the signals. Three separate flags decide whether
 * the button shows: their setters store the flag, refresh the button, then emit. init() must run
 * first, since the other methods use its widgets unchecked.
 */
#include "VolumeMenu.h"

#include "WindowBlockPictures.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QWidgetAction>

VolumeMenu::VolumeMenu(QObject* parent) : QObject(parent)
{
    init();
}

VolumeMenu::~VolumeMenu()
{
    // The button belongs to the tool bar that placed it.
    if (m_button && !m_button->parent())
        delete m_button.data();
    // setMenu() leaves the menu with this class. Deleting it also frees the widget action and,
    // through that, the panel with its controls.
    delete m_menu;
}

void VolumeMenu::init()
{
    m_button = new QPushButton;
    m_button->setObjectName("ButtonVolumeMenu");
    // Must precede the QIcon, which would otherwise find no picture.
    initWindowBlockPictures();
    m_button->setIcon(QIcon("://resource/mainWindow/menu.png"));

    m_panel = new QWidget;
    m_panel->setObjectName("WidgetVolumeMenu");
    auto* grid = new QGridLayout(m_panel);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(6);

    auto slider = [this](const char* name, int min, int max, int value) {
        auto* s = new QSlider(Qt::Horizontal, m_panel);
        s->setObjectName(name);
        s->setRange(min, max);
        // The range has to be set first: under QSlider's default 0 to 99, a start value of -10
        // would be clamped to 0.
        s->setValue(value);
        s->setSingleStep(1);
        s->setPageStep(1);
        s->setMinimumWidth(180);
        return s;
    };
    m_volume = slider("SliderVolumeMenu", -60, 0, -10);
    m_monitor = slider("SliderMonitorMenu", 0, 100, 100);

    auto* volumeLabel = new QLabel(tr("Volume:"), m_panel);
    auto* monitorLabel = new QLabel(tr("Monitor:"), m_panel);
    volumeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    monitorLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Filled by hand, because the slider connections that update these labels are made only at the
    // end.
    m_volumeValue = new QLabel(QString::number(m_volume->value()) + " dB", m_panel);
    m_monitorValue = new QLabel(QString::number(m_monitor->value()) + " %", m_panel);
    m_volumeValue->setMinimumWidth(80);
    m_monitorValue->setMinimumWidth(80);

    m_mute = new QCheckBox(tr("MUTE"), m_panel);
    m_monitorEnable = new QCheckBox(tr("MON"), m_panel);
    m_monInVac = new QCheckBox(tr("Always enabled MON in SSB for VAC"), m_panel);
    m_monForRecorder = new QCheckBox(tr("Always enabled MON for Voice Recorder"), m_panel);
    m_disableSaveDrive = new QCheckBox(tr("Don't save drive by band and mode"), m_panel);

    grid->addWidget(volumeLabel, 0, 0);
    grid->addWidget(m_volume, 0, 1);
    grid->addWidget(m_volumeValue, 0, 2);
    grid->addWidget(monitorLabel, 1, 0);
    grid->addWidget(m_monitor, 1, 1);
    grid->addWidget(m_monitorValue, 1, 2);
    QCheckBox* const boxes[] = {m_mute, m_monitorEnable, m_monInVac, m_monForRecorder, m_disableSaveDrive};
    int row = 2;
    // The five boxes take rows 2 to 6, each across all three columns.
    for (QCheckBox* box : boxes)
        grid->addWidget(box, row++, 0, 1, 3);

    m_menu = new QMenu;
    auto* action = new QWidgetAction(m_menu);
    action->setDefaultWidget(m_panel);
    m_menu->addAction(action);
    m_button->setMenu(m_menu);
    m_button->hide();

    // valueChanged fires only on a real change, so a listener writing the same value back starts
    // no loop.
    connect(m_volume, &QSlider::valueChanged, this, [this](int value) {
        m_volumeValue->setText(QString::number(value) + " dB");
        emit volumeChanged(value);
    });
    connect(m_monitor, &QSlider::valueChanged, this, [this](int value) {
        m_monitorValue->setText(QString::number(value) + " %");
        emit monitorChanged(value);
    });
    // toggled, unlike clicked, also fires when a setter changes the box.
    connect(m_mute, &QCheckBox::toggled, this, &VolumeMenu::muteChanged);
    connect(m_monitorEnable, &QCheckBox::toggled, this, &VolumeMenu::monitorEnableChanged);
    connect(m_monInVac, &QCheckBox::toggled, this, &VolumeMenu::monInVacChanged);
    connect(m_monForRecorder, &QCheckBox::toggled, this, &VolumeMenu::monForRecorderChanged);
    connect(m_disableSaveDrive, &QCheckBox::toggled, this, &VolumeMenu::disableSaveDriveChanged);
}

int VolumeMenu::volume() const { return m_volume->value(); }
int VolumeMenu::monitor() const { return m_monitor->value(); }
bool VolumeMenu::mute() const { return m_mute->isChecked(); }
bool VolumeMenu::monitorEnable() const { return m_monitorEnable->isChecked(); }
bool VolumeMenu::monInVac() const { return m_monInVac->isChecked(); }
bool VolumeMenu::monForRecorder() const { return m_monForRecorder->isChecked(); }
bool VolumeMenu::disableSaveDrive() const { return m_disableSaveDrive->isChecked(); }

// The slider clamps to its range: setVolume(5) gives 0, and volumeChanged carries that 0.
void VolumeMenu::setVolume(int dB) { m_volume->setValue(dB); }
void VolumeMenu::setMonitor(int value) { m_monitor->setValue(value); }
void VolumeMenu::setMute(bool enable) { m_mute->setChecked(enable); }
void VolumeMenu::setMonitorEnable(bool enable) { m_monitorEnable->setChecked(enable); }
void VolumeMenu::setMonInVac(bool enable) { m_monInVac->setChecked(enable); }
void VolumeMenu::setMonForRecorder(bool enable) { m_monForRecorder->setChecked(enable); }
void VolumeMenu::setDisableSaveDrive(bool disable) { m_disableSaveDrive->setChecked(disable); }

void VolumeMenu::updateButton()
{
    // One missing control is enough: volume true and monitor false show the button, unless
    // receive-only is set.
    m_button->setVisible(!(m_volumeVisible && m_monitorVisible) && !m_receiveOnly);
}

void VolumeMenu::setVolumeVisible(bool state)
{
    if (state == m_volumeVisible)
        return;
    m_volumeVisible = state;
    updateButton();
    emit volumeVisibleChanged(state);
}

void VolumeMenu::setMonitorVisible(bool state)
{
    if (state == m_monitorVisible)
        return;
    m_monitorVisible = state;
    updateButton();
    // Receive-only masks the signal but not the stored flag: setMonitorVisible(true) then emits
    // false, while monitorVisible() returns true.
    emit monitorVisibleChanged(m_monitorVisible && !m_receiveOnly);
}

void VolumeMenu::setReceiveOnly(bool receiveOnly)
{
    if (receiveOnly == m_receiveOnly)
        return;
    m_receiveOnly = receiveOnly;
    updateButton();
    // The effective monitor state depends on this flag too; leaving receive-only with a stored
    // true emits true again.
    emit monitorVisibleChanged(m_monitorVisible && !m_receiveOnly);
}
