// The command bus: every sender packs its message as the contract says, and
// a second bus joined back to back turns it into exactly one typed signal
// (two for the open and start commands) with the same values and types.

#include "tarvCommand.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

// A CW key distributor that does nothing; the bus only carries its address.
class FakeKey final : public CwKeyControlAbstract
{
public:
    // The bodies can stay empty because the tests in this program compare key objects by address
    // and never call them. An object of this class only has to exist and differ from its sibling
    // in m_keys.
    void setKey(uint, uint, bool, bool) override {}
    void setKey(uint, uint, bool) override {}
    void setTrx(uint, uint, bool) override {}
};

// Both strings are written in the normalized form that Qt's meta-object system uses. The sender
// text is looked up with busMethod(), but the signal text also serves directly as a key into the
// BusSpies map, so an extra space such as "sMox(uint, bool)" would pass the lookup and then fail
// the comparison.
struct CommandRow
{
    // First element of the message. Ids 0 and 1 occur in three rows each, because the flagged, the
    // true and the false form share one message; id 53 has no row.
    int id;
    const char* sender;
    // For ids 0 and 1 this is just one of the two signals that the receiving bus emits;
    // everyCommand() takes the other one from twoWay.
    const char* signal;
};

// The whole vocabulary: one row per sender slot, with the typed signal the
// joined bus emits for it.
const std::vector<CommandRow>& commandRows()
{
    // Built on the first call and shared by the tests through the returned reference. The
    // parameter types of sender and signal are equal except for id 33 (int becomes double) and ids
    // 84 to 87 (int becomes uint). Adding or removing a row also means changing the counts in
    // vocabulary(), and a new type pair needs a conversion branch in everyCommand().
    static const std::vector<CommandRow> rows{
        // id, sender, typed signal
        {0, "open(bool)", "sOpen(bool)"},
        {0, "open()", "sOpen()"},
        {0, "close()", "sClose()"},
        {1, "start(bool)", "sStart(bool)"},
        {1, "start()", "sStart()"},
        {1, "stop()", "sStop()"},
        {2, "rxAntSwitch(uint)", "sRxAntSwitch(uint)"},
        {3, "mox(uint,bool)", "sMox(uint,bool)"},
        {4, "ptt(uint,bool)", "sPtt(uint,bool)"},
        {5, "tone(uint,bool)", "sTone(uint,bool)"},
        {6, "trxMode(uint,uint,bool)", "sTrxMode(uint,uint,bool)"},
        {7, "tonMode(uint,uint,bool)", "sTonMode(uint,uint,bool)"},
        {8, "moxChacked(uint,bool)", "sMoxChacked(uint,bool)"},
        {9, "moxEnable(uint,bool)", "sMoxEnable(uint,bool)"},
        {10, "trxLock(uint,bool)", "sTrxLock(uint,bool)"},
        {11, "sampleRate(double)", "sSampleRate(double)"},
        {12, "receiverEnable(uint,bool)", "sReceiverEnable(uint,bool)"},
        {13, "receiverChannelEnable(uint,uint,bool)", "sReceiverChannelEnable(uint,uint,bool)"},
        {14, "bandScope(bool,qulonglong,uint)", "sBandScope(bool,qulonglong,uint)"},
        {15, "fftSize(uint)", "sFftSize(uint)"},
        {16, "fftAveragingType(uint)", "sFftAveragingType(uint)"},
        {17, "fftAveragingNum(uint)", "sFftAveragingNum(uint)"},
        {18, "fftUpdateTime(uint)", "sFftUpdateTime(uint)"},
        {19, "rxVfo(uint,uint,double)", "sRxVfo(uint,uint,double)"},
        {20, "rxOscFreq(uint,double)", "sRxOscFreq(uint,double)"},
        {21, "rxPreamp(uint)", "sRxPream(uint)"},
        {22, "rxVolume(uint,int,int)", "sRxVolume(uint,int,int)"},
        {23, "rxBalance(uint,int,int)", "sRxBalance(uint,int,int)"},
        {24, "rxMute(uint,int,bool)", "sRxMute(uint,int,bool)"},
        {25, "rxAgcGain(uint,uint,int)", "sRxAgcGain(uint,uint,int)"},
        {26, "rxAgcMode(uint,uint,uint)", "sRxAgcMode(uint,uint,uint)"},
        {27, "rxDownConvert(uint,uint,double)", "sRxDownConvert(uint,uint,double)"},
        {28, "rxFilter(uint,uint,double,double)", "sRxFilter(uint,uint,double,double)"},
        {29, "rxMode(uint,uint,uint)", "sRxMode(uint,uint,uint)"},
        {30, "rxBand(uint,uint)", "sRxBand(uint,uint)"},
        {31, "rxBin(uint,bool)", "sRxBin(uint,bool)"},
        {32, "rxNB1(uint,bool)", "sRxNB1(uint,bool)"},
        {33, "rxNB1Level(uint,int)", "sRxNB1Level(uint,double)"},
        {34, "rxNB2(uint,bool)", "sRxNB2(uint,bool)"},
        {35, "rxNB2Level(uint,int)", "sRxNB2Level(uint,int)"},
        {36, "rxNR(uint,bool)", "sRxNR(uint,bool)"},
        {37, "rxNRTaps(uint,uint)", "sRxNRTaps(uint,uint)"},
        {38, "rxNRDelay(uint,uint)", "sRxNRDelay(uint,uint)"},
        {39, "rxNRGain(uint,int)", "sRxNRGain(uint,int)"},
        {40, "rxNRLeak(uint,int)", "sRxNRLeak(uint,int)"},
        {41, "rxANF(uint,bool)", "sRxANF(uint,bool)"},
        {42, "rxANFTaps(uint,uint)", "sRxANFTaps(uint,uint)"},
        {43, "rxANFDelay(uint,uint)", "sRxANFDelay(uint,uint)"},
        {44, "rxANFGain(uint,int)", "sRxANFGain(uint,int)"},
        {45, "rxANFLeak(uint,int)", "sRxANFLeak(uint,int)"},
        {46, "rxNF(uint,uint,bool)", "sRxNF(uint,uint,bool)"},
        {47, "rxNF(uint,uint,double,double)", "sRxNF(uint,uint,double,double)"},
        {48, "rxEqualizer(uint,bool)", "sRxEqualizer(uint,bool)"},
        {49, "rxEqualizer(uint,QList<int>)", "sRxEqualizer(uint,QList<int>)"},
        {50, "rxSql(uint,uint,bool)", "sRxSql(uint,uint,bool)"},
        {51, "rxSqlValue(uint,uint,int)", "sRxSqlLevel(uint,uint,int)"},
        {52, "rxSplit(uint,bool)", "sRxSplit(uint,bool)"},
        {54, "rxRit(uint,uint,int)", "sRxRit(uint,uint,int)"},
        {55, "rxRitReset(uint,uint)", "sRxRitReset(uint,uint)"},
        {56, "rxRitEnable(uint,uint,bool)", "sRxRitEnable(uint,uint,bool)"},
        {57, "rxXit(uint,uint,int)", "sRxXit(uint,uint,int)"},
        {58, "rxXitReset(uint,uint)", "sRxXitReset(uint,uint)"},
        {59, "rxXitEnable(uint,uint,bool)", "sRxXitEnable(uint,uint,bool)"},
        {60, "rxDigOffset(int,int)", "sRxDigOffset(int,int)"},
        {61, "txEnable(uint,bool)", "sTxEnable(uint,bool)"},
        {62, "txOscFreq(uint,double)", "sTxOscFreq(uint,double)"},
        {63, "txAntSwitch(uint)", "sTxAntSwitch(uint)"},
        {64, "txMic(uint,uint)", "sTxMic(uint,uint)"},
        {65, "txMicValue(uint,int)", "sTxMicGain(uint,int)"},
        {66, "txMicAgcEnable(uint,bool)", "sTxMicAgcEnable(uint,bool)"},
        {67, "txMode(uint,uint)", "sTxMode(uint,uint)"},
        {68, "txMon(uint,bool)", "sTxMon(uint,bool)"},
        {69, "txMon(uint,int)", "sTxMonValue(uint,int)"},
        {70, "txDrive(uint,uint)", "sTxDrive(uint,uint)"},
        {71, "txToneDrive(uint,uint)", "sTxToneDrive(uint,uint)"},
        {72, "txExtCtrl(uint)", "sTxExtCtrl(uint)"},
        {73, "txComp(uint,bool)", "sTxComp(uint,bool)"},
        {74, "txCompVal(uint,int)", "sTxCompValue(uint,int)"},
        {75, "txCompThr(uint,int)", "sTxCompThr(uint,int)"},
        {76, "txCompClip(uint,int)", "sTxCompClip(uint,int)"},
        {77, "txEqualizer(uint,bool)", "sTxEqualizer(uint,bool)"},
        {78, "txEqualizer(uint,QList<int>)", "sTxEqualizer(uint,QList<int>)"},
        {79, "txPA(uint,bool)", "sTxPA(uint,bool)"},
        {80, "txVox(uint,bool)", "sTxVox(uint,bool)"},
        {81, "txBandFilter(uint,int,int)", "sTxBandFilter(uint,int,int)"},
        {82, "cwSpeed(uint)", "sCwSpeed(uint)"},
        {83, "cwBreakIn(bool)", "sCwBreakIn(bool)"},
        {84, "cwBreakInValue(int)", "sCwBreakInValue(uint)"},
        {85, "cwPitch(int)", "sCwPitch(uint)"},
        {86, "cwWidth(int)", "sCwWidth(uint)"},
        {87, "cwRamp(int)", "sCwRamp(uint)"},
        {88, "cwKey(uint,uint,bool)", "sCwKey(uint,uint,bool)"},
        {89, "cwPtt(uint,bool)", "sCwPtt(uint,bool)"},
        {90, "cwKeyProg(uint,bool)", "sCwKeyProg(uint,bool)"},
        {91, "cwKeyProgDashDot(uint,bool,bool)", "sCwKeyProgDashDot(uint,bool,bool)"},
        {92, "txDash(uint,bool)", "sTxDash(uint,bool)"},
        {93, "txDot(uint,bool)", "sTxDot(uint,bool)"},
        {94, "txKeyer(uint,uint,bool,bool)", "sTxKeyer(uint,uint,bool,bool)"},
        {95, "scEnable(bool)", "sScEnable(bool)"},
        {96, "scSampleRate(double)", "sScSampleRate(double)"},
        {97, "scRingBuffer(void*)", "sScRingBuffer(void*)"},
        {98, "vacEnable(uint,bool)", "sVacEnable(uint,bool)"},
        {99, "meterDbm(uint,uint,double)", "sMeterDbm(uint,uint,double)"},
        {100, "meterAdc(uint,uint,double,double)", "sMeterAdc(uint,uint,double,double)"},
        {101, "meterPower(uint,uint,double)", "sMeterPower(uint,uint,double)"},
        {102, "meterSwr(uint,uint,double)", "sMeterSwr(uint,uint,double)"},
        {103, "meterMic(uint,uint,double)", "sMeterMic(uint,uint,double)"},
        {104, "sensorTemperature(double)", "sSensorTemperature(double)"},
        {105, "sensorUpit(double)", "sSensorUpit(double)"},
        {106, "setSensorFan(bool)", "sSensorFan(bool)"},
        {107, "deviceAdd()", "sDeviceAdd()"},
        {108, "deviceRemove()", "sDeviceRemove()"},
        {109, "deviceChanged()", "sDeviceChanged()"},
        {110, "panelBandUp(uint)", "sPanelBandUp(uint)"},
        {111, "panelBandDown(uint)", "sPanelBandDown(uint)"},
        {112, "panelModeUp(uint)", "sPanelModeUp(uint)"},
        {113, "panelModeDown(uint)", "sPanelModeDown(uint)"},
        {114, "panelFilterUp(uint)", "sPanelFilterUp(uint)"},
        {115, "panelFilterDown(uint)", "sPanelFilterDown(uint)"},
        {116, "panelAgcUp(uint)", "sPanelAgcUp(uint)"},
        {117, "panelAgcDown(uint)", "sPanelAgcDown(uint)"},
        {118, "panelPreampUp()", "sPanelPreampUp()"},
        {119, "panelPreampDown()", "sPanelPreampDown()"},
        {120, "panelStepUp(uint)", "sPanelStepUp(uint)"},
        {121, "panelStepDown(uint)", "sPanelStepDown(uint)"},
        {122, "panelZoomUp(uint)", "sPanelZoomUp(uint)"},
        {123, "panelZoomDown(uint)", "sPanelZoomDown(uint)"},
        {124, "panelPowerChange()", "sPanelPowerChange()"},
        {125, "panelVolume(uint,int)", "sPanelVolume(uint,int)"},
        {126, "panelRF(uint,int)", "sPanelRF(uint,int)"},
        {127, "panelMicGain(uint,int)", "sPanelMicGain(uint,int)"},
        {128, "panelSqlChange(uint)", "sPanelSqlChange(uint)"},
        {129, "panelSql(uint,int)", "sPanelSql(uint,int)"},
        {130, "panelFilterLow(uint,int)", "sPanelFilterLow(uint,int)"},
        {131, "panelFilterHigh(uint,int)", "sPanelFilterHigh(uint,int)"},
        {132, "panelFilterWidth(uint,int)", "sPanelFilterWidth(uint,int)"},
        {133, "panelFilterShift(uint,int)", "sPanelFilterShift(uint,int)"},
        {134, "panelDrive(uint,int)", "sPanelDrive(uint,int)"},
        {135, "panelIF(uint,int)", "sPanelIF(uint,int)"},
        {136, "panelMuteChange(uint)", "sPanelMuteChange(uint)"},
        {137, "panelPaChange(uint)", "sPanelPaChange(uint)"},
        {138, "panelBinChange(uint)", "sPanelBinChange(uint)"},
        {139, "panelNrChange(uint)", "sPanelNrChange(uint)"},
        {140, "panelAnfChange(uint)", "sPanelAnfChange(uint)"},
        {141, "panelNb1Change(uint)", "sPanelNb1Change(uint)"},
        {142, "panelNb2Change(uint)", "sPanelNb2Change(uint)"},
        {143, "panelVFO(uint,uint,int)", "sPanelVFO(uint,uint,int)"},
        {144, "panelCwSpeed(uint,int)", "sPanelCwSpeed(uint,int)"},
        {145, "panelEnableVFOB(uint,bool)", "sPanelEnableVFOB(uint,bool)"},
        {146, "panelMox(uint,bool)", "sPanelMox(uint,bool)"},
        {147, "panelTone(uint,bool)", "sPanelTone(uint,bool)"},
        {148, "panelWideFilter()", "sPanelWideFilter()"},
        {149, "panelRitEnable(uint,uint)", "sPanelRitEnable(uint,uint)"},
        {150, "panelRitValue(uint,uint,int)", "sPanelRitValue(uint,uint,int)"},
        {151, "panelRitFromIfValue(uint,uint,int)", "sPanelRitFromIfValue(uint,uint,int)"},
        {152, "panelRitReset(uint,uint)", "sPanelRitReset(uint,uint)"},
        {153, "panelXitEnable(uint,uint)", "sPanelXitEnable(uint,uint)"},
        {154, "panelXitValue(uint,uint,int)", "sPanelXitValue(uint,uint,int)"},
        {155, "panelXitFromIfValue(uint,uint,int)", "sPanelXitFromIfValue(uint,uint,int)"},
        {156, "panelXitReset(uint,uint)", "sPanelXitReset(uint,uint)"},
        {157, "panelSplitSw(uint)", "sPanelSplitSw(uint)"},
        {158, "panelMoxVoicePlay(uint)", "sPanelMoxVoicePlay(uint)"},
        {159, "panelVoiceRec(uint)", "sPanelVoiceRec(uint)"},
        {160, "catSubRX(uint,bool)", "sCatSubRX(uint,bool)"},
        {161, "catSplit(uint,bool)", "sCatSplit(uint,bool)"},
        {162, "setIqWriter(bool,int)", "sIqWriter(bool,int)"},
        {163, "setIqFixedFreq(bool,double)", "sIqFixedFreq(bool,double)"},
        {164, "voiceRec(uint,bool)", "sVoiceRec(uint,bool)"},
        {165, "voicePlay(uint,bool)", "sVoicePlay(uint,bool)"},
        {166, "tarvStart(uint,bool)", "sTarvStart(uint,bool)"},
        {167, "updatePreampMode()", "sUpdatePreampMode()"},
        {168, "appRetranslate()", "sAppRetranslate()"},
        {169, "ctcssEnable(uint,bool)", "sCtcssEnable(uint,bool)"},
        {170, "ctcssTone(uint,int)", "sCtcssTone(uint,int)"},
        {171, "ctcssTxEnable(uint,bool)", "sCtcssTxEnable(uint,bool)"},
        {172, "ctcssTxTone(uint,int)", "sCtcssTxTone(uint,int)"},
        {173, "ctcssLevel(int)", "sCtcssLevel(int)"},
        {174, "genTX(bool)", "sGenTX(bool)"},
        {175, "burstToneEnable(uint,bool)", "sBurstToneEnable(uint,bool)"},
        {176, "burstToneParam(uint,double,double)", "sBurstToneParam(uint,double,double)"},
        {177, "lineOutBuffers(QList<void*>)", "sLineOutBuffers(QList<void*>)"},
        {178, "lineOutEnable(uint,bool)", "sLineOutEnable(uint,bool)"},
        {179, "lineOutSampleRate(uint,double)", "sLineOutSampleRate(uint,double)"},
        {180, "monEnableInSsbForVac(bool)", "sMonEnableInSsbForVac(bool)"},
        {181, "monEnableInSsbForVoiceRecorder(bool)", "sMonEnableInSsbForVoiceRecorder(bool)"},
        {182, "setCatAttPreAmp(uint,bool,bool)", "sCatAttPreAmp(uint,bool,bool)"},
        {183, "setTz5Function(uint,bool)", "sTz5Function(uint,bool)"},
        {184, "setCWKeyObject(CwKeyControlAbstract*)", "sCWKeyObject(CwKeyControlAbstract*)"},
        {185, "setTxChannels(uint)", "sTxChannels(uint)"},
        {186, "setSkimmerTune(uint,double)", "sSkimmerTune(uint,double)"},
        {187, "sensorIpit(double)", "sSensorIpit(double)"},
        {188, "wfmStereo(uint,bool)", "sWfmStereo(uint,bool)"},
        {189, "panelRxAntSwitch()", "sPanelRxAntSwitch()"},
    };
    return rows;
}

