/*
 * Loads device plug-ins, gives each a page, and keeps at most one device linked to the host and
 * its bus object at a time. Chooser entries, stack pages and m_devices grow together in load, so
 * one index serves all three. setDevice carries out a switch: it announces the new device, unlinks
 * every device, links the chosen one from deviceLinks, and then has it report its state over the
 * fresh links. Commands run the other way, from bus signals through busLinks to the host's slots.
 * Some slots stand in both tables, and fromBus tells the two directions apart.
 */
#include "DeviceControl.h"

#include "HostChooser.h"

#include "AudioServer.h"
#include "Bridge.h"
#include "CheckedConnect.h"
#include "CwKeyControl.h"
#include "DeviceFunctionsAbstract.h"
#include "IqRecorder.h"
#include "IqServer.h"
#include "ManagerLoader.h"
#include "SkimmerControl.h"
#include "TciManager.h"
#include "TciTrxState.h"
#include "tarvCommand.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPluginLoader>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

// One link of a device to the host: a device signal and the host slot (or,
// with toBus, the bus object's sender slot) it is joined to.
struct Link
{
    // Both strings come from the SIGNAL and SLOT macros and are matched by text at run time. A
    // misspelt name or a wrong argument type therefore still compiles and fails only when the
    // connection is made, so a renamed signal or slot must be changed here by hand.
    const char* signal;
    const char* slot;
    // Decides which object receives the signal, not just how it is found. The host has its own
    // setIqWriter(bool,int), so the sWriteIQ row would connect without complaint if this were
    // false, but the device's report would then land on the slot that the bus signal sIqWriter
    // drives instead of on the bus object.
    bool toBus;
};

// The links that join the current device to the host. The spectrum-ready
// signals are joined separately, to the host's signals of the same name.
const Link deviceLinks[] = {
    {SIGNAL(changedSampleRate(double)), SLOT(setSampleRate(double)), false},
    {SIGNAL(devClosed()), SLOT(setClose()), false},
    {SIGNAL(dBmMeter(uint,uint,double)), SLOT(setDbmMeter(uint,uint,double)), false},
    {SIGNAL(adcMeter(uint,uint,double,double)), SLOT(setAdcMeter(uint,uint,double,double)), false},
    {SIGNAL(powerMeter(uint,uint,double)), SLOT(powerMeter(uint,uint,double)), false},
    {SIGNAL(swrMeter(uint,uint,double)), SLOT(swrMeter(uint,uint,double)), false},
    {SIGNAL(micMeter(uint,uint,double)), SLOT(micMeter(uint,uint,double)), false},
    {SIGNAL(temperatureMeter(double)), SLOT(temperatureMeter(double)), false},
    {SIGNAL(UpitMeter(double)), SLOT(UpitMeter(double)), false},
    {SIGNAL(IpitMeter(double)), SLOT(IpitMeter(double)), false},
    {SIGNAL(trxLock(uint,bool)), SLOT(trxLock(uint,bool)), false},
    {SIGNAL(moxChacked(uint,bool)), SLOT(moxChacked(uint,bool)), false},
    {SIGNAL(moxEnable(uint,bool)), SLOT(moxEnable(uint,bool)), false},
    {SIGNAL(txDrive(uint,uint)), SLOT(setDrive(uint,uint)), false},
    {SIGNAL(txToneDrive(uint,uint)), SLOT(setToneDrive(uint,uint)), false},
    {SIGNAL(txMicId(uint,uint)), SLOT(setTxMicId(uint,uint)), false},
    {SIGNAL(txMicValue(uint,int)), SLOT(setTxMicGain(uint,int)), false},
    {SIGNAL(txEqualizer(uint,bool)), SLOT(setTxEqualizerEnable(uint,bool)), false},
    {SIGNAL(txMicAgcEnable(uint,bool)), SLOT(setTxMicAgcEnable(uint,bool)), false},
    {SIGNAL(sVacEnable(uint,bool)), SLOT(setVacEnable(uint,bool)), false},
    {SIGNAL(sTxComp(uint,bool)), SLOT(setCompressorEnable(uint,bool)), false},
    {SIGNAL(sTxCompValue(uint,int)), SLOT(setCompressorValue(uint,int)), false},
    {SIGNAL(sTxCompThr(uint,int)), SLOT(setCompressorThreshold(uint,int)), false},
    {SIGNAL(txVoxEnable(uint,bool)), SLOT(setTxVox(uint,bool)), false},
    {SIGNAL(sVoicePlay(uint,bool)), SLOT(setVoicePlay(uint,bool)), false},
    {SIGNAL(sVoiceRec(uint,bool)), SLOT(setVoiceRec(uint,bool)), false},
    {SIGNAL(sTxBandFilter(uint,int,int)), SLOT(setTxBandFilter(uint,int,int)), false},
    {SIGNAL(updatePreamp()), SLOT(changedPreampMode()), false},
    {SIGNAL(sDigOffset(int,int)), SLOT(setDigOffset(int,int)), false},
    {SIGNAL(sCwKeyProg(uint,bool)), SLOT(setProgKeyer(uint,bool)), false},
    {SIGNAL(sCwKeyProgDashDot(uint,bool,bool)), SLOT(setProgKeyer(uint,bool,bool)), false},
    {SIGNAL(sWriteIQ(bool,int)), SLOT(setIqWriter(bool,int)), true},
    {SIGNAL(sIqFixedFreqDds(bool,double)), SLOT(setIqFixedFreq(bool,double)), true},
    {SIGNAL(fanEnable(bool)), SLOT(setSensorFan(bool)), true},
};

