#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>

class DeviceManagerAbstract;
class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

// The controller behind the antenna widgets of the TZ5 central form: the
// captions "lbRxAnt" and "lbTxAnt", the four antenna combo boxes of the top
// area and the twenty antenna buttons of the front-end page. It keeps each
// choice the same on its combo box and its button group, mirrors the four
// boxes into the four outside boxes given to initAntSwitch() (the antenna
// switcher's), shows the HF or VHF boxes as the switcher reports, steps the
// antennas on key actions (on HF the transmit antenna follows the receive
// antenna and skips disabled ones), toggles between the last two receive
// antennas on a repeated antenna key, mirrors the switcher's RX ONLY marks
// and greys out the transmit antennas it disables.
//
// It sends nothing itself: a choice leaves it through the outside boxes,
// the switcher's receive-only buttons and the clicks it causes. Button ids
// equal the item indexes of the matching combo boxes (HF: A1..A4 and the
// converter position 4; VHF: A1, A2 and the converter position 2). GUI
// thread only.
class AntSwitchControl : public QObject
{
    Q_OBJECT
public:
    // Receive ids can also be 4 (the HF converter input) or, on VHF, 0 to 2.
    enum AntID : int { A1 = 0, A2 = 1, A3 = 2, A4 = 3 };
    Q_ENUM(AntID)

    // The form must hold every widget named above; a missing one (or no
    // state model) throws std::bad_alloc.
    AntSwitchControl(DeviceManagerAbstract* manager, QWidget* form, QObject* parent);

    void initAntSwitch(QComboBox* hfRx, QComboBox* hfTx, QComboBox* vhfRx, QComboBox* vhfTx);
    void setDisconnectSignals();
    // Makes the mirror connections again; nothing when they stand.
    void setConnectSignals();
    void update();
    void setVhf(bool vhf);
    void switchRxAnt();
    void switchTxAnt();
    void switchNextTxAnt();
    void switchAnt();
    void setRxA1();
    void setRxA2();
    void setRxA3();
    void setRxA4();
    AntID stackAnt(AntID id, bool toggle);
    void insertStack(AntID id);
    static void setItemEnable(QComboBox* box, int index, bool enable);

    // The most recent receive antennas, newest first (at most two).
    QList<AntID> stack() const { return m_stack; }
    int rxBand() const { return m_rxBand; }
    int txBand() const { return m_txBand; }

private slots:
    void setRxAntSw(int index);
    void setTxAntSw(int index);
    void setRxVhfAntSw(int index);
    void setTxVhfAntSw(int index);
    void onRxVhfMode(quint32 trx, bool state);
    void onTxVhfMode(quint32 trx, bool state);
    void onRxAntEnable(int index, bool enable);
    void onTxHfEnableChanged(int index, bool state);

private:
    void selectAnt(QComboBox* box, QButtonGroup* group, int index);
    void connectMirror();
    // From a candidate, the first enabled HF transmit antenna A1..A4; the
    // present one when none of them is enabled.
    int enabledTxCandidate(int candidate) const;

    DeviceManagerAbstract* m_manager = nullptr;
    QLabel* m_lbRxAnt = nullptr;
    QLabel* m_lbTxAnt = nullptr;
    QComboBox* m_cbHfRx = nullptr;
    QComboBox* m_cbHfTx = nullptr;
    QComboBox* m_cbVhfRx = nullptr;
    QComboBox* m_cbVhfTx = nullptr;
    QButtonGroup* m_hfRx = nullptr;
    QButtonGroup* m_hfTx = nullptr;
    QButtonGroup* m_vhfRx = nullptr;
    QButtonGroup* m_vhfTx = nullptr;
    QComboBox* m_outHfRx = nullptr;
    QComboBox* m_outHfTx = nullptr;
    QComboBox* m_outVhfRx = nullptr;
    QComboBox* m_outVhfTx = nullptr;
    QList<QPushButton*> m_rxOnly;
    int m_rxBand = 0;
    int m_txBand = 0;
    QList<AntID> m_stack;
    QList<QMetaObject::Connection> m_mirror;
};

// ---------------------------------------------------------------------------

#include "CentralWidgetTZ5Form.h"

#include <QMainWindow>
#include <QString>

#include <memory>

