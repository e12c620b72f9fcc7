/*
 * Turns one panel's reports into actions on the program and sets the panel's LEDs to match. Key
 * and dial reports are gathered by m_reports and come back as onButton, onDialButton and onDial,
 * which run the assigned function or, for dial 0, tune through mainDial, m_dialCell and
 * onDdsValue. PTT and paddle reports go straight to their handlers on the emitting thread, which
 * read atomic copies that the page's slots keep up to date. A failed open or a lost link leads to
 * reopen, whose timer calls restore, and that tries again while "Enable" is ticked.
 */
#include "PultexControl.h"

#include "CheckedConnect.h"
#include "CwKeyControlAbstract.h"
#include "DeviceManagerAbstract.h"
#include "PanelPtt.h"
#include "tarvCommand.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <cmath>
#include <cstdlib>

namespace {

// A longer gap than this between two main dial reports starts the adaptive factor again from 1.
constexpr int AdaptivePauseMs = 120;

// One sink serves all controllers. It is built on first use, so setMessageSink works before any
// controller exists.
PultexControl::MessageSink& messageSink()
{
    static PultexControl::MessageSink sink;
    return sink;
}

// The adaptive tuning's target for one report of `steps` steps.
int adaptiveTarget(int steps)
{
    // Direction does not count here: -12 steps become 12, which falls below 15 and gives 10. From
    // 30 steps on the target is 1000.
    const int a = std::abs(steps);
    if (a < 5)
        return 1;
    if (a < 10)
        return 5;
    if (a < 15)
        return 10;
    if (a < 20)
        return 50;
    if (a < 25)
        return 100;
    if (a < 30)
        return 500;
    return 1000;
}

} // namespace

PultexControl::PultexControl(QWidget* parent)
    : QObject(parent)
    , m_reports([this](int dial, int steps) { onDial(Pultex::Dials(dial), steps); },
                [this](int bit, bool on) {
                    // Keys and dial buttons share one range of numbers: up to Button14 a number is
                    // a key, above it a dial button. The press calls below feed in the same
                    // numbers.
                    if (bit <= Pultex::Button14)
                        onButton(Pultex::Buttons(bit), on);
                    else
                        onDialButton(Pultex::DialButtons(bit), on);
                })
    , m_options(new PultexOptions)
    , m_dialCell(nullptr)
{
    Ui_PultexOptions& ui = m_options->ui;
    ui.cbDevice->hide();
    ui.gpPttTransfer->hide();

    m_cmd = std::make_shared<tarvCommand>(false, false, nullptr);
    ui.cbPortName->addItems(m_pttLine.devices());

    connect(&m_dialCell, &ValueTimeout::valueChanged, this, &PultexControl::onDdsValue);
    buildMenus();
    m_device.scan();

    connect(ui.chbEnable, &QCheckBox::toggled, this, &PultexControl::open);
    // Direct, so press runs on the thread that emits the report, without a wait for the receiver's
    // event loop. The same holds for the dial buttons and dials below.
    connect(
        &m_device, &Pultex::button, &m_reports, [this](Pultex::Buttons b, bool on) { m_reports.press(int(b), on); },
        Qt::DirectConnection);
    connect(
        &m_device, &Pultex::dialButton, &m_reports,
        [this](Pultex::DialButtons b, bool on) { m_reports.press(int(b), on); }, Qt::DirectConnection);
    connect(
        &m_device, &Pultex::dial, &m_reports, [this](Pultex::Dials d, int value) { m_reports.turn(int(d), value); },
        Qt::DirectConnection);
    // The PTT key and the paddles bypass m_reports, so a press or release is neither delayed nor
    // merged with others on its way to the transmitter.
    connect(&m_device, &Pultex::ptt, this, &PultexControl::onPtt, Qt::DirectConnection);
    connect(&m_device, &Pultex::dash, this, &PultexControl::KeyDash, Qt::DirectConnection);
    connect(&m_device, &Pultex::dot, this, &PultexControl::KeyDot, Qt::DirectConnection);
    // Queued, because onLinkLost closes the device and has to run on this object's thread, after
    // the emitting code has gone on. The link may have changed by then, which is why the slot
    // checks it again.
    connect(&m_device, &Pultex::linkLost, this, &PultexControl::onLinkLost, Qt::QueuedConnection);
    connect(m_options.data(), &PultexOptions::setLedKey, this, &PultexControl::onLedButtons);
    connect(m_options.data(), &PultexOptions::setLedEncoder, this, &PultexControl::onLedEncoder);
    connect(ui.chbVfoB, &QCheckBox::toggled, this, &PultexControl::onVfoB);
    connect(ui.cbReceiver, qOverload<int>(&QComboBox::currentIndexChanged), this, &PultexControl::switchReceivers);
    connect(ui.cbPttTransfer, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PultexControl::onPttTransferMode);
    connect(ui.chbEnableComPort, &QCheckBox::toggled, this, &PultexControl::onSerialPortOpen);
    connect(ui.cbReceiver, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { emit currentRxChanged(static_cast<unsigned int>(index)); });
    connect(ui.chbVfoB, &QCheckBox::toggled, this,
            [this](bool checked) { emit currentRxChannelChanged(checked ? 1u : 0u); });

    // The panel thread's copies of the page.
    connect(ui.chbEnableComPort, &QCheckBox::toggled, this, [this](bool on) { m_comEnabled.store(on); });
    connect(ui.chbDTR, &QCheckBox::toggled, this, [this](bool on) { m_dtr.store(on); });
    connect(ui.chbRTS, &QCheckBox::toggled, this, [this](bool on) { m_rts.store(on); });
    // The connections report only later changes, so the copies are filled once by hand with what
    // the page shows now.
    m_pttMode.store(ui.cbPttTransfer->currentIndex());
    m_comEnabled.store(ui.chbEnableComPort->isChecked());
    m_dtr.store(ui.chbDTR->isChecked());
    m_rts.store(ui.chbRTS->isChecked());

    // Comes after the connections, so that the index the box takes with its first item reaches
    // m_rx through switchReceivers.
    setChannels(1);
}