// The bus signals the host relays to the current device, each to its slot.
const Link busLinks[] = {
    {SIGNAL(sOpen()), SLOT(setOpen()), false},
    {SIGNAL(sStart()), SLOT(setStart()), false},
    {SIGNAL(sClose()), SLOT(setClose()), false},
    {SIGNAL(sStop()), SLOT(setStop()), false},
    {SIGNAL(sTrxMode(uint,uint,bool)), SLOT(trxMode(uint,uint,bool)), false},
    {SIGNAL(sTonMode(uint,uint,bool)), SLOT(tonMode(uint,uint,bool)), false},
    {SIGNAL(sGenTX(bool)), SLOT(setGenTX(bool)), false},
    {SIGNAL(sRxPream(uint)), SLOT(setPreamp(uint)), false},
    {SIGNAL(sRxAntSwitch(uint)), SLOT(rxAntSw(uint)), false},
    {SIGNAL(sTxAntSwitch(uint)), SLOT(txAntSw(uint)), false},
    {SIGNAL(sBandScope(bool,qulonglong,uint)), SLOT(setBandScope(bool,qulonglong,uint)), false},
    {SIGNAL(sFftSize(uint)), SLOT(setFFtSize(uint)), false},
    {SIGNAL(sFftAveragingType(uint)), SLOT(setFftAveragingType(uint)), false},
    {SIGNAL(sFftAveragingNum(uint)), SLOT(setFftAveragingNum(uint)), false},
    {SIGNAL(sFftUpdateTime(uint)), SLOT(setFftUpdateTime(uint)), false},
    {SIGNAL(sScEnable(bool)), SLOT(setScEnable(bool)), false},
    {SIGNAL(sScSampleRate(double)), SLOT(setScSampleRate(double)), false},
    {SIGNAL(sIqWriter(bool,int)), SLOT(setIqWriter(bool,int)), false},
    {SIGNAL(sMonEnableInSsbForVac(bool)), SLOT(setMonEnableInSsbForVac(bool)), false},
    {SIGNAL(sMonEnableInSsbForVoiceRecorder(bool)), SLOT(setMonEnableInSsbForVoiceRecorder(bool)), false},
    {SIGNAL(sLineOutEnable(uint,bool)), SLOT(setLineOutEnable(uint,bool)), false},
    {SIGNAL(sLineOutSampleRate(uint,double)), SLOT(setLineOutSampleRate(uint,double)), false},
    {SIGNAL(sReceiverEnable(uint,bool)), SLOT(receiverEnabled(uint,bool)), false},
    {SIGNAL(sReceiverChannelEnable(uint,uint,bool)), SLOT(receiverChannelEnable(uint,uint,bool)), false},
    {SIGNAL(sRxOscFreq(uint,double)), SLOT(setRxFreq(uint,double)), false},
    {SIGNAL(sRxDownConvert(uint,uint,double)), SLOT(setDownConverter(uint,uint,double)), false},
    {SIGNAL(sRxFilter(uint,uint,double,double)), SLOT(setBandFilter(uint,uint,double,double)), false},
    {SIGNAL(sRxMode(uint,uint,uint)), SLOT(setDspMode(uint,uint,uint)), false},
    {SIGNAL(sRxAgcGain(uint,uint,int)), SLOT(setAgcGain(uint,uint,int)), false},
    {SIGNAL(sRxAgcMode(uint,uint,uint)), SLOT(setAgcMode(uint,uint,uint)), false},
    {SIGNAL(sRxRit(uint,uint,int)), SLOT(setRit(uint,uint,int)), false},
    {SIGNAL(sRxXit(uint,uint,int)), SLOT(setXit(uint,uint,int)), false},
    {SIGNAL(sRxSplit(uint,bool)), SLOT(setSplit(uint,bool)), false},
    {SIGNAL(sRxVolume(uint,int,int)), SLOT(setVolume(uint,int,int)), false},
    {SIGNAL(sRxBalance(uint,int,int)), SLOT(setBalance(uint,int,int)), false},
    {SIGNAL(sRxMute(uint,int,bool)), SLOT(setMute(uint,int,bool)), false},
    {SIGNAL(sRxBin(uint,bool)), SLOT(setBin(uint,bool)), false},
    {SIGNAL(sRxNB1(uint,bool)), SLOT(setNb1(uint,bool)), false},
    {SIGNAL(sRxNB2(uint,bool)), SLOT(setNb2(uint,bool)), false},
    {SIGNAL(sRxNR(uint,bool)), SLOT(setNr(uint,bool)), false},
    {SIGNAL(sRxANF(uint,bool)), SLOT(setAnf(uint,bool)), false},
    {SIGNAL(sRxSql(uint,uint,bool)), SLOT(setSqlEnable(uint,uint,bool)), false},
    {SIGNAL(sRxSqlLevel(uint,uint,int)), SLOT(setSqlValue(uint,uint,int)), false},
    {SIGNAL(sRxEqualizer(uint,bool)), SLOT(setEqualizerEnable(uint,bool)), false},
    {SIGNAL(sRxEqualizer(uint,QList<int>)), SLOT(setEqualizerGains(uint,QList<int>)), false},
    {SIGNAL(sCtcssEnable(uint,bool)), SLOT(setEnableRxCTCSS(uint,bool)), false},
    {SIGNAL(sCtcssTone(uint,int)), SLOT(setToneRxCTCSS(uint,int)), false},
    {SIGNAL(sCtcssTxEnable(uint,bool)), SLOT(setEnableTxCTCSS(uint,bool)), false},
    {SIGNAL(sCtcssTxTone(uint,int)), SLOT(setToneTxCTCSS(uint,int)), false},
    {SIGNAL(sWfmStereo(uint,bool)), SLOT(setWfmStereo(uint,bool)), false},
    {SIGNAL(sBurstToneEnable(uint,bool)), SLOT(setBurstToneEnable(uint,bool)), false},
    {SIGNAL(sBurstToneParam(uint,double,double)), SLOT(setBurstToneParam(uint,double,double)), false},
    {SIGNAL(sVoicePlay(uint,bool)), SLOT(setVoicePlay(uint,bool)), false},
    {SIGNAL(sVoiceRec(uint,bool)), SLOT(setVoiceRec(uint,bool)), false},
    {SIGNAL(sTxOscFreq(uint,double)), SLOT(setTxFreq(uint,double)), false},
    {SIGNAL(sTxDrive(uint,uint)), SLOT(setDrive(uint,uint)), false},
    {SIGNAL(sTxToneDrive(uint,uint)), SLOT(setToneDrive(uint,uint)), false},
    {SIGNAL(sTxMic(uint,uint)), SLOT(setTxMicId(uint,uint)), false},
    {SIGNAL(sTxMicGain(uint,int)), SLOT(setTxMicGain(uint,int)), false},
    {SIGNAL(sTxMicAgcEnable(uint,bool)), SLOT(setTxMicAgcEnable(uint,bool)), false},
    {SIGNAL(sTxMon(uint,bool)), SLOT(setTxMon(uint,bool)), false},
    {SIGNAL(sTxMonValue(uint,int)), SLOT(setTxMonValue(uint,int)), false},
    {SIGNAL(sTxEqualizer(uint,bool)), SLOT(setTxEqualizerEnable(uint,bool)), false},
    {SIGNAL(sTxEqualizer(uint,QList<int>)), SLOT(setTxEqualizerGains(uint,QList<int>)), false},
    {SIGNAL(sTxVox(uint,bool)), SLOT(setTxVox(uint,bool)), false},
    {SIGNAL(sVacEnable(uint,bool)), SLOT(setVacEnable(uint,bool)), false},
    {SIGNAL(sTxComp(uint,bool)), SLOT(setCompressorEnable(uint,bool)), false},
    {SIGNAL(sTxCompValue(uint,int)), SLOT(setCompressorValue(uint,int)), false},
    {SIGNAL(sTxCompThr(uint,int)), SLOT(setCompressorThreshold(uint,int)), false},
    {SIGNAL(sTxCompClip(uint,int)), SLOT(setCompressorClip(uint,int)), false},
    {SIGNAL(sTxPA(uint,bool)), SLOT(setPA(uint,bool)), false},
};

} // namespace