// The commands that are decoded into two signals: the one with the flag,
// then the one for true or the one for false.
struct TwoWay
{
    // Emitted first and carries the flag; one of the two signals without arguments below follows
    // it.
    const char* withFlag;
    const char* onTrue;
    const char* onFalse;
};
// The index is the command id, so the open entry must stay at 0 and the start entry at 1:
// everyCommand() reads twoWay[id] directly.
const TwoWay twoWay[2] = {{"sOpen(bool)", "sOpen()", "sClose()"},
                          {"sStart(bool)", "sStart()", "sStop()"}};

// Connects the two buses crosswise with the default connection type. When sender and receiver live
// in the emitting thread, setCommand() runs inside the emission and the result can be checked
// right after the send; from another thread it is queued to the receiver's thread. The loop ends
// after one step because setCommand() does not emit sCommand, which the tests check on the
// receiving bus.
void join(tarvCommand& a, tarvCommand& b)
{
    QObject::connect(&a, &tarvCommand::sCommand, &b, &tarvCommand::setCommand);
    QObject::connect(&b, &tarvCommand::sCommand, &a, &tarvCommand::setCommand);
}

// An unknown signature gives index -1 and so an invalid QMetaMethod instead of a crash. The
// data-driven tests therefore check isValid() before they use the result, so that a misspelt row
// is reported by name.
QMetaMethod busMethod(const char* signature)
{
    const QMetaObject& mo = tarvCommand::staticMetaObject;
    return mo.method(mo.indexOfMethod(QMetaObject::normalizedSignature(signature)));
}