PultexControl::~PultexControl()
{
    // The panel thread ends here, releasing what is held through KeyPtt and
    // the paddle handlers while everything they use still exists.
    m_device.close();
    m_pttLine.close();
    // The pointer is null when the page has already gone with the widget that held it.
    if (m_options) {
        // Cut first, so that deleting the page cannot call slots of a controller that is being
        // destroyed.
        disconnect(m_options.data(), nullptr, this, nullptr);
        if (!m_options->parentWidget())
            delete m_options.data();
    }
    qDeleteAll(m_buttonMenus);
    qDeleteAll(m_dialMenus);
    qDeleteAll(m_subMenus);
}

void PultexControl::setMessageSink(MessageSink sink)
{
    messageSink() = std::move(sink);
}

QString PultexControl::name() const
{
    return QStringLiteral("Pultex");
}

// An empty list has index -1, which comes out as the largest unsigned value and not as receiver 0.
unsigned int PultexControl::currentRx() const
{
    return static_cast<unsigned int>(m_options->ui.cbReceiver->currentIndex());
}

unsigned int PultexControl::currentRxChannel() const
{
    return m_options->ui.chbVfoB->isChecked() ? 1u : 0u;
}

void PultexControl::setDevManager(DeviceManagerAbstract* model)
{
    // Setting the model already held does nothing, so its signals are not connected a second time.
    // Null only clears the pointer, and the handlers test for that before they use it.
    if (model == m_model.load())
        return;
    m_model.store(model);
    if (!model)
        return;
    CHECKED_CONNECT(model, &DeviceManagerAbstract::display4kModeChanged, this, &PultexControl::on4K);
    CHECKED_CONNECT(model, &DeviceManagerAbstract::moxChanged, this, &PultexControl::onTrx);
}

void PultexControl::retranslate() {}

bool PultexControl::init(QLayout* layout, bool debug, bool admin)
{
    m_debug = debug;
    m_admin = admin;
    // A layout installed on a widget makes that widget the page's parent, and the destructor then
    // leaves the page to it. Without a layout the page stays with the controller.
    if (layout)
        layout->addWidget(m_options.data());
    return true;
}

void PultexControl::deinit()
{
    m_device.close();
    // The page is deleted later, from the event loop, and m_options then turns null. Code that may
    // run after this, such as restore, tests it first.
    if (m_options)
        m_options->deleteLater();
}

bool PultexControl::isOpen() const
{
    return m_device.isOpen();
}

