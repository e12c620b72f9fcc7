#include "Pultex2Control.h"

#include "BridgeAbstract.h"
#include "CwKeyControlAbstract.h"
#include "DeviceManagerAbstract.h"
#include "PanelPtt.h"
#include "RenderArea.h"
#include "ZqAudioServerAbstract.h"
#include "hidapi_wraper.h"
#include "tarvCommand.h"
#include "ui_Pultex2Options.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace {

using zq::pageButtonCount;
using zq::dialCount;

constexpr int retryPeriodMs = 500;
constexpr double silentDb = -90.0;
// The panel's PTT and paddles are key source 1 at the CW key service.
constexpr uint panelSource = 1;
// Rate index of 9600 baud (SerialPortAbstract).
constexpr int rate9600 = 3;

template <std::size_t N>
QStringList toList(const std::array<std::string_view, N>& names)
{
    QStringList list;
    for (const auto& n : names)
        list << QString::fromUtf8(n.data(), int(n.size()));
    return list;
}

// A broken form is a programming error: stop, naming the condition.
void require(bool condition, const char* what)
{
    if (!condition)
        qFatal("source/control/Pultex2Control: %s", what);
}

unsigned char scaled(double value, double full)
{
    return static_cast<unsigned char>(std::clamp(int(value * full), 0, int(full)));
}

// The button functions of each submenu of a button menu, in menu order.
const std::vector<int> mainFunctions = {17, 18, 1, 2, 13, 14, 3, 4, 25, 16, 28, 19, 20, 41, 21, 22, 26, 27, 23, 24};
const std::vector<int> vfoFunctions = {43, 44, 45, 31, 35, 42, 53, 33, 34, 32, 38, 29, 30, 36, 37, 61, 62};
const std::vector<int> audioFunctions = {47, 48, 49, 50, 51, 54, 55, 56, 57, 58, 7, 52, 39, 40, 5, 6, 59};
const std::vector<int> dspFunctions = {10, 46, 8, 9, 11, 12, 15, 60};

} // namespace

struct Pultex2Control::SearchMailbox
{
    std::mutex lock;
    Pultex2Control* receiver = nullptr;
};

Pultex2Control::Pultex2Control(DeviceManagerAbstract* manager, BridgeAbstract& bridge,
                               const std::shared_ptr<tarvCommand>& bus, QWidget* parent)
    : QWidget(parent)
    , manager(manager)
    , bridge(bridge)
    , bus(bus)
    , ui(std::make_unique<Ui_Pultex2Options>())
    , serialPort(SerialPortControl::Serial)
    , reports(
          [this](int knob, int steps) {
              if (knob == Pultex2::Knob0) {
                  // Every step counts: the cell gets the sum.
                  mainKnobSum += steps;
                  mainKnobCell.setValue(mainKnobSum);
              } else {
                  onDial(Pultex2::Knobs(knob), steps);
              }
          },
          [this](int button, bool pressed) { onButton(Pultex2::Buttons(button), pressed); })
    , command(manager, bus, nullptr)
    , headsetBridge(bridge.audioServer())
    , buttonNames(toList(zq::ButtonsFunctionsNameList))
    , buttonShortNames(toList(zq::ButtonsFunctionsShortNameList))
    , dialNames(toList(zq::DialsFunctionsNameList))
    , dialShortNames(toList(zq::DialsFunctionsShortNameList))
{
    require(manager != nullptr, "manager != nullptr");
    searchMailbox = std::make_shared<SearchMailbox>();
    searchMailbox->receiver = this;
    Q_INIT_RESOURCE(Pultex2Options);
    ui->setupUi(this);
    init();
    setReceivers(1);
}

Pultex2Control::~Pultex2Control()
{
    {
        // A look still running posts to nobody; its port closes with it.
        std::lock_guard<std::mutex> lock(searchMailbox->lock);
        searchMailbox->receiver = nullptr;
    }
    serialPort.close();
    // Closing reports a held PTT or paddle released, which goes where its
    // press went; whatever is still latched is released after it.
    if (device.isOpen())
        device.close();
    releaseHeld();
    encoderTimer.stop();
    retryTimer.stop();
    headsetBridge.unbind(device);
    headsetBridge.detach();
    // The menus have no parent; their actions and submenus go with them.
    for (QPushButton* b : buttons)
        b->setMenu(nullptr);
    for (QPushButton* d : dials)
        d->setMenu(nullptr);
    qDeleteAll(buttonMenus);
    qDeleteAll(dialMenus);
}