// Spies on every signal the bus class declares.
class BusSpies
{
public:
    // Uses the meta-object instead of a written list, so a signal added to the bus is watched
    // without a change here. Signals emitted before construction are not recorded; the tests build
    // the spies just before the action they want to observe.
    explicit BusSpies(tarvCommand* bus)
    {
        const QMetaObject& mo = tarvCommand::staticMetaObject;
        // methodOffset() skips the methods inherited from QObject, so that signals such as
        // destroyed() do not end up among the typed signals.
        for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
            const QMetaMethod m = mo.method(i);
            if (m.methodType() == QMetaMethod::Signal)
                m_spies.emplace(m.methodSignature(), std::make_unique<QSignalSpy>(bus, m));
        }
    }

    // The key must be the exact normalized signature; std::map::at() throws for a name that the
    // class does not declare.
    QSignalSpy& spy(const QByteArray& signature) { return *m_spies.at(signature); }
    QSignalSpy& commands() { return spy("sCommand(QVariant)"); }

    // How often each typed signal (every signal but sCommand) fired.
    QMap<QByteArray, int> typedEmissions() const
    {
        QMap<QByteArray, int> fired;
        // Signals that did not fire are left out of the result. Comparing the map with the
        // expected one thus checks two things at once: the wanted signals fired the given number
        // of times, and no other typed signal fired.
        for (const auto& [signature, spy] : m_spies)
            if (signature != "sCommand(QVariant)" && !spy->isEmpty())
                fired.insert(signature, spy->count());
        return fired;
    }

private:
    // Keyed by full signature, because overloads such as sOpen() and sOpen(bool) share a name and
    // need a spy each. The spies are held by pointer since QSignalSpy is a QObject and cannot be
    // copied.
    std::map<QByteArray, std::unique_ptr<QSignalSpy>> m_spies;
};

// Builds the text for failure messages and shows the type next to the value, because a mismatch
// may be in the type alone. The list {14, true} becomes "[int(14), bool(true)]"; nested lists are
// handled by recursion.
QString describe(const QVariant& v)
{
    const int t = v.userType();
    if (t == QMetaType::QVariantList) {
        QStringList parts;
        for (const QVariant& e : v.toList())
            parts << describe(e);
        return QStringLiteral("[%1]").arg(parts.join(QStringLiteral(", ")));
    }
    QString value;
    // The pointer and typed list cases are unpacked by hand, as toString() has no useful text for
    // them. Addresses are printed in hexadecimal without a prefix.
    if (t == qMetaTypeId<void*>())
        value = QString::number(reinterpret_cast<quintptr>(v.value<void*>()), 16);
    else if (t == qMetaTypeId<CwKeyControlAbstract*>())
        value = QString::number(reinterpret_cast<quintptr>(v.value<CwKeyControlAbstract*>()), 16);
    else if (t == qMetaTypeId<QList<int>>()) {
        QStringList parts;
        for (int x : v.value<QList<int>>())
            parts << QString::number(x);
        value = parts.join(QStringLiteral(", "));
    } else if (t == qMetaTypeId<QList<void*>>()) {
        QStringList parts;
        for (void* p : v.value<QList<void*>>())
            parts << QString::number(reinterpret_cast<quintptr>(p), 16);
        value = parts.join(QStringLiteral(", "));
    } else
        value = v.toString();
    return QStringLiteral("%1(%2)").arg(QString::fromLatin1(v.typeName()), value);
}

QString describe(const QVariantList& list)
{
    // The explicit QVariant selects the other overload; passing the list itself would make this
    // function call itself without end. The sameTyped() overload for lists wraps its arguments for
    // the same reason.
    return describe(QVariant(list));
}

// Same type and same value; lists element by element.
bool sameTyped(const QVariant& got, const QVariant& want)
{
    const int t = want.userType();
    // The type is compared first because QVariant's own comparison treats an int 1 and a uint 1 as
    // equal, while the message contract fixes the type of each element.
    if (got.userType() != t)
        return false;
    if (t == QMetaType::QVariantList) {
        const QVariantList g = got.toList();
        const QVariantList w = want.toList();
        // With the sizes known to be equal, the loop below can index both lists by the same i. An
        // element missing at the end is a difference too.
        if (g.size() != w.size())
            return false;
        for (int i = 0; i < g.size(); ++i)
            if (!sameTyped(g.at(i), w.at(i)))
                return false;
        return true;
    }
    // For pointers and typed lists the contents are extracted and compared as C++ values, so the
    // result does not depend on how QVariant compares types outside its built-in set.
    if (t == qMetaTypeId<void*>())
        return got.value<void*>() == want.value<void*>();
    if (t == qMetaTypeId<CwKeyControlAbstract*>())
        return got.value<CwKeyControlAbstract*>() == want.value<CwKeyControlAbstract*>();
    if (t == qMetaTypeId<QList<int>>())
        return got.value<QList<int>>() == want.value<QList<int>>();
    if (t == qMetaTypeId<QList<void*>>())
        return got.value<QList<void*>>() == want.value<QList<void*>>();
    // Doubles travel unchanged, so they compare exactly.
    return got == want;
}

bool sameTyped(const QVariantList& got, const QVariantList& want)
{
    return sameTyped(QVariant(got), QVariant(want));
}

// Makes a recognizable pointer that no test dereferences. The base needs 47 bits, so an address
// that passed through a 32-bit value on its way would come out changed and fail the comparison.
void* fakeAddress(quintptr offset)
{
    return reinterpret_cast<void*>(quintptr(0x7f3a12340000u) + offset);
}

// Fixes the variant's type to qulonglong. A plain literal such as 7100000 would make an int
// variant, which sameTyped() rejects where the signal carries a qulonglong.
QVariant ulongLong(qulonglong v) { return QVariant(v); }

// The form in which a pointer travels in a message: its address as an unsigned 64-bit number. A
// null pointer becomes 0.
QVariant addressOf(const void* p)
{
    return QVariant(qulonglong(reinterpret_cast<quintptr>(p)));
}

} // namespace

// Receives the list and pointer signals by name, through queued connections.
class QueuedReceiver : public QObject
{
    Q_OBJECT
public:
    // Counts the calls of the three slots together. The test sends one message for each slot, so 3
    // means that all of them have arrived and the fields below can be read.
    int deliveries = 0;
    uint channel = 0;
    QList<int> values;
    QList<void*> list;
    CwKeyControlAbstract* p = nullptr;

public slots:
    // The slot signatures must match the text given to SLOT() in queuedListsAndPointers(), since
    // the connection is made by name. The counter is raised after the values are stored, here and
    // in the two slots below.
    void equalizer(uint c, QList<int> v) { channel = c; values = v; ++deliveries; }
    void buffers(QList<void*> l) { list = l; ++deliveries; }
    void key(CwKeyControlAbstract* k) { p = k; ++deliveries; }
};

