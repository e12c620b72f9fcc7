#pragma once

#include "Control/FreqTimeout.h"
#include "CwParam.h"
#include "DeviceFunctionsAbstract.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <array>
#include <atomic>

class CwControlAbstract;
class TrxEnableControl;
class TxEngineAbstract;
class TxMonitorAbstract;

// The one place that decides whether the radio transmits, on which
// transceiver and how: voice or data under a PTT, the tune tone, or CW
// break-in keyed by the radio's own keyer. Every PTT, tone and keyer input
// (host sources, the serial key sets, the radio's buttons and the PC
// microphone's VOX) is arbitrated here into one transmit state; at every
// transition the host (signals), the engine, the monitor and the controller
// (mox, tone, cwState, txFreq and the keyer) are told in a fixed order. Nothing
// is sent to the radio from here. GUI thread only; a request that a guard
// stops is dropped without a report.
class TrxControl : public QObject
{
    Q_OBJECT
public:
    using Modulation = DeviceFunctionsAbstract::Mode;

    // State of one transceiver.
    struct PttChannel
    {
        Modulation mode = DeviceFunctionsAbstract::AM;
        bool toneGui = false;     // the host asks for the tone
        bool toneSpare1 = false;  // further tone requests; no input sets them
        bool toneSpare2 = false;
        bool toneSpare3 = false;
        bool pttGui = false;      // MOX button
        bool pttCom = false;      // COM PTT, also the second serial key set's PTT
        bool pttCom2 = false;
        bool pttPultex = false;   // control panel
        bool pttFootSw = false;
        bool pttAny = false;      // holds a transmission, never starts one
        bool cwMode = false;      // LSB, USB or CW: the radio's break-in may key it
        bool breakIn = false;     // CW break-in on (main transceiver only)
        bool extKey = false;      // an external straight key is down
        bool voxAllowed = false;
        bool tx = false;          // transmits
        bool tone = false;        // sends the tone
    };

    static constexpr unsigned maxTransceivers = 2;
    static constexpr int mainTrx = 0;
    static constexpr unsigned maxTxToRxDelayMs = 1000;
    static constexpr int defaultVoxHangMs = 500;
    // How long rxFromCW() reports the end of a break-in transmission.
    static constexpr qint64 rxFromCwWindowMs = 50;

    // None of the three is owned; all must outlive this object.
    TrxControl(TrxEnableControl* enable, TxEngineAbstract* dsp, TxMonitorAbstract* monitor,
               QObject* parent = nullptr);
    ~TrxControl() override;

    // The radio's keyer, set by the controller before the first input.
    void setCwControl(CwControlAbstract* keyer) { m_keyerControl = keyer; }

    // The first transmitting transceiver, else -1.
    int txTranceiver() const;
    // The first transceiver sending the tone, else -1.
    int txToneTranceiver() const;
    // The transceiver VOX keys, else -1.
    int voxTranceiver() const;

    const PttChannel& channel(unsigned t) const { return m_channels[t < maxTransceivers ? t : 0]; }
    unsigned receivers() const { return m_trxCount; }
    unsigned txToRxDelay() const { return m_txToRxDelay; }
    int voxTimeout() const { return m_voxTimer.interval(); }
    // The record last sent with cwState.
    SDR::CwParam cwParamOut() const { return m_cwParamOut; }

signals:
    // Lock or free the controls of a transceiver that does not transmit.
    void trxLock(unsigned transmitter, bool state);
    // The host's MOX button may be used.
    void moxEnable(unsigned transmitter, bool state);
    // The host's MOX button shows transmit.
    void moxChacked(unsigned transmitter, bool state);
    // The tone ended.
    void toneChacked(unsigned transmitter, bool state);
    void voxEnabled(unsigned transmitter, bool state);
    // Transmit or tone frequency, Hz.
    void txFreq(double value);
    void mox(bool state);
    void tone(bool state);
    // CW parameters for the radio, with the keyer-enable and break-in bytes
    // of the current state.
    void cwState(SDR::CwParam param);
    // Straight-key and paddle state reports.
    void keyerProg(unsigned transmitter, bool key);
    void keyerProg(unsigned transmitter, bool dash, bool dot);
    // Arms the return delay (queued).
    void startTimeout();

public slots:
    void setReceivers(unsigned value);
    // Every holder and request is cleared; a stop also ends a transmission
    // or tone on the air, as releaseAll() does.
    void setStart(bool state);
    // Ends a transmission or tone at once, whatever holds it (the link to
    // the radio goes: a stop, a power-off, a lost stream): every holder is
    // released and the return is reported as every return is (moxChacked,
    // toneChacked, mox, tone), without the return delay. Nothing on the air:
    // nothing is reported.
    void releaseAll();
    void setTimeoutTxToRx(unsigned ms);