Pultex2Command& Pultex2Control::dispatcher()
{
    return command;
}

Pultex2& Pultex2Control::panel()
{
    return device;
}

HeadsetBridge& Pultex2Control::headset()
{
    return headsetBridge;
}

Pultex2::CwCoreParams Pultex2Control::cwParam() const
{
    return {};
}

void Pultex2Control::init()
{
    transmitting.subscribe([this](bool) { device.setMonEnable(monitorRule()); });

    micMeter = new RenderArea;
    phoneMeter = new RenderArea;
    micMeter->setObjectName(QStringLiteral("micMeter"));
    phoneMeter->setObjectName(QStringLiteral("phoneMeter"));
    micMeter->setMinimumWidth(1);
    phoneMeter->setMinimumWidth(1);
    ui->layoutMicLevel->addWidget(micMeter);
    ui->layoutPhoneLevel->addWidget(phoneMeter);
    connect(this, &Pultex2Control::micLevel, micMeter, &RenderArea::setLevel);
    connect(this, &Pultex2Control::phoneLevel, phoneMeter, &RenderArea::setLevel);
    micMeter->setLevel(silentDb);
    phoneMeter->setLevel(silentDb);

    cachedCwParam = manager->cwParam();

    headsetBridge.attach();
    headsetBridge.bind(device);
    // Emitted on the link thread; a level still queued when the panel was
    // closed does not lift the bars again.
    connect(&headsetBridge, &HeadsetBridge::micLevel, this, [this](double dB) {
        if (device.isOpen())
            emit micLevel(dB);
    });
    connect(&headsetBridge, &HeadsetBridge::phoneLevel, this, [this](double dB) {
        if (device.isOpen())
            emit phoneLevel(dB);
    });

    retryTimer.setInterval(retryPeriodMs);
    retryTimer.setSingleShot(false);
    connectAll();
    bridge.audioServer().setVoxThreshold(float(ui->sbVoxThreshold->value()));

    buildButtonMenus();
    buildDialMenus();

    ui->gpPttTransfer->hide();
    ui->cbPortName->addItems(serialPort.devices());
    initIcons(false);
    updateCopies();
}

