// The transceiver windows of the main window: one per transceiver the device
// offers, stacked in "SplitterItems", built and re-fitted when the device
// changes, and the main window's calls into them at power on and off.

#include "tarvMainWindow.h"

#include "AntSwitcher.h"
#include "AtuControl.h"
#include "CheckedConnect.h"
#include "CwSync.h"
#include "DeviceControl.h"
#include "DeviceFunctionsAbstract.h"
#include "DeviceManagerAbstract.h"
#include "KeyControl.h"
#include "KeySequence.h"
#include "KnobControl.h"
#include "MediatorMainWindowSize.h"
#include "MediatorTxControls.h"
#include "MemoryPanel.h"
#include "MicSync.h"
#include "PultexLoader.h"
#include "RadioNotchFilterControl.h"
#include "SkimmerControl.h"
#include "StyleSheetControl.h"
#include "TestSeam.h"
#include "tarvBandScope.h"
#include "tarvCommand.h"
#include "tarvOptions.h"
#include "tarvReceiverWindow.h"
#include "ModulationWidget.h"
#include "TarvSlider.h"

#include <QLabel>
#include <QPushButton>
#include <QSplitter>

namespace {

// The links every transceiver window has with the band scope and the main
// window, made and cut as one set so that each exists exactly once.
struct Link
{
    bool fromWindow; // the window sends, else the band scope sends to it
    bool toMainWindow;
    const char* signal;
    const char* slot;
};

// The zone link goes to a plain method of the band scope; it is made
// separately, the others as the checked connections below.
const Link windowLinks[] = {
    {true, true, SIGNAL(sClose()), SLOT(closeRx2())},
    {true, true, SIGNAL(addMainVolume(int)), SLOT(addMainVolume(int))},
    {true, false, SIGNAL(currentVfoChanged(quint32,quint32,double)), SLOT(setReceiverFreq(quint32,quint32,double))},
    {true, false, SIGNAL(subRxEnabledChanged(quint32,bool)), SLOT(setSubRxEnabled(quint32,bool))},
    {false, false, SIGNAL(changedVfo(quint32,quint32,double)), SLOT(setVfoFromBandScope(quint32,quint32,double))},
    {true, false, SIGNAL(changedBandFilter(quint32,double,double)), SLOT(setReceiverFilter(quint32,double,double))},
    {true, true, SIGNAL(changedQsy(quint32,double)), SLOT(changedQsy(quint32,double))},
    {true, true, SIGNAL(changedSkimmerFreq(quint32,double)), SLOT(setSkimmerFreq(quint32,double))},
};

} // namespace

void tarvMainWindow::linkReceiver(tarvReceiverWindow* window, bool make)
{
    disconnect(window, &tarvReceiverWindow::changedZone, m_bandScope, nullptr);
    if (make) {
        tarvBandScope* scope = m_bandScope;
        connect(window, &tarvReceiverWindow::changedZone, scope, [scope](int zone, double) { scope->setZone(zone); });
    }
    for (const Link& link : windowLinks) {
        QObject* other = link.toMainWindow ? static_cast<QObject*>(this) : static_cast<QObject*>(m_bandScope);
        QObject* sender = link.fromWindow ? static_cast<QObject*>(window) : other;
        QObject* receiver = link.fromWindow ? other : static_cast<QObject*>(window);
        if (make)
            CHECKED_CONNECT(sender, link.signal, receiver, link.slot);
        else
            disconnect(sender, link.signal, receiver, link.slot);
    }
}