// The order of the steps matters. load fills the chooser and the stack that initGui makes, and its
// first entry runs a whole device switch, which connects to m_cmd and sends buffers through it, so
// the bus object must exist by then.
DeviceControl::DeviceControl(bool debug, bool admin, ManagerLoader* loader, QWidget* parent)
    : QWidget(parent)
    , m_debug(debug)
    , m_admin(admin)
    , m_managerLoader(loader)
{
    initGui();
    m_cmd = std::make_unique<tarvCommand>(debug, admin, nullptr);
    m_cmd->setObjectName(QStringLiteral("DeviceControlCommand"));
    m_cmd->setCWKeyObject(CwKeyControl::instance());
    // If the folder is missing or empty, the file list is empty and the host stays usable with no
    // device: current() gives null and the methods that go through it do nothing or return empty
    // results.
    load(QCoreApplication::applicationDirPath() + QStringLiteral("/device/"));
    // Comes last, so nothing m_cmd emits during loading reaches the host's slots or leaves through
    // cmd. emitInitSignals can repeat the current device's reports later.
    connectBus();
}

DeviceControl::~DeviceControl()
{
    // Devices may point at their pages and at the services; they are told
    // first, before anything they use goes. The pages are deleted at once:
    // the host is destroyed after the event loop, where a deferred deletion
    // would never run.
    for (DeviceAbstract* device : qAsConst(m_devices))
        device->deinit();
    // removeWidget only takes the page out of the stack and does not delete it, hence the separate
    // delete.
    for (QWidget* page : qAsConst(m_pages)) {
        m_stack->removeWidget(page);
        delete page;
    }
    m_pages.clear();
    // Each layout was set on its page and went with it. Only dangling pointers are dropped here;
    // deleting the layouts would free them twice.
    m_pageLayouts.clear();
    // The links are still in place during deinit, so the bus object is kept until the devices have
    // finished with it. Destroying it here also ends its connections, and the devices, which live
    // a little longer, can no longer signal to it.
    m_cmd.reset();
    // The devices' root objects are children and go with the widget base.
    m_devices.clear();
}

