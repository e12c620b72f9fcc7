#pragma once

#include <QObject>

#include <array>
#include <memory>
#include <vector>

class KeyControlItem;
class QSettings;

// Dispatcher of the front-panel keys. Key presses and releases arrive as
// KeyControlEvents; each of the 76 key functions has a short-press action
// and one for a press held 800 ms, which runs at 800 ms while the key is
// still down. The actions call the operations of every registered receiver
// (KeyControlItem), in registration order, with the current transceiver.
// Beside that it keeps the panel's shared flags: shift, whether the second
// receiver is on and the keys act on it, A/B swap per transceiver, the "DI"
// swap (the one flag kept in the settings, group "KeyControl") and RIT and
// XIT of transceivers 0 and 1, which the state hub mirrors into it. GUI
// thread only.
//
// What a key does of itself, receiver or not: voice play (short press: play
// on air, long: play), voice record, the knob step advance and the shift
// flag, each for the current transceiver (1 while the keys act on the second
// receiver, else 0).
class KeyControl : public QObject
{
    Q_OBJECT
public:
    static constexpr unsigned int Transceivers = 2;
    // A press held this long is a long press.
    static constexpr int LongPressMs = 800;
    // Auto-repeat of the zoom keys once held past the third long period.
    static constexpr int RepeatMs = 200;

    enum Function {
        KeyRxEq = 0, KeyTxEq, KeyShiftWf, KeyMox, KeyTune, KeyMute, KeyMon, KeyAgc, KeyAtt, KeyPa, KeyAnt,
        KeyCustom1 = 11, KeyCustom2, KeyCustom3, KeyCustom4, KeyCustom5, KeyCustom6, KeyCustom7, KeyCustom8,
        KeyCustom9, KeyCustom10, KeyCustom11, KeyCustom12, KeyCustom13, KeyCustom14, KeyCustom15, KeyCustom16,
        KeyCustom17, KeyCustom18, KeyCustom19, KeyCustom20, KeyCustom21,
        KeyNr = 32, KeyNb1, KeyNb2, KeyAnf, KeyTnf, KeyBin, KeyRit, KeyXit, KeyLock, KeySubRx, KeyAtoB, KeyBtoA,
        KeyAswapB, KeyTxB, KeySplit, KeyPlay, KeyRec, KeyMemIn, KeyMemRead, KeyModDown, KeyModUp,
        KeyFilterDown, KeyFilterUp, KeyMic, KeyCmp, KeyVox, KeySql, KeyIq, KeyXvtr, KeyStep, KeyZoomAdd,
        KeyZoomSub, KeyBand160M, KeyBand80M, KeyBand40M, KeyBand30M, KeyBand20M, KeyBand17M, KeyBand15M,
        KeyBand12M, KeyBand10M, KeyBand6M, KeyBand2M, KeyEnterFreq,
        FunctionCount = 76
    };
    // Any other value stands for no press.
    enum TimeType { ShortPress = 0, LongPress = 1 };

    // Built on first use, destroyed at process exit.
    static KeyControl* instance();
    ~KeyControl() override;

    // Receivers of the key actions, called in the order they were added; a
    // null pointer is ignored, a receiver added twice is called twice.
    // Removing takes out every entry of the receiver.
    void addControlItem(KeyControlItem* item);
    void removeControlItem(KeyControlItem* item);
    // A receiver's destructor: removes it when the dispatcher exists, and
    // neither creates the dispatcher nor touches it after its end.
    static void forgetItem(KeyControlItem* item);

    // Transceiver indices above 1 read false.
    bool rit(unsigned int trx) const;
    bool xit(unsigned int trx) const;
    bool rx2Enable() const { return m_rx2Enable; }
    bool rx2Tune() const { return m_rx2Tune; }
    bool swapDI() const { return m_swapDI; }
    bool shift() const { return m_shift; }
    // The flags of the current transceiver.
    bool swapAB() const { return m_swapAB[currentTrx()]; }
    bool rit() const { return m_rit[currentTrx()]; }
    bool xit() const { return m_xit[currentTrx()]; }
    // The transceiver the keys act on.
    quint32 currentTrx() const { return m_rx2Tune ? 1 : 0; }

    // Group "KeyControl", key "DI"; nothing for a null pointer. Reading a
    // missing key gives false; a changed flag is announced.
    void writeSettings(QSettings* settings) const;
    void readSettings(QSettings* settings);

    // One key action; a function outside 0..75 or a press kind other than
    // short and long does nothing.
    void execute(int function, int timeType);

public slots:
    // A change is stored and announced.
    void setShift(bool enable);
    // A transceiver index above 1 is ignored; a changed flag is stored and
    // announced.
    void setRit(unsigned int trx, bool state);
    void setXit(unsigned int trx, bool state);
    // The same for the current transceiver.
    void setRit(bool state);
    void setXit(bool state);
    // A change is stored and announced both ways; the keys' transceiver
    // stays.
    void setRx2Enable(bool enable);
    // Refused to switch to the second receiver while it is off; otherwise
    // stored and announced (also when unchanged) with everything that
    // follows the transceiver: A/B swap, RIT and XIT.
    void setRx2Tune(bool tune);
    // The current transceiver's A/B swap; a change is announced.
    void setSwapAB(bool swap);
    // A change is stored and announced.
    void setSwapDI(bool swap);
    // Announces every flag once, without values.
    void update();
    // The program is closing: announced as shutDown().
    void setShutDown();
    // The voice keys of a transceiver, announced always.
    void switchPlay(int trx);
    void switchPlayTx(int trx);
    void switchRec(int trx);

signals:
    void shiftChanged();
    void rx2EnableChanged();
    void rx2EnableChanged(bool enable);
    void rx2TuneChanged();
    void swapABChanged();
    void swapDIChanged();
    void ritChanged();
    void xitChanged();
    void shutDown();
    // The voice keys of transceiver n: play, play on air, record.
    void playChanged(quint32 trx);
    void playTxChanged(quint32 trx);
    void recChanged(quint32 trx);

protected:
    // The key ids of KeyControlEvent; any other event is left to QObject.
    void customEvent(QEvent* event) override;

private:
    class Item;

    KeyControl();
    void keyDown(int function);
    void keyUp(int function);
    void voiceKeyUp(int function);
    void announceTransceiver();
    // A tick of a held key: its long action, then for the zoom keys a step.
    void longFunction(int function);
    void onZoomAdd();
    void onZoomSub();
    // Calls `call` on every registered receiver, in order; a receiver that
    // an earlier call removed (or destroyed) is skipped.
    template <typename Call>
    void toReceivers(Call call);
    void readBackRit(unsigned int trx);
    void readBackXit(unsigned int trx);

    static KeyControl* s_live; // the instance while it exists

    std::array<std::unique_ptr<Item>, FunctionCount> m_items;
    std::vector<KeyControlItem*> m_receivers;
    bool m_shift = false;
    std::array<bool, Transceivers> m_swapAB{};
    std::array<bool, Transceivers> m_rit{};
    std::array<bool, Transceivers> m_xit{};
    bool m_rx2Enable = false;
    bool m_rx2Tune = false;
    bool m_swapDI = false;
};