// Qt Test runs the private slots in the order of their declaration and calls a slot named with
// _data first to get the rows for the test of that name. Moving a declaration therefore changes
// the run order, which matters for the first test. The helpers in the plain private section are
// not run as tests.
class TestCommandBus : public QObject
{
    Q_OBJECT

private slots:
    void queuedListsAndPointers();  // first: see there
    void vocabulary();
    void everyCommand_data();
    void everyCommand();
    void twoWayDecoding_data();
    void twoWayDecoding();
    void fixedFlagSenders_data();
    void fixedFlagSenders();
    void decodingRules_data();
    void decodingRules();
    void ignoredMessages_data();
    void ignoredMessages();
    void shortMessagesIgnored_data();
    void shortMessagesIgnored();
    void cwKeyStoredAfterEmit();
    void cwKeyObjectOnUnjoinedBus();
    void senderFromAnotherThread();
    void meterMessagesKeptApart_data();
    void meterMessagesKeptApart();

private:
    // An argument of the given type, distinct for every position. The
    // second set differs from the first everywhere: bools are inverted,
    // numbers change sign or size, lists are empty.
    QVariant argumentValue(const QByteArray& type, int position, int set);
    bool invoke(tarvCommand& bus, const QMetaMethod& m, const QVariantList& args);

    // Two objects, so that a test can tell an old key from a new one. As members they outlive the
    // buses that the tests create on the stack and that hold their addresses.
    FakeKey m_keys[2];
};

QVariant TestCommandBus::argumentValue(const QByteArray& type, int position, int set)
{
    // Values depend on the position, so two swapped arguments of the same type are noticed. For
    // rxFilter(uint,uint,double,double) set 0 gives 4000000000, 4000000007, 14074003.125 and
    // 14074004.625; set 1 gives 17, 20, -31.25 and -31.5.
    if (type == "uint")  // above the int range: travels bit for bit
        return QVariant::fromValue<uint>(set == 0 ? 4000000000u + 7u * uint(position)
                                                  : 17u + 3u * uint(position));
    // The negative value of set 0 also exercises the senders whose signal has another type: at
    // position 0, -1000 has to arrive as the uint 4294966296, and at position 1, -1013 as the
    // double -1013.0.
    if (type == "int")
        return QVariant::fromValue<int>(set == 0 ? -1000 - 13 * position : 123456 + position);
    // Set 0 gives true at even positions and false at odd ones, and set 1 the reverse. Two
    // neighbouring flags therefore always differ, which shows an exchange of the two.
    if (type == "bool")
        return QVariant::fromValue<bool>((position % 2 == 0) != (set == 1));
    // The fractions are multiples of 1/8 and so have an exact binary form; the test can compare
    // with equality and needs no tolerance.
    if (type == "double")
        return QVariant::fromValue<double>(set == 0 ? 14074000.125 + 1.5 * position
                                                    : -30.75 - 0.25 * position);
    // The value for set 0 needs 33 bits, so cutting it to 32 bits on the way would be noticed.
    if (type == "qulonglong")
        return QVariant::fromValue<qulonglong>(set == 0 ? 0x123456789ull + position
                                                        : 7100000ull + position);
    if (type == "void*")
        return QVariant::fromValue<void*>(fakeAddress(0x40u * quintptr(position) + 0x1000u * quintptr(set)));
    // The position plays no part here; the set alone selects the key object.
    if (type == "CwKeyControlAbstract*")
        return QVariant::fromValue<CwKeyControlAbstract*>(&m_keys[set]);
    // A negative number, a zero and a positive number check the element conversion; the empty list
    // of set 1 checks that a list without elements still arrives as a list and is not dropped.
    if (type == "QList<int>")
        return QVariant::fromValue(set == 0 ? QList<int>{-3, 0, 4, 1000 + position} : QList<int>{});
    // The addresses are deliberately out of numeric order, so a receiver that sorted them would
    // fail the comparison.
    if (type == "QList<void*>")
        return QVariant::fromValue(set == 0 ? QList<void*>{fakeAddress(0x10), fakeAddress(0x20000),
                                                           fakeAddress(0x8)}
                                            : QList<void*>{});
    // Reached when a sender in the table has a parameter type without a branch above. qFatal()
    // ends the program, which is why no value is returned here; a new type needs its own branch
    // with two different values.
    qFatal("no test value for type %s", type.constData());
}

// Calls a slot found through the meta-object with arguments held in variants. It returns false,
// without calling the slot, when the number or the type of the arguments does not fit, and callers
// wrap it in QVERIFY for that reason.
bool TestCommandBus::invoke(tarvCommand& bus, const QMetaMethod& m, const QVariantList& args)
{
    const QList<QByteArray> types = m.parameterTypes();
    if (types.size() != args.size() || args.size() > 10)
        return false;
    // Ten is the largest number of arguments that QMetaMethod::invoke() takes. Entries that are
    // not filled stay empty and mark the end of the argument list.
    QGenericArgument a[10];
    for (int i = 0; i < args.size(); ++i) {
        // The slot gets a raw pointer to the data inside the variant, with no conversion. Without
        // this check an int variant handed to a double parameter would be read as if it were a
        // double.
        if (args.at(i).userType() != QMetaType::type(types.at(i)))
            return false;
        a[i] = QGenericArgument(types.at(i).constData(), args.at(i).constData());
    }
    // A direct call runs the slot in the calling thread, also when the bus lives in another one;
    // the meter test relies on this in its worker. It also means that the pointers into args are
    // no longer used once invoke() returns.
    return m.invoke(&bus, Qt::DirectConnection, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7],
                    a[8], a[9]);
}

void TestCommandBus::vocabulary()
{
    std::set<QByteArray> senders, signalNames;
    std::set<int> ids;
    for (const CommandRow& row : commandRows()) {
        // insert().second is false for a name already in the set, so a row copied without being
        // edited fails here with its own text as the message.
        QVERIFY2(senders.insert(QMetaObject::normalizedSignature(row.sender)).second, row.sender);
        QVERIFY2(signalNames.insert(QMetaObject::normalizedSignature(row.signal)).second, row.signal);
        // Repeated ids are expected and collapse in the set, since the open and start commands
        // have three rows each.
        ids.insert(row.id);
    }
    QCOMPARE(int(senders.size()), 193);
    // The ids run from 0 to 189, which is 190 numbers, less the unused 53. The 193 rows are these
    // 189 ids plus two additional rows each for ids 0 and 1.
    QCOMPARE(int(ids.size()), 189);
    QCOMPARE(*ids.begin(), 0);
    QCOMPARE(*ids.rbegin(), 189);
    QCOMPARE(ids.count(53), std::size_t(0));

    // The class declares exactly these senders and signals, plus the one
    // message signal and the decoder slot.
    const QMetaObject& mo = tarvCommand::staticMetaObject;
    // Checks the table against the class in both directions. Each method found must be in the
    // table, and the number found must equal the size of the table; as the names in the table are
    // distinct, the two sets are then the same.
    int sendersFound = 0, signalsFound = 0;
    for (int i = mo.methodOffset(); i < mo.methodCount(); ++i) {
        const QMetaMethod m = mo.method(i);
        const QByteArray signature = m.methodSignature();
        if (m.methodType() == QMetaMethod::Signal) {
            if (signature == "sCommand(QVariant)")
                continue;
            QVERIFY2(signalNames.count(signature), signature.constData());
            ++signalsFound;
        } else if (m.methodType() == QMetaMethod::Slot) {
            // The meta-object lists private and protected slots too. A helper slot with restricted
            // access would thus fail here instead of passing as a sender.
            QCOMPARE(m.access(), QMetaMethod::Public);
            if (signature == "setCommand(QVariant)")
                continue;
            QVERIFY2(senders.count(signature), signature.constData());
            ++sendersFound;
        }
    }
    QCOMPARE(sendersFound, 193);
    QCOMPARE(signalsFound, 193);
    QCOMPARE(busMethod("sCommand(QVariant)").methodType(), QMetaMethod::Signal);
    QCOMPARE(busMethod("setCommand(QVariant)").methodType(), QMetaMethod::Slot);
}

void TestCommandBus::everyCommand_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("sender");
    QTest::addColumn<QByteArray>("signal");
    // The row name contains the signature as well as the id, because ids 0 and 1 alone would give
    // three rows the same name.
    for (const CommandRow& row : commandRows())
        QTest::addRow("%d %s", row.id, row.sender) << row.id << QByteArray(row.sender)
                                                   << QByteArray(row.signal);
}

