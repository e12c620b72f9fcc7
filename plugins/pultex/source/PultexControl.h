#pragma once

// The controller of one first-generation control panel: it owns the panel's
// link (Pultex) and options page (PultexOptions) and turns what the panel
// reports into actions on the program. A key runs the function assigned to
// it in the page's menus (PultexFunctions.cpp has the tables), the main dial
// tunes the selected receiver's VFO or IF, dials 1 to 3 run their dial
// functions, the paddles and the PTT key go to the program's CW key control,
// to the TCI state or to a serial line, and the panel's LEDs follow the page
// and the radio. The assignments and the page are kept in the program's
// settings, in profiles and in the plug-in's own "options.ini". While
// "Enable" is ticked a panel that cannot be opened, or that is unplugged
// while open, is looked for again once a second.
//
// Threads: everything runs on the GUI thread except the PTT and paddle
// handlers, which the panel thread calls directly. Those read only atomic
// copies of what they need of the page (receiver, transfer mode, COM port
// boxes) and the model, and a release goes where its press went.

#include "Pultex.h"
#include "PultexOptions.h"
#include "ReportCoalescer.h"
#include "SerialPortControl.h"
#include "ValueTimeout.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CwKeyControlAbstract;
class DeviceManagerAbstract;
class QAction;
class QActionGroup;
class QLayout;
class QMenu;
class QSettings;
class tarvCommand;

// The captions of the key and dial functions, by index.
extern const QStringList ButtonsNames;
extern const QStringList ButtonsShortNames;
extern const QStringList DialsNames;
extern const QStringList DialsShortNames;

class PultexControl : public QObject
{
    Q_OBJECT
public:
    static constexpr int ButtonFunctions = 63;
    static constexpr int DialFunctions = 14;
    static constexpr int AssignableKeys = 17;
    static constexpr int Dials = 4;
    static constexpr int RetryMs = 1000;

    explicit PultexControl(QWidget* parent = nullptr);
    // Closes the panel first (a held PTT or paddle is released), then the
    // PTT line. A page that no widget holds (taken out of the root's tabs,
    // or never placed) goes with the controller.
    ~PultexControl() override;

    QString name() const;
    unsigned int currentRx() const;
    unsigned int currentRxChannel() const;
    void setDevManager(DeviceManagerAbstract* model);
    void retranslate();
    bool init(QLayout* layout, bool debug, bool admin);
    void deinit();
    bool isOpen() const;
    void reopen();

    // The program's settings (group "Pultex" + panel number + 1).
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
    void writeProfile(QSettings* settings);
    void readProfile(QSettings* settings);
    // The plug-in's own file, "options.ini" in the application folder.
    void writeSettings();
    void readSettings();
    static QString ownSettingsFile();

    // Where a failure to open the PTT line is told (a message box on the
    // page by default); tests put a recorder there. Null restores the box.
    using MessageSink = std::function<void(const QString& title, const QString& text)>;
    static void setMessageSink(MessageSink sink);

    void callFunctionButton(unsigned int function);
    void callFunctionDial(unsigned int function, int steps);

    void createActionsButton(QMenu* menu);
    void createActionsDial(QMenu* menu);

    int panelNumber() const { return m_panel; }
    void setPanelNumber(int panel) { m_panel = panel; }
    PultexOptions* options() const { return m_options.data(); }
    tarvCommand* bus() const { return m_cmd.get(); }
    Pultex& device() { return m_device; }
    SerialPortControl& pttLine() { return m_pttLine; }
    // The function assigned to key group i (0 to 16) or dial d (0 to 3);
    // -1 when none is checked.
    int buttonFunction(int group) const;
    int dialFunction(int dial) const;
    QActionGroup* buttonGroup(int group) const { return m_buttonGroups.value(group); }
    QActionGroup* dialGroup(int dial) const { return m_dialGroups.value(dial); }

signals:
    void currentRxChanged(unsigned int rx);
    void currentRxChannelChanged(unsigned int channel);

public slots:
    void open(bool state);
    void terminate();
    void restore();
    void setCommand(QVariant cmd);
    void setChannels(unsigned int value);
    void deviceChanged();
    void setCurrentRx(unsigned int rx);
    void setCurrentChannel(unsigned int channel);
    void emitState();

    void changedFunctionButton(QAction* action);
    void changedFunctionDial(QAction* action);