void Pultex2Control::connectAll()
{
    connect(manager, &DeviceManagerAbstract::monVolumeChanged, this, &Pultex2Control::onMonVolume);
    connect(manager, &DeviceManagerAbstract::cwParamChanged, this, &Pultex2Control::setCwParam);
    connect(manager, &DeviceManagerAbstract::moxChanged, this, &Pultex2Control::onTrx);

    connect(ui->chbFine, &QCheckBox::toggled, &command, &Pultex2Command::setFine);
    connect(ui->chbAdaptive, &QCheckBox::toggled, &command, &Pultex2Command::setAdaptive);
    connect(ui->chbUseIf, &QCheckBox::toggled, &command, &Pultex2Command::onTuneIF);
    connect(ui->chbUseIf_Rit, &QCheckBox::toggled, &command, &Pultex2Command::onTuneIFasRIT);
    connect(ui->chbUseIf_Xit, &QCheckBox::toggled, &command, &Pultex2Command::onTuneIFasXIT);
    connect(ui->chbVfoB, &QCheckBox::toggled, this, [this](bool on) {
        command.onEnableVFOB(on);
        device.setLed(Pultex2::VfoB, on);
    });
    connect(
        ui->cbReceiver, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int i) {
            updateCopies();
            command.setCurrentReceiver(i);
            device.setLed(Pultex2::Receiver2, ui->cbReceiver->currentIndex() > 0);
            if (i >= 0)
                onTrx(unsigned(i), manager->mox(unsigned(i)));
        },
        Qt::DirectConnection);

    connect(&command, &Pultex2Command::swapDdsIF, this, [this] { ui->chbUseIf->toggle(); });
    connect(&command, &Pultex2Command::switchReceiver, this, [this] {
        const int n = ui->cbReceiver->count();
        if (n > 0)
            ui->cbReceiver->setCurrentIndex((ui->cbReceiver->currentIndex() + 1) % n);
    });
    connect(&command, &Pultex2Command::switchChannel, this, [this] { ui->chbVfoB->toggle(); });
    connect(&command, &Pultex2Command::switchTuneRitIF, this, [this] { ui->chbUseIf_Rit->toggle(); });
    connect(&command, &Pultex2Command::switchAdaptiveTune, this, [this] { ui->chbAdaptive->toggle(); });
    connect(&command, &Pultex2Command::switchFineTune, this, [this] { ui->chbFine->toggle(); });
    // Stored and restored; no audio path is switched by it.
    connect(ui->chbSoundOut, &QCheckBox::toggled, this, [this](bool on) { soundOut = on; });

    connect(&mainKnobCell, &ValueTimeout::valueChanged, this, &Pultex2Control::onMainKnob);
    connect(
        ui->cbPttTransfer, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int i) {
            ui->gpPttTransfer->setVisible(i == 2);
            updateCopies();
        },
        Qt::DirectConnection);
    connect(ui->chbMonEnable, &QCheckBox::toggled, this, &Pultex2Control::onMonUpdate);
    connect(ui->chbMonInTX, &QCheckBox::toggled, this, &Pultex2Control::onMonUpdate);
    connect(ui->chbLowpass, &QCheckBox::toggled, this, [this](bool b) { device.setLowpassEnable(b); });
    connect(ui->chbNoiseGate, &QCheckBox::toggled, this, [this](bool b) { device.setNoiseGateEnable(b); });
    connect(ui->chbCompressor, &QCheckBox::toggled, this, [this](bool b) { device.setCompressorEnable(b); });
    connect(ui->chbAgc, &QCheckBox::toggled, this, [this](bool b) { device.setAgcEnable(b); });
    connect(ui->sbLpf, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { device.setLowpassFrequency(double(v)); });
    connect(ui->sbNoiseGateThreshold, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { device.setNoiseGateThreshold(double(v)); });
    connect(ui->sbCompressorThreshold, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { device.setCompressorThreshold(double(v)); });
    connect(ui->sbAgcGain, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { device.setAgcGain(double(v)); });
    connect(ui->sbCompressorRatio, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this](double v) { device.setCompressorRatio(v); });

    // The whole button word of each report to the coalescer at once: a
    // storm of button reports costs the link thread one call a report.
    device.setButtonSink([this](std::uint32_t word) { reports.buttons(word); });
    connect(
        &device, &Pultex2::knobChanged, &reports, [this](Pultex2::Knobs knob, int steps) { reports.turn(int(knob), steps); },
        Qt::DirectConnection);
    connect(&device, &Pultex2::pttChanged, this, &Pultex2Control::onPtt, Qt::DirectConnection);
    connect(&device, &Pultex2::dashDotChanged, this, &Pultex2Control::onDashDot, Qt::DirectConnection);
    connect(&device, &Pultex2::linkLost, this, &Pultex2Control::onLinkLost, Qt::QueuedConnection);
    connect(&retryTimer, &QTimer::timeout, this, &Pultex2Control::retryOpen);
    connect(ui->chbEnable, &QCheckBox::toggled, this, &Pultex2Control::onOpen);
    connect(&encoderTimer, &QTimer::timeout, this, &Pultex2Control::onEncoderTimeout);
    connect(ui->chbEncoderLed, &QCheckBox::toggled, this, &Pultex2Control::onEncoderLed);
    connect(ui->chbKeyLed, &QCheckBox::toggled, this, &Pultex2Control::onBackgroundLed);

    const std::pair<QSpinBox*, void (Pultex2Command::*)(int)> steps[] = {
        {ui->sbVolumeStep, &Pultex2Command::setVolumeStep},
        {ui->sbMicGainStep, &Pultex2Command::setMicGainStep},
        {ui->sbSqlStep, &Pultex2Command::setSquelchStep},
        {ui->sbFilterLowStep, &Pultex2Command::setFilterLowStep},
        {ui->sbFilterHighStep, &Pultex2Command::setFilterHighStep},
        {ui->sbFilterWidthStep, &Pultex2Command::setFilterWidthStep},
        {ui->sbFilterShiftStep, &Pultex2Command::setFilterShiftStep},
        {ui->sbDriveStep, &Pultex2Command::setDriveStep},
        // The RF-gain box drives the AGC step.
        {ui->sbRfGainStep, &Pultex2Command::setAgcStep},
    };
    for (const auto& [box, setter] : steps)
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), &command, setter);

    connect(ui->sbVoxThreshold, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int v) { bridge.audioServer().setVoxThreshold(float(v)); });
    connect(ui->chbEnableComPort, &QCheckBox::toggled, this, &Pultex2Control::onSerialPortOpen);
    connect(ui->chbDTR, &QCheckBox::toggled, this, [this] { updateCopies(); });
    connect(ui->chbRTS, &QCheckBox::toggled, this, [this] { updateCopies(); });
}

