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
    enum AntID { A1 = 0, A2 = 1, A3 = 2, A4 = 3 };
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