class NumPadTZ5;
class QEvent;
class QSettings;
class QSlider;
class TZ5UtilityClient;

// The central control panel of the TZ5 window: a QMainWindow carrying the
// designer form Ui_CentralWidgetTZ5 and its behaviour. It creates the keypad
// (a Qt child), the utility-program link and the antenna switch control
// (owned here), ties the form's VOX, microphone-AGC, CTCSS, compressor and
// tune-power controls to the state model, keeps ten tool-bar buttons in step
// with the settings-page switches they repeat, enables the receive-state
// widgets only while receiving, and keeps the list of user profiles on the
// profile page. Profile commands leave as signals only: the owner stores
// profiles and calls addProfile / removeProfile / setActiveProfile back.
// GUI thread only.
class CentralWidgetTZ5 : public QMainWindow, public Ui::CentralWidgetTZ5
{
    Q_OBJECT
public:
    // The prefix of the active profile's row.
    static const QString kActiveMark;

    // The form must provide the VOX sliders and the microphone switches
    // looked up by name; a missing one throws std::bad_alloc.
    CentralWidgetTZ5(DeviceManagerAbstract* manager, QWidget* parent);
    ~CentralWidgetTZ5() override;

    NumPadTZ5* numPad() const { return m_numPad; }
    AntSwitchControl* antSwitchControl() const { return m_antSwitch.get(); }
    TZ5UtilityClient* utilityClient() const { return m_utility.get(); }

    void initAntSwitch(QComboBox* hfRx, QComboBox* hfTx, QComboBox* vhfRx, QComboBox* vhfTx);
    void setConnectSignals();
    void setDisconnectSignals();
    void switchAnt();
    void switchRxAnt();
    // Steps the transmit antenna on (the control's switchNextTxAnt()).
    void switchTxAnt();
    void setRxA1();
    void setRxA2();
    void setRxA3();
    void setRxA4();
    // Clicks the HF transmit antenna stored for the band of transceiver 0.
    void antSwUpdate();
    // Shows the stereo switch in WFM (mode 9) of transceiver 0.
    void onMode(unsigned int trx, unsigned int mode);
    // Moves the VOX threshold slider of the first checked microphone
    // (1, 2 or PC) by `step` dB; nothing when none of them is checked.
    void setStepVoxThreshold(int step);

    // The profile table: see the definitions.
    void setActiveProfile(const QString& name);
    QString currentProfile() const;
    void addProfile(const QString& name);
    void removeProfile(const QString& name);
    void selectProfile(const QString& name);
    QString selectedProfile() const;

    // Writes nothing.
    void writeSettings(QSettings* settings);
    // Reads no key: copies the first nine page switches onto their
    // tool-bar twins (not CTCSS); nothing for a null pointer.
    void readSettings(QSettings* settings);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // The tone in Hz of a CTCSS index, the index clamped to 0..41.
    static double ctcssTone(int index);

signals:
    void speakersEnableChanged(bool state);
    void profileChanged(QString name);
    void profileAdded(QString name);
    void profileRemoved(QString name);
    void profileUpdated(QString name);

public slots:
    void onNextProfileSelected();
    void onPrevProfileSelected();

private slots:
    void setCompress(int value);
    void setCompress(double value);
    void onCtcssRxTone(int index);
    void onCtcssTxTone(int index);
    void onVoxThreshold(int value);
    void onVoxThreshold(uint tranceiver, int value);
    void onVoxTimeout(int value);
    void onNumPad(double value);
    void onTrx(bool state);
    void onTuneDrive(int value);
    void onProfile(int row, int coloumn);
    void onProfileApply();
    void onProfileAdd();
    void onProfileUpdate();
    void onProfileDelete();
    void onTxHfEnableChanged(int index, bool state);

private:
    QString rowText(int row) const;
    void setRowText(int row, const QString& text);

    DeviceManagerAbstract* m_manager = nullptr;
    std::unique_ptr<TZ5UtilityClient> m_utility;
    std::unique_ptr<AntSwitchControl> m_antSwitch;
    QSlider* m_voxTimeout = nullptr;
    QList<QSlider*> m_voxThresholds;
    QList<QPushButton*> m_micSwitches;
    NumPadTZ5* m_numPad = nullptr;
};