void Pultex2Control::updateCopies()
{
    receiverCopy.store(ui->cbReceiver->currentIndex());
    transferCopy.store(ui->cbPttTransfer->currentIndex());
    dtrCopy.store(ui->chbDTR->isChecked());
    rtsCopy.store(ui->chbRTS->isChecked());
}

void Pultex2Control::onOpen(bool state)
{
    if (state) {
        retryTimer.start();
        return;
    }
    if (device.isOpen())
        device.close();
    releaseHeld();
    retryTimer.stop();
    encoderTimer.stop();
    bridge.audioServer().setEnable(false);
    micMeter->setLevel(silentDb);
    phoneMeter->setLevel(silentDb);
    initIcons(false);
    headsetBridge.resetMeters();
}

void Pultex2Control::shutdown()
{
    // No new search; the panel's threads (its link, writer and restarts)
    // end here and whatever it held is released.
    retryTimer.stop();
    encoderTimer.stop();
    device.close();
    releaseHeld();
}

void Pultex2Control::onLinkLost()
{
    // The panel went away: its held inputs were reported released already.
    // Back to the search while "Enable" stays ticked.
    device.close();
    releaseHeld();
    encoderTimer.stop();
    bridge.audioServer().setEnable(false);
    micMeter->setLevel(silentDb);
    phoneMeter->setLevel(silentDb);
    initIcons(false);
    headsetBridge.resetMeters();
    if (ui->chbEnable->isChecked())
        retryTimer.start();
}

void Pultex2Control::retryOpen()
{
    if (device.isOpen() || searching)
        return;
    searching = true;
    // The list and the open wait on the device (a panel that never answers
    // holds them until the back end's time-out): never on this thread.
    std::shared_ptr<SearchMailbox> mailbox = searchMailbox;
    std::thread([mailbox] {
        QString path;
        std::shared_ptr<hid_api::port> port;
        const hid_api::enumerator panels(hid_api::pultex2_vendor_id, hid_api::pultex2_product_id);
        if (panels.count() > 0) {
            const zq::expected<std::string> first = panels.path(0);
            if (first) {
                path = QString::fromStdString(first.value());
                port = panels.source()->open_path(first.value());
            }
        }
        std::lock_guard<std::mutex> lock(mailbox->lock);
        if (Pultex2Control* receiver = mailbox->receiver)
            QMetaObject::invokeMethod(
                receiver, [receiver, path, port] { receiver->onSearched(path, port); }, Qt::QueuedConnection);
    }).detach();
}

void Pultex2Control::onSearched(const QString& path, std::shared_ptr<hid_api::port> port)
{
    searching = false;
    // Unticked meanwhile, or opened otherwise: the port closes here.
    if (!port || device.isOpen() || !ui->chbEnable->isChecked() || !retryTimer.isActive())
        return;
    {
        std::lock_guard<std::mutex> lock(inputLock);
        pttState = false;
        dashState = false;
        dotState = false;
    }
    headsetBridge.clearSource();
    if (!device.open(path, std::move(port)))
        return;
    bridge.audioServer().setEnable(true);
    device.setLed(Pultex2::VfoB, ui->chbVfoB->isChecked());
    device.setLed(Pultex2::Receiver2, ui->cbReceiver->currentIndex() > 0);
    const int r = ui->cbReceiver->currentIndex();
    if (r >= 0)
        onTrx(unsigned(r), manager->mox(unsigned(r)));
    device.setLed(Pultex2::Encoder, ui->chbEncoderLed->isChecked());
    device.setLed(Pultex2::Backlight, ui->chbKeyLed->isChecked());
    retryTimer.stop();
    device.setMonVolume(scaled(monitorVolume, 255.0));
    updateCw();
    headsetBridge.startMeters();
    initIcons(true);
    updateDsp();
    updateCw();
}

void Pultex2Control::onTrx(unsigned transceiver, bool state)
{
    const unsigned count = manager->tranceivers();
    if (transceiver >= count)
        return;
    bool tx = state;
    for (unsigned i = 0; i < count; ++i)
        tx = tx || manager->mox(i);
    device.setLed(Pultex2::Transmit, tx);
    transmitting = tx;
}

