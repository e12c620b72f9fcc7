// The main window's frame: tool bar, menus, docks, status bar, title, the
// width rules of the volume and monitor controls, full screen, stays on top
// and the second-receiver view.

#include "tarvMainWindow.h"

#include "About.h"
#include "AntSwitcher.h"
#include "AtuControl.h"
#include "AtuControlVX.h"
#include "Bridge.h"
#include "CheckedConnect.h"
#include "Common.h"
#include "CwKeyControl.h"
#include "CwWarning.h"
#include "CatLoader.h"
#include "DeviceControl.h"
#include "DeviceFunctionsAbstract.h"
#include "DeviceManagerAbstract.h"
#include "DriveControl.h"
#include "FrameClock.h"
#include "IqRecorder.h"
#include "LineOutManager.h"
#include "ManagerLoader.h"
#include "MediatorMainWindowSize.h"
#include "MediatorTxControls.h"
#include "CwCoreAbstract.h"
#include "MemoryPanel.h"
#include "PultexLoader.h"
#include "SkimmerControl.h"
#include "ProfileManager.h"
#include "SensorsControl.h"
#include "SoundOut.h"
#include "SoundOutStatusbar.h"
#include "SysInfo.h"
#include "TarvDockWidget.h"
#include "TarvSlider.h"
#include "Tarvos2.h"
#include "TciManager.h"
#include "TciTrxState.h"
#include "TrafficManager.h"
#include "VacManager.h"
#include "VolumeMenu.h"
#include "tarvBandScope.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "tarvReceiverWindow.h"
#include "Panorama.h"
#include "KeyControl.h"
#include "KeySequence.h"
#include "Futures.h"
#include "SyncControl.h"
#include "ManagerLanguages.h"
#include "CwSync.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <cmath>

namespace {

// Sets the object name and returns the same pointer with its own type, so a widget can be made,
// named and stored in one expression. Some of these names are lookup keys: retranslate() finds
// "CheckBoxOptionsSwGui" again with findChild, so such a name has to change in both places or the
// lookup yields null.
template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// Finds a check box of the options dialog by its object name. The result is null without a dialog
// and also when no box bears the name, so a caller has to test it before connecting or reading.
QCheckBox* displayBox(tarvOptions* options, const char* name)
{
    return options ? options->findChild<QCheckBox*>(QLatin1String(name)) : nullptr;
}

// A missing dialog or box counts as unchecked. In updateSize() this means the limits of the normal
// density apply until "chbDisplay4K" can be found and is ticked.
bool displayChecked(tarvOptions* options, const char* name)
{
    QCheckBox* box = displayBox(options, name);
    return box && box->isChecked();
}

// The clock is read once, so that the UTC and the local time belong to the same instant. The date
// between them is the local one: at 23:30 UTC on a Monday, with local time two hours ahead, the
// text shows 23:30 UTC, Tuesday's date and 01:30 LOC.
QString clockText()
{
    const QDateTime now = QDateTime::currentDateTime();
    return now.toUTC().toString(QStringLiteral("hh:mm:ss UTC      ")) +
           now.date().toString(QStringLiteral("ddd dd MMMM yyyy    ")) +
           now.time().toString(QStringLiteral(" hh:mm:ss LOC"));
}

// The action takes ownership of the box and the menu owns the action, so both go when the menu
// does. The box handles its own clicks; code that wants the state connects to the box's toggled
// signal, not to the action's triggered.
QWidgetAction* checkBoxAction(QMenu* menu, QCheckBox* box)
{
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(box);
    menu->addAction(action);
    return action;
}

} // namespace


namespace {

// A scroll area as wide as what it holds needs: only the height scrolls.
class HeightScroll : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    // The horizontal scroll bar is switched off, so a width below the content's least would cut it
    // off with no way to reach the rest. The width is therefore raised to the content's minimum
    // plus the vertical bar while that is visible: content of 900 and a bar of 16 give 916,
    // without the bar 900. The height stays as small as QScrollArea allows, which is what lets it
    // shrink and scroll.
    QSize minimumSizeHint() const override
    {
        QSize least = QScrollArea::minimumSizeHint();
        if (const QWidget* inner = widget()) {
            const int bar = verticalScrollBar()->isVisible() ? verticalScrollBar()->sizeHint().width() : 0;
            least.setWidth(qMax(least.width(), inner->minimumSizeHint().width() + bar));
        }
        return least;
    }
    // QScrollArea limits its own hint to a size derived from the font. The content's full hint is
    // given instead, so that the layout grants the receivers their preferred room where the screen
    // has it.
    QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QScrollArea::sizeHint(); }

protected:
    // The event is only observed: it goes on to the base class and that result is returned.
    // QScrollArea needs the same events of its widget to keep the scroll bars and the content's
    // size right, so returning true here would break it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // What it holds laid out anew: the bars' layout asks again.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

} // namespace