    // Each runs one key function (see PultexFunctions.cpp) or dial function.
    void setFuncButton2();
    void setFuncButton3();
    void setFuncButton4();
    void setFuncButton5();
    void setFuncButton6();
    void setFuncButton7();
    void setFuncButton8();
    void setFuncButton9();
    void setFuncButton10();
    void setFuncButton11();
    void setFuncButton12();
    void setFuncButton13();
    void setFuncButton14();
    void setFuncButton15();
    void setFuncButton16();
    void setFuncButton17();
    void setFuncButton18();
    void setFuncButton19();
    void setFuncButton20();
    void setFuncButton21();
    void setFuncButton22();
    void setFuncButton23();
    void setFuncButton24();
    void setFuncButton25();
    void setFuncButton26();
    void setFuncButton27();
    void setFuncButton28();
    void setFuncButton29();
    void setFuncButton30();
    void setFuncButton31();
    void setFuncButton32();
    void setFuncButton33();
    void setFuncButton34();
    void setFuncButton35();
    void setFuncButton36();
    void setFuncButton37();
    void setFuncButton38();
    void setFuncButton39();
    void setFuncButton40();
    void setFuncButton41();
    void setFuncButton42();
    void setFuncButton43();
    void setFuncButton44();
    void setFuncButton45();
    void setFuncButton46();
    void setFuncButton47();
    void setFuncButton48();
    void setFuncButton49();
    void setFuncButton50();
    void setFuncButton51();
    void setFuncButton52();
    void setFuncButton53();
    void setFuncButton54();
    void setFuncButton55();
    void setFuncButton56();
    void setFuncButton57();
    void setFuncButton58();
    void setFuncButton59();
    void setFuncButton60();
    void setFuncButton61();
    void setFuncButton62();
    void setFuncButton63();
    void setFuncDial1(int value);
    void setFuncDial2(int value);
    void setFuncDial3(int value);
    void setFuncDial4(int value);
    void setFuncDial5(int value);
    void setFuncDial6(int value);
    void setFuncDial7(int value);
    void setFuncDial8(int value);
    void setFuncDial9(int value);
    void setFuncDial10(int value);
    void setFuncDial11(int value);
    void setFuncDial12(int value);
    void setFuncDial13(int value);

private slots:
    void onButton(Pultex::Buttons button, bool state);
    void onDialButton(Pultex::DialButtons button, bool state);
    void onDial(Pultex::Dials dial, int value);
    void onPtt(bool state);
    void onLinkLost();
    void KeyDash(bool state);
    void KeyDot(bool state);
    void KeyPtt(bool state);
    void onDdsValue(QVariant value);
    void onLedButtons(bool on);
    void onLedEncoder(bool on);
    void onVfoB(bool on);
    void onTrx(unsigned int trx, bool state);
    void switchReceivers(int index);
    void onPttTransferMode(int index);
    void onSerialPortOpen(bool state);
    void on4K(bool state);

private:
    // Where a PTT press went, for its release.
    struct PttRoute
    {
        enum Kind { Nowhere, Keyer, Tci, Line } kind = Nowhere;
        unsigned int rx = 0;
        bool dtr = false;
        bool rts = false;
        CwKeyControlAbstract* keyer = nullptr;
        DeviceManagerAbstract* model = nullptr;
    };

    void key(int group, bool state);
    void encoder(int dial, int steps);
    void mainDial(int steps);
    void ifFunction(int steps);
    void buildMenus();
    void setLed(Pultex::Leds led, bool on);
    void updateMoxLed(bool extra);
    QPushButton* pageButton(const QString& name) const;
    void writeGroup(QSettings* s, bool profile);
    PttRoute currentPttRoute() const;
    void sendPtt(const PttRoute& route, bool state);
    CwKeyControlAbstract* keyer() const;

    bool m_debug = false;
    bool m_admin = false;
    // The panel's dial turns and button changes, from its link thread, at
    // most one batch a frame (a button's bit is its number, the dial
    // buttons' 15..18). Outlives the device's link thread.
    ReportCoalescer m_reports;
    Pultex m_device;
    QPointer<PultexOptions> m_options;
    std::shared_ptr<tarvCommand> m_cmd;
    QList<QMenu*> m_buttonMenus;
    QList<QMenu*> m_dialMenus;
    QList<QMenu*> m_subMenus;
    QList<QActionGroup*> m_buttonGroups;
    QList<QActionGroup*> m_dialGroups;
    std::atomic<DeviceManagerAbstract*> m_model{nullptr};
    bool m_dash = false;
    bool m_dot = false;
    int m_panel = 0;
    // A retry is waiting: a failed open asked for while one waits joins it,
    // so the search runs in one chain however often it is asked for (set
    // and cleared on whichever thread opens; the retry fires on the GUI
    // thread).
    std::atomic<bool> m_retryPending{false};
    ValueTimeout m_dialCell;
    int m_dialPending = 0;
    SerialPortControl m_pttLine;
    double m_factor = 1.0;
    QElapsedTimer m_clock;
    float m_fine = 0.0f;

    // What the panel thread reads, kept by the GUI thread.
    std::atomic<int> m_rx{-1};
    std::atomic<int> m_pttMode{0};
    std::atomic<bool> m_comEnabled{false};
    std::atomic<bool> m_dtr{false};
    std::atomic<bool> m_rts{false};
    // Panel thread only.
    bool m_pttHeld = false;
    PttRoute m_pttRoute;
    unsigned int m_paddleRx = 0;
    CwKeyControlAbstract* m_paddleKeyer = nullptr;
};