void DeviceControl::initGui()
{
    const HostChooser ui = HostChooser::build(this, QStringLiteral("DeviceControl::"), tr("Device:"), 160);
    m_chooser = ui.chooser;
    m_label = ui.label;
    m_stack = ui.stack;
    m_layoutDevice = ui.layoutDevice;
    m_layoutMain = ui.layoutMain;

    // Must be done before load adds the first entry, because the change of index from -1 to 0 is
    // what starts the first device switch.
    connectChooser();
}

void DeviceControl::connectChooser()
{
    // Qt calls slots in the order they were connected, so the page is already in front when
    // setDevice runs for the same change.
    CHECKED_CONNECT(m_chooser, SIGNAL(currentIndexChanged(int)), m_stack, SLOT(setCurrentIndex(int)));
    CHECKED_CONNECT(m_chooser, SIGNAL(currentIndexChanged(int)), this, SLOT(setDevice(int)));
}

// Lifts just the two connections made by connectChooser, so that code can move the chooser without
// starting a second switch. Other listeners of the chooser still hear the change. Each call needs
// a connectChooser after it, or the user's choice would no longer have any effect.
void DeviceControl::disconnectChooser()
{
    disconnect(m_chooser, SIGNAL(currentIndexChanged(int)), m_stack, SLOT(setCurrentIndex(int)));
    disconnect(m_chooser, SIGNAL(currentIndexChanged(int)), this, SLOT(setDevice(int)));
}