void PultexControl::reopen()
{
    // The exchange tests and sets in one step, so of two calls at the same time only one starts a
    // timer.
    if (m_retryPending.exchange(true))
        return;
    QTimer::singleShot(RetryMs, this, [this] {
        // Cleared before restore, since a failed open in there calls reopen again. With the flag
        // still set that call would return at once and the search would end after one try.
        m_retryPending = false;
        restore();
    });
}

// ------------------------------------------------------------ open, close

void PultexControl::open(bool state)
{
    // A retry already waiting is not cancelled here. It still fires, but restore finds "Enable"
    // unticked and does nothing.
    if (!state) {
        m_device.close();
        return;
    }
    // A lost panel is open in name only: let it go and search afresh.
    if (m_device.isOpen() && m_device.lost())
        m_device.close();
    // A panel already open stays as it is: asking again is success.
    if (!m_device.isOpen()) {
        m_device.scan();
        // Controller k serves the k-th panel listed.
        const int result = m_device.open(static_cast<unsigned int>(m_panel));
        // Any result other than these two starts the retry, and the LEDs are left alone until an
        // open succeeds.
        if (result != Pultex::Done && result != Pultex::AlreadyOpen) {
            reopen();
            return;
        }
    }
    const Ui_PultexOptions& ui = m_options->ui;
    // Reached for a panel just opened and for one that was open before, so open(true) also brings
    // the LEDs back in line with the page. switchReceivers adds the transmit and receiver LEDs.
    setLed(Pultex::Led4, ui.chbKeyLed->isChecked());
    setLed(Pultex::Led3, ui.chbEncoderLed->isChecked());
    switchReceivers(ui.cbReceiver->currentIndex());
    setLed(Pultex::Led0, ui.chbVfoB->isChecked());
}

void PultexControl::onLinkLost()
{
    // Only the panel that is open now, and only when it is still lost: a
    // report from a panel closed or replaced since then is stale.
    if (!m_device.isOpen() || !m_device.lost())
        return;
    // Its held PTT key and paddles were released as it went. Close it and
    // go back to the search, once a second while "Enable" stays ticked.
    m_device.close();
    if (m_options && m_options->ui.chbEnable->isChecked())
        reopen();
}

void PultexControl::terminate()
{
    m_device.close();
}

void PultexControl::restore()
{
    if (m_options && m_options->ui.chbEnable->isChecked())
        open(true);
}

void PultexControl::setCommand(QVariant cmd)
{
    m_cmd->setCommand(cmd);
}

void PultexControl::setChannels(unsigned int value)
{
    QComboBox* box = m_options->ui.cbReceiver;
    // Clearing moves the index to -1 and the first new item moves it to 0, and each move runs
    // switchReceivers and emits currentRxChanged. The receiver selected before is therefore not
    // kept, and a value of 0 leaves the list empty with m_rx at -1.
    box->clear();
    for (unsigned int c = 1; c <= value; ++c)
        box->addItem(QStringLiteral("RX ") + QString::number(c));
}

void PultexControl::deviceChanged()
{
    m_device.scan();
}

void PultexControl::setCurrentRx(unsigned int rx)
{
    // A receiver not listed would leave none selected.
    if (rx > 1 || int(rx) >= m_options->ui.cbReceiver->count())
        return;
    // Selecting the receiver already shown emits nothing, so an echo of currentRxChanged ends
    // here.
    m_options->ui.cbReceiver->setCurrentIndex(int(rx));
}

void PultexControl::setCurrentChannel(unsigned int channel)
{
    if (channel > 1)
        return;
    m_options->ui.chbVfoB->setChecked(channel == 1);
}

void PultexControl::emitState()
{
    emit currentRxChanged(currentRx());
    emit currentRxChannelChanged(currentRxChannel());
}

// ------------------------------------------------------------ keys, dials

void PultexControl::onButton(Pultex::Buttons button, bool state)
{
    // Key numbers start at 1 and groups at 0: Button1 is group 0 and Button14 is group 13.
    if (button >= Pultex::Button1 && button <= Pultex::Button14)
        key(int(button) - 1, state);
}

void PultexControl::onDialButton(Pultex::DialButtons button, bool state)
{
    // The dial buttons follow the keys: DialButton1 is group 14 and lights "pbFunc15" on the page.
    if (button >= Pultex::DialButton1 && button <= Pultex::DialButton3)
        key(14 + int(button) - int(Pultex::DialButton1), state);
}