void tarvMainWindow::initReceivers(DeviceFunctionsAbstract* f)
{
    if (!f)
        return;
    const int count = int(f->rxMaxChannel());

    AntSwitcher* ant = AntSwitcher::instance();
    ant->setTrxCount(uint(count));
    ant->setRxHf(f->antRxHf());
    ant->setTxHf(f->antTxHf());
    ant->setRxVhf(f->antRxVHf());
    ant->setTxVhf(f->antTxVHf());
    ant->build();

    if (QWidget* atu = AtuControl::instance()->widget())
        atu->hide();
    m_sizeMediator->setAtu(false);

    MemoryPanel* memory = MemoryPanel::instance();
    for (tarvReceiverWindow* window : std::as_const(m_receivers)) {
        disconnect(window, SIGNAL(preampChanged(int)), this, SLOT(changedPreamp(int)));
        disconnect(window, SIGNAL(addToMem(quint32)), memory, SLOT(save(quint32)));
        disconnect(memory, SIGNAL(getParams(quint32,double&,quint32&)), window,
                   SLOT(getParams(quint32,double&,quint32&)));
        disconnect(memory, SIGNAL(sendParams(quint32,double,quint32)), window, SLOT(setParams(quint32,double,quint32)));
    }

    // Every notch filter starts off, 200 Hz wide, its slots 5 kHz apart from
    // the middle of each amateur band; the stored values are read over these.
    RadioNotchFilterControl* notch = RadioNotchFilterControl::instance();
    const QList<DeviceFunctionsAbstract::AmatureBand> bands = f->listAmatureBands();
    notch->setBands(size_t(bands.size()) + 1);
    for (int b = 0; b <= bands.size(); ++b) {
        const double centre =
            b < bands.size() ? double(bands.at(b).begin + bands.at(b).end) * 0.5 : 1000000.0;
        for (size_t slot = 0; slot < notch->filters(); ++slot)
            notch->setParam(size_t(b), slot, false, centre + 5000.0 * double(slot), 200.0);
    }

    MicSync::instance()->init(unsigned(f->listMicrophones().size()) + 1);

    while (m_receivers.size() < count) {
        auto* window = new tarvReceiverWindow(f, m_cmd, m_options, m_managerLoader, unsigned(m_receivers.size()));
        m_receivers << window;
        window->setMinimumWidth(m_sizeMediator->minimumRxWidth());
        connect(window, &tarvReceiverWindow::cwWarningChanged, this, &tarvMainWindow::onCwWarning);
    }
    while (m_receivers.size() > count) {
        tarvReceiverWindow* window = m_receivers.takeLast();
        window->setParent(nullptr);
        linkReceiver(window, false);
        window->deleteLater();
    }

    const bool transmits = f->txMaxChannel() != 0;
    if (QWidget* stop = m_options->findChild<QWidget*>(QStringLiteral("chbStopInTxMode")))
        stop->setVisible(transmits);
    if (QWidget* filter = m_options->findChild<QWidget*>(QStringLiteral("gbTxFilterA")))
        filter->setVisible(transmits);
    if (!transmits)
        m_options->setVisibleIndicatorsTab(false);
    if (tarvCommand* cat = catBus())
        cat->setTxChannels(f->txMaxChannel());

    for (int i = 0; i < m_receivers.size(); ++i) {
        tarvReceiverWindow* window = m_receivers.at(i);
        // A window already in its place in the splitter stays there: taking
        // it out and back would only rebuild its OpenGL views.
        const bool placed = m_splitter->indexOf(window) == i;
        if (!placed)
            window->setParent(nullptr);
        linkReceiver(window, false);
        window->setObjectName(QStringLiteral("ReceiverGui"));
        window->hide();
        window->reinitGui(f);
        // Without a CAT plug-in the window has no CAT link to talk to.
        window->setCatCmd(catBus());
        window->setPultexCmd(m_pultexLoader->getCmd());
        window->hide();
        linkReceiver(window, true);
        if (!placed)
            m_splitter->insertWidget(i, window);
    }
    if (!m_receivers.isEmpty())
        m_receivers.first()->show();
    m_fan->setVisible(f->Fan());

    if (!m_receivers.isEmpty())
        CHECKED_CONNECT(m_receivers.first(), SIGNAL(preampChanged(int)), this, SLOT(changedPreamp(int)));
    for (tarvReceiverWindow* window : std::as_const(m_receivers)) {
        CHECKED_CONNECT(window, SIGNAL(addToMem(quint32)), memory, SLOT(save(quint32)));
        CHECKED_CONNECT(memory, SIGNAL(getParams(quint32,double&,quint32&)), window,
                        SLOT(getParams(quint32,double&,quint32&)));
        CHECKED_CONNECT(memory, SIGNAL(sendParams(quint32,double,quint32)), window,
                        SLOT(setParams(quint32,double,quint32)));
    }
    memory->setReceivers(count < 2 ? 1 : (m_rx2Enabled->isChecked() ? 2 : 1));

    // The shortcut page and the skimmer link serve as many receivers as the
    // device has.
    KeySequence::instance()->setReceivers(uint(count));
    if (m_skimmer)
        m_skimmer->setChannels(count);
}

const QList<tarvReceiverWindow*>& tarvMainWindow::receiverWindows() const
{
    return m_receivers;
}