void TestCommandBus::everyCommand()
{
    QFETCH(int, id);
    QFETCH(QByteArray, sender);
    QFETCH(QByteArray, signal);

    // The row is checked against the class before anything is called, so an error in the table is
    // reported as such and not as a failed send.
    const QMetaMethod senderMethod = busMethod(sender);
    QVERIFY2(senderMethod.isValid(), sender.constData());
    QCOMPARE(senderMethod.methodType(), QMetaMethod::Slot);
    QCOMPARE(senderMethod.access(), QMetaMethod::Public);
    const QMetaMethod signalMethod = busMethod(signal);
    QVERIFY2(signalMethod.isValid(), signal.constData());
    QCOMPARE(signalMethod.methodType(), QMetaMethod::Signal);
    const QList<QByteArray> senderTypes = senderMethod.parameterTypes();
    const QList<QByteArray> signalTypes = signalMethod.parameterTypes();

    // The second pass repeats the send with other values, so a constant or a default that happened
    // to match in the first pass is found. Both buses and their spies are created anew, so the
    // counts start at zero each time.
    for (int set = 0; set < 2; ++set) {
        tarvCommand a(false, false);
        tarvCommand b(false, false);
        join(a, b);
        BusSpies spiesA(&a);
        BusSpies spiesB(&b);

        QVariantList args;
        for (int i = 0; i < senderTypes.size(); ++i)
            args << argumentValue(senderTypes.at(i), i, set);
        // Both buses live in this thread, so the packing in a, the transfer and the decoding in b
        // are finished when this call returns. No event loop is needed before the checks.
        QVERIFY(invoke(a, senderMethod, args));

        // The message: the id as an int, then every argument packed by type.
        QVariantList expected{QVariant(id)};
        bool flag = false;
        // open(), close(), start() and stop() take no argument, yet their message carries a flag.
        // It follows from the row's signal: "sClose()" is neither withFlag nor onTrue, so flag
        // stays false and the expected message is [0, false]. For the form with a bool the flag is
        // the argument itself.
        if (id == 0 || id == 1) {
            const TwoWay& w = twoWay[id];
            if (signal == w.withFlag)
                flag = args.at(0).toBool();
            else
                flag = signal == w.onTrue;
            expected << QVariant(flag);
        } else {
            for (int i = 0; i < args.size(); ++i) {
                const QByteArray& type = senderTypes.at(i);
                const QVariant& v = args.at(i);
                if (id == 106)  // the fan flag travels as a uint
                    expected << QVariant(v.toBool() ? 1u : 0u);
                else if (type == "void*")
                    expected << addressOf(v.value<void*>());
                else if (type == "CwKeyControlAbstract*")
                    expected << addressOf(v.value<CwKeyControlAbstract*>());
                else if (type == "QList<int>") {
                    // A typed list travels as a nested list of variants. For rxEqualizer with set
                    // 0 the whole message is [49, 4000000000, [-3, 0, 4, 1001]].
                    QVariantList nested;
                    for (int x : v.value<QList<int>>())
                        nested << QVariant(x);
                    expected << QVariant(nested);
                } else if (type == "QList<void*>") {
                    QVariantList nested;
                    for (void* p : v.value<QList<void*>>())
                        nested << addressOf(p);
                    // The list has to be wrapped in a QVariant. Appending it directly would add
                    // its elements one by one to the message and lose the nesting.
                    expected << QVariant(nested);
                } else
                    expected << v;  // uint, int, bool, double, qulonglong as themselves
            }
        }
        QCOMPARE(spiesA.commands().count(), 1);
        const QVariant message = spiesA.commands().at(0).at(0);
        QVERIFY2(sameTyped(message, QVariant(expected)),
                 qPrintable(describe(message) + " != " + describe(expected)));

        // The sending bus decodes nothing, and the receiving one sends nothing back.
        QVERIFY2(spiesA.typedEmissions().isEmpty(),
                 qPrintable(QString::fromLatin1(spiesA.typedEmissions().keys().join(' '))));
        QCOMPARE(spiesB.commands().count(), 0);

        // The receiving bus: the typed signal(s), once, with the values.
        QMap<QByteArray, QVariantList> want;
        if (id == 0 || id == 1) {
            const TwoWay& w = twoWay[id];
            // One message leads to two entries here, for example "sStart(bool)" with false and
            // "sStop()" with no values.
            want.insert(w.withFlag, {QVariant(flag)});
            want.insert(flag ? w.onTrue : w.onFalse, {});
            // Ties the row to the outcome: the signal named in the table must be one of the two
            // that are expected for this flag.
            QVERIFY(want.contains(signal));
        } else {
            QVariantList values;
            for (int i = 0; i < args.size(); ++i) {
                // The typed values equal the sent ones except where the signal declares another
                // type. The conversion is written out for the two pairs in use, and any other pair
                // fails the test, so a changed signature does not go unnoticed.
                const QByteArray& from = senderTypes.at(i);
                const QByteArray& to = signalTypes.at(i);
                if (from == to)
                    values << args.at(i);
                else if (from == "int" && to == "double")
                    values << QVariant(double(args.at(i).toInt()));
                else if (from == "int" && to == "uint")
                    values << QVariant(uint(args.at(i).toInt()));
                else
                    QFAIL(qPrintable("no conversion from " + from + " to " + to));
            }
            want.insert(signal, values);
        }
        QMap<QByteArray, int> wantCounts;
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            wantCounts.insert(it.key(), 1);
        // The complete maps are compared, so a missing signal, an additional one and a repeated
        // one are all failures.
        QCOMPARE(spiesB.typedEmissions(), wantCounts);
        for (auto it = want.cbegin(); it != want.cend(); ++it) {
            const QVariantList got = spiesB.spy(it.key()).at(0);
            QVERIFY2(sameTyped(got, it.value()),
                     qPrintable(it.key() + ": " + describe(got) + " != " + describe(it.value())));
        }
    }
}

void TestCommandBus::twoWayDecoding_data()
{
    QTest::addColumn<QVariantList>("message");
    QTest::addColumn<QStringList>("emitted");
    QTest::newRow("[0, true]") << QVariantList{0, true}
                               << QStringList{"sOpen(bool)=true", "sOpen()"};
    QTest::newRow("[0, false]") << QVariantList{0, false}
                                << QStringList{"sOpen(bool)=false", "sClose()"};
    QTest::newRow("[1, true]") << QVariantList{1, true}
                               << QStringList{"sStart(bool)=true", "sStart()"};
    QTest::newRow("[1, false]") << QVariantList{1, false}
                                << QStringList{"sStart(bool)=false", "sStop()"};
    // The senders pack a real bool, but the decoder also accepts numbers in its place. This row
    // and the next one feed it an int and a uint.
    QTest::newRow("[0, 2] non-zero is true") << QVariantList{0, 2}
                                             << QStringList{"sOpen(bool)=true", "sOpen()"};
    QTest::newRow("[1, 0u]") << QVariantList{1, 0u}
                             << QStringList{"sStart(bool)=false", "sStop()"};
}

void TestCommandBus::twoWayDecoding()
{
    QFETCH(QVariantList, message);
    QFETCH(QStringList, emitted);

    tarvCommand bus(false, false);
    // Separate spies cannot show which of two signals came first. The handlers below therefore
    // write into one shared list, and its sequence is compared with the expected one.
    QStringList order;
    // Returns a handler that keeps the signal's name by value and the list by reference, so that
    // one helper serves both flagged signals. The text it adds has the same form as in the data
    // rows, such as "sOpen(bool)=true".
    auto flagged = [&order](const char* name) {
        return [&order, name](bool b) { order << QString("%1=%2").arg(name, b ? "true" : "false"); };
    };
    auto plain = [&order](const char* name) { return [&order, name] { order << name; }; };
    // sOpen and sStart are overloaded, so the wanted version has to be selected explicitly before
    // its address can be taken.
    connect(&bus, QOverload<bool>::of(&tarvCommand::sOpen), this, flagged("sOpen(bool)"));
    connect(&bus, QOverload<>::of(&tarvCommand::sOpen), this, plain("sOpen()"));
    connect(&bus, &tarvCommand::sClose, this, plain("sClose()"));
    connect(&bus, QOverload<bool>::of(&tarvCommand::sStart), this, flagged("sStart(bool)"));
    connect(&bus, QOverload<>::of(&tarvCommand::sStart), this, plain("sStart()"));
    connect(&bus, &tarvCommand::sStop, this, plain("sStop()"));
    BusSpies spies(&bus);

    bus.setCommand(QVariant(message));
    QCOMPARE(order, emitted);
    QCOMPARE(spies.typedEmissions().size(), 2);
    QCOMPARE(spies.commands().count(), 0);
}

void TestCommandBus::fixedFlagSenders_data()
{
    QTest::addColumn<QByteArray>("fixed");
    QTest::addColumn<QByteArray>("flagged");
    QTest::addColumn<bool>("flag");
    QTest::newRow("open()") << QByteArray("open()") << QByteArray("open(bool)") << true;
    QTest::newRow("close()") << QByteArray("close()") << QByteArray("open(bool)") << false;
    QTest::newRow("start()") << QByteArray("start()") << QByteArray("start(bool)") << true;
    QTest::newRow("stop()") << QByteArray("stop()") << QByteArray("start(bool)") << false;
}

void TestCommandBus::fixedFlagSenders()
{
    QFETCH(QByteArray, fixed);
    QFETCH(QByteArray, flagged);
    QFETCH(bool, flag);

    tarvCommand bus(false, false);
    QSignalSpy sent(&bus, &tarvCommand::sCommand);
    // The sender without arguments and the one with the flag are called on the same bus, and the
    // two recorded messages are then compared with each other.
    QVERIFY(invoke(bus, busMethod(fixed), {}));
    QVERIFY(invoke(bus, busMethod(flagged), {QVariant(flag)}));
    QCOMPARE(sent.count(), 2);
    const QVariant first = sent.at(0).at(0);
    QVERIFY2(sameTyped(first, sent.at(1).at(0)),
             qPrintable(describe(first) + " != " + describe(sent.at(1).at(0))));
    // Equality alone would also hold if both messages were wrong in the same way. The size, the
    // element type and the value are therefore checked against the row as well.
    QCOMPARE(first.toList().size(), 2);
    QCOMPARE(first.toList().at(1).userType(), int(QMetaType::Bool));
    QCOMPARE(first.toList().at(1).toBool(), flag);
}