bool Pultex2Control::monitorRule() const
{
    return (ui->chbMonInTX->isChecked() && transmitting.get()) || ui->chbMonEnable->isChecked();
}

void Pultex2Control::onMonUpdate(bool)
{
    device.setMonEnable(monitorRule());
}

void Pultex2Control::onMonVolume(double value)
{
    monitorVolume = value;
    device.setMonVolume(scaled(value, 255.0));
    updateCw();
}

void Pultex2Control::setCwParam(const SDR::CwParam& param)
{
    if (param == cachedCwParam)
        return;
    cachedCwParam = param;
    updateCw();
}

void Pultex2Control::updateCw()
{
    Pultex2::CwCoreParams p;
    p.speed = std::uint8_t(cachedCwParam.speed & 0xff);
    p.volume = scaled(monitorVolume, 127.0);
    p.dotWeight = cachedCwParam.dot;
    p.dashWeight = cachedCwParam.dash;
    p.pauseWeight = cachedCwParam.spare3;
    p.ramp = cachedCwParam.ramp;
    p.pitch = cachedCwParam.pitch;
    p.timing = cachedCwParam.typeB ? 0 : 30;
    p.reverse = cachedCwParam.reversePaddle ? 1 : 0;
    p.padding = 0;
    device.setCwCoreParams(p);
}

void Pultex2Control::updateDsp()
{
    device.setMonEnable(monitorRule());
    device.setLowpassEnable(ui->chbLowpass->isChecked());
    device.setLowpassFrequency(double(ui->sbLpf->value()));
    device.setNoiseGateEnable(ui->chbNoiseGate->isChecked());
    device.setNoiseGateThreshold(double(ui->sbNoiseGateThreshold->value()));
    device.setCompressorEnable(ui->chbCompressor->isChecked());
    device.setCompressorRatio(ui->sbCompressorRatio->value());
    device.setCompressorThreshold(double(ui->sbCompressorThreshold->value()));
    device.setAgcEnable(ui->chbAgc->isChecked());
    device.setAgcGain(double(ui->sbAgcGain->value()));
}

void Pultex2Control::initIcons(bool on)
{
    ui->lbHeadphone->setPixmap(QPixmap(on ? QStringLiteral(":/Pultex2/headphone_enable.png")
                                          : QStringLiteral(":/Pultex2/headphone_disable.png")));
    ui->lbMic->setPixmap(QPixmap(on ? QStringLiteral(":/Pultex2/mic_enable.png")
                                    : QStringLiteral(":/Pultex2/mic_disable.png")));
}

void Pultex2Control::onEncoderLed(bool on)
{
    if (device.isOpen())
        device.setLed(Pultex2::Encoder, on);
}

void Pultex2Control::onBackgroundLed(bool on)
{
    if (device.isOpen())
        device.setLed(Pultex2::Backlight, on);
}

void Pultex2Control::onEncoderTimeout()
{
    for (QPushButton* d : dials)
        if (d->isCheckable()) {
            d->setChecked(false);
            d->setCheckable(false);
        }
}

void Pultex2Control::sendPtt(const PttRoute& route, bool on)
{
    // Through the keyer and to the TCI clients the transmitter follows every
    // panel: it stays keyed while another panel holds its PTT.
    switch (route.transfer) {
    case 0:
        if (!PanelPtt::change(this, PanelPtt::Keyer, uint(route.trx), on))
            break;
        if (CwKeyControlAbstract* key = manager->cwKeyControl())
            key->setTrx(uint(route.trx), panelSource, on);
        break;
    case 1:
        if (PanelPtt::change(this, PanelPtt::Tci, uint(route.trx), on))
            manager->setTxTransfer(uint(route.trx), on);
        break;
    case 2:
        if (route.dtr)
            serialPort.setDtr(on);
        if (route.rts)
            serialPort.setRts(on);
        break;
    default:
        break;
    }
}

void Pultex2Control::onPtt(bool on)
{
    std::lock_guard<std::mutex> lock(inputLock);
    pttState = on;
    if (!on) {
        // The release goes where the press went, whatever was chosen since.
        if (pttHeld) {
            pttHeld = false;
            sendPtt(pttRoute, false);
        }
        return;
    }
    if (pttHeld)
        return;
    const int r = receiverCopy.load();
    if (r < 0)
        return;
    PttRoute route;
    route.transfer = transferCopy.load();
    route.trx = r;
    if (route.transfer == 2) {
        if (!comOpenCopy.load())
            return;
        route.dtr = dtrCopy.load();
        route.rts = rtsCopy.load();
    }
    pttRoute = route;
    pttHeld = true;
    sendPtt(pttRoute, true);
}

