#pragma once

#include <QObject>

#include <vector>

// The narrow-band FM parameters of every receiver channel (0 to 9): tone
// burst, repeater offset and CTCSS. Whoever changes a value calls the setter;
// everybody else follows the change signal, which carries only real changes.
class NfmSync : public QObject
{
    Q_OBJECT
public:
    enum CtcssTone { RxTx = 0, RxOnly = 1, TxOnly = 2 };
    Q_ENUM(CtcssTone)

    struct Param
    {
        bool burstTone = false;
        bool rptr = false;
        bool ctcss = false;
        CtcssTone ctcssMode = RxTx;
        int burstToneFreq = 1750;   // Hz
        int burstToneTimeout = 800; // duration of the tone burst
        int rptrShift = -600;       // kHz
        int ctcssRxId = 1;          // index into the CTCSS tone list
        int ctcssTxId = 1;
        int ctcssLevel = 15;
    };

    static constexpr int channels = 10;

    static NfmSync* instance();
    static NfmSync* INSTANCE;

    explicit NfmSync(QObject* parent = nullptr);
    ~NfmSync() override;

public slots:
    void setBurstTone(int receiver, bool state);
    bool burstTone(int receiver);
    void setRptr(int receiver, bool state);
    bool rptr(int receiver);
    void setCtcss(int receiver, bool state);
    bool ctcss(int receiver);
    void setCtcssMode(int receiver, NfmSync::CtcssTone mode);
    NfmSync::CtcssTone ctcssMode(int receiver);
    void setBurstToneFreq(int receiver, int value);
    int burstToneFreq(int receiver);
    void setBurstToneTimeout(int receiver, int value);
    int burstToneTimeout(int receiver);
    void setRptrShift(int receiver, int value);
    int rptrShift(int receiver);
    void setCtcssRxId(int receiver, int index);
    int ctcssRxId(int receiver);
    void setCtcssTxId(int receiver, int index);
    int ctcssTxId(int receiver);
    void setCtcssLevel(int receiver, int value);
    int ctcssTxLevel(int receiver);

signals:
    void burstToneChanged(int receiver, bool state);
    void rptrChanged(int receiver, bool state);
    void ctcssChanged(int receiver, bool state);
    void ctcssModeChanged(int receiver, NfmSync::CtcssTone mode);
    void burstToneFreqChanged(int receiver, int value);
    void burstToneTimeoutChanged(int receiver, int value);
    void rptrShiftChanged(int receiver, int value);
    void ctcssRxIdChanged(int receiver, int index);
    void ctcssTxIdChanged(int receiver, int index);
    void ctcssLevelChanged(int receiver, int value);

private:
    bool valid(int receiver) const;

    std::vector<Param> m_params;
};

Q_DECLARE_METATYPE(NfmSync::CtcssTone)