// Turns each usable plug-in into a device, a page and a chooser entry. Files that fail one of the
// tests are passed over, and loading goes on with the next file.
void DeviceControl::load(const QString& path)
{
    // Sorted by file name, so that a saved device index keeps naming the
    // same device whatever order the file system lists the folder in.
    const QFileInfoList files = QDir(path).entryInfoList(QDir::Files, QDir::Name);
    // Numbers the object names of pages and layouts, and is not the device index. It also counts
    // plug-ins that are turned down, but not files that yield no root object. With a text file, a
    // foreign plug-in and a device, in that order, the device's page is named with 1 while its
    // index is 0.
    int n = 0;
    for (const QFileInfo& file : files) {
        // The loader may go out of scope at the end of each pass: QPluginLoader leaves the library
        // loaded unless unload is called, so the root object stays valid.
        QPluginLoader loader(file.absoluteFilePath());
        QObject* root = loader.instance();
        if (!root)
            continue;
        // qt_metacast answers null unless the object's class declares this interface id, which
        // shows that the plug-in was built for this kind of host.
        if (!root->qt_metacast(TARVOS_PLUGIN_IID)) {
            ++n;
            continue;
        }
        // Every host's plug-ins answer the same id; only a root object that
        // really is a device is used as one.
        if (!root->metaObject()->inherits(&DeviceAbstract::staticMetaObject)) {
            qWarning().noquote() << "DeviceControl: skipped" << file.fileName() << "(not a device plug-in)";
            ++n;
            continue;
        }
        // The inheritance test above is what makes this unchecked cast valid.
        auto* device = static_cast<DeviceAbstract*>(root);

        auto* page = new QWidget();
        page->setObjectName(QStringLiteral("DeviceControl::pW") + QString::number(n));
        auto* layout = new QHBoxLayout();
        layout->setObjectName(QStringLiteral("DeviceControl::pL") + QString::number(n));
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_pages.append(page);
        m_pageLayouts.append(layout);
        m_stack->addWidget(page);

        // From here on the host owns the root object, which is destroyed with the host's other
        // children after the destructor body has run.
        device->setParent(this);
        device->init(*Bridge::instance(), layout, m_debug, m_admin);
        device->setIqRecorder(IqRecorder::instance());
        device->setIqServer(IqServer::instance());
        device->setAudioServer(AudioServer::instance());
        // Widgets the device placed in the layout during init become children of the page at this
        // point, so deleting the page later removes them as well.
        page->setLayout(layout);
        // Must come before addItem, which calls setDevice at once for the first entry. With the
        // list still empty, index 0 would fail the range test there and the switch would be
        // skipped.
        m_devices.append(device);
        // The first entry becomes current and runs the device switch at once.
        m_chooser->addItem(device->name());
        ++n;
    }

    if (m_chooser->count() < 1)
        return;
    DeviceAbstract* first = m_devices.first();
    m_stack->setCurrentIndex(0);
    first->emitAllSignals();
    // The switch run by the first entry has linked it; a device whose switch
    // did not run is linked here, each link once.
    if (m_linked != first) {
        for (DeviceAbstract* other : qAsConst(m_devices))
            unlinkDevice(other);
        linkDevice(first);
    }
    first->setManager(m_managerLoader ? m_managerLoader->getManager() : nullptr);
    handIqRings(first);
}