// Creates the widgets, menus and docks and wires the controls that mirror each other, but gives
// the bars no layout and most controls no text. lyoutObjects() uses the pointers set here and
// retranslate() writes the texts, so both depend on this having run. Many widgets get the window
// as a first parent and move to their bar when a layout takes them in.
void tarvMainWindow::initGui()
{
    m_viewMode = 0;
    // Made without a parent; it gets one when lyoutObjects() adds it to the main bar. The two
    // connections run in opposite directions: the bridge reports whether a tuner is there, and the
    // indicator reports the user's switching back.
    m_atuIndicator = new AtuControlVX(QStringLiteral("ATU"), nullptr);
    connect(Bridge::instance(), &BridgeAbstract::atuAvalibleChanged, m_atuIndicator, &AtuControlVX::setActive);
    connect(m_atuIndicator, &AtuControlVX::atuEnableChanged, Bridge::instance(), &BridgeAbstract::atuEnableChanged);
    m_about = new About(this);
    auto* stack = new QStackedWidget(this);

    m_managerLoader = new ManagerLoader(nullptr);
    // The device plug-in takes the sensor hub from the state hub when it is
    // bound, and writes its readings there.
    if (DeviceManagerAbstract* h = hub())
        h->m_sensors = SensorsControl::instance();

    m_power = named(new QPushButton(this), "ButtonPower");
    m_power->setCheckable(true);
    m_volumeMenu = new VolumeMenu(this);
    m_device = named(new QPushButton(this), "ButtonDevice");
    m_device->setIcon(QIcon(QStringLiteral("://resource/mainWindow/radio.png")));
    m_device->setIconSize(QSize(16, 16));
    m_preampSwitch = named(new QPushButton(this), "ButtonPreampSwitch");
    m_preampSwitch->setFont(font());
    m_preampMenuButton = named(new QPushButton(this), "ButtonPreamMenu");
    m_pa = named(new QPushButton(this), "ButtonPA");
    m_pa->setCheckable(true);
    m_sc = named(new QPushButton(this), "ButtonSC");
    m_sc->setCheckable(true);
    m_sc->setIcon(QIcon(QStringLiteral("://resource/SoundCard/SoundCard.png")));
    m_sc->setIconSize(QSize(16, 16));
    m_volumeLabel = named(new QLabel(this), "LabelMainVolume");
    m_mute = named(new QPushButton(this), "ButtonMute");
    m_mute->setCheckable(true);
    m_monitorButton = named(new QPushButton(this), "ButtonMonitor");
    m_monitorButton->setCheckable(true);
    // The volume menu mirrors the tool-bar controls and takes over what the
    // width hides.
    connect(m_volumeMenu, &VolumeMenu::muteChanged, m_mute, &QPushButton::setChecked);
    // Mute and monitor are each wired in both directions. The round ends by itself, because a
    // button emits toggled only when its state really changes: setChecked() with the state it
    // already has sends nothing back.
    connect(m_mute, &QPushButton::toggled, m_volumeMenu, &VolumeMenu::setMute);
    connect(m_volumeMenu, &VolumeMenu::monitorEnableChanged, m_monitorButton, &QPushButton::setChecked);
    connect(m_monitorButton, &QPushButton::toggled, m_volumeMenu, &VolumeMenu::setMonitorEnable);
    if (QWidget* atu = AtuControl::instance()->widget())
        atu->setFont(font());

    m_monitorMenuButton = named(new QPushButton(this), "ButtonMonitorMenu");
    m_monitorMenu = named(new QMenu(nullptr), "MenuMonitor");
    // setParent() replaces the window flags, so Qt::Popup has to be passed along; without it the
    // menu would become a plain child widget drawn inside the window. The new parent also makes
    // the window the owner. The options, preamplifier and second-receiver menus are handled the
    // same way.
    m_monitorMenu->setParent(this, Qt::Popup);
    m_monVac = named(new QCheckBox(m_monitorMenu), "CheckBoxMonSsbVac");
    m_monVoice = named(new QCheckBox(m_monitorMenu), "CheckBoxMonSsbVac");
    m_saveDrive = named(new QCheckBox(m_monitorMenu), "CheckBoxMonSsbVac");
    checkBoxAction(m_monitorMenu, m_monVac);
    checkBoxAction(m_monitorMenu, m_monVoice);
    m_monitorMenu->addSeparator();
    checkBoxAction(m_monitorMenu, m_saveDrive);
    connect(m_monVac, &QCheckBox::toggled, m_volumeMenu, &VolumeMenu::setMonInVac);
    connect(m_volumeMenu, &VolumeMenu::monInVacChanged, m_monVac, &QCheckBox::setChecked);
    connect(m_monVoice, &QCheckBox::toggled, m_volumeMenu, &VolumeMenu::setMonForRecorder);
    connect(m_volumeMenu, &VolumeMenu::monForRecorderChanged, m_monVoice, &QCheckBox::setChecked);
    // The menu's box says the opposite: "Don't save drive by band and mode".
    connect(m_saveDrive, &QCheckBox::toggled, m_volumeMenu, [this](bool save) { m_volumeMenu->setDisableSaveDrive(!save); });
    connect(m_volumeMenu, &VolumeMenu::disableSaveDriveChanged, m_saveDrive,
            [this](bool disable) { m_saveDrive->setChecked(!disable); });
    // The connections above carry changes only, so the starting state is pushed by hand. A new box
    // is unchecked, hence the volume menu begins with "disable" set to true, in step with the
    // inverted meaning.
    m_volumeMenu->setDisableSaveDrive(!m_saveDrive->isChecked());
    m_monitorMenuButton->setMenu(m_monitorMenu);

    m_optionsButton = named(new QPushButton(this), "ButtonOptions");
    m_profilesButton = named(new QPushButton(this), "ButtonProfiles");
    m_optionsMenu = named(new QMenu(nullptr), "MenuOptions");
    m_optionsMenu->setParent(this, Qt::Popup);
    auto* switchGuiBox = named(new QCheckBox(m_optionsMenu), "CheckBoxOptionsSwGui");
    checkBoxAction(m_optionsMenu, switchGuiBox);
    connect(switchGuiBox, &QCheckBox::toggled, this, &tarvMainWindow::switchGui);

    m_profiles.reset(new ProfileManager(this, this, nullptr));
    // SIGNAL and SLOT match by text at run time. Renaming the slot or changing its arguments still
    // compiles, so these strings have to be changed along with the declaration.
    CHECKED_CONNECT(m_profiles.data(), SIGNAL(profileChanged()), this, SLOT(onProfileChanged()));
    m_profilesButton->setMenu(m_profiles->menu());

    m_aboutButton = named(new QPushButton(this), "ButtonAbout");
    m_hide = named(new QPushButton(this), "ButtonHide");
    m_showNormal = named(new QPushButton(this), "ButtonShowNormal");
    m_showNormal->setCheckable(true);
    m_closeButton = named(new QPushButton(this), "ButtonClose");
    m_memory = named(new QPushButton(this), "ButtonMemory");
    m_memory->setCheckable(true);
    m_windowSize = named(new QLabel(this), "LabelWindowSize");
    m_cpuIcon = named(new QLabel(this), "LabelCpuUsageIcon");
    m_cpuIcon->setScaledContents(true);
    m_cpu = named(new QLabel(this), "LabelCpuUsage");
    m_serverIcon = named(new QLabel(this), "LabelServerIcon");
    m_serverIcon->setScaledContents(true);
    m_serverIcon->setPixmap(QPixmap(QStringLiteral("://resource/connect/disconnected.png")));
    // Stays out of the status bar until the first call of setServerStatus(), which shows it.
    m_serverIcon->hide();
    m_fan = named(new QLabel(this), "LabelFan");
    m_fan->setScaledContents(true);
    m_fan->hide();
    m_timeLoc = named(new QLabel(this), "LabelTimeLoc");
    // Filled at once, so that the label has its text and width before the first tick of the status
    // timer.
    m_timeLoc->setText(clockText());

    m_cwWarning = new CwWarning(nullptr);

    m_mainBar = named(new QWidget(this), "WidgetMainBar");
    m_volume = named(new TarvSlider(this), "SliderVolume");
    m_volume->setOrientation(Qt::Horizontal);
    // The page step equals the single step, so a page movement also changes the level by just one.
    // The values set here do not reach the TCI state: connectControls() links the slider to it
    // later, as it needs the finished widgets.
    m_volume->setRange(-60, 0);
    m_volume->setSingleStep(1);
    m_volume->setPageStep(1);
    m_volume->setValue(-10);
    m_monitor = named(new TarvSlider(this), "SliderMonitor");
    m_monitor->setOrientation(Qt::Horizontal);
    m_monitor->setRange(0, 100);
    m_monitor->setSingleStep(1);
    m_monitor->setPageStep(1);
    m_monitor->setValue(100);
    m_monitorLabel = named(new QLabel(this), "LabelMonitor");
    m_sliders = named(new QWidget(this), "WidgetSliders");
    m_sliders->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // A main window nested inside the main window: its docks arrange themselves around the
    // receivers' splitter, while the tool bar and the status bar lie outside it and are not pushed
    // about by a dock. It has no parent until the scroll area takes it in lyoutObjects().
    m_items = named(new QMainWindow(nullptr), "WindowItems");
    m_items->setContextMenuPolicy(Qt::NoContextMenu);
    m_splitter = named(new QSplitter(Qt::Vertical, m_items), "SplitterItems");
    // The receivers are resized once, when the handle is let go, instead of at each mouse movement
    // while it is dragged.
    m_splitter->setOpaqueResize(false);
    m_items->setCentralWidget(m_splitter);
    stack->setObjectName(QStringLiteral("StackedCentral"));
    setCentralWidget(stack);

    // Preamplifier menu: the slider row, then one action per step.
    m_preampMenu = named(new QMenu(nullptr), "MenuPreamp");
    m_preampMenu->setParent(this, Qt::Popup);
    m_preampGroup = named(new QActionGroup(this), "GroupPreamp");
    m_preampGroup->setExclusive(true);
    auto* preampRow = new QWidget(m_preampMenu);
    auto* preampLayout = new QVBoxLayout(preampRow);
    preampLayout->setContentsMargins(5, 5, 5, 5);
    preampLayout->setSpacing(5);
    m_preampLabel = new QLabel(QStringLiteral("Preamp: 0 dB"), preampRow);
    m_preampLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_preampSlider = named(new TarvSlider(preampRow), "PreampSlider");
    m_preampSlider->setOrientation(Qt::Horizontal);
    m_preampSlider->setRange(-63, 12);
    m_preampSlider->setValue(0);
    m_preampSlider->setPageStep(1);
    preampLayout->addWidget(m_preampLabel);
    preampLayout->addWidget(m_preampSlider);
    // The row's width comes from a sample text longer than the label's own, measured in the
    // label's font, and may grow to twice that: 150 pixels measured allow 150 to 300. on4K()
    // repeats this measurement with the same sample, so a change of the text belongs in both
    // places.
    const int width = QFontMetrics(m_preampLabel->font()).horizontalAdvance(QStringLiteral("PREAMP:-2000DB    "));
    preampRow->setMinimumWidth(width);
    preampRow->setMaximumWidth(2 * width);
    m_preampSliderAction = new QWidgetAction(m_preampMenu);
    m_preampSliderAction->setDefaultWidget(preampRow);
    // The slider row is added first and is not kept in m_preampActions. That is why it survives
    // onPreampList(), which removes just the actions in that list and appends the new steps below
    // the row.
    m_preampMenu->addAction(m_preampSliderAction);
    m_preampMenuButton->setMenu(m_preampMenu);
    m_preampSwitch->setText(QStringLiteral("0 dB"));
    CHECKED_CONNECT(m_preampSlider, SIGNAL(valueChanged(int)), this, SLOT(onPreampValue(int)));

    // The command object comes first, because the options dialog and the band scope take it in
    // their constructors; the band scope needs the dialog and its button as well. Changing this
    // order would hand them pointers that are not set yet.
    m_cmd = new tarvCommand(false, false, nullptr);
    m_cmd->setObjectName(QStringLiteral("MainWindowCommand"));
    m_cmd->setCwKeyControl(CwKeyControl::instance());
    m_options = new tarvOptions(m_cmd, Tarvos2::root(), nullptr);
    m_bandScopeButton = named(new QPushButton(this), "ButtonBandScope");
    m_bandScopeButton->setCheckable(true);
    m_bandScope = new tarvBandScope(m_cmd, m_options, m_bandScopeButton, nullptr, nullptr);

    m_dockBandScope = named(new TarvDockWidget(m_items), "DockBandScope");
    m_dockBandScope->setFont(font());
    m_dockBandScope->setWidget(m_bandScope);
    m_dockBandScope->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    m_items->addDockWidget(Qt::BottomDockWidgetArea, m_dockBandScope);
    m_dockBandScope->resize(m_dockBandScope->width(), 250);
    // Bounds how far the dock can be dragged open. The starting height of 250 is asked for again
    // in setEnableBandScope(), when the dock is shown.
    m_dockBandScope->setMaximumHeight(500);
    m_dockBandScope->hide();
    m_dockMemory = named(new TarvDockWidget(m_items), "DockMemory");
    m_dockMemory->setFont(font());
    m_dockMemory->setWidget(MemoryPanel::instance());
    m_dockMemory->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_items->addDockWidget(Qt::RightDockWidgetArea, m_dockMemory);
    m_dockMemory->resize(m_dockMemory->width(), 300);
    m_dockMemory->hide();

    // Second receiver group.
    m_rx2Widget = named(new QWidget(this), "WidgetRx2");
    m_rx2Enabled = named(new QPushButton(m_rx2Widget), "ButtonRx2Enabled");
    m_rx2Enabled->setCheckable(true);
    m_rx2MenuButton = named(new QPushButton(m_rx2Widget), "ButtonRx2Menu");
    m_rx2Menu = named(new QMenu(nullptr), "MenuRx2");
    m_rx2Menu->setParent(this, Qt::Popup);
    m_rx2Group = named(new QActionGroup(this), "GroupRx2");
    m_rx2Group->setExclusive(true);
    // The order is a contract: position 0 is Vertical, 1 is Horizontal and 2 is Window.
    // changedViewModeRx2() and placeReceivers() decide by this index, and retranslate() writes its
    // list of texts back by the same positions, so a new entry has to be considered in all of
    // them.
    for (const char* text : {"Vertical", "Horizontal", "Window"}) {
        QAction* action = m_rx2Menu->addAction(tr(text));
        action->setCheckable(true);
        m_rx2Group->addAction(action);
        m_rx2Actions << action;
    }
    m_rx2Actions.first()->setChecked(true);
    m_rx2MenuButton->setMenu(m_rx2Menu);
    auto* rx2Layout = new QHBoxLayout(m_rx2Widget);
    rx2Layout->setContentsMargins(0, 0, 0, 0);
    rx2Layout->setSpacing(0);
    rx2Layout->addWidget(m_rx2Enabled);
    rx2Layout->addWidget(m_rx2MenuButton);
    // While the group is hidden its button is not visible either, and switchShowRx2(),
    // onSwitchRx2Enable() and onRx2Avalible() then do nothing. A device with a second receiver
    // therefore needs this group shown before those slots have an effect.
    m_rx2Widget->hide();

    // The drives of the transceiver windows go together exactly while they
    // are not kept per band and mode.
    DriveControl* drive = DriveControl::instance();
    connect(m_saveDrive, &QCheckBox::toggled, drive, [drive](bool save) { drive->setSync(!save); });
}