    bool isMox() const;
    bool isTone() const;
    bool txFromCW() const { return m_fromCw; }
    // True for 50 ms after the first return check that followed a break-in start.
    bool rxFromCW() const;
    // The first transmitting transceiver, else the first tone one, else -1.
    int currentTranceiver() const;
    bool isTX(unsigned t) const;
    bool isTone(unsigned t) const;

    void setDigLOffset(int value);
    void setDigUOffset(int value);
    // The DIGL and DIGU transmit offsets, Hz.
    double digLOffset() const { return m_digLOffset; }
    double digUOffset() const { return m_digUOffset; }

    // Allows or forbids VOX on both transceivers; forbidding releases a VOX
    // hold (its hang time then runs out).
    void setVoxAvalible(bool state);
    void setVoxAvalible(unsigned tranceiver, bool state);
    bool voxAvalible() const;
    bool voxAvalible(unsigned tranceiver) const;
    // VOX hang time, ms.
    void setVoxTimeout(int ms);

    void setModulation(unsigned tranceiver, Modulation mode);
    void setCw(const SDR::CwParam& param);
    double currentTxFreq() const { return m_freqTimeout.frequency(); }

    // PTT inputs.
    void setPtt_GUI(unsigned transmitter, bool state);
    void setPtt_Pultex(unsigned transmitter, bool state);
    void setPtt_COM(unsigned transmitter, bool state);
    void setPtt_COM2(unsigned transmitter, bool state);
    void setPtt_FootSw(unsigned transmitter, bool state);
    void setPtt_ANY(unsigned transmitter, bool state);
    void setPtt_SecondaryKey(unsigned transmitter, bool state);
    void setPtt_SecondaryKey2(unsigned transmitter, bool state);
    void setPtt_PB(bool state);
    void setPtt_MH31(bool state);
    void setPtt_CW(bool state);
    void setPtt_VOX(bool state);
    void setTone_GUI(unsigned transmitter, bool state);

    // The radio's paddles (reports only: the radio keys itself).
    void setDash(bool state);
    void setDot(bool state);

    // Keyer inputs.
    void setKeyer_SecondaryKey(unsigned transmitter, bool key);
    void setKeyer_SecondaryKey(unsigned transmitter, bool dash, bool dot);
    void setKeyer_SecondaryKey2(unsigned transmitter, bool key);
    void setKeyer_SecondaryKey2(unsigned transmitter, bool dash, bool dot);
    void setKeyer_CAT(unsigned transmitter, bool key);
    void setKeyer_CAT(unsigned transmitter, bool dash, bool dot);
    void setKeyer_Pultex(unsigned transmitter, bool key);
    void setKeyer_Pultex(unsigned transmitter, bool dash, bool dot);