void Pultex2Control::onDashDot(bool dash, bool dot)
{
    std::lock_guard<std::mutex> lock(inputLock);
    dashState = dash;
    dotState = dot;
    // While a paddle is down the keying stays on the transceiver it began on.
    const int r = paddleTrx >= 0 ? paddleTrx : receiverCopy.load();
    if (r < 0)
        return;
    paddleTrx = (dash || dot) ? r : -1;
    if (CwKeyControlAbstract* key = manager->cwKeyControl())
        key->setKey(uint(r), panelSource, dash, dot);
}

void Pultex2Control::releaseHeld()
{
    if (pttState || pttHeld)
        onPtt(false);
    if (dashState || dotState || paddleTrx >= 0)
        onDashDot(false, false);
}

void Pultex2Control::onButton(Pultex2::Buttons button, bool pressed)
{
    const int b = int(button);
    if (b < 0 || b >= pageButtonCount || std::size_t(b) >= buttons.size())
        return;
    QPushButton* onScreen = buttons[std::size_t(b)];
    if (pressed) {
        onScreen->setCheckable(true);
        onScreen->setChecked(true);
    } else {
        onScreen->setChecked(false);
        onScreen->setCheckable(false);
    }
    command.execute(b, pressed);
}

void Pultex2Control::turnMainDial(int steps)
{
    const int maximum = ui->dialMain->maximum();
    if (maximum != 0)
        ui->dialMain->setValue((ui->dialMain->value() + steps) % maximum);
}

void Pultex2Control::onMainKnob(const QVariant& value)
{
    const int steps = value.toInt();
    mainKnobSum = 0;
    if (steps == 0)
        return;
    turnMainDial(steps);
    command.knob(0, steps);
}

void Pultex2Control::onDial(Pultex2::Knobs dial, int steps)
{
    if (dial == Pultex2::Knob0) {
        turnMainDial(steps);
        command.knob(0, steps);
        return;
    }
    command.knob(int(dial), steps);
}

void Pultex2Control::onSerialPortOpen(bool on)
{
    if (!on) {
        comOpenCopy.store(false);
        serialPort.close();
        return;
    }
    const QString name = ui->cbPortName->currentText();
    serialPort.setPort(name);
    serialPort.setRate(rate9600);
    serialPort.setDataBits(SerialPortAbstract::Data8);
    serialPort.setParity(SerialPortAbstract::NoParity);
    serialPort.setStopBits(SerialPortAbstract::OneStop);
    serialPort.setFlowControl(SerialPortAbstract::NoFlowControl);
    if (serialPort.open(QIODevice::ReadWrite)) {
        serialPort.setDtr(false);
        serialPort.setRts(false);
        comOpenCopy.store(true);
        return;
    }
    QMessageBox::critical(this, tr("Pultex2"),
                          tr("Failed to open ") + name + QStringLiteral(" !\n") + serialPort.errorText(),
                          QMessageBox::Ok);
    ui->chbEnableComPort->setChecked(false);
}

void Pultex2Control::setReceivers(int count)
{
    if (ui->cbReceiver->count() == count)
        return;
    ui->cbReceiver->clear();
    for (int i = 1; i <= count; ++i)
        ui->cbReceiver->addItem(tr("RX ") + QString::number(i));
}

void Pultex2Control::createActionsForButton(QMenu* menu, int button)
{
    if (buttonActions.size() <= std::size_t(button))
        buttonActions.resize(std::size_t(button) + 1);
    for (const QString& name : qAsConst(buttonNames)) {
        QAction* a = menu->addAction(name);
        a->setProperty("button_index", button);
        buttonActions[std::size_t(button)].push_back(a);
    }
}

void Pultex2Control::createActionsForDial(QMenu* menu, int dial)
{
    for (const QString& name : qAsConst(dialNames)) {
        QAction* a = menu->addAction(name);
        a->setProperty("encoder_index", dial);
    }
}

int Pultex2Control::buttonIndexOf(QAction* action) const
{
    require(action != nullptr, "act");
    const QVariant v = action->property("button_index");
    bool ok = false;
    const int index = v.isValid() ? v.toInt(&ok) : 0;
    if (!ok)
        throw std::logic_error("failed to find button contains this action");
    return index;
}