void tarvMainWindow::connectKeysAndSkimmer()
{
    // The keyboard's requests of the window.
    KeySequence* keys = KeySequence::instance();
    CHECKED_CONNECT(keys, SIGNAL(options()), this, SLOT(showOptions()));
    CHECKED_CONNECT(keys, SIGNAL(start()), this, SLOT(switchPower()));
    CHECKED_CONNECT(keys, SIGNAL(showRx2()), this, SLOT(switchShowRx2()));
    CHECKED_CONNECT(keys, SIGNAL(showBandScope()), this, SLOT(switchShowBandScope()));
    CHECKED_CONNECT(keys, SIGNAL(showMemoryPanel()), this, SLOT(switchShowMemoryPanel()));
    // The panel keys follow "RX2" and switch it.
    KeyControl* panel = KeyControl::instance();
    CHECKED_CONNECT(m_rx2Enabled, SIGNAL(toggled(bool)), panel, SLOT(setRx2Enable(bool)));
    CHECKED_CONNECT(panel, SIGNAL(rx2EnableChanged(bool)), m_rx2Enabled, SLOT(setChecked(bool)));
    if (!qEnvironmentVariableIsEmpty("TARVOS2_TEST_PRINT_KEYS"))
        connect(panel, qOverload<bool>(&KeyControl::rx2EnableChanged), this,
                [](bool on) { TestSeam::report(QStringLiteral("keys rx2 enable %1").arg(int(on))); });
    // The monitor and volume knobs move the tool bar's sliders.
    KnobControl* knobs = KnobControl::instance();
    CHECKED_CONNECT(knobs, SIGNAL(stepsMONChanged(int)), this, SLOT(addMonVolume(int)));
    CHECKED_CONNECT(knobs, SIGNAL(stepsAFChanged(quint32,int)), this, SLOT(addMainVolume(quint32,int)));
    if (!m_skimmer)
        return;
    // A retune the skimmer asks for goes through the hub, as any remote
    // tuning does.
    if (DeviceManagerAbstract* h = hub())
        CHECKED_CONNECT(m_skimmer.data(), SIGNAL(vfoChanged(quint32,quint32,double)), h,
                        SLOT(setVfo(quint32,quint32,double)));
    CHECKED_CONNECT(StyleSheetControl::instance(), SIGNAL(switched4kMode(bool)), m_skimmer.data(), SLOT(on4K(bool)));
}

void tarvMainWindow::connectReceivers()
{
    connectKeysAndSkimmer();
    // The windows that exist at construction; later ones are linked by
    // initReceivers.
    connect(m_sizeMediator.data(), &MediatorMainWindowSize::minimumRxWidthChanged, this, [this](int width) {
        for (tarvReceiverWindow* window : std::as_const(m_receivers))
            window->setMinimumWidth(width);
    });
    connect(MemoryPanel::instance(), &MemoryPanel::changedListStations, this, &tarvMainWindow::onListStations);
    if (m_receivers.isEmpty())
        return;
    tarvReceiverWindow* first = m_receivers.first();
    connect(first, &tarvReceiverWindow::cwParamChanged, m_deviceControl, &DeviceControl::setCwParam);
    m_deviceControl->setCwParam(first->cwParam());
    if (DeviceManagerAbstract* h = hub())
        h->setCwParam(first->cwParam());
    CwSync::instance()->setCwParam(first->cwParam());
}

void tarvMainWindow::onListStations()
{
    const QList<Station> stations = MemoryPanel::instance()->stations();
    for (tarvReceiverWindow* window : std::as_const(m_receivers))
        window->setMemStations(stations);
}

void tarvMainWindow::connectTxControls()
{
    MediatorTxControls* mediator = m_txMediator.data();
    connect(mediator, &MediatorTxControls::txControlsVisibleChanged, this, [this](bool visible) {
        for (QWidget* w : {static_cast<QWidget*>(m_monitorLabel), static_cast<QWidget*>(m_monitor),
                           static_cast<QWidget*>(m_monitorButton), static_cast<QWidget*>(m_pa)})
            w->setVisible(visible);
    });
    connect(mediator, &MediatorTxControls::txMonMenuVisibleChanged, m_monitorMenuButton, &QWidget::setVisible);
    // Every window tells its mode; the transmit controls show while one of
    // them is in a mode that can transmit.
    for (tarvReceiverWindow* window : std::as_const(m_receivers)) {
        connect(window, &tarvReceiverWindow::modulationChanged, mediator, &MediatorTxControls::setModulation);
        mediator->setModulation(window->trx(), window->modulationWidget()->modulation());
    }
    if (DeviceFunctionsAbstract* f = functions()) {
        const bool remote = f->isRemote();
        mediator->setRemote(remote);
        mediator->setTransceivers(f->txMaxChannel());
        mediator->setTxAvalible(!remote && f->txMaxChannel() != 0);
    }
    emit mediator->txControlsVisibleChanged(mediator->txControlsVisible());
    emit mediator->txMonMenuVisibleChanged(mediator->txMonMenuVisible());
}
