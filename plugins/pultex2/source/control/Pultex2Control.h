#pragma once

// The controller of one second-generation panel and its options page. While
// "Enable" is ticked it looks for the panel every 500 ms and opens the first
// one found (the list and the open run on a thread of their own, so a
// device that never answers holds no window; the page takes the open panel
// when the look ends); it keeps the panel's LEDs, monitor, CW keyer and microphone
// processing in step with the page and the radio, sends the panel's PTT to
// the radio, to the TCI clients or to a COM port and its paddles to the CW
// key service, hands buttons and knobs to the function dispatcher, joins the
// headset to the program's audio server, and stores its options.
//
// The page, the dispatcher, the device object and the serial port live on
// the GUI thread. The panel's PTT and paddle signals are handled on the
// panel's link thread: what they need of the page is kept in atomic copies.
// A PTT or paddle release always goes where its press went, and a lost,
// switched-off or destroyed panel releases whatever it held.

#include "HeadsetBridge.h"
#include "Pultex2.h"
#include "Pultex2Command.h"
#include "ReportCoalescer.h"
#include "SerialPortControl.h"
#include "ValueTimeout.h"
#include "zq_property.h"

#include "CwParam.h"

#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace hid_api {
class port;
}

class BridgeAbstract;
class DeviceManagerAbstract;
class QAction;
class QActionGroup;
class QMenu;
class QPushButton;
class QSettings;
class RenderArea;
class Ui_Pultex2Options;
class tarvCommand;

class Pultex2Control : public QWidget
{
    Q_OBJECT

public:
    // `manager` and `bridge` are not owned and must outlive the controller;
    // `bus` is the plug-in's own bus object, shared with the plug-in root.
    Pultex2Control(DeviceManagerAbstract* manager, BridgeAbstract& bridge, const std::shared_ptr<tarvCommand>& bus,
                   QWidget* parent = nullptr);
    // Releases a held PTT or paddle, closes the COM port and the panel and
    // takes the headset off the audio server.
    ~Pultex2Control() override;

    // Adds one checkable-to-be action per button function to `menu`, in
    // function order, each with the property "button_index" = `button`, and
    // keeps them as that button's actions.
    void createActionsForButton(QMenu* menu, int button);
    // Adds one action per dial function to `menu`, each with the property
    // "encoder_index" = `dial`.
    void createActionsForDial(QMenu* menu, int dial);
    // The "button_index" property of `action`; std::logic_error when it has
    // none (or a value that is no integer).
    int buttonIndexOf(QAction* action) const;

    // The transceiver entries "RX 1" .. "RX n"; nothing when there are n.
    void setReceivers(int count);
    // The group "Pultex2" inside the caller's group; `settings` not null.
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);

    void initIcons(bool on);
    void updateDsp();
    void updateCw();
    // Unused; a default record.
    Pultex2::CwCoreParams cwParam() const;

    // The program ends: stops the search and closes the panel, so that none
    // of its threads runs on into the program's end (GUI thread). A held
    // PTT or paddle is released. The page keeps its options.
    void shutdown();

    Pultex2Command& dispatcher();
    Pultex2& panel();
    HeadsetBridge& headset();

signals:
    void micLevel(double dB);
    void phoneLevel(double dB);

public slots:
    void onOpen(bool state);
    void retryOpen();
    void onButton(Pultex2::Buttons button, bool pressed);
    void onDial(Pultex2::Knobs dial, int steps);
    // Link thread.
    void onPtt(bool on);
    void onDashDot(bool dash, bool dot);
    // The user picked a function in a button's or a dial's menu: the
    // control shows its caption and the function is attached to it.
    void onReassignButton(QAction* action);
    void onReassignDial(QAction* action);
    void onEncoderLed(bool on);
    void onBackgroundLed(bool on);
    void onEncoderTimeout();
    void onSerialPortOpen(bool on);
    void setCwParam(const SDR::CwParam& param);
    void onTrx(unsigned transceiver, bool state);
    void onMonUpdate(bool);
    void onMonVolume(double value);

private:
    // Where a PTT press went, for its release.
    struct PttRoute
    {
        int transfer = 0;
        int trx = 0;
        bool dtr = false;
        bool rts = false;
    };

    void init();
    void connectAll();
    void buildButtonMenus();
    void buildDialMenus();
    void onLinkLost();
    // A look of the search thread ended: `port` the panel at `path` opened,
    // or null.
    void onSearched(const QString& path, std::shared_ptr<hid_api::port> port);
    void onMainKnob(const QVariant& value);
    void turnMainDial(int steps);
    bool monitorRule() const;
    void sendPtt(const PttRoute& route, bool on);
    // Releases a PTT or paddle press still held (GUI thread, link stopped).
    void releaseHeld();
    // The page's state as the link thread reads it.
    void updateCopies();

    DeviceManagerAbstract* manager;
    BridgeAbstract& bridge;
    std::shared_ptr<tarvCommand> bus;
    std::unique_ptr<Ui_Pultex2Options> ui;
    RenderArea* micMeter = nullptr;
    RenderArea* phoneMeter = nullptr;
    SerialPortControl serialPort;
    // The panel's knob turns and button changes, from its link thread, at
    // most one batch a frame: a storm of reports costs the GUI thread no
    // more than a steady hand. Outlives the device's link thread.
    ReportCoalescer reports;
    Pultex2 device;
    Pultex2Command command;
    // The on-screen panel buttons pbFunc1..pbFunc17 (index = panel button
    // number) and the dial buttons pbDial1..pbDial3 (index = knob - 1).
    std::vector<QPushButton*> buttons;
    std::vector<std::vector<QAction*>> buttonActions;
    std::vector<QPushButton*> dials;
    HeadsetBridge headsetBridge;
    QTimer retryTimer;
    // Where a running look posts its result; the controller's end clears it.
    struct SearchMailbox;
    std::shared_ptr<SearchMailbox> searchMailbox;
    bool searching = false;
    QTimer encoderTimer;
    QList<QMenu*> buttonMenus;
    QList<QActionGroup*> buttonGroups;
    QList<QMenu*> dialMenus;
    QList<QActionGroup*> dialGroups;
    SDR::CwParam cachedCwParam;
    ValueTimeout mainKnobCell;
    // Main-knob steps since the cell's last delivery.
    int mainKnobSum = 0;
    zq::property<bool> transmitting{false};
    double monitorVolume = 1.0;
    bool soundOut = true;

    // Link-thread side.
    std::atomic<int> receiverCopy{-1};
    std::atomic<int> transferCopy{0};
    std::atomic<bool> comOpenCopy{false};
    std::atomic<bool> dtrCopy{false};
    std::atomic<bool> rtsCopy{false};
    std::mutex inputLock;
    bool pttState = false;
    bool dashState = false;
    bool dotState = false;
    bool pttHeld = false;
    PttRoute pttRoute;
    // The transceiver the paddles key while one is down (-1: none).
    int paddleTrx = -1;

    // Captions by function number.
    QStringList buttonNames;
    QStringList buttonShortNames;
    QStringList dialNames;
    QStringList dialShortNames;
};