    // The CAT and panel keyers (setKeyer_CAT, setKeyer_Pultex) called off
    // the GUI thread, in two halves. keyRadioNow, on the caller's thread,
    // keys the radio at once where the input would key it, judged by the
    // transmit state this object publishes on every change (the only state
    // it reads); so the key's timing does not wait for the GUI thread.
    // reportKeyer, later on the GUI thread, does the rest of the input (the
    // external key flag, keyerProg) without keying the radio again.
    bool keyRadioNow(unsigned transmitter, bool key);
    bool keyRadioNow(unsigned transmitter, bool dash, bool dot);
    void reportKeyer_CAT(unsigned transmitter, bool key);
    void reportKeyer_CAT(unsigned transmitter, bool dash, bool dot);
    void reportKeyer_Pultex(unsigned transmitter, bool key);
    void reportKeyer_Pultex(unsigned transmitter, bool dash, bool dot);

private slots:
    void onStopTimeout();
    void updateToneFreqState();
    void updateTxFreqState();
    void updateCwState();
    void updateVacState();
    void voxTimeoutExpired();
    void timeoutTxToRx();

private:
    // The sources that can hold a transmission, as bits of a holder mask.
    enum Source : unsigned {
        Gui = 1u << 0,
        Com = 1u << 1,
        Com2 = 1u << 2,
        Pultex = 1u << 3,
        FootSw = 1u << 4,
        Any = 1u << 5,
        Pb = 1u << 6,
        Mh31 = 1u << 7,
        Cw = 1u << 8,
        Vox = 1u << 9,
        SecondaryKey = 1u << 10,
    };

    PttChannel& ch(unsigned t) { return m_channels[t]; }
    const PttChannel& ch(unsigned t) const { return m_channels[t]; }
    bool inUse(int t) const { return t >= 0 && static_cast<unsigned>(t) < m_trxCount; }
    bool mainInUse() const { return inUse(mainTrx); }
    bool permitted(int t) const;
    bool somebodyTone() const { return txToneTranceiver() >= 0; }
    // The holders of t: its own PTT flags and the main transceiver's hardware
    // holds, which count for whichever transceiver is examined.
    unsigned holders(unsigned t) const;
    // None of the holders but CW break-in.
    bool isFree(unsigned t) const { return (holders(t) & ~unsigned(Cw)) == 0; }
    bool toneRequested(unsigned t) const;

    // A host PTT input: guards, then the release path or the start routine.
    void hostPtt(Source source, bool PttChannel::*flag, unsigned t, bool state);
    void startFrom(Source source, int t);
    void setRadioPtt(bool& held, Source source, bool state);
    void setTxFromCW();
    void setToneFromGUI(unsigned t);
    void setRx();
    void lockOthers(unsigned t);
    void freeAll();
    void keyerRelease();

    // Paced and forced transmit-frequency updates.
    void setTxFrequency(double hz);
    void setTxFrequency2(double hz);

    TrxEnableControl* m_enable;
    TxEngineAbstract* m_dsp;
    TxMonitorAbstract* m_monitor;
    CwControlAbstract* m_keyerControl = nullptr;
    // The keyer a keyer input keys: none while it only reports.
    CwControlAbstract* radioKeyer() const { return m_reportOnly ? nullptr : m_keyerControl; }
    bool m_reportOnly = false;
    // Whether the radio path may key transmitter t, by the published state.
    bool radioKeys(unsigned t) const;
    // After every change of a channel's tx or tone flag (GUI thread).
    void publishTx();
    std::atomic<int> m_txPublished{-1};
    std::atomic<bool> m_tonePublished{false};

    std::array<PttChannel, maxTransceivers> m_channels;
    unsigned m_trxCount = 1;
    unsigned m_txToRxDelay = 0;
    SDR::CwParam m_cwParam;
    SDR::CwParam m_cwParamOut;
    bool m_pttPb = false;
    bool m_pttMh31 = false;
    bool m_pttCw = false;
    bool m_pttVox = false;
    bool m_pttSecondaryKey = false;
    bool m_dash = false;
    bool m_dot = false;
    double m_digLOffset = 0.0;
    double m_digUOffset = 0.0;
    QTimer m_voxTimer;
    bool m_fromCw = false;
    QElapsedTimer m_rxFromCwTimer;
    FreqTimeout m_freqTimeout;
};