void PultexControl::onDial(Pultex::Dials dial, int value)
{
    if (dial == Pultex::Dial0)
        mainDial(value);
    else if (dial >= Pultex::Dial1 && dial <= Pultex::Dial3)
        encoder(int(dial), value);
}

void PultexControl::key(int group, bool state)
{
    QPushButton* indicator = pageButton(QStringLiteral("pbFunc") + QString::number(group + 1));
    // A release only puts out the indicator. Functions run on the press, once, however long the
    // key is held.
    if (!state) {
        if (indicator) {
            indicator->setChecked(false);
            indicator->setCheckable(false);
        }
        return;
    }
    if (indicator) {
        // A button that is not checkable ignores setChecked, so checkable goes on first here and
        // off last on release.
        indicator->setCheckable(true);
        indicator->setChecked(true);
    }
    const int function = buttonFunction(group);
    // Skips both -1, no function checked, and 0, "Unused".
    if (function > 0)
        callFunctionButton(static_cast<unsigned int>(function));
}

void PultexControl::encoder(int dial, int steps)
{
    // The page is told of the turn even when the dial has no function.
    m_options->pDial1Changed(static_cast<unsigned int>(dial), steps);
    const int function = dialFunction(dial);
    if (function > 0)
        callFunctionDial(static_cast<unsigned int>(function), steps);
}

void PultexControl::mainDial(int steps)
{
    const Ui_PultexOptions& ui = m_options->ui;
    const bool adaptive = ui.chbAdaptive->isChecked();
    // Adaptive wins when both boxes are ticked, and the fine mode then has no effect.
    if (ui.chbFine->isChecked() && !adaptive) {
        // In fine mode each step counts as a tenth. Nine single steps add up to about 0.9 and
        // return below, and the tenth brings the sum to 1 and sends one step on.
        m_fine = static_cast<float>(double(m_fine) + steps * 0.1);
        // A float sum of tenths: nine and one more make one whole step.
        const int whole = static_cast<int>(std::trunc(double(m_fine) + (m_fine >= 0 ? 1e-4 : -1e-4)));
        if (whole == 0)
            return;
        // What is left of the sum is dropped, not carried over: 25 steps at once make 2.5, so 2 go
        // on and the sum restarts at 0.
        m_fine = 0.0f;
        steps = whole;
    }
    int value = steps;
    if (adaptive) {
        const double target = adaptiveTarget(steps);
        double e = m_factor;
        if (!m_clock.isValid() || m_clock.elapsed() > AdaptivePauseMs) {
            m_factor = 1.0;
            e = 1.0;
        }
        // The factor climbs slowly, by 0.5 % of the way to the target per report, and falls
        // faster, by 10 %. From 50, a report of 2 steps has target 1 and gives 45 + 0.1 = 45.1, so
        // the multiplier is 45 and the value 90.
        m_factor = target >= e ? 0.995 * e + 0.005 * target : 0.9 * e + 0.1 * target;
        m_clock.start();
        // The fraction is cut off, so the multiplier stays 1 until the factor reaches 2. Only the
        // multiplier stops at 100: the factor may go on towards targets of 500 or 1000 and must
        // come down again before the tuning slows.
        const int multiplier = static_cast<int>(std::min(100.0, std::max(1.0, m_factor)));
        value = steps * multiplier;
    }
    // Movements within one period of the cell add up.
    m_dialPending += value;
    // The cell gets the running total and not just this report's part: movements of 3 and 4 hand
    // it 3 and then 7, until onDdsValue sets the total back to 0.
    m_dialCell.setValue(QVariant(m_dialPending));
}