// Joins the bus object to the host once, for the host's whole life. The receiver is the host and
// not a device, so these connections stay untouched when the device changes.
void DeviceControl::connectBus()
{
    CHECKED_CONNECT(m_cmd.get(), SIGNAL(sCommand(QVariant)), this, SIGNAL(cmd(QVariant)));
    for (const Link& link : busLinks)
        CHECKED_CONNECT(m_cmd.get(), link.signal, this, link.slot);
    // Being direct, the call runs on whichever thread emits trx, without waiting for the GUI event
    // loop. Whatever trxMode touches must allow for that.
    CHECKED_CONNECT(CwKeyControl::instance(), SIGNAL(trx(uint,uint,bool)), this,
                    SLOT(trxMode(uint,uint,bool)), Qt::DirectConnection);
}

// The device must not be linked already: connect does not look for duplicates, so a second pass
// would deliver each report twice. Callers therefore unlink all devices first.
void DeviceControl::linkDevice(DeviceAbstract* device)
{
    for (const Link& link : deviceLinks) {
        QObject* target = link.toBus ? static_cast<QObject*>(m_cmd.get()) : this;
        CHECKED_CONNECT(device, link.signal, target, link.slot);
    }
    // Signal to signal: the host emits its own spectrum signals in turn, so listeners connect to
    // the host once and need not follow a change of device.
    connect(device, &DeviceAbstract::rxSpectrum, this, &DeviceControl::rxSpectrum);
    connect(device, &DeviceAbstract::txSpectrum, this, &DeviceControl::txSpectrum);
    connect(device, &DeviceAbstract::bsSpectrum, this, &DeviceControl::bsSpectrum);
    connect(device, &DeviceAbstract::transmitConfirmed, this, &DeviceControl::transmitConfirmed);
    // Devices start with their spectra shown.
    if (!m_receiveSpectraShown)
        device->setReceiveSpectraShown(false);
    m_linked = device;
}

// Cuts everything the device sends to the host and to the bus object, whether or not it came from
// the table, so a link added to linkDevice needs no counterpart here. It does no harm to a device
// that is not linked.
void DeviceControl::unlinkDevice(DeviceAbstract* device)
{
    disconnect(device, nullptr, this, nullptr);
    // A null receiver is a wildcard to disconnect. Without this test, a call with no bus object
    // would cut all of the device's connections, including those to unrelated objects.
    if (m_cmd)
        disconnect(device, nullptr, m_cmd.get(), nullptr);
    // setDevice calls this for every device, but only the one that was linked has an on-air state
    // to forget. Choosing the current device again from code passes through here too.
    if (m_linked == device) {
        m_linked = nullptr;
        // What the next device confirms, if it does, is its own.
        TciManager::instance().trxState().forgetOnAir();
    }
}