void TestCommandBus::decodingRules_data()
{
    QTest::addColumn<QVariantList>("message");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("values");

    QTest::newRow("68: 7 reads as true")
        << QVariantList{68, 0u, 7} << QByteArray("sTxMon(uint,bool)") << QVariantList{0u, true};
    QTest::newRow("68: 0 reads as false")
        << QVariantList{68, 0u, 0} << QByteArray("sTxMon(uint,bool)") << QVariantList{0u, false};
    // QVariant::toBool() would turn this text into true, whereas toInt() fails on it and yields 0.
    // The row thus tells the two ways of reading a flag apart.
    QTest::newRow("68: read as an int, so the text \"true\" is 0")
        << QVariantList{68, 1u, QStringLiteral("true")} << QByteArray("sTxMon(uint,bool)")
        << QVariantList{1u, false};
    QTest::newRow("33: int emitted as double")
        << QVariantList{33, 2u, -30} << QByteArray("sRxNB1Level(uint,double)")
        << QVariantList{2u, -30.0};
    // The bits of the int are kept: -1 becomes 4294967295, which is 2^32 - 1, and is not clamped
    // to 0.
    QTest::newRow("85: -1 as uint bits")
        << QVariantList{85, -1} << QByteArray("sCwPitch(uint)") << QVariantList{4294967295u};
    QTest::newRow("84: int to uint")
        << QVariantList{84, 250} << QByteArray("sCwBreakInValue(uint)") << QVariantList{250u};
    QTest::newRow("14: frequency as qulonglong")
        << QVariantList{14, true, ulongLong(7100000), 2u}
        << QByteArray("sBandScope(bool,qulonglong,uint)")
        << QVariantList{true, ulongLong(7100000), 2u};
    // 0x2540BE400 is 10000000000. Cut to 32 bits it would arrive as 1410065408.
    QTest::newRow("14: frequency above 32 bits")
        << QVariantList{14, false, ulongLong(0x2540BE400ull), 8u}
        << QByteArray("sBandScope(bool,qulonglong,uint)")
        << QVariantList{false, ulongLong(0x2540BE400ull), 8u};
    QTest::newRow("106: uint 1 is true")
        << QVariantList{106, 1u} << QByteArray("sSensorFan(bool)") << QVariantList{true};
    QTest::newRow("106: uint 0 is false")
        << QVariantList{106, 0u} << QByteArray("sSensorFan(bool)") << QVariantList{false};
    QTest::newRow("19: int -1 for a uint, bit for bit")
        << QVariantList{19, -1, 1u, 7.1e6} << QByteArray("sRxVfo(uint,uint,double)")
        << QVariantList{4294967295u, 1u, 7.1e6};
    // A bad element does not make the decoder drop the message. The signal is still emitted, with
    // 0 in that place and the other values intact.
    QTest::newRow("19: an element that does not convert reads as 0")
        << QVariantList{19, QStringLiteral("x"), 1u, 7.1e6}
        << QByteArray("sRxVfo(uint,uint,double)") << QVariantList{0u, 1u, 7.1e6};
    // 3000000000 lies above 2147483647, the largest int, so a decoder that converted through int
    // with a range check would fail here.
    QTest::newRow("6: uint above the int range")
        << QVariantList{6, 4294967295u, 3000000000u, true} << QByteArray("sTrxMode(uint,uint,bool)")
        << QVariantList{4294967295u, 3000000000u, true};
    QTest::newRow("59: xit enable")
        << QVariantList{59, 1u, 0u, true} << QByteArray("sRxXitEnable(uint,uint,bool)")
        << QVariantList{1u, 0u, true};
    QTest::newRow("58: xit reset")
        << QVariantList{58, 1u, 0u} << QByteArray("sRxXitReset(uint,uint)") << QVariantList{1u, 0u};
    QTest::newRow("166: tarv start")
        << QVariantList{166, 0u, true} << QByteArray("sTarvStart(uint,bool)")
        << QVariantList{0u, true};
    QTest::newRow("118: no arguments")
        << QVariantList{118} << QByteArray("sPanelPreampUp()") << QVariantList{};
    QTest::newRow("49: list of ints")
        << QVariantList{49, 0u, QVariantList{-3, 0, 4}} << QByteArray("sRxEqualizer(uint,QList<int>)")
        << QVariantList{0u, QVariant::fromValue(QList<int>{-3, 0, 4})};
    QTest::newRow("49: empty nested list")
        << QVariantList{49, 0u, QVariantList{}} << QByteArray("sRxEqualizer(uint,QList<int>)")
        << QVariantList{0u, QVariant::fromValue(QList<int>{})};
    QTest::newRow("78: a number where the list belongs gives an empty list")
        << QVariantList{78, 1u, 5} << QByteArray("sTxEqualizer(uint,QList<int>)")
        << QVariantList{1u, QVariant::fromValue(QList<int>{})};
    QTest::newRow("48: the bool overload")
        << QVariantList{48, 0u, true} << QByteArray("sRxEqualizer(uint,bool)")
        << QVariantList{0u, true};
    QTest::newRow("177: addresses in order")
        << QVariantList{177, QVariantList{addressOf(fakeAddress(0x30)), addressOf(fakeAddress(0x10)),
                                          addressOf(fakeAddress(0x20))}}
        << QByteArray("sLineOutBuffers(QList<void*>)")
        << QVariantList{QVariant::fromValue(
               QList<void*>{fakeAddress(0x30), fakeAddress(0x10), fakeAddress(0x20)})};
    // The senders pack an address as an unsigned number; here the same bits come as a signed one
    // and must give the same pointer.
    QTest::newRow("97: address as signed 64-bit")
        << QVariantList{97, qlonglong(reinterpret_cast<quintptr>(fakeAddress(0x50)))}
        << QByteArray("sScRingBuffer(void*)")
        << QVariantList{QVariant::fromValue(fakeAddress(0x50))};
    // An int 0 is accepted as an address and gives a null pointer. The signal is emitted with it,
    // so handlers have to expect null.
    QTest::newRow("184: null pointer")
        << QVariantList{184, 0} << QByteArray("sCWKeyObject(CwKeyControlAbstract*)")
        << QVariantList{QVariant::fromValue<CwKeyControlAbstract*>(nullptr)};
}

void TestCommandBus::decodingRules()
{
    QFETCH(QVariantList, message);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, values);

    tarvCommand bus(false, false);
    BusSpies spies(&bus);
    bus.setCommand(QVariant(message));
    // One message must lead to exactly one typed signal, so the expected map has a single entry.
    // The comparison below is strict about types, so a value that arrives as an int where a uint
    // is declared fails.
    QCOMPARE(spies.typedEmissions(), (QMap<QByteArray, int>{{signal, 1}}));
    const QVariantList got = spies.spy(signal).at(0);
    QVERIFY2(sameTyped(got, values), qPrintable(describe(got) + " != " + describe(values)));
    QCOMPARE(spies.commands().count(), 0);
}

void TestCommandBus::ignoredMessages_data()
{
    QTest::addColumn<QVariant>("message");
    // The unassigned id is sent with and without further elements, to show that it is ignored for
    // its number and not for its length.
    QTest::newRow("[53, 1, 2] unassigned") << QVariant(QVariantList{53, 1, 2});
    QTest::newRow("[53]") << QVariant(QVariantList{53});
    QTest::newRow("[190] past the last id") << QVariant(QVariantList{190});
    QTest::newRow("[190, 1, 2, 3]") << QVariant(QVariantList{190, 1, 2, 3});
    QTest::newRow("[-1]") << QVariant(QVariantList{-1});
    QTest::newRow("[-1, true]") << QVariant(QVariantList{-1, true});
    QTest::newRow("an int") << QVariant(5);
    // The contents would make a complete message for command 19 if the elements were read one by
    // one. It is ignored because a QStringList is not a QVariantList, even though QVariant could
    // convert one into the other.
    QTest::newRow("a string list") << QVariant(QStringList{"19", "0", "1", "7000000"});
    QTest::newRow("a string") << QVariant(QStringLiteral("0"));
    QTest::newRow("an empty list") << QVariant(QVariantList{});
    QTest::newRow("an invalid variant") << QVariant();
}

void TestCommandBus::ignoredMessages()
{
    QFETCH(QVariant, message);
    tarvCommand bus(false, false);
    // Starts from a key that is not null, so that a message that wrongly cleared or replaced it
    // would show in the last check.
    bus.setCwKeyControl(&m_keys[0]);
    BusSpies spies(&bus);
    bus.setCommand(message);
    QVERIFY(spies.typedEmissions().isEmpty());
    QCOMPARE(spies.commands().count(), 0);
    QCOMPARE(bus.cwKeyControl(), static_cast<CwKeyControlAbstract*>(&m_keys[0]));
}