// Puts the widgets of initGui() into their layouts and builds the status bar. From top to bottom
// come the main bar, the scroll area with the receivers and the status bar. The cast of the
// central widget is unchecked and relies on initGui() having set a QStackedWidget there.
void tarvMainWindow::lyoutObjects()
{
    auto* stack = static_cast<QStackedWidget*>(centralWidget());
    auto* central = named(new QWidget(stack), "WidgetCentral");
    stack->addWidget(central);
    auto* mainLayout = named(new QVBoxLayout(central), "LayoutMain");
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    auto* itemLayout = named(new QVBoxLayout(), "LayoutItem");
    itemLayout->setContentsMargins(0, 0, 0, 0);
    itemLayout->setSpacing(0);
    mainLayout->addLayout(itemLayout);

    auto* barColumn = new QVBoxLayout(m_mainBar);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(2);
    m_mainBarLayout = named(new QHBoxLayout(), "LayoutMainBar");
    m_mainBarLayout->setSpacing(2);
    m_mainBarLayout->setContentsMargins(1, 2, 1, 0);
    barColumn->addLayout(m_mainBarLayout);
    auto* secondRow = new QHBoxLayout();
    secondRow->setSpacing(2);
    secondRow->setContentsMargins(0, 0, 1, 0);
    secondRow->addSpacerItem(new QSpacerItem(10, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    barColumn->addLayout(secondRow);

    auto* preampGroup = new QWidget(m_mainBar);
    auto* preampLayout = new QHBoxLayout(preampGroup);
    preampLayout->setContentsMargins(0, 0, 0, 0);
    // No space between the two, so that the switch and its menu button look like one control. The
    // monitor and second-receiver pairs are built the same way.
    preampLayout->setSpacing(0);
    preampLayout->addWidget(m_preampSwitch);
    preampLayout->addWidget(m_preampMenuButton);
    m_preampWidget = preampGroup;

    auto* sliders = new QHBoxLayout(m_sliders);
    sliders->setSpacing(2);
    sliders->setContentsMargins(0, 0, 0, 0);
    sliders->addWidget(m_volumeLabel);
    sliders->addWidget(m_volume);
    sliders->addWidget(m_mute);
    sliders->addWidget(m_monitorLabel);
    sliders->addWidget(m_monitor);
    auto* monitorPair = new QHBoxLayout();
    monitorPair->setContentsMargins(0, 0, 0, 0);
    monitorPair->setSpacing(0);
    monitorPair->addWidget(m_monitorButton);
    monitorPair->addWidget(m_monitorMenuButton);
    sliders->addLayout(monitorPair);

    // With an alignment a widget keeps the width of its size hint instead of filling its cell. The
    // expanding spacer between the two groups takes what is left over, which holds one group at
    // the left edge and the other at the right.
    const Qt::Alignment left = Qt::AlignLeft;
    m_mainBarLayout->addWidget(m_power, 0, left);
    m_mainBarLayout->addWidget(m_rx2Widget, 0, left);
    m_mainBarLayout->addWidget(preampGroup, 0, left);
    m_mainBarLayout->addWidget(m_bandScopeButton, 0, left);
    // The antenna and tuner widgets may be absent and are then left out, which shifts the position
    // of everything after them. Code that needs a place in this bar should ask indexOf(), as
    // onUpdateControls() does, and not count on a fixed number.
    if (QWidget* ant = AntSwitcher::instance()->widget())
        m_mainBarLayout->addWidget(ant, 0, left);
    if (QWidget* atu = AtuControl::instance()->widget())
        m_mainBarLayout->addWidget(atu, 0, left);
    m_mainBarLayout->addWidget(m_atuIndicator, 0, left);
    m_mainBarLayout->addWidget(m_pa, 0, left);
    m_mainBarLayout->addWidget(m_sc, 0, left);
    m_mainBarLayout->addWidget(m_memory, 0, left);
    m_mainBarLayout->addWidget(m_sliders, 0, left);
    m_mainBarLayout->addSpacerItem(new QSpacerItem(10, 0, QSizePolicy::Expanding, QSizePolicy::Expanding));
    m_mainBarLayout->addWidget(m_volumeMenu->widget());
    const Qt::Alignment right = Qt::AlignRight;
    m_mainBarLayout->addWidget(m_profilesButton, 0, right);
    m_mainBarLayout->addWidget(m_device, 0, right);
    m_mainBarLayout->addWidget(m_optionsButton, 0, right);
    m_mainBarLayout->addWidget(m_aboutButton, 0, right);
    m_mainBarLayout->addWidget(m_hide, 0, right);
    m_mainBarLayout->addWidget(m_showNormal, 0, right);
    m_mainBarLayout->addWidget(m_closeButton, 0, right);
    // Hide and close stand in for the title bar's buttons, so they are shown just in full screen,
    // by fullscreen().
    m_hide->hide();
    m_closeButton->hide();

    itemLayout->addWidget(m_mainBar);
    // The receivers and the docks beside them take the room between the
    // bars; on a screen lower than their least height (a second receiver
    // below the first, every dock open, "Display 4K" on a laptop) they
    // scroll, and the bars stay in sight.
    auto* itemsScroll = named(new HeightScroll(central), "ScrollItems");
    itemsScroll->setFrameShape(QFrame::NoFrame);
    // Lets the scroll area stretch the content to its viewport. Without it the receivers would
    // stay at their own size and leave a large window partly empty.
    itemsScroll->setWidgetResizable(true);
    // Nothing can be scrolled sideways, so HeightScroll::minimumSizeHint() has to keep the area as
    // wide as its content needs.
    itemsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    itemsScroll->setWidget(m_items);
    m_items->installEventFilter(itemsScroll);
    // The stretch of 1 gives all spare height to the receivers; the bars above and below keep the
    // height they ask for.
    itemLayout->addWidget(itemsScroll, 1);

    auto* statusBar = named(new QWidget(central), "WidgetStatusBar");
    auto* statusOuter = new QHBoxLayout(statusBar);
    statusOuter->setContentsMargins(0, 0, 0, 0);
    statusOuter->setSpacing(0);
    // This label serves as the ground of the status bar: the row's layout is installed on the
    // label itself, so the widgets added below become its children and are drawn over it. Hiding
    // the label would hide the whole row.
    m_timeUtc = named(new QLabel(statusBar), "LabelTimeUTC");
    m_timeUtc->setAlignment(Qt::AlignCenter);
    statusOuter->addWidget(m_timeUtc);
    auto* status = named(new QHBoxLayout(m_timeUtc), "LayoutStatusBar");
    // The label's own height is one line of text: the icons of the row
    // (the sound card's, the thermometer) make it taller.
    status->setSizeConstraint(QLayout::SetMinimumSize);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(2);
    status->addWidget(m_windowSize);
    status->addWidget(m_cpuIcon);
    status->addWidget(m_cpu);
    if (QWidget* sound = SoundOut::instance()->statusBarWidget())
        status->addWidget(sound);
    status->addWidget(m_serverIcon);
    if (QWidget* traffic = TrafficManager::instance()->widget())
        status->addWidget(traffic);
    status->addWidget(m_fan);
    if (QWidget* sensors = SensorsControl::instance()->widget())
        status->addWidget(sensors);
    status->addSpacing(10);
    if (QWidget* warning = m_cwWarning->widget())
        status->addWidget(warning);
    status->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    status->addWidget(m_timeLoc);
    mainLayout->addWidget(statusBar);

    // The volume and monitor controls wait for the volume menu's decision.
    for (QWidget* w : std::initializer_list<QWidget*>{m_mute, m_volume, m_volumeLabel, m_monitorButton,
                                                      m_monitorMenuButton, m_monitor, m_monitorLabel})
        w->hide();
}

// Runs on a LanguageChange event and also on the signal of ManagerLanguages, so it may be called
// several times for one switch and should do no more than set texts. The device control and the
// skimmer may be missing; the other parts, such as the loaders and the command object, are used
// untested and have to exist before the first call.
void tarvMainWindow::retranslate()
{
    m_power->setToolTip(tr("On/Off Tarvos2"));
    // One device has an attenuator where the others have a preamplifier, and the two tool tips
    // follow its name. With no device control yet the preamplifier wording is used.
    const bool att = m_deviceControl && m_deviceControl->currentDeviceName() == QLatin1String("LornDDC");
    m_preampSwitch->setToolTip(att ? tr("Change ATT level") : tr("Change Preamp level"));
    m_preampMenuButton->setToolTip(att ? tr("Open and set ATT level") : tr("Open and set Preamp level"));
    m_bandScopeButton->setText(tr("BS"));
    m_bandScopeButton->setToolTip(tr("On/Off wide Band Scope"));
    m_pa->setText(tr("PA"));
    m_pa->setToolTip(tr("On/Off external PA control"));
    m_sc->setToolTip(tr("On/Off audio output to PC's sound card"));
    m_memory->setText(tr("MEM"));
    m_memory->setToolTip(tr("Memory panel"));
    m_volumeLabel->setText(tr("Volume:"));
    m_volumeLabel->setToolTip(tr("Main volume control"));
    m_volume->setToolTip(tr("Basic volume control"));
    m_mute->setToolTip(tr("On/Off volume"));
    m_monitorLabel->setText(tr("Mon:"));
    m_monitor->setToolTip(tr("Monitor own signal"));
    m_monitorButton->setText(tr("MON"));
    m_monitorButton->setToolTip(tr("On/Off Monitor"));
    m_monVac->setText(tr("Always enabled MON in SSB for VAC"));
    m_monVoice->setText(tr("Always enabled MON for Voice Recorder"));
    m_saveDrive->setText(tr("Save drive by band and mode."));
    m_profilesButton->setToolTip(tr("Profile manager"));
    m_device->setToolTip(tr("Device options"));
    m_optionsButton->setText(tr("Options"));
    m_optionsButton->setToolTip(tr("Show options of Tarvos2"));
    m_aboutButton->setText(tr("About"));
    m_aboutButton->setToolTip(tr("Information about software"));
    m_showNormal->setToolTip(tr("Fullscreen mode"));
    m_closeButton->setToolTip(tr("Close Tarvos2"));
    m_rx2Enabled->setText(tr("RX2"));
    m_rx2Enabled->setToolTip(tr("On/Off Second Receiver"));
    m_rx2MenuButton->setToolTip(tr("Second Receiver's display options"));
    m_dockBandScope->setWindowTitle(tr("Bandscope"));
    m_dockMemory->setWindowTitle(tr("Memory panel"));
    if (auto* box = m_optionsMenu->findChild<QCheckBox*>(QStringLiteral("CheckBoxOptionsSwGui")))
        box->setText(tr("Switch GUI to TZ5 style"));
    const QStringList views{tr("Vertical"), tr("Horizontal"), tr("Window")};
    // The texts are matched to the actions by position, in the order set by initGui(). value()
    // gives an empty text past the end of the list instead of failing.
    for (int i = 0; i < m_rx2Actions.size(); ++i)
        m_rx2Actions.at(i)->setText(views.value(i));
    // The language switch goes on to the parts the window holds.
    m_cwWarning->retranslate();
    for (tarvReceiverWindow* window : std::as_const(m_receivers))
        window->retranslate();
    if (m_deviceControl)
        m_deviceControl->retranslate();
    if (m_skimmer)
        m_skimmer->retranslate();
    MemoryPanel::instance()->retranslate();
    m_futures->retranslate();
    m_about->retranslate();
    m_cmd->appRetranslate();
    m_pultexLoader->retranslate();
    m_catLoader->retranslate();
    m_profiles->retranslate();
    m_options->retranslate();
    SyncControl::instance()->retranslate();
    KeySequence::instance()->retranslate();
}

// showNormal() also brings back a minimised dialog, and activateWindow() gives the focus to one
// that was already open behind another window.
void tarvMainWindow::showOptions()
{
    m_options->showNormal();
    m_options->activateWindow();
}

void tarvMainWindow::showAbout()
{
    m_about->showNormal();
    m_about->activateWindow();
}

// Toggles the button and not the dock, so that the button's checked state and whatever is
// connected to it stay in step with the panel.
void tarvMainWindow::switchShowMemoryPanel()
{
    m_memory->toggle();
}

// Acts only while the button can be seen, so a shortcut cannot switch a control that the window
// does not offer. setBandScopeSw(), which serves the hub's request, toggles without this test.
void tarvMainWindow::switchShowBandScope()
{
    if (m_bandScopeButton->isVisible())
        m_bandScopeButton->toggle();
}

// Tells the docks apart by sender(), so it has to be reached through a signal. Called directly it
// finds no sender and leaves the stored area as it was.
void tarvMainWindow::dockLocationChanged(Qt::DockWidgetArea area)
{
    if (sender() == m_dockMemory)
        m_memoryArea = area;
}

// Replaces the steps in the preamplifier menu by those of the given list. The old actions belong
// to the window, and taking one out of a menu or group does not delete it, so without the delete
// they would pile up with each new list. An empty list leaves just the slider row, and the index
// is then not used.
void tarvMainWindow::onPreampList(const QStringList& names, int index)
{
    for (QAction* action : std::as_const(m_preampActions)) {
        m_preampMenu->removeAction(action);
        m_preampGroup->removeAction(action);
        delete action;
    }
    m_preampActions.clear();
    for (const QString& name : names) {
        auto* action = new QAction(name, this);
        action->setStatusTip(name);
        action->setCheckable(true);
        m_preampActions << action;
        m_preampMenu->addAction(action);
        m_preampGroup->addAction(action);
    }
    if (!m_preampActions.isEmpty())
        changedPreamp(index);
}

void tarvMainWindow::onRemoteDeviceChanged(bool present)
{
    // A remote device that transmits is there (or gone): the transmit
    // controls, every transceiver window and the CW sidetone follow.
    m_txMediator->setTxAvalible(present);
    for (tarvReceiverWindow* window : std::as_const(m_receivers))
        window->onRemoteDeviceChanged(present);
    if (DeviceManagerAbstract* h = hub())
        emit h->txAvalibleChanged(present);
    // Holding a copy of the shared pointer keeps the core alive until this function ends. It may
    // be null, in which case just the line-out side is switched.
    const std::shared_ptr<CwCoreAbstract> core = SoundOut::instance()->cwCore();
    if (present) {
        LineOutManager::instance()->setCwCoreOpen();
        if (core)
            core->open();
    } else {
        LineOutManager::instance()->setCwCoreClose();
        if (core)
            core->close();
    }
    m_sizeMediator->setTxAvalible(present);
    DeviceFunctionsAbstract* f = functions();
    // Receive-only needs all three: a loaded device, no transmitting remote device and no transmit
    // channel of its own. With txMaxChannel() at 0, present = false gives true and present = true
    // gives false. Without a device the answer is false, so the monitor controls are not ruled
    // out.
    const bool receiveOnly = f && !present && f->txMaxChannel() == 0;
    m_volumeMenu->setReceiveOnly(receiveOnly);
    SoundOut::instance()->setReceiveOnly(receiveOnly);
    VacManager::instance()->setReceiveOnly(receiveOnly);
    // Comes last, because the steps above change what the width rules depend on while the window's
    // size stays the same, so no resize event would apply them.
    updateSize(size());
}

// Rounds first and limits afterwards: 12.5 becomes "13%", -0.3 becomes "0%" and 100.7, rounded to
// 101, becomes "100%".
QString tarvMainWindow::cpuText(double load)
{
    const double rounded = std::round(load); // halves away from zero
    const int percent = int(qBound(0.0, rounded, 100.0));
    return QString::number(percent) + QLatin1Char('%');
}

// Stopping the timer is not enough: timerEvent() merely hands the update to the frame clock, so
// one may still be waiting there and would run after the stop. find() can yield no clock, and then
// there is nothing to cancel.
void tarvMainWindow::stopStatusTexts()
{
    m_statusTimer.stop();
    if (FrameClock* clock = FrameClock::find(this))
        clock->cancel(this);
}

void tarvMainWindow::updateStatusTexts()
{
    m_timeLoc->setText(clockText());
    m_cpu->setText(cpuText(SysInfo::instance()->cpuLoadAverage()));
}

// The timer's id is not looked at, so any timer started on this window ends up here. A second one
// would need a test of event->timerId(), or it would refresh the status texts at its own rate too.
void tarvMainWindow::timerEvent(QTimerEvent* event)
{
    Q_UNUSED(event)
    // While a panorama of the window draws, the new texts come with its
    // next frame, so that the window is not composed once more for them.
    FrameClock::of(this)->align(this, [this] { updateStatusTexts(); });
    // A driver of the test seam sees places and tuning as they change
    // (a band button, a panorama's centre after power on).
    if (isVisible() && !qEnvironmentVariableIsEmpty("TARVOS2_TEST_PRINT_RECT"))
        printSeamRects();
}

// 0 stands for disconnected and 1 for connecting; every other value, negative ones included, shows
// the connected picture.
void tarvMainWindow::setServerStatus(int status)
{
    // isHidden() asks whether the icon itself was hidden. isVisible() would also be false while
    // the whole window is not shown.
    if (m_serverIcon->isHidden())
        m_serverIcon->show();
    const char* picture = status == 0   ? "://resource/connect/disconnected.png"
                          : status == 1 ? "://resource/connect/connecting.png"
                                        : "://resource/connect/connected.png";
    m_serverIcon->setPixmap(QPixmap(QLatin1String(picture)));
    // A pixmap does not tell which resource it came from, so the path is kept as a property for
    // whoever needs to read the state back.
    m_serverIcon->setProperty("picture", QLatin1String(picture));
}

// Joins application, device, text and profile. With "App", device "Dev", text "Shack" and profile
// "Home" the title is "App Dev    Shack   [Home]"; with an empty text it is "App Dev    [Home]".
// The brackets appear only with the option ticked and a profile name present. A result from
// functions() is taken as proof that m_deviceControl is set.
void tarvMainWindow::setTitleText(const QString& text)
{
    QString device;
    if (functions())
        device = QLatin1Char(' ') + m_deviceControl->currentDeviceName() + QLatin1Char(' ');
    const QString application = QString::fromLatin1(Common::applicationName);
    const QString profile = m_profiles ? m_profiles->current() : QString();
    QString title;
    if (displayChecked(m_options, "chbProfileNameInTitle") && !profile.isEmpty()) {
        title = text.isEmpty() ? application + device + QStringLiteral("   [") + profile + QLatin1Char(']')
                               : application + device + QStringLiteral("   ") + text + QStringLiteral("   [") +
                                     profile + QLatin1Char(']');
    } else {
        title = application + device + QStringLiteral("   ") + text;
    }
    setWindowTitle(title);
}

// The argument is ignored, because setTitleText() reads the check box itself. The free text is
// taken anew from the dialog's edit field, so this slot can rebuild the title after any change, as
// onProfileChanged() does.
void tarvMainWindow::onShowCurrentProfile(bool)
{
    auto* edit = m_options->findChild<QLineEdit*>(QStringLiteral("leWindowTitle"));
    setTitleText(edit ? edit->text() : QString());
}

void tarvMainWindow::onProfileChanged()
{
    onShowCurrentProfile(true);
}

// The size shown, for instance "1280x720", is the window's inside without the frame of the
// desktop. The same size feeds the width limits in updateSize().
void tarvMainWindow::resizeEvent(QResizeEvent* event)
{
    m_windowSize->setText(QStringLiteral("%1x%2").arg(event->size().width()).arg(event->size().height()));
    updateSize(event->size());
    QMainWindow::resizeEvent(event);
    schedulePrintSeamRects();
}

// Does nothing unless the environment variable is set and not empty. Each call queues its own
// print, so a drag of the window's edge leads to several, each 500 ms after its resize.
void tarvMainWindow::schedulePrintSeamRects()
{
    // Once the new layout has settled.
    if (isVisible() && !qEnvironmentVariableIsEmpty("TARVOS2_TEST_PRINT_RECT"))
        QTimer::singleShot(500, this, &tarvMainWindow::printSeamRects);
}

// Decides by the width which controls fit on the tool bar and tells the volume menu, which takes
// over what is hidden. It is also called without a resize, when the density or the transmit side
// changes. The mediator gets the width before the early return, so it stays current for
// receive-only devices too.
void tarvMainWindow::updateSize(const QSize& size)
{
    m_sizeMediator->setWidth(size.width());
    DeviceFunctionsAbstract* f = functions();
    const bool receiveOnly = f && f->txMaxChannel() == 0 && !f->isRemote();
    const bool highDpi = displayChecked(m_options, "chbDisplay4K");
    const bool antennas = m_sizeMediator->antSwitcher();
    const int width = size.width();
    // A receive-only device has no own signal to monitor. That leaves room on the bar, so the
    // volume stays visible at any width.
    if (receiveOnly) {
        m_volumeMenu->setMonitorVisible(false);
        m_volumeMenu->setVolumeVisible(true);
        return;
    }
    // The tests are strict, so 1100 exactly still hides the monitor controls. A window 1200 wide
    // shows both groups at normal density. With the antenna switcher it shows the volume (over
    // 1000) but not the monitor (1250), and at high density neither, as the lower limit there is
    // already 1280.
    int monitorFrom = 1100;
    int volumeFrom = 890;
    if (highDpi) {
        monitorFrom = antennas ? 1790 : 1620;
        volumeFrom = antennas ? 1450 : 1280;
    } else if (antennas) {
        monitorFrom = 1250;
        volumeFrom = 1000;
    }
    m_volumeMenu->setMonitorVisible(width > monitorFrom);
    m_volumeMenu->setVolumeVisible(width > volumeFrom);
}

void tarvMainWindow::onVisibleVolumeControls(bool visible)
{
    m_mute->setVisible(visible);
    m_volume->setVisible(visible);
    m_volumeLabel->setVisible(visible);
}

// Being receive-only outweighs the width: a request to show the monitor controls is then turned
// into hiding them. All four go together, so no label or menu button is left standing alone.
void tarvMainWindow::onVisibleMonitorControls(bool visible)
{
    const bool shown = visible && !m_volumeMenu->receiveOnly();
    m_monitorButton->setVisible(shown);
    m_monitorMenuButton->setVisible(shown);
    m_monitor->setVisible(shown);
    m_monitorLabel->setVisible(shown);
}

// Passes the density on to the receivers, the hub and the other panels and resizes the icons here.
// Without a loaded device it shows the message and changes nothing.
void tarvMainWindow::on4K(bool on)
{
    if (!functions()) {
        showCritical(tr("Failed to load SDR module! Please reinstall software. \n If you use LornNANO make sure "
                        "that FTDI drivers are installed on your PC."));
        return;
    }
    for (tarvReceiverWindow* window : std::as_const(m_receivers))
        window->on4K(on);
    AntSwitcher::instance()->set4K(on);
    LineOutManager::instance()->switchDpi();
    if (DeviceManagerAbstract* h = hub())
        h->set4kMode(on);
    TrafficManager::instance()->set4k(on);
    // Measured again because the label's font may differ after the switch; the limits from
    // initGui() would then be too narrow or too wide.
    const int width = QFontMetrics(m_preampLabel->font()).horizontalAdvance(QStringLiteral("PREAMP:-2000DB    "));
    if (QWidget* row = m_preampSliderAction->defaultWidget()) {
        row->setMinimumWidth(width);
        row->setMaximumWidth(2 * width);
    }
    m_preampLabel->setMinimumWidth(160);
    const QSize icon = on ? QSize(24, 24) : QSize(16, 16);
    m_sc->setIconSize(icon);
    m_device->setIconSize(icon);
    VacManager::instance()->switchedDisplayDpi();
    m_sizeMediator->setHighDpi(on);
    // The density has changed but not the window's size, so the limits have to be applied by hand.
    // updateSize() reads the density from the options box and not from the argument, which fits
    // because toggled is emitted after the box has changed.
    updateSize(size());
    IqRecorder::instance()->on4K();
}

// Leaving full screen goes to the normal state, even if the window was maximised before.
void tarvMainWindow::fullscreen(bool on)
{
    m_hide->setVisible(on);
    m_closeButton->setVisible(on);
    if (on)
        showFullScreen();
    else
        showNormal();
    schedulePrintSeamRects();
}

// Goes through the button, so that its checked state shows the mode however the switch was asked
// for.
void tarvMainWindow::switchFullScreenMode()
{
    m_showNormal->toggle();
}

// Changes the window flag of the main window and of the options dialog together; a dialog without
// the flag could be covered by a main window that has it. If the flag already matches, nothing is
// done, which spares a needless hiding and showing.
void tarvMainWindow::changedStaysOnTop(bool on)
{
    // setWindowFlags() hides a window, so the states have to be read before the first call;
    // afterwards they could not be told any more.
    const bool optionsVisible = m_options->isVisible();
    const bool minimised = isMinimized();
    const bool full = isFullScreen();
    const bool hasHint = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (on == hasHint)
        return;
    if (on) {
        m_options->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
        setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    } else {
        setWindowFlags(Qt::Window);
        m_options->setWindowFlags(Qt::Window);
    }
    // Brings back the window that the change of flags has hidden, then restores its state.
    // Minimised is tested first, so a window that was both minimised and full screen comes back
    // minimised. The options dialog reappears only if it was open.
    showNormal();
    if (minimised)
        showMinimized();
    else if (full)
        showFullScreen();
    if (optionsVisible)
        m_options->showNormal();
}

void tarvMainWindow::switchGui(bool on)
{
    if (m_gui5 != on)
        m_gui5 = on;
}

void tarvMainWindow::changeEvent(QEvent* event)
{
    // A translation installed or removed: the window and the parts it
    // holds take its texts.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            KeySequence::instance()->setMainWindow(this);
        TciManager::instance().trxState().setAppFocus(isActiveWindow());
    }
    // Minimised, no receive panorama can be seen: the device makes no
    // spectrum frames until the window is shown again.
    if (event->type() == QEvent::WindowStateChange && m_deviceControl)
        m_deviceControl->setReceiveSpectraShown(!isMinimized());
    // Nor can the clock and processor load of the status bar: their 500 ms
    // tick rests, and shown again they are brought up to date at once (the
    // load then covers the whole time since the last reading).
    if (event->type() == QEvent::WindowStateChange && !m_closing) {
        // This event also comes for maximising and full screen. The timer is then still running
        // and neither branch acts, so the ticks are not disturbed. The test of m_closing keeps a
        // late change of state from starting the timer again while the window closes.
        if (isMinimized()) {
            stopStatusTexts();
        } else if (!m_statusTimer.isActive()) {
            updateStatusTexts();
            m_statusTimer.start(statusTickMs, this);
        }
    }
    QMainWindow::changeEvent(event);
}

// Spreads the state of the second receiver to the command object, windows, keys, memory panel,
// band scope and hub. Receivers are counted from 0 here, so index 1 is the second, while the hub
// and the memory panel are given a number of receivers, 1 or 2.
void tarvMainWindow::setEnableRx2(bool on)
{
    m_cmd->receiverEnable(1, on);
    for (tarvReceiverWindow* window : std::as_const(m_receivers))
        window->setRx2Enabled(on);
    KeyControl::instance()->setRx2Enable(on);
    DeviceFunctionsAbstract* f = functions();
    // Two receivers need a device with more than one channel and the button checked. The button is
    // read and not the argument, so it has to hold its new state before this call; closeRx2()
    // unchecks it first for that reason.
    MemoryPanel::instance()->setReceivers(f && f->rxMaxChannel() > 1 && m_rx2Enabled->isChecked() ? 2 : 1);
    m_bandScope->setRxEnabled(1, on);
    if (DeviceManagerAbstract* h = hub())
        h->setActiveTranceivers(on ? 2 : 1);
    // The second panorama keeps an even frame rate beside the first and
    // starts drawing from fresh textures.
    if (on && !m_receivers.isEmpty()) {
        if (Panorama* panorama = m_receivers.last()->panorama()) {
            panorama->restartFrameTimer(Qt::PreciseTimer);
            panorama->updateTextures();
        }
    }
    onCwWarning(0);
}

// Applies a choice from the view menu; a device with one receive channel has no views to choose
// from. A second window without a parent is the sign of the Window view, and this sign is tested
// here and in the other overload.
void tarvMainWindow::changedViewModeRx2(QAction* action)
{
    DeviceFunctionsAbstract* f = functions();
    if (!f || f->rxMaxChannel() == 1)
        return;
    const int mode = m_rx2Actions.indexOf(action);
    // The mediator has to know the view before placeReceivers() runs, because that asks its
    // sideBySide() for the orientation.
    m_sizeMediator->setRx2HorizontalView(mode == 1);
    tarvReceiverWindow* second = m_receivers.value(1);
    if (mode == 0 || mode == 1) {
        if (second && !second->parent())
            m_splitter->addWidget(second);
        placeReceivers();
    } else if (second) {
        // A window of its own, beside the main window.
        second->setParent(nullptr);
        if (m_rx2Enabled->isChecked())
            showRx2Window();
    }
    // Returns the window to the width the first receiver had before the second was shown, unless
    // the view is Horizontal, where both need the room. Saved widths below 800 are ignored, which
    // also covers a size not stored yet. A saved 1200 by 700 sets the width to 1200 and keeps the
    // present height.
    if (!m_receivers.isEmpty() && m_receivers.last()->isVisible() && !isFullScreen() && m_rx1Size.width() >= 800
        && m_rx2Group->checkedAction() != m_rx2Actions.value(1))
        resize(m_rx1Size.width(), height());
}

// Shows or hides the second receiver in the view already chosen. The entry in the volume menu may
// not exist yet; value(1) then gives null and it is skipped.
void tarvMainWindow::changedViewModeRx2(bool on)
{
    if (m_receivers.size() < 2)
        return;
    tarvReceiverWindow* first = m_receivers.at(0);
    tarvReceiverWindow* second = m_receivers.at(1);
    if (on) {
        // Taken before the second receiver appears, since sharing the splitter would change the
        // first one's size. Switching off and changing the view both go back to this width.
        m_rx1Size = first->size();
        if (!second->parent())
            showRx2Window();
        else
            second->showNormal();
        second->setRxEnable(1, true);
        if (QAction* entry = m_receiversVolumeActions.value(1))
            entry->setEnabled(true);
    } else {
        second->setRxEnable(1, false);
        second->hide();
        if (QAction* entry = m_receiversVolumeActions.value(1))
            entry->setEnabled(false);
        if (!isFullScreen() && m_rx1Size.width() >= 800)
            resize(m_rx1Size.width(), height());
    }
    m_bandScope->setRxEnabled(1, on);
}

// Turns the splitter to suit the chosen view and shares the room equally. The Window view has
// nothing to place and returns at once.
void tarvMainWindow::placeReceivers()
{
    const int mode = m_rx2Actions.indexOf(m_rx2Group->checkedAction());
    if (mode != 0 && mode != 1)
        return;
    // Across only where the screen has room for both columns.
    const Qt::Orientation orientation = m_sizeMediator->sideBySide() ? Qt::Horizontal : Qt::Vertical;
    // With the right orientation and both receivers in place, the splitter is left alone, so the
    // division the user has dragged is kept.
    if (m_splitter->orientation() == orientation && m_splitter->count() > 1)
        return;
    m_splitter->setOrientation(orientation);
    if (m_splitter->count() > 1) {
        const int whole = orientation == Qt::Vertical ? m_splitter->height() : m_splitter->width();
        // The second part takes the rest, so that an odd size is used in full: 701 is split into
        // 350 and 351.
        m_splitter->setSizes({whole / 2, whole - whole / 2});
    }
}

// Opens the second receiver as its own window or brings an open one to the front size it needs.
// Without a second receiver it does nothing.
void tarvMainWindow::showRx2Window()
{
    tarvReceiverWindow* second = m_receivers.value(1);
    if (!second)
        return;
    // As large as the first receiver shows, at the least as high as its
    // panorama needs beside the rows, and inside the screen.
    const bool opening = !second->isVisible();
    // The window only grows here. With a first receiver 1100 wide and 900 of screen height, the
    // wanted size is 1100 by 450, so a window of 640 by 480 becomes 1100 by 480, if its own
    // minimum is not larger.
    const QSize want(m_receivers.first()->width(), qMin(600, screenRoom(this).height() / 2));
    second->resize(second->size().expandedTo(want).expandedTo(second->minimumSizeHint()));
    if (opening)
        second->move(pos() + QPoint(100, 100));
    second->showNormal();
    // Comes after the resizing and moving, since the offset of 100 from the main window may have
    // put part of it beyond the screen's edge.
    keepOnScreen(second);
}

void tarvMainWindow::closeRx2()
{
    // Only the second of two windows asks to be closed (its own window's
    // close button in the Window view).
    if (m_receivers.size() != 2 || sender() != m_receivers.at(1))
        return;
    // The slot is disconnected so that unchecking the button does not run it; it is called once by
    // hand below, after the receiver itself is disabled. Other slots on the same signal still run.
    // The connection has to be restored before leaving, or the button would no longer reach
    // setEnableRx2().
    disconnect(m_rx2Enabled, &QPushButton::toggled, this, &tarvMainWindow::setEnableRx2);
    m_rx2Enabled->setChecked(false);
    m_receivers.at(1)->setRxEnable(1, false);
    setEnableRx2(false);
    connect(m_rx2Enabled, &QPushButton::toggled, this, &tarvMainWindow::setEnableRx2);
    onCwWarning(0);
}

void tarvMainWindow::switchShowRx2()
{
    if (m_rx2Enabled->isVisible())
        m_rx2Enabled->toggle();
}

// When the second receiver becomes unavailable, the button is unchecked first, so that it is
// switched off through the usual signal, and then locked. Becoming available again just unlocks
// the button; the receiver stays off until it is asked for.
void tarvMainWindow::onRx2Avalible(bool available)
{
    if (!m_rx2Enabled->isVisible())
        return;
    if (m_rx2Enabled->isChecked() && !available)
        m_rx2Enabled->setChecked(false);
    m_rx2Enabled->setEnabled(available);
}

void tarvMainWindow::onSwitchRx2Enable()
{
    if (m_rx2Enabled->isVisible())
        m_rx2Enabled->toggle();
}

// init() runs for hiding as well as for showing, and after the dock has got its height.
void tarvMainWindow::setEnableBandScope(bool on)
{
    m_dockBandScope->setVisible(on);
    // A dock takes its height when it is shown, not before.
    if (on)
        m_items->resizeDocks({m_dockBandScope}, {250}, Qt::Vertical);
    m_bandScope->init();
}

// The button's toggled signal ends here and is passed to the hub. The dock is not touched; showing
// it is the work of setEnableBandScope().
void tarvMainWindow::onBandScope(bool on)
{
    if (DeviceManagerAbstract* h = hub())
        h->setBandScope(on);
}

void tarvMainWindow::setBandScopeSw()
{
    m_bandScopeButton->toggle();
}

namespace {

// Above this VFO A frequency of transceiver 0 the VHF antennas are stepped.
constexpr long long vhfFromHz = 79999999;

} // namespace

// Steps to the next transmit antenna of the band in use and starts over at the end: with three
// antennas, index 2 is followed by 0. The test for more than one leaves a single antenna as it is
// and keeps the remainder from dividing by zero with an empty list. Exactly 80 000 000 Hz already
// counts as VHF.
void tarvMainWindow::onIncreaseTxAnt()
{
    AntSwitcher* ant = AntSwitcher::instance();
    DeviceFunctionsAbstract* f = functions();
    if (!f || !ant->isEnable())
        return;
    // The switcher holds the device's antenna lists.
    if (TciManager::instance().trxState().vfo(0, 0) > vhfFromHz) {
        const int count = f->antTxVHf().size();
        if (count > 1)
            ant->setTxVhfIndex((ant->txVhfIndex() + 1) % count);
    } else {
        const int count = f->antTxHf().size();
        if (count > 1)
            ant->setTxHfIndex(0u, uint((ant->txHfIndex(0) + 1) % count));
    }
}

// The receive antennas are stepped by the same rule. The choice between the HF and VHF lists
// follows VFO A of transceiver 0 here too, so tuning the second transceiver does not affect it.
void tarvMainWindow::onIncreaseRxAnt()
{
    AntSwitcher* ant = AntSwitcher::instance();
    DeviceFunctionsAbstract* f = functions();
    if (!f || !ant->isEnable())
        return;
    if (TciManager::instance().trxState().vfo(0, 0) > vhfFromHz) {
        const int count = f->antRxVHf().size();
        if (count > 1)
            ant->setRxVhfIndex((ant->rxVhfIndex() + 1) % count);
    } else {
        const int count = f->antRxHf().size();
        if (count > 1)
            ant->setRxHfIndex((ant->rxHfIndex() + 1) % count);
    }
}

void tarvMainWindow::updateGuiControls()
{
    const bool highDpi = displayChecked(m_options, "chbDisplay4K");
    for (tarvReceiverWindow* window : std::as_const(m_receivers))
        window->on4K(false);
    AntSwitcher::instance()->set4K(highDpi);
    if (DeviceManagerAbstract* h = hub())
        h->set4kMode(highDpi);
    m_preampLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void tarvMainWindow::onUpdateControls()
{
    const bool highDpi = displayChecked(m_options, "chbDisplay4K");
    DeviceFunctionsAbstract* f = functions();
    if (f && f->txMaxChannel() == 0 && f->variablePreamp())
        m_preampSwitch->setFixedWidth(highDpi ? 88 : 55);
    m_bandScope->updateControls();
    if (highDpi) {
        m_mainBar->setFixedHeight(38);
        // The sliders stand just before the memory button (position 9).
        m_mainBarLayout->removeWidget(m_sliders);
        // The position is asked for after the sliders have been taken out, so it is right whether
        // they stood before or after the memory button. It also makes repeated calls harmless: the
        // sliders land in the same place again.
        m_mainBarLayout->insertWidget(m_mainBarLayout->indexOf(m_memory), m_sliders, 0, Qt::AlignLeft);
    }
    for (tarvReceiverWindow* window : std::as_const(m_receivers))
        window->on4K(highDpi);
}

// Builds the menu with one submenu for each receiver and may be called again whenever the
// receivers change. The old menu and actions are deleted later, in the event loop, because one of
// them may still be in use. With fewer than two receivers the pointer stays null and the list
// empty, which changedViewModeRx2() allows for.
void tarvMainWindow::buildReceiversVolumeMenu()
{
    if (m_receiversVolumeMenu)
        m_receiversVolumeMenu->deleteLater();
    m_receiversVolumeMenu = nullptr;
    for (QAction* action : std::as_const(m_receiversVolumeActions))
        action->deleteLater();
    m_receiversVolumeActions.clear();
    if (m_receivers.size() < 2)
        return;
    m_receiversVolumeMenu = new QMenu(this);
    m_receiversVolumeMenu->setFont(font());
    for (int i = 0; i < m_receivers.size(); ++i) {
        auto* action = new QAction(tr("Receiver ") + QString::number(i + 1), this);
        action->setFont(font());
        // Setting a submenu does not transfer its ownership, so deleting these actions leaves the
        // receivers' own menus alone.
        action->setMenu(m_receivers.at(i)->getVolumeMenu());
        m_receiversVolumeMenu->addAction(action);
        m_receiversVolumeActions << action;
    }
    // The second entry follows the button from the start; later changes are made by
    // changedViewModeRx2().
    m_receiversVolumeActions.at(1)->setEnabled(m_rx2Enabled->isChecked());
}

// Connects the finished controls to the options, the TCI state and the hub. It needs initGui() and
// the size mediator before it, and should run once, since a second run would double the
// connections and a toggle on the button would then be undone or repeated by its slots.
void tarvMainWindow::connectControls()
{
    DeviceManagerAbstract* h = hub();
    Kestrova::TciTrxState& tci = TciManager::instance().trxState();
    MediatorMainWindowSize* size = m_sizeMediator.data();

    // The density switch: the widths first, then the window and its panels.
    if (QCheckBox* box = displayBox(m_options, "chbDisplay4K")) {
        // Slots run in the order of their connection, so the mediator knows the new density before
        // on4K() works out the widths.
        connect(box, &QCheckBox::toggled, size, &MediatorMainWindowSize::setHighDpi);
        connect(box, &QCheckBox::toggled, this, &tarvMainWindow::on4K);
        connect(box, &QCheckBox::toggled, SoundOut::instance(), &SoundOut::switchedDisplayDpi);
    }
    if (QCheckBox* box = displayBox(m_options, "chbStaysOnTop"))
        connect(box, &QCheckBox::toggled, this, &tarvMainWindow::changedStaysOnTop);

    // Volume and mute, both ways with the TCI clients.
    connect(m_volume, &QSlider::valueChanged, &tci, &Kestrova::TciTrxState::setVolume);
    // Slider and TCI state set each other. The slider emits valueChanged only for a value that
    // differs, so a volume coming from a client does not circle endlessly through it.
    connect(&tci, &Kestrova::TciTrxState::volumeChanged, m_volume, &QSlider::setValue);
    connect(&tci, &Kestrova::TciTrxState::muteChanged, m_mute, &QPushButton::setChecked);
    connect(m_mute, &QPushButton::toggled, &tci, &Kestrova::TciTrxState::setMute);
    // A TCI client switches the second receiver as the button does.
    connect(&tci, &Kestrova::TciTrxState::rxEnableChanged, m_rx2Enabled, [this](uint trx, bool on) {
        // Index 1 is the second receiver; messages about transceiver 0 are passed over, as the
        // first one has no such button.
        if (trx == 1)
            m_rx2Enabled->setChecked(on);
    });

    // The ATU indicator is locked while the bridge tunes.
    connect(Bridge::instance(), &BridgeAbstract::atuLock, m_atuIndicator, [this] { m_atuIndicator->setEnabled(false); });
    // The indicator is given as the context object, so the lambda is disconnected when the
    // indicator is destroyed and is not called with a dead pointer.
    connect(Bridge::instance(), &BridgeAbstract::atuUnlock, m_atuIndicator, [this] { m_atuIndicator->setEnabled(true); });

    connect(ManagerLanguages::instance(), &ManagerLanguages::retranslate, this, &tarvMainWindow::retranslate);
    // Everything below needs the hub. Without it the options, volume, mute and TCI connections
    // above still work.
    if (!h)
        return;
    connect(ManagerLanguages::instance(), &ManagerLanguages::retranslate, h, &DeviceManagerAbstract::setRetranslate);
    connect(h, &DeviceManagerAbstract::atuEnableChanged, size, &MediatorMainWindowSize::setAtu);
    connect(h, &DeviceManagerAbstract::rx2AvalibleChanged, this, &tarvMainWindow::onRx2Avalible);
    connect(h, &DeviceManagerAbstract::switchRx2Enable, this, &tarvMainWindow::onSwitchRx2Enable);
    connect(h, &DeviceManagerAbstract::txTransfer, &tci, &Kestrova::TciTrxState::setTxTransfer);
    connect(h, &DeviceManagerAbstract::updateStyleGuiControls, this, &tarvMainWindow::updateGuiControls);
    connect(h, &DeviceManagerAbstract::bandScopeSw, this, &tarvMainWindow::setBandScopeSw);
    connect(h, &DeviceManagerAbstract::bandScopeZoomPos, m_bandScope, &tarvBandScope::setZoomPosStep);
    connect(h, &DeviceManagerAbstract::bandScopeZoomValue, m_bandScope, &tarvBandScope::setZoomValueStep);
    connect(h, &DeviceManagerAbstract::bandScopeScaleDb, m_bandScope, &tarvBandScope::setScaleDb);
    connect(h, &DeviceManagerAbstract::bandScopeOffsetDb, m_bandScope, &tarvBandScope::setOffsetDb);
    connect(h, &DeviceManagerAbstract::bandScopeCenterFreqStep, m_bandScope, &tarvBandScope::setCenterFreqStep);
    // The antenna slots have overloads, so the one taking an unsigned index has to be named
    // explicitly for the connection to compile.
    connect(h, &DeviceManagerAbstract::rxAntSwChanged, this, qOverload<uint>(&tarvMainWindow::setRxHfSw));
    connect(h, &DeviceManagerAbstract::txAntSwChanged, this, qOverload<uint>(&tarvMainWindow::setTxHfSw));
    connect(h, &DeviceManagerAbstract::rxVhfAntSwChanged, this, qOverload<uint>(&tarvMainWindow::setRxVhfSw));
    connect(h, &DeviceManagerAbstract::txVhfAntSwChanged, this, qOverload<uint>(&tarvMainWindow::setTxVhfSw));
    connect(h, &DeviceManagerAbstract::increaseTxAntChanged, this, &tarvMainWindow::onIncreaseTxAnt);
    connect(h, &DeviceManagerAbstract::increaseRxAntChanged, this, &tarvMainWindow::onIncreaseRxAnt);
    connect(m_bandScopeButton, &QPushButton::toggled, this, &tarvMainWindow::onBandScope);
    // The CW parameters are the same on the hub and the CW side.
    connect(h, &DeviceManagerAbstract::cwParamChanged, CwSync::instance(), &CwSync::setCwParam);
    connect(CwSync::instance(), &CwSync::cwParamChanged, h, &DeviceManagerAbstract::setCwParam);
    KeySequence::instance()->setManager(h);
    // Sets the window for the key sequences from the start; changeEvent() sets it again each time
    // the window becomes active.
    KeySequence::instance()->setMainWindow(this);
}