// Gives the skimmer one IQ ring per receiver channel of the device. If rxMaxChannel is 2, rings 0
// and 1 are handed over and the loop ends at 2. Without a skimmer nothing is handed over, and
// setSkimmerControl catches up later.
void DeviceControl::handIqRings(DeviceAbstract* device)
{
    if (!device)
        return;
    // The channel count is asked again on every pass.
    for (uint i = 0;; ++i) {
        DeviceFunctionsAbstract* functions = device->getAvalibleFunctions();
        if (!functions || i >= functions->rxMaxChannel())
            break;
        if (m_skimmer)
            m_skimmer->setBufferIQ(i, device->getIqRingBuffer(i));
    }
}

// The buffers come from the device, so the bus has to be told of the new ones after each switch.
// Needs a device and a live bus object; neither is tested here.
void DeviceControl::sendBuffers(DeviceAbstract* device)
{
    m_cmd->scRingBuffer(device->getScRingBuffer());
    m_cmd->lineOutBuffers(device->getLineOutBuffers());
}

// Runs for the user's choice and for calls from code. An index outside the list is ignored before
// anything changes. Calling it with the index already current still goes through the whole switch,
// whereas picking the same entry in the chooser does not emit currentIndexChanged.
void DeviceControl::setDevice(int id)
{
    if (id < 0)
        return;
    // When the chooser is the sender, it already shows the new entry and its other connection has
    // turned the page, so only the announcement is left to do here.
    if (sender() == m_chooser) {
        if (id >= m_devices.size())
            return;
        emit changedDevice(m_devices.at(id)->getAvalibleFunctions());
    } else {
        if (id >= m_chooser->count())
            return;
        // Without this, setCurrentIndex would call setDevice again from inside itself and the
        // switch would run twice. Because the chooser is cut off from the stack as well, the page
        // is turned by hand. For setDevice(1) with entry 0 current, both are moved to 1 and then
        // reconnected.
        disconnectChooser();
        m_chooser->setCurrentIndex(id);
        m_stack->setCurrentIndex(id);
        // In both branches the chooser already holds the new index, so a listener that calls
        // deviceSupport from here gets the new device. The new device's links are not made yet.
        emit changedDevice(m_devices.at(id)->getAvalibleFunctions());
        connectChooser();
    }
    DeviceAbstract* device = m_devices.at(id);
    // Goes through all devices and not just m_linked, so the chosen one is also cleared before it
    // is linked afresh.
    for (DeviceAbstract* other : qAsConst(m_devices))
        unlinkDevice(other);
    linkDevice(device);
    handIqRings(device);
    // Has to follow linkDevice: a signal emitted with no connection is lost, and the program would
    // go on showing the former device's values.
    device->emitAllSignals();
    sendBuffers(device);
    device->setManager(m_managerLoader ? m_managerLoader->getManager() : nullptr);
}

// Repeats the current device's state and buffers without a switch: links stay as they are and
// changedDevice is not emitted. This serves listeners that connected after the constructor had
// finished.
void DeviceControl::emitInitSignals()
{
    DeviceAbstract* device = current();
    if (!device)
        return;
    device->emitAllSignals();
    sendBuffers(device);
}

void DeviceControl::setSkimmerControl(SkimmerControl* skimmer)
{
    m_skimmer = skimmer;
    // The first device was chosen inside the constructor, before any skimmer could be set, so its
    // rings are handed over now.
    handIqRings(current());
}

DeviceFunctionsAbstract* DeviceControl::deviceSupport()
{
    DeviceAbstract* device = current();
    return device ? device->getAvalibleFunctions() : nullptr;
}

// The names are in load order, so a position in this list is the index that setDevice takes.
QStringList DeviceControl::devices()
{
    QStringList names;
    for (DeviceAbstract* device : qAsConst(m_devices))
        names << device->name();
    return names;
}

