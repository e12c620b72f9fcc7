#pragma once

#include <QObject>

#include <array>
#include <memory>

class QSettings;

// Dispatcher of the front-panel keys. Key presses and releases arrive as
// KeyControlEvents; each of the 76 key functions has a short-press action
// and one for a press held 800 ms, which runs at 800 ms while the key is
// still down. Beside that it keeps the panel's RIT and XIT flag of
// transceivers 0 and 1, which the state hub mirrors into it, whether the
// second receiver is on and the keys act on it, and the panel's "DI" swap,
// the one flag kept in the settings (group "KeyControl"). GUI thread only.
//
// No user interface takes the panel's per-function actions here; what a
// key does of itself is: voice play (short press: play on air, long: play),
// voice record, and the knob step advance, each for the current
// transceiver (1 while the keys act on the second receiver, else 0).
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
        KeyCustom1 = 11, KeyCustom21 = 31,
        KeyNr = 32, KeyNb1, KeyNb2, KeyAnf, KeyTnf, KeyBin, KeyRit, KeyXit, KeyLock, KeySubRx, KeyAtoB, KeyBtoA,
        KeyAswapB, KeyTxB, KeySplit, KeyPlay, KeyRec, KeyMemIn, KeyMemRead, KeyModDown, KeyModUp,
        KeyFilterDown, KeyFilterUp, KeyMic, KeyCmp, KeyVox, KeySql, KeyIq, KeyXvtr, KeyStep, KeyZoomAdd,
        KeyZoomSub, KeyBand160M, KeyBand2M = 74, KeyEnterFreq = 75,
        FunctionCount = 76
    };
    // Any other value stands for no press.
    enum TimeType { ShortPress = 0, LongPress = 1 };

    // Built on first use, destroyed at process exit.
    static KeyControl* instance();
    ~KeyControl() override;

    // Transceiver indices above 1 read false.
    bool rit(unsigned int trx) const;
    bool xit(unsigned int trx) const;
    bool rx2Enable() const { return m_rx2Enable; }
    bool rx2Tune() const { return m_rx2Tune; }
    bool swapDI() const { return m_swapDI; }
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
    // A transceiver index above 1 is ignored; a changed flag is stored and
    // announced.
    void setRit(unsigned int trx, bool state);
    void setXit(unsigned int trx, bool state);
    // A change is stored and announced both ways; the keys' transceiver
    // stays.
    void setRx2Enable(bool enable);
    // Refused to switch to the second receiver while it is off; otherwise
    // stored and announced (also when unchanged).
    void setRx2Tune(bool tune);
    // A change is stored and announced.
    void setSwapDI(bool swap);
    // The program is closing: announced as shutDown().
    void setShutDown();
    // The voice keys of a transceiver, announced always.
    void switchPlay(int trx);
    void switchPlayTx(int trx);
    void switchRec(int trx);

signals:
    void rx2EnableChanged();
    void rx2EnableChanged(bool enable);
    void rx2TuneChanged();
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

    std::array<std::unique_ptr<Item>, FunctionCount> m_items;
    std::array<bool, Transceivers> m_rit{};
    std::array<bool, Transceivers> m_xit{};
    bool m_rx2Enable = false;
    bool m_rx2Tune = false;
    bool m_swapDI = false;
};