void Pultex2Control::buildButtonMenus()
{
    buttonActions.assign(pageButtonCount, {});
    for (int b = 0; b < pageButtonCount; ++b) {
        auto* menu = new QMenu;
        createActionsForButton(menu, b);
        buttonMenus << menu;
        const std::vector<QAction*>& actions = buttonActions[std::size_t(b)];

        // Owned by the top menu, deleted with it.
        auto* audio = new QMenu(tr("Audio"), menu);
        auto* dsp = new QMenu(tr("DSP"), menu);
        auto* main = new QMenu(tr("Main"), menu);
        auto* vfo = new QMenu(tr("VFO/RX2"), menu);
        const std::pair<QMenu*, const std::vector<int>*> submenus[] = {
            {main, &mainFunctions}, {vfo, &vfoFunctions}, {audio, &audioFunctions}, {dsp, &dspFunctions}};
        for (const auto& [sub, functions] : submenus)
            for (int f : *functions)
                sub->addAction(actions[std::size_t(f)]);

        auto* group = new QActionGroup(this);
        group->setExclusive(true);
        for (QAction* a : actions) {
            a->setCheckable(true);
            group->addAction(a);
        }
        actions.front()->setChecked(true);
        connect(group, &QActionGroup::triggered, this, &Pultex2Control::onReassignButton);
        buttonGroups << group;

        auto* button = findChild<QPushButton*>(QStringLiteral("pbFunc%1").arg(b + 1));
        require(button != nullptr, "button != nullptr");
        button->setMenu(menu);
        button->setToolTip(buttonNames.first());
        buttons.push_back(button);
        for (std::size_t f = 1; f < actions.size(); ++f)
            menu->removeAction(actions[f]);
        menu->addMenu(main);
        menu->addMenu(vfo);
        menu->addMenu(audio);
        menu->addMenu(dsp);
    }
}

void Pultex2Control::buildDialMenus()
{
    for (int d = 0; d < dialCount; ++d) {
        auto* menu = new QMenu;
        createActionsForDial(menu, d);
        dialMenus << menu;

        auto* group = new QActionGroup(this);
        group->setExclusive(true);
        const QList<QAction*> actions = menu->actions();
        for (QAction* a : actions) {
            a->setCheckable(true);
            group->addAction(a);
        }
        actions.front()->setChecked(true);
        connect(group, &QActionGroup::triggered, this, &Pultex2Control::onReassignDial);
        dialGroups << group;

        auto* button = findChild<QPushButton*>(QStringLiteral("pbDial%1").arg(d + 1));
        require(button != nullptr, "button != nullptr");
        button->setMenu(menu);
        button->setToolTip(dialNames.first());
        dials.push_back(button);
    }
}

void Pultex2Control::onReassignButton(QAction* action)
{
    auto* group = qobject_cast<QActionGroup*>(sender());
    if (!group)
        return;
    const int i = buttonGroups.indexOf(group);
    if (i < 0)
        return;
    auto* button = findChild<QPushButton*>(QStringLiteral("pbFunc%1").arg(i + 1));
    if (!button)
        return;
    const int f = group->actions().indexOf(group->checkedAction());
    if (f < 0 || f >= buttonShortNames.size())
        return;
    button->setText(buttonShortNames.at(f));
    button->setToolTip(buttonNames.at(f));
    try {
        command.attach(buttonIndexOf(action), zq::FUNCTION_BUTTON(f));
    } catch (const std::exception&) {
        // The caption shows the pick; the assignment stays as it was.
    }
}

void Pultex2Control::onReassignDial(QAction* action)
{
    Q_UNUSED(action)
    auto* group = qobject_cast<QActionGroup*>(sender());
    if (!group)
        return;
    const int i = dialGroups.indexOf(group);
    if (i < 0 || std::size_t(i) >= dials.size() || !dials[std::size_t(i)])
        return;
    QPushButton* button = dials[std::size_t(i)];
    const int f = group->actions().indexOf(group->checkedAction());
    if (f < 0 || f >= dialShortNames.size())
        return;
    button->setText(dialShortNames.at(f));
    button->setToolTip(dialNames.at(f));
    try {
        command.attach(i, zq::FUNCTION_DIAL(f));
    } catch (const std::exception&) {
    }
}