QString DeviceControl::currentDeviceName() const
{
    return m_chooser->currentText();
}

// Gives -1 while no device is loaded, a value setDevice ignores.
int DeviceControl::currentDevice() const
{
    return m_chooser->currentIndex();
}

DeviceAbstract::SpectrumFrame DeviceControl::receiverSpectrum(unsigned long receiver)
{
    DeviceAbstract* device = current();
    // With no device the frame holds null pointers and a zero, so callers must check it before
    // reading.
    return device ? device->receiverSpectrum(receiver) : DeviceAbstract::SpectrumFrame{nullptr, nullptr, 0};
}

void DeviceControl::setReceiveSpectraShown(bool shown)
{
    if (shown == m_receiveSpectraShown)
        return;
    m_receiveSpectraShown = shown;
    // Goes to the device whose links are in place, and to none if nothing is linked yet.
    if (m_linked)
        m_linked->setReceiveSpectraShown(shown);
}

DeviceAbstract::SpectrumFrame DeviceControl::transmitterSpectrum(unsigned long transmitter)
{
    DeviceAbstract* device = current();
    return device ? device->transmitterSpectrum(transmitter)
                  : DeviceAbstract::SpectrumFrame{nullptr, nullptr, 0};
}

DeviceAbstract::SpectrumFrame DeviceControl::bandscopeSpectrum()
{
    DeviceAbstract* device = current();
    return device ? device->bandscopeSpectrum() : DeviceAbstract::SpectrumFrame{nullptr, nullptr, 0};
}

void DeviceControl::setCwParam(const SDR::CwParam& param)
{
    if (DeviceAbstract* device = current())
        device->setCwParam(param);
}

void DeviceControl::writeSettings(QSettings* settings)
{
    if (DeviceAbstract* device = current())
        device->writeSettings(settings);
}

// Only the device current at the time of the call reads its settings, so a saved choice of device
// has to be applied before this is called.
void DeviceControl::readSettings(QSettings* settings)
{
    if (DeviceAbstract* device = current())
        device->readSettings(settings);
}

void DeviceControl::writeProfile(QSettings* settings)
{
    if (DeviceAbstract* device = current())
        device->writeProfile(settings);
}

void DeviceControl::readProfile(QSettings* settings)
{
    if (DeviceAbstract* device = current())
        device->readProfile(settings);
}

// The host keeps ownership, and the pointer is valid only until the host is destroyed.
tarvCommand* DeviceControl::bus() const
{
    return m_cmd.get();
}

const QList<DeviceAbstract*>& DeviceControl::deviceList() const
{
    return m_devices;
}

// Blocks only the user's choice. A disabled combo box can still be changed from code, so setDevice
// works while locked.
void DeviceControl::setLock(bool state)
{
    m_chooser->setEnabled(!state);
}

void DeviceControl::setUnlock()
{
    m_chooser->setEnabled(true);
}

void DeviceControl::setCmd(QVariant cmd)
{
    m_cmd->setCommand(cmd);
}

void DeviceControl::retranslate()
{
    m_label->setText(tr("Device:"));
    if (DeviceAbstract* device = current())
        device->retranslate();
}

// Found afresh from the chooser's index on each call, with no pointer kept that could fall out of
// step. An empty chooser gives -1 and so null.
DeviceAbstract* DeviceControl::current() const
{
    const int index = m_chooser->currentIndex();
    if (index < 0 || index >= m_devices.size())
        return nullptr;
    return m_devices.at(index);
}

// Meaningful only inside a running slot, since sender() is null after a plain call. For example,
// setDrive is reached from the bus by sTxDrive and from the device by txDrive; this is true in the
// first case and false in the second.
bool DeviceControl::fromBus() const
{
    // The test of m_cmd matters: without it, a plain call with no bus object would compare null
    // with null and count as coming from the bus.
    return m_cmd && sender() == m_cmd.get();
}