void TestCommandBus::shortMessagesIgnored_data()
{
    // One element short of what the command reads: nothing is read past the
    // end of the list and nothing is emitted.
    QTest::addColumn<QVariantList>("message");
    QTest::newRow("[0]") << QVariantList{0};
    QTest::newRow("[1]") << QVariantList{1};
    QTest::newRow("[2]") << QVariantList{2};
    QTest::newRow("[19, 1, 0]") << QVariantList{19, 1u, 0u};
    QTest::newRow("[28, 0, 0, 100.0]") << QVariantList{28, 0u, 0u, 100.0};
    QTest::newRow("[33, 1]") << QVariantList{33, 1u};
    QTest::newRow("[49, 0]") << QVariantList{49, 0u};
    QTest::newRow("[68, 0]") << QVariantList{68, 0u};
    QTest::newRow("[94, 0, 1, true]") << QVariantList{94, 0u, 1u, true};
    QTest::newRow("[97]") << QVariantList{97};
    QTest::newRow("[100, 0, 0, 1.0]") << QVariantList{100, 0u, 0u, 1.0};
    QTest::newRow("[106]") << QVariantList{106};
    QTest::newRow("[177]") << QVariantList{177};
    QTest::newRow("[184]") << QVariantList{184};
    // Text that is no number converts to id 0, so this counts as an open command without its flag.
    // With the element added further down it becomes a complete one and is decoded.
    QTest::newRow("[\"x\"]: id 0, short") << QVariantList{QStringLiteral("x")};
}

void TestCommandBus::shortMessagesIgnored()
{
    QFETCH(QVariantList, message);
    tarvCommand bus(false, false);
    bus.setCwKeyControl(&m_keys[1]);
    BusSpies spies(&bus);
    bus.setCommand(QVariant(message));
    QVERIFY(spies.typedEmissions().isEmpty());
    // Matters most for the row [184]: a key message without its address must leave the stored key
    // alone and not set it to null.
    QCOMPARE(bus.cwKeyControl(), static_cast<CwKeyControlAbstract*>(&m_keys[1]));

    // The same message with the missing element is decoded.
    message << QVariant(1u);
    // The appended 1u need not have the type that the command expects. It reads as true for a
    // flag, and as an empty list where a list belongs; only the number of signals is checked
    // afterwards.
    bus.setCommand(QVariant(message));
    // Ids 0 and 1 are decoded into two signals, other ids into one. The text "x" converts to 0
    // here just as it does in the bus, so that row expects two.
    QCOMPARE(spies.typedEmissions().size(), message.at(0).toInt() <= 1 ? 2 : 1);
}

// Pins down an order that differs between the two sides. The sending bus stores the key before it
// emits the message; the receiving bus emits sCWKeyObject first and stores the key afterwards, so
// a handler can still reach the previous key through cwKeyControl() while the new one is its
// argument.
void TestCommandBus::cwKeyStoredAfterEmit()
{
    CwKeyControlAbstract* const oldKey = &m_keys[0];
    CwKeyControlAbstract* const newKey = &m_keys[1];
    tarvCommand a(false, false);
    tarvCommand b(false, false);
    QCOMPARE(a.cwKeyControl(), static_cast<CwKeyControlAbstract*>(nullptr));
    join(a, b);
    b.setCwKeyControl(oldKey);

    CwKeyControlAbstract* keptWhenSent = nullptr;
    // Reads the key of the sending bus during the emission, which is the only moment at which
    // storing before and storing after the send can be told apart.
    connect(&a, &tarvCommand::sCommand, this, [&] { keptWhenSent = a.cwKeyControl(); });
    QList<CwKeyControlAbstract*> emitted, seenInHandler;
    // Records both the argument and the key that the bus still holds while the handler runs; the
    // checks below compare the two lists.
    connect(&b, &tarvCommand::sCWKeyObject, this, [&](CwKeyControlAbstract* p) {
        emitted << p;
        seenInHandler << b.cwKeyControl();
    });

    a.setCWKeyObject(newKey);
    QCOMPARE(keptWhenSent, newKey);  // stored before it was sent
    QCOMPARE(a.cwKeyControl(), newKey);
    QCOMPARE(emitted, QList<CwKeyControlAbstract*>{newKey});
    QCOMPARE(seenInHandler, QList<CwKeyControlAbstract*>{oldKey});
    QCOMPARE(b.cwKeyControl(), newKey);

    // [184, 0] clears it, again after the emission.
    b.setCommand(QVariant(QVariantList{184, 0}));
    // In this second emission the argument is null and the handler still sees newKey, so the order
    // also holds when a key is cleared.
    QCOMPARE(emitted.size(), 2);
    QCOMPARE(emitted.at(1), static_cast<CwKeyControlAbstract*>(nullptr));
    QCOMPARE(seenInHandler.at(1), newKey);
    QCOMPARE(b.cwKeyControl(), static_cast<CwKeyControlAbstract*>(nullptr));
    // The message was given to b directly. The decoder does not pass it on, so the other bus keeps
    // its key.
    QCOMPARE(a.cwKeyControl(), newKey);
}

void TestCommandBus::cwKeyObjectOnUnjoinedBus()
{
    CwKeyControlAbstract* const key = &m_keys[0];
    tarvCommand bus(true, true);
    BusSpies spies(&bus);

    // The plain setter changes the local key only, whereas setCWKeyObject() below stores the key
    // and also announces it. Confusing the two would either send an unwanted message or leave the
    // other bus with an old key.
    bus.setCwKeyControl(&m_keys[1]);
    QCOMPARE(bus.cwKeyControl(), static_cast<CwKeyControlAbstract*>(&m_keys[1]));
    QCOMPARE(spies.commands().count(), 0);  // setting the key sends nothing

    bus.setCWKeyObject(key);
    // The sender stores the key by itself; no partner has to send anything back for that.
    QCOMPARE(bus.cwKeyControl(), key);
    QCOMPARE(spies.commands().count(), 1);
    const QVariantList expected{184, addressOf(key)};
    QVERIFY2(sameTyped(spies.commands().at(0).at(0), QVariant(expected)),
             qPrintable(describe(spies.commands().at(0).at(0))));
    QVERIFY(spies.typedEmissions().isEmpty());
}

void TestCommandBus::senderFromAnotherThread()
{
    tarvCommand a(false, false);
    tarvCommand b(false, false);
    join(a, b);

    // These variables are written from handlers that may run in the worker thread. The test reads
    // them after wait() has returned or after its own event loop has called the handlers, so a
    // write is finished before it is read.
    QThread* sentIn = nullptr;
    // A direct connection makes the handler run wherever the signal is emitted, so it reports the
    // emitting thread. With the default type it would be queued to a's thread and report that one
    // instead.
    connect(&a, &tarvCommand::sCommand, &a, [&] { sentIn = QThread::currentThread(); },
            Qt::DirectConnection);
    QThread* vfoDecodedIn = nullptr;
    QVariantList vfo;
    connect(&b, &tarvCommand::sRxVfo, &b,
            [&](uint receiver, uint channel, double value) {
                vfoDecodedIn = QThread::currentThread();
                vfo << receiver << channel << value;
            },
            Qt::DirectConnection);
    QThread* keyDecodedIn = nullptr;
    connect(&b, &tarvCommand::sCWKeyObject, &b,
            [&] { keyDecodedIn = QThread::currentThread(); }, Qt::DirectConnection);

    CwKeyControlAbstract* const key = &m_keys[1];
    CwKeyControlAbstract* keyInWorker = nullptr;
    // Both senders are called on a bus that belongs to the main thread. They run entirely in the
    // worker, including the storing of the key, which is why keyInWorker already holds the new key
    // there.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        a.rxVfo(1, 0, 7074000.0);
        a.setCWKeyObject(key);
        keyInWorker = a.cwKeyControl();
    }));
    worker->start();
    // wait() blocks this thread without running its event loop. The queued messages therefore stay
    // pending, and the checks that nothing is decoded yet do not depend on timing.
    QVERIFY(worker->wait(10000));
    QCOMPARE(sentIn, worker.get());
    QCOMPARE(keyInWorker, key);
    // Queued to the receiving bus's thread: nothing is decoded yet.
    QVERIFY(vfo.isEmpty());
    QCOMPARE(b.cwKeyControl(), static_cast<CwKeyControlAbstract*>(nullptr));

    // QTRY_VERIFY runs the event loop while it waits, and this delivers the queued calls to b in
    // its own thread.
    QTRY_VERIFY(!vfo.isEmpty());
    QCOMPARE(vfoDecodedIn, QThread::currentThread());
    // The literals 1 and 0 became uint through the sender's parameters, so the decoded values are
    // compared with uint values.
    QVERIFY(sameTyped(vfo, QVariantList{1u, 0u, 7074000.0}));
    QTRY_COMPARE(b.cwKeyControl(), key);
    QCOMPARE(keyDecodedIn, QThread::currentThread());
    QCOMPARE(a.cwKeyControl(), key);
}