void PultexControl::onDdsValue(QVariant value)
{
    // Acts only on the cell's own signal. In a plain call sender() is null and nothing happens.
    if (sender() != &m_dialCell)
        return;
    // Reset before the test for zero, so movements that cancel out, such as 3 and -3, also start a
    // new total.
    m_dialPending = 0;
    const int v = value.toInt();
    if (v == 0)
        return;
    const Ui_PultexOptions& ui = m_options->ui;
    const unsigned int rx = currentRx();
    const unsigned int ch = currentRxChannel();
    DeviceManagerAbstract* model = m_model.load();
    // The IF is tuned only with the IF box ticked and VFO B off. With VFO B selected the dial
    // tunes the VFO whatever the IF box says.
    if (!ui.chbUseIf->isChecked() || ui.chbVfoB->isChecked()) {
        if (ui.chbAdaptive->isChecked()) {
            if (model)
                emit model->panelTuneVfo(rx, ch, v);
        } else {
            m_cmd->panelVFO(rx, ch, v);
        }
    } else if (ui.chbAdaptive->isChecked()) {
        if (model)
            emit model->panelTuneIF(rx, v);
    } else {
        ifFunction(v);
    }
    QDial* dial = ui.dialFunc1;
    // The page's dial wraps round, and the test keeps the remainder from dividing by zero. With a
    // maximum of 100, a value of 98 and 5 steps it goes to 3.
    if (dial->isVisible() && dial->maximum() != 0)
        dial->setValue((v + dial->value()) % dial->maximum());
}

// ------------------------------------------------------------ PTT, paddles

CwKeyControlAbstract* PultexControl::keyer() const
{
    DeviceManagerAbstract* model = m_model.load();
    return model ? model->cwKeyControl() : nullptr;
}

PultexControl::PttRoute PultexControl::currentPttRoute() const
{
    // Copies all that a press needs, so its release does not depend on the page. Without a model
    // the route stays Nowhere, for the serial line as well.
    PttRoute route;
    route.model = m_model.load();
    if (!route.model)
        return route;
    route.rx = static_cast<unsigned int>(m_rx.load());
    switch (m_pttMode.load()) {
    // The cases are the indexes of the transfer box. Any index but 1 and 2, also -1 for no
    // selection, takes the keyer.
    case 1:
        route.kind = PttRoute::Tci;
        break;
    case 2:
        // Not enabled: the user chose not to key anything.
        if (m_comEnabled.load()) {
            route.kind = PttRoute::Line;
            route.dtr = m_dtr.load();
            route.rts = m_rts.load();
        }
        break;
    default:
        route.keyer = route.model->cwKeyControl();
        if (route.keyer)
            route.kind = PttRoute::Keyer;
        break;
    }
    return route;
}

void PultexControl::sendPtt(const PttRoute& route, bool state)
{
    // Through the keyer and to the TCI clients the transmitter follows every
    // panel: it stays keyed while another panel holds its PTT.
    switch (route.kind) {
    case PttRoute::Tci:
        if (PanelPtt::change(this, PanelPtt::Tci, route.rx, state))
            emit route.model->txTransfer(route.rx, state);
        break;
    case PttRoute::Line:
        // The two lines are independent: both, one or neither may follow the key, as the boxes
        // stood at the press.
        if (route.dtr)
            m_pttLine.setDtr(state);
        if (route.rts)
            m_pttLine.setRts(state);
        break;
    case PttRoute::Keyer:
        if (PanelPtt::change(this, PanelPtt::Keyer, route.rx, state))
            route.keyer->setTrx(route.rx, 1, state);
        break;
    case PttRoute::Nowhere:
        break;
    }
}

void PultexControl::onPtt(bool state)
{
    KeyPtt(state);
}

void PultexControl::KeyPtt(bool state)
{
    if (state) {
        m_pttRoute = currentPttRoute();
        m_pttHeld = true;
        sendPtt(m_pttRoute, true);
        return;
    }
    // A release goes where the press went (the page may have changed since).
    const PttRoute route = m_pttHeld ? m_pttRoute : currentPttRoute();
    m_pttHeld = false;
    m_pttRoute = PttRoute();
    sendPtt(route, false);
}

void PultexControl::KeyDash(bool state)
{
    // Receiver and keyer are chosen when the first paddle goes down and kept while either is held,
    // so a change of receiver in mid-character cannot leave a paddle down on the former one.
    if (!m_dash && !m_dot) {
        m_paddleRx = static_cast<unsigned int>(m_rx.load());
        m_paddleKeyer = keyer();
    }
    m_dash = state;
    if (m_paddleKeyer)
        m_paddleKeyer->setKey(m_paddleRx, 1, m_dash, m_dot);
}

