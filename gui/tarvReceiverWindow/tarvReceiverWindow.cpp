#include "tarvReceiverWindow.h"

#include "AntSwControlInd.h"
#include "BandProfile.h"
#include "CheckedConnect.h"
#include "CtcssControl.h"
#include "FontManager.h"
#include "ModulationWidget.h"
#include "Panorama.h"
#include "PanoramaOptions.h"
#include "SettingsStack.h"
#include "StyleSheetControl.h"
#include "TciManager.h"
#include "TrxControlViewMediator.h"
#include "TarvSlider.h"
#include "tarvOptions.h"
#include "recIndicator.h"
#include "sqlControl.h"
#include "tarvVolumeControl.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QWidgetAction>

// Construction order: the members (timers, CW record, lists, mediators),
// then the device, name, font and size, the settings stack and the view
// mediator, the widget tree with its own connections, the initial state and
// last the connections that the construction itself owns.
tarvReceiverWindow::tarvReceiverWindow(DeviceFunctionsAbstract* functions, tarvCommand* command,
                                       tarvOptions* options, ManagerLoader* loader, unsigned trx,
                                       QWidget* parent)
    : QWidget(parent), m_trx(trx), m_command(command), m_loader(loader), m_options(options),
      m_profile(std::make_unique<BandProfile>())
{
    m_functions = functions;
    setObjectName(QStringLiteral("tarvReceiverWindow"));
    setFont(FontManager::instance()->getWindowFont(font()));
    resize(1200, 600);

    m_settingsStack = std::make_unique<SettingsStack>();
    m_viewMediator = std::make_unique<TrxControlViewMediator>(this, nullptr);

    CHECKED_CONNECT(&m_guiTimer, SIGNAL(timeout()), this, SLOT(updateGuiTimer()));
    CHECKED_CONNECT(&m_txInfoTimer, SIGNAL(timeout()), this, SLOT(onTxInfo()));

    initGui();

    // Initial state, once the drive slider exists.
    m_currentBand = 0;
    m_panOffsetTx = 80.0f;
    m_panScaleTx = 80.0f;
    m_eqRxEnable = false;
    m_rptrMemory = RepeaterMemory();
    m_currentDrive = m_sliderDrive->value();

    // The DSP buttons follow the DSP mediator.
    const std::pair<QPushButton*, bool (MediatorDSP::*)() const> dsp[] = {
        {m_buttonBin, &MediatorDSP::binVisible}, {m_buttonNr, &MediatorDSP::nrVisible},
        {m_buttonNb1, &MediatorDSP::nb1Visible}, {m_buttonNb2, &MediatorDSP::nb2Visible},
        {m_buttonAnf, &MediatorDSP::anfVisible}, {m_buttonApf, &MediatorDSP::apfVisible},
        {m_buttonDse, &MediatorDSP::dseVisible}, {m_buttonRxEq, &MediatorDSP::rxEqVisible},
        {m_buttonTxEq, &MediatorDSP::txEqVisible}};
    for (const auto& [button, visible] : dsp)
        button->setVisible((m_mediatorDsp.*visible)());
    CHECKED_CONNECT(&m_mediatorDsp, &MediatorDSP::binVisibleChanged, m_buttonBin, &QWidget::setVisible);
    CHECKED_CONNECT(&m_mediatorDsp, &MediatorDSP::nrVisibleChanged, m_buttonNr, &QWidget::setVisible);
    CHECKED_CONNECT(&m_mediatorDsp, &MediatorDSP::nb1VisibleChanged, m_buttonNb1, &QWidget::setVisible);
    CHECKED_CONNECT(&m_mediatorDsp, &MediatorDSP::nb2VisibleChanged, m_buttonNb2, &QWidget::setVisible);
    CHECKED_CONNECT(&m_mediatorDsp, &MediatorDSP::anfVisibleChanged, m_buttonAnf, &QWidget::setVisible);
    CHECKED_CONNECT(&m_mediatorDsp, &MediatorDSP::apfVisibleChanged, m_buttonApf, &QWidget::setVisible);
    CHECKED_CONNECT(&m_mediatorDsp, &MediatorDSP::dseVisibleChanged, m_buttonDse, &QWidget::setVisible);
    CHECKED_CONNECT(&m_mediatorDsp, &MediatorDSP::rxEqVisibleChanged, m_buttonRxEq, &QWidget::setVisible);
    CHECKED_CONNECT(&m_mediatorDsp, &MediatorDSP::txEqVisibleChanged, m_buttonTxEq, &QWidget::setVisible);

    // The volume control reports to the shared TCI state.
    Kestrova::TciTrxState& tci = TciManager::instance().trxState();
    m_sharedConnections << connect(m_volumeControl.get(), &tarvVolumeControl::volumeChanged, &tci,
                                   [this, &tci](unsigned channel, int dB) { tci.setRxVolume(m_trx, channel, dB); });
    m_sharedConnections << connect(m_volumeControl.get(), &tarvVolumeControl::balanceChanged, &tci,
                                   [this, &tci](unsigned channel, int dB) { tci.setRxBalance(m_trx, channel, dB); });

    // The new panorama is connected to the display page by now: the page
    // announces its current colours and background to it.
    if (m_options && m_options->panoramaOptions())
        m_options->panoramaOptions()->initPanOpt();
    if (m_panorama)
        m_panorama->initOptions();
    on4K(false);
    QTimer::singleShot(200, this, &tarvReceiverWindow::onUpdateControls);
    CHECKED_CONNECT(StyleSheetControl::instance(), SIGNAL(updateGuiControls()), this, SLOT(onUpdateControls()));
    // The transmit power and SWR go to the TCI state every 100 ms while
    // MOX or the tone is on; in receive the timer rests.
    for (QPushButton* button : {m_buttonMox, m_buttonTone})
        CHECKED_CONNECT(button, &QPushButton::toggled, this, [this] {
            if (m_buttonMox->isChecked() || m_buttonTone->isChecked()) {
                if (!m_txInfoTimer.isActive())
                    m_txInfoTimer.start(100);
            } else {
                m_txInfoTimer.stop();
            }
        });
    m_txInfoTimer.setInterval(100);
    tci.setDrive(m_sliderDrive->value());
    tci.setTuneDrive(m_sliderToneDrive->value());
    tci.setRxMute(m_trx, m_buttonMute->isChecked());

    // The view mediator's outputs.
    m_viewMediator->setTransceiver(m_functions && m_functions->txMaxChannel() != 0);
    m_viewMediator->setModulation(m_modulation->modulation());
    connectWindow();
}

tarvReceiverWindow::~tarvReceiverWindow()
{
    for (const QMetaObject::Connection& c : qAsConst(m_sharedConnections))
        disconnect(c);
    m_sharedConnections.clear();
    disconnect(m_syncMuteConnection);
    // The panels shown in the menus go with their actions, before the menus:
    // a menu that goes first hands its panel back as a window of its own,
    // styled again under the application's style sheet, only for the action
    // to delete it.
    qDeleteAll(findChildren<QWidgetAction*>(QString(), Qt::FindDirectChildrenOnly));
}

void tarvReceiverWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_secondaryInner && m_secondaryOuter)
        m_secondaryInner->resize(m_secondaryOuter->size());
    updateSize(event->size());
}