// The meter senders fill messages of their thread in place. Every message
// still carries its own values, whoever keeps one and however the sends
// nest: a listener that sends the same command again before the first
// emission returns (a receiver window hands the device's reading on), three
// levels deep, a spy that keeps every message, and a message queued from
// another thread while this one sends.
void TestCommandBus::meterMessagesKeptApart_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("sender");
    QTest::addColumn<QByteArray>("signal");
    QTest::addRow("meterDbm") << 99 << QByteArray("meterDbm(uint,uint,double)")
                              << QByteArray("sMeterDbm(uint,uint,double)");
    QTest::addRow("meterAdc") << 100 << QByteArray("meterAdc(uint,uint,double,double)")
                              << QByteArray("sMeterAdc(uint,uint,double,double)");
    QTest::addRow("meterPower") << 101 << QByteArray("meterPower(uint,uint,double)")
                                << QByteArray("sMeterPower(uint,uint,double)");
    QTest::addRow("meterSwr") << 102 << QByteArray("meterSwr(uint,uint,double)")
                              << QByteArray("sMeterSwr(uint,uint,double)");
    QTest::addRow("meterMic") << 103 << QByteArray("meterMic(uint,uint,double)")
                              << QByteArray("sMeterMic(uint,uint,double)");
}

void TestCommandBus::meterMessagesKeptApart()
{
    QFETCH(int, id);
    QFETCH(QByteArray, sender);
    QFETCH(QByteArray, signal);
    const QMetaMethod senderMethod = busMethod(sender);
    QVERIFY2(senderMethod.isValid(), sender.constData());
    // The meter senders start with two uint parameters and the rest are doubles: two for meterAdc,
    // one for the others.
    const int doubles = senderMethod.parameterCount() - 2;

    // The arguments of send k, and the message and typed values they make.
    const auto args = [&](int k) {
        // Different k give different doubles, so a mixed-up message can be traced to its send. For
        // k = 3 the values are 1, 0 and -70.0, and meterAdc adds -69.75.
        QVariantList a{QVariant(uint(k % 2)), QVariant(uint(k % 3))};
        for (int d = 0; d < doubles; ++d)
            a << QVariant(-100.0 + 10.0 * k + 0.25 * d);
        return a;
    };
    const auto message = [&](int k) { return QVariantList{QVariant(id)} + args(k); };

    tarvCommand a(false, false);
    tarvCommand b(false, false);
    join(a, b);
    // Sends 1 and 2 are made by a listener of sends 0 and 1: the joined bus
    // reads each one before the listener runs, the spy connected after it
    // sees each one only when the sends made from it have returned.
    int depth = 0;
    // The place of this connection matters. It comes after join(), so b has decoded a message
    // before the nested send starts, and before the spy below, so the spy records a message only
    // after the nested sends have returned. Connections are served in the order in which they were
    // made.
    connect(&a, &tarvCommand::sCommand, &a,
            [&](const QVariant&) {
                // The limit ends the recursion: send 0 triggers send 1, which triggers send 2, and
                // the listener does nothing in the third call.
                if (depth < 2) {
                    ++depth;
                    QVERIFY(invoke(a, senderMethod, args(depth)));
                }
            },
            Qt::DirectConnection);
    QSignalSpy commands(&a, &tarvCommand::sCommand);
    QSignalSpy typed(&b, busMethod(signal));
    QVERIFY(invoke(a, senderMethod, args(0)));
    QCOMPARE(depth, 2);
    QCOMPARE(commands.count(), 3);
    QCOMPARE(typed.count(), 3);
    for (int k = 0; k < 3; ++k) {
        const QVariant got = commands.at(k).at(0);
        // The spy on a holds the sends in the order 2, 1, 0, because the innermost emission
        // reaches it first, while b has decoded them as 0, 1, 2. If a nested send reused the outer
        // message's storage, entries 1 and 2 would show values of a later send.
        QVERIFY2(sameTyped(got, QVariant(message(2 - k))),
                 qPrintable(QString::number(k) + ": " + describe(got) + " != " + describe(message(2 - k))));
        QVERIFY2(sameTyped(typed.at(k), args(k)), qPrintable(describe(typed.at(k))));
    }

    // Further sends leave the kept messages as they were.
    depth = 2;
    for (int k = 3; k < 6; ++k)
        QVERIFY(invoke(a, senderMethod, args(k)));
    QCOMPARE(commands.count(), 6);
    for (int k = 0; k < 6; ++k) {
        // The first three entries are reversed by the nesting, the later ones are in order: k = 0,
        // 1, 2 map to sends 2, 1, 0, and k = 3, 4, 5 to themselves. The old entries are checked
        // again to show that the new sends did not overwrite them.
        const int sent = k < 3 ? 2 - k : k;
        QVERIFY2(sameTyped(commands.at(k).at(0), QVariant(message(sent))),
                 qPrintable(QString::number(k) + ": " + describe(commands.at(k).at(0))));
        QVERIFY2(sameTyped(typed.at(k), args(k)), qPrintable(describe(typed.at(k))));
    }

    // Queued, a message waits while the same thread (and another one) sends
    // the command again; then it is read with the values it was sent with.
    tarvCommand c(false, false);
    // The connection is queued explicitly, so a message from c waits for the event loop even when
    // it is sent from b's own thread, as send 8 is.
    QObject::connect(&c, &tarvCommand::sCommand, &b, &tarvCommand::setCommand, Qt::QueuedConnection);
    bool sentInWorker = false;
    std::unique_ptr<QThread> worker(QThread::create([&] { sentInWorker = invoke(c, senderMethod, args(7)); }));
    worker->start();
    // Waiting here fixes the order of the two queued messages: send 7 is posted before send 8 is
    // made.
    QVERIFY(worker->wait(10000));
    QVERIFY(sentInWorker);
    QVERIFY(invoke(c, senderMethod, args(8)));
    // Bus a is connected to b directly, so sends 9 and 10 are decoded at once and overtake 7 and
    // 8, which are still in the queue. That gives 6 + 2 = 8 typed signals, with 9 and 10 at the
    // indexes 6 and 7.
    QVERIFY(invoke(a, senderMethod, args(9)));
    QVERIFY(invoke(a, senderMethod, args(10)));
    QCOMPARE(typed.count(), 8);
    QVERIFY(sameTyped(typed.at(6), args(9)));
    QVERIFY(sameTyped(typed.at(7), args(10)));
    // Running the event loop now delivers the two waiting messages. They must carry the values of
    // sends 7 and 8, although the same command was sent again in the meantime.
    QTRY_COMPARE(typed.count(), 10);
    QVERIFY2(sameTyped(typed.at(8), args(7)), qPrintable(describe(typed.at(8))));
    QVERIFY2(sameTyped(typed.at(9), args(8)), qPrintable(describe(typed.at(9))));
}

void TestCommandBus::queuedListsAndPointers()
{
    // Senders and signals that carry lists and the key pointer can be used
    // by name through queued connections: creating a bus registers their
    // argument types. (This runs first, before anything else in this test
    // touches those types.)
    tarvCommand a(false, false);
    tarvCommand b(false, false);
    join(a, b);
    QueuedReceiver receiver;
    // A queued connection made by name has to copy the arguments, so Qt looks up their types when
    // connecting and refuses if one is not registered. The returned value is therefore the first
    // part of what this test checks.
    QVERIFY(connect(&b, SIGNAL(sRxEqualizer(uint,QList<int>)), &receiver,
                    SLOT(equalizer(uint,QList<int>)), Qt::QueuedConnection));
    QVERIFY(connect(&b, SIGNAL(sLineOutBuffers(QList<void*>)), &receiver,
                    SLOT(buffers(QList<void*>)), Qt::QueuedConnection));
    QVERIFY(connect(&b, SIGNAL(sCWKeyObject(CwKeyControlAbstract*)), &receiver,
                    SLOT(key(CwKeyControlAbstract*)), Qt::QueuedConnection));

    const QList<int> values{-12, 0, 7};
    const QList<void*> list{fakeAddress(0x100), fakeAddress(0x200)};
    CwKeyControlAbstract* const p = &m_keys[0];
    // Each call passes through the event loop twice: once to reach the slot of a and once more
    // from the signal of b to the receiver. The step from a to b in between is direct. The type
    // name given to Q_ARG must be known to Qt, or invokeMethod() returns false.
    QVERIFY(QMetaObject::invokeMethod(&a, "rxEqualizer", Qt::QueuedConnection, Q_ARG(uint, 2u),
                                      Q_ARG(QList<int>, values)));
    QVERIFY(QMetaObject::invokeMethod(&a, "lineOutBuffers", Qt::QueuedConnection,
                                      Q_ARG(QList<void*>, list)));
    QVERIFY(QMetaObject::invokeMethod(&a, "setCWKeyObject", Qt::QueuedConnection,
                                      Q_ARG(CwKeyControlAbstract*, p)));
    // Waits for all three deliveries together, since nothing arrives until the event loop runs.
    // Reading the fields earlier would show their initial values.
    QTRY_COMPARE(receiver.deliveries, 3);
    QCOMPARE(receiver.channel, 2u);
    QCOMPARE(receiver.values, values);
    QCOMPARE(receiver.list, list);
    QCOMPARE(receiver.p, p);
}

// Creates a QCoreApplication, which supplies the event loop for the queued calls without needing a
// display. The moc output included below is required because classes with Q_OBJECT are declared in
// this source file and not in a header.
QTEST_GUILESS_MAIN(TestCommandBus)
#include "tst_command_bus.moc"