// Mirrors KeyDash and shares its receiver and keyer. Each call sends the state of both paddles, so
// releasing the dot while the dash is held reports the dash as still down.
void PultexControl::KeyDot(bool state)
{
    if (!m_dash && !m_dot) {
        m_paddleRx = static_cast<unsigned int>(m_rx.load());
        m_paddleKeyer = keyer();
    }
    m_dot = state;
    if (m_paddleKeyer)
        m_paddleKeyer->setKey(m_paddleRx, 1, m_dash, m_dot);
}

// ------------------------------------------------------------ LEDs, page

void PultexControl::setLed(Pultex::Leds led, bool on)
{
    m_device.setLed(led, on);
}

void PultexControl::onLedButtons(bool on)
{
    setLed(Pultex::Led4, on);
}

void PultexControl::onLedEncoder(bool on)
{
    setLed(Pultex::Led3, on);
}

void PultexControl::onVfoB(bool on)
{
    setLed(Pultex::Led0, on);
}

void PultexControl::switchReceivers(int index)
{
    // Stored even without a model, since the PTT and paddle handlers take their receiver from
    // here.
    m_rx.store(index);
    if (DeviceManagerAbstract* model = m_model.load()) {
        const unsigned int r = static_cast<unsigned int>(index);
        bool m = model->mox(r);
        const unsigned int count = model->tranceivers();
        if (r < count) {
            // Led1 stands for the whole radio: it lights when any transceiver transmits, not just
            // the selected one.
            for (unsigned int i = 0; i < count; ++i)
                m = m || model->mox(i);
            setLed(Pultex::Led1, m);
        }
    }
    // Off for the first receiver and also for an empty list, whose index is -1.
    setLed(Pultex::Led2, index > 0);
}

void PultexControl::onTrx(unsigned int trx, bool state)
{
    DeviceManagerAbstract* model = m_model.load();
    if (!model || trx >= model->tranceivers())
        return;
    // The reported state counts together with what the model says of the others, so when one
    // transceiver stops the LED stays lit while another still transmits.
    bool m = state;
    for (unsigned int i = 0; i < model->tranceivers(); ++i)
        m = m || model->mox(i);
    setLed(Pultex::Led1, m);
}

void PultexControl::onPttTransferMode(int index)
{
    m_pttMode.store(index);
    m_options->ui.gpPttTransfer->setVisible(index == 2);
}

void PultexControl::onSerialPortOpen(bool state)
{
    Ui_PultexOptions& ui = m_options->ui;
    if (!state) {
        m_pttLine.close();
        return;
    }
    const QString name = ui.cbPortName->currentText();
    if (!name.isEmpty()) {
        m_pttLine.setPort(name);
        m_pttLine.setRate(3);
        m_pttLine.setDataBits(SerialPortAbstract::Data8);
        m_pttLine.setParity(SerialPortAbstract::NoParity);
        m_pttLine.setStopBits(SerialPortAbstract::OneStop);
        m_pttLine.setFlowControl(SerialPortAbstract::NoFlowControl);
        if (m_pttLine.open(QIODevice::ReadWrite))
            return;
        const QString title = QCoreApplication::applicationName();
        const QString text = tr("Failed to open ") + name + tr(" for PTT transfer!");
        if (messageSink()) {
            messageSink()(title, text);
        } else {
            QMessageBox::critical(m_options.data(), title, text, QMessageBox::Ok);
        }
    }
    // Reached without a port name or after a failed open. Unticking the box runs this slot again
    // with false, which closes the line, and clears m_comEnabled, so no new PTT press is sent to
    // the line.
    ui.chbEnableComPort->setChecked(false);
}

void PultexControl::on4K(bool state)
{
    Q_UNUSED(state)
    QComboBox* box = m_options->ui.cbReceiver;
    const QSignalBlocker block(box);
    for (int i = 0; i < box->count(); ++i) {
        const QString text = box->itemText(i);
        // Setting an item to the text it already has changes nothing, so blanks go in between to
        // make each item really change. The blocker keeps the box's own signals from going out
        // meanwhile.
        box->setItemText(i, QStringLiteral("  "));
        box->setItemText(i, text);
    }
}

QPushButton* PultexControl::pageButton(const QString& name) const
{
    // Null when the page is gone or has no button of that name, so callers must test the result.
    return m_options ? m_options->findChild<QPushButton*>(name) : nullptr;
}
