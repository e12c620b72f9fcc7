// The TS-480 command set: the dispatcher of one framed command, answered
// from the channel's state cache. Runs on the CAT thread with the state lock
// held (see Control::readBytes). A set changes the cache at once; what it
// asks of the program is handed on by the channel's timer on the GUI thread,
// the latest value of each setter (pendSet), and the transmitter at most once
// per TransmitIntervalMs (pendTransmit).

#include "Control.h"

#include "DeviceManagerAbstract.h"
#include "CwKeyControlAbstract.h"
#include "tarvCommand.h"

#include <QIODevice>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Turns one framed command into an answer or a change of state: doCmd() sorts out unknown codes
// first, then reads, then sets by their exact parameter length. Reads scale the cached fields to
// the protocol's ranges and pad them with digits(); sets scale back, cache the result and queue a
// closure that carries copies of its values, since it runs later on another thread. Frequency and
// mode sets are the exception: they only fill pending fields, and the cached value stays as it
// was. Codes are packed into a quint16, first letter in the low byte ("FA" is 0x4146), which lets
// them serve as case labels.
constexpr quint16 code(const char (&s)[3])
{
    return quint16(quint8(s[0]) | (quint8(s[1]) << 8));
}

// A number right-aligned into `width` zeros. A field holds no sign and no
// more digits than its width: a value outside it is given as the nearest
// one that fits (a parser reads garbage from "0000-120825").
QString digits(qint64 value, int width)
{
    qint64 largest = 1;
    // The second condition stops the power of ten before it overflows qint64, so a width above 18
    // is still limited to 18 nines.
    for (int i = 0; i < width && largest <= std::numeric_limits<qint64>::max() / 10; ++i)
        largest *= 10;
    // With a width of 3, 7 gives "007", -5 gives "000" and 1234 gives "999", so the answer keeps
    // its length whatever the cache holds.
    const QString s = QString::number(qBound<qint64>(0, value, largest - 1));
    return s.size() >= width ? s : QString(width - s.size(), QLatin1Char('0')) + s;
}

// Checked parse: false leaves everything as it is.
bool number(const QString& text, int* value)
{
    // On failure toInt() yields 0 and *value takes it, so the result has to be tested before the
    // value is used.
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

// Unchecked parse: what is not a number counts as 0.
int numberOr0(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}

// The monitor level's range in the program (its window's slider, percent)
// and in the protocol's field (000 to 009). A set and its read agree: a level
// set over the port reads back as the same step.
constexpr int kMonitorMax = 100;
constexpr int kMonitorSteps = 9;

// Rounds to the nearest step in integer arithmetic by adding half the divisor. Step 5 becomes
// level (500 + 4) / 9 = 56, and 56 comes back as (504 + 50) / 100 = 5.
int monitorToField(int level)
{
    return (qBound(0, level, kMonitorMax) * kMonitorSteps + kMonitorMax / 2) / kMonitorMax;
}

int monitorFromField(int step)
{
    return (qBound(0, step, kMonitorSteps) * kMonitorMax + kMonitorSteps / 2) / kMonitorSteps;
}

// Edges in Hz, indexed by the parameter of SH (00 to 13) and SL (00 to 11). Setting and reading
// share these tables, so an entry changed here changes both directions.
const int kWidths[14] = {1000, 1200, 1400, 1600, 1800, 2000, 2200, 2400, 2600, 2800, 3000, 3400, 4000, 5000};
const int kLowCuts[12] = {0, 50, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};

// First step of `ladder[0..count)` that `m` does not exceed, else `count`.
int ladderIndex(double m, const int* ladder, int count)
{
    // Readers pass one less than the table's size as `count`. A value beyond the last compared
    // step then yields the index of the last entry, which is still valid: with kWidths and 13,
    // 4000 gives 12 and 4500 gives 13.
    for (int i = 0; i < count; ++i) {
        if (m <= ladder[i])
            return i;
    }
    return count;
}

// Answers that do not depend on the state, used only for a command without a parameter. An empty
// result means that the code has no fixed answer, which known() and doCmd() both rely on.
QString fixedAnswer(quint16 c)
{
    switch (c) {
    case code("AC"): return QStringLiteral("AC000;");
    case code("BC"): return QStringLiteral("BC0;");
    case code("BY"): return QStringLiteral("BY00;");
    case code("CA"): return QStringLiteral("CA0;");
    case code("DL"): return QStringLiteral("DL000;");
    case code("FS"): return QStringLiteral("FS0;");
    case code("ID"): return QStringLiteral("ID020;");
    case code("IS"): return QStringLiteral("IS+0000;");
    case code("LK"): return QStringLiteral("LK00;");
    case code("LM"): return QStringLiteral("LM10000;");
    case code("MC"): return QStringLiteral("MC000;");
    case code("MF"): return QStringLiteral("MF0;");
    case code("PB"): return QStringLiteral("PB000;");
    case code("QR"): return QStringLiteral("QR00;");
    case code("RL"): return QStringLiteral("RL00;");
    case code("TN"): return QStringLiteral("TN00;");
    case code("TO"): return QStringLiteral("TO0;");
    case code("TS"): return QStringLiteral("TS0;");
    case code("VD"): return QStringLiteral("VD0000;");
    case code("VG"): return QStringLiteral("VG000;");
    // Recognised but refused: a plain "?;" is their fixed answer, and with a parameter they are
    // silently ignored because they have no set length.
    case code("AS"): case code("BD"): case code("BU"): case code("CH"): case code("DN"): case code("KY"):
    case code("OP"): case code("PL"): case code("QI"): case code("RM"): case code("RS"): case code("UP"):
        return QStringLiteral("?;");
    default: return QString();
    }
}

// Set lengths of the commands with a set form (0: read only or action).
int setLength(quint16 c)
{
    switch (c) {
    case code("FA"): case code("FB"): return 11;
    case code("MD"): case code("NB"): case code("NR"): case code("PA"): case code("AN"): case code("CT"):
    case code("RT"): case code("XT"): case code("FR"): case code("FT"): case code("PR"): case code("PS"):
    case code("TX"):
        return 1;
    case code("SH"): case code("SL"): case code("RA"): case code("CN"): return 2;
    case code("RG"): case code("MG"): case code("ML"): case code("NL"): case code("GT"): case code("PC"):
    case code("KS"):
        return 3;
    case code("FW"): case code("AG"): case code("SQ"): case code("SD"): return 4;
    case code("RU"): case code("RD"): return 5;
    default: return 0;
    }
}

// Codes that have neither a set length nor a fixed answer must be listed here, or doCmd() treats
// them as unknown.
bool known(quint16 c)
{
    if (setLength(c) > 0 || !fixedAnswer(c).isEmpty())
        return true;
    switch (c) {
    case code("IF"): case code("SM"): case code("RC"): case code("RX"): case code("VX"): case code("AI"):
    case code("EX"):
        return true;
    default: return false;
    }
}

} // namespace

// Reads m_vfoA, so the state lock must be held. Mode 5 depends on the band: 3 at 7.0 MHz, 7 at
// 14.2 MHz, with 9 MHz itself already giving 7.
quint32 Control::ModeToTs480(quint32 mode) const
{
    switch (mode) {
    case 0: case 1: case 2: return 5;
    case 3: return 1;
    case 4: return 2;
    case 5: return m_vfoA < 9000000.0 ? 3 : 7;
    case 6: case 9: return 4;
    case 7: return 6;
    case 8: return 9;
    default: return 0;
    }
}

// Not an exact inverse of ModeToTs480(): several modes share a digit, so mode 9 goes out as 4 and
// comes back as 6, and modes 1 and 2 come back as 0. Digits without a case become mode 0.
quint32 Control::ModeFromTs480(quint32 digit)
{
    switch (digit) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 5;
    case 4: return 6;
    case 5: return 0;
    case 6: return 7;
    case 7: return 5;
    case 8: return 0;
    case 9: return 8;
    default: return 0;
    }
}

// With m_txEnabled set the request goes to the key control, and nothing happens if there is none;
// otherwise only the receiver is muted or unmuted through the bus.
void Control::keyTransmit(bool state)
{
    if (m_txEnabled.load()) {
        if (CwKeyControlAbstract* keys = busKeys())
            keys->setTrx(m_channel, 2, state);
    } else {
        m_bus->rxMute(m_channel, 0, state);
    }
}

void Control::filterSet(quint16 c, const QString& p, QIODevice* port)
{
    Q_UNUSED(port)
    // A mode ordered by MD but not pushed yet is the mode these sets are for.
    const quint32 mode = m_pendingMode >= 0 ? quint32(qMin(m_pendingMode, 11)) : m_mode;
    // References into the cache: the branches below change the stored edges directly, and an edge
    // that a branch does not touch keeps its value for the queued call at the end.
    double& low = m_filterLow;
    double& high = m_filterHigh;
    int n = 0;
    if (c == code("SH")) {
        if (!number(p, &n))
            return;
        // These modes have a passband symmetric around 0, so one step moves both edges: SH01 gives
        // -3000 to 3000.
        if (mode <= 2) {
            static const double edges[4] = {2500, 3000, 4000, 5000};
            if (n >= 0 && n <= 3) {
                low = -edges[n];
                high = edges[n];
            }
        } else if (n >= 0 && n <= 13) {
            // In mode 3 the passband lies below 0, so the outer cut is the low edge with a
            // negative sign; in mode 4 it lies above 0 and the outer cut is the high edge. SH04
            // gives low = -1800 in mode 3 and high = 1800 in mode 4.
            if (mode == 3)
                low = -kWidths[n];
            else if (mode == 4)
                high = kWidths[n];
            else if (mode == 6 || mode == 7) {
                low = -kWidths[n];
                high = kWidths[n];
            }
        }
    } else if (c == code("SL")) {
        if (!number(p, &n))
            return;
        if (n >= 0 && n <= 11) {
            // The inner cut, next to 0, is the opposite edge from the one SH moves: SL04 gives low
            // = 300 in mode 4 and high = -300 in mode 3.
            if (mode == 4)
                low = kLowCuts[n];
            else if (mode == 3)
                high = -kLowCuts[n];
        }
    } else { // FW
        if (mode <= 4 || mode == 6) {
            int d = 0;
            // Only the last digit counts in these modes: 0, 1 and anything higher select 2000,
            // 2700 and 3000 Hz. FW0001 in mode 3 gives -2700 to 0.
            if (number(p.right(1), &d)) {
                const double w = d == 0 ? 2000.0 : d == 1 ? 2700.0 : 3000.0;
                if (mode == 3) {
                    low = -w;
                    high = 0.0;
                } else if (mode == 4) {
                    low = 0.0;
                    high = w;
                } else {
                    low = -w;
                    high = w;
                }
            }
        } else if (mode == 5 || mode == 9 || mode == 10) {
            int w = 0;
            // Here the parameter is the width in Hz itself: FW0500 gives -250 to 250 in mode 5,
            // and 0 to 500 in mode 10.
            if (number(p, &w)) {
                if (mode == 5) {
                    low = -w / 2.0;
                    high = w / 2.0;
                } else if (mode == 9) {
                    low = -w;
                    high = 0.0;
                } else {
                    low = 0.0;
                    high = w;
                }
            }
        }
    }
    // SH, SL and FW are queued under one code, and the closure carries both edges. An SL followed
    // by an SH before the timer runs therefore ends in one call that holds the result of both.
    pendSet(code("FW"), [this, l = low, h = high] { m_bus->rxFilter(m_channel, 0, l, h); });
}

void Control::filterRead(quint16 c, QIODevice* port)
{
    // Edges may be negative, so SH and SL look up their absolute values; FW works with the signed
    // edges because it needs their distance.
    const quint32 mode = m_mode;
    const double lo = std::fabs(m_filterLow);
    const double hi = std::fabs(m_filterHigh);
    if (c == code("SH")) {
        int index = 0;
        if (mode <= 2) {
            static const int edges[3] = {2500, 3000, 4000};
            // Three compared edges give the indexes 0 to 3; an edge above 4000 reads as 3, which
            // is the 5000 step of the set.
            index = ladderIndex(qMax(lo, hi), edges, 3);
        } else if (mode == 3) {
            index = ladderIndex(lo, kWidths, 13);
        } else if (mode == 4) {
            index = ladderIndex(hi, kWidths, 13);
        } else if (mode == 6 || mode == 7) {
            index = ladderIndex(qMax(lo, hi), kWidths, 13);
        }
        answer(port, QStringLiteral("SH") + digits(index, 2) + QLatin1Char(';'));
    } else if (c == code("SL")) {
        int index = 0;
        if (mode == 4)
            index = ladderIndex(lo, kLowCuts, 11);
        else if (mode == 3)
            index = ladderIndex(hi, kLowCuts, 11);
        answer(port, QStringLiteral("SL") + digits(index, 2) + QLatin1Char(';'));
    } else { // FW
        int width = 0;
        if (mode <= 4 || mode == 6 || mode == 7) {
            static const int halves[2] = {2000, 2700};
            // Half the distance between the edges is compared, which for a symmetric passband is
            // one edge: -2700 to 2700 gives 2700 and reads as FW0001.
            width = ladderIndex((m_filterHigh - m_filterLow) / 2.0, halves, 2);
        } else if (mode == 5) {
            static const int widths[11] = {50, 80, 100, 150, 200, 300, 400, 500, 600, 1000, 2000};
            // The width is answered as the next listed one: 450 Hz reads as 0500, and whatever
            // exceeds 1000 reads as 2000.
            const int i = ladderIndex(m_filterHigh - m_filterLow, widths, 10);
            width = widths[i];
        } else if (mode == 9 || mode == 10) {
            static const int widths[4] = {250, 500, 1000, 1500};
            width = widths[ladderIndex(m_filterHigh, widths, 3)];
        }
        answer(port, QStringLiteral("FW") + digits(width, 4) + QLatin1Char(';'));
    }
}

void Control::doCmd(quint16 c, const QString& p, QIODevice* port)
{
    const int length = p.size();
    // An unknown code gets "?;" only when it came without a parameter; with one it is dropped
    // silently.
    if (!known(c)) {
        if (length == 0)
            answer(port, QStringLiteral("?;"));
        return;
    }
    // Commands that take any parameter, or a receiver digit to read.
    switch (c) {
    case code("AI"):
        answer(port, QStringLiteral("AI2;"));
        return;
    case code("EX"):
        answer(port, QStringLiteral("?;"));
        return;
    default:
        break;
    }
    // No set takes a sign, and no read a signed receiver number: the fields
    // are unsigned.
    if (p.contains(QLatin1Char('+')) || p.contains(QLatin1Char('-'))) {
        answer(port, QStringLiteral("?;"));
        return;
    }
    switch (c) {
    // A single digit is a read for a given receiver; its value is not looked at. Other lengths
    // leave this switch and are handled as a plain read or as a set.
    case code("AG"):
        if (length == 1) {
            // Maps -60 to 0 dB onto 0 to 255, after limiting the level to that range: -30 dB gives
            // 127.5, cut to 127. The set below uses the same choice between main and channel
            // volume, so both concern the same level.
            const int x = qBound(-60, m_globalVolume ? m_mainVolume : m_volume, 0);
            answer(port, QStringLiteral("AG0") + digits(int((x + 60) / 60.0 * 255.0), 3) + QLatin1Char(';'));
            return;
        }
        break;
    case code("SQ"):
        if (length == 1) {
            // The squelch range is -140 to 0 dB: -100 gives 40 / 140 * 255 = 72.8 and is answered
            // as SQ0072.
            const int v = std::abs(int((m_sqlLevel + 140) / 140.0 * 255.0));
            answer(port, QStringLiteral("SQ0") + digits(v, 3) + QLatin1Char(';'));
            return;
        }
        break;
    case code("SM"):
        if (length == 1)
            answer(port, QStringLiteral("SM0") + digits(m_smeter, 4) + QLatin1Char(';'));
        else if (length == 0)
            answer(port, QStringLiteral("?;"));
        return;
    default:
        break;
    }

    if (length == 0) {
        const QString fixed = fixedAnswer(c);
        if (!fixed.isEmpty()) {
            answer(port, fixed);
            return;
        }
        switch (c) {
        case code("VX"):
            // Logged as an entry of its own.
            send(port, "VX0;");
            emit logMessage(QStringLiteral("VX0;"), true);
            return;
        case code("AG"): case code("SQ"):
            // A read without its receiver number.
            answer(port, QStringLiteral("?;"));
            return;
        case code("FA"):
            answer(port, QStringLiteral("FA") + digits(qint64(m_vfoA), 11) + QLatin1Char(';'));
            return;
        case code("FB"):
            answer(port, QStringLiteral("FB") + digits(qint64(m_vfoB), 11) + QLatin1Char(';'));
            return;
        case code("MD"): {
            int d = 0;
            // Mode 5 is answered as 3 here whatever the frequency, whereas IF goes through
            // ModeToTs480() and can give 7.
            switch (m_mode) {
            case 3: d = 1; break;
            case 4: d = 2; break;
            case 5: d = 3; break;
            case 6: case 9: d = 4; break;
            case 7: d = 6; break;
            case 8: d = 9; break;
            case 0: case 1: case 2: d = 5; break;
            default: d = 0; break;
            }
            answer(port, QStringLiteral("MD") + QString::number(d) + QLatin1Char(';'));
            return;
        }
        case code("IF"): {
            // The offset field has four digits and its sign is sent separately, so the magnitude
            // is limited first.
            const int rit = qMin(std::abs(m_ritOffset), 9999);
            // The answer is 38 characters with fixed positions, so changing the width of one field
            // shifts all those behind it. An offset of -120 with RIT on contributes "-01201". The
            // first split flag is set only while transmitting, the second whenever split is on.
            QString s = QStringLiteral("IF") + digits(qint64(m_vfoA), 11) + QStringLiteral("00000")
                + (m_ritOffset < 0 ? QLatin1Char('-') : QLatin1Char('+')) + digits(rit, 4)
                + (m_ritOn ? QLatin1Char('1') : QLatin1Char('0')) + (m_xitOn.load() ? QLatin1Char('1') : QLatin1Char('0'))
                + QStringLiteral("000") + (m_transmitting ? QLatin1Char('1') : QLatin1Char('0'))
                + QString::number(ModeToTs480(m_mode)) + (m_transmitting && m_split > 0 ? QLatin1Char('1') : QLatin1Char('0'))
                + QLatin1Char('0') + (m_split > 0 ? QLatin1Char('1') : QLatin1Char('0')) + QStringLiteral("0000;");
            answer(port, s);
            return;
        }
        case code("SH"): case code("SL"): case code("FW"):
            filterRead(c, port);
            return;
        case code("RG"):
            // The gain range -20 to 120 is spread over 0 to 100: a gain of 50 gives 70 / 140 * 100
            // = 50. The RG set reverses this.
            answer(port, QStringLiteral("RG") + digits(int((m_agcGain + 20) / 140.0 * 100.0), 3) + QLatin1Char(';'));
            return;
        case code("MG"):
            answer(port, QStringLiteral("MG") + digits(int(m_micGain / 70.0 * 100.0), 3) + QLatin1Char(';'));
            return;
        case code("ML"):
            answer(port, QStringLiteral("ML") + digits(monitorToField(m_monitor), 3) + QLatin1Char(';'));
            return;
        case code("NB"): answer(port, m_nb1 ? QStringLiteral("NB1;") : QStringLiteral("NB0;")); return;
        case code("NL"):
            answer(port, QStringLiteral("NL") + digits(int(qMin(m_nb1Level * 4.0, 10.0)), 3) + QLatin1Char(';'));
            return;
        case code("NR"): answer(port, m_nr ? QStringLiteral("NR1;") : QStringLiteral("NR0;")); return;
        case code("GT"):
            // Groups the AGC modes into three answers: 1 to 3 read as 002, 0 as 000 and the rest
            // as 001. The GT set picks one mode of each group (0, 4, 1), so its value reads back
            // unchanged.
            answer(port, m_agcMode >= 1 && m_agcMode <= 3 ? QStringLiteral("GT002;")
                         : m_agcMode == 0                 ? QStringLiteral("GT000;")
                                                          : QStringLiteral("GT001;"));
            return;
        case code("PA"): answer(port, m_preamp ? QStringLiteral("PA10;") : QStringLiteral("PA00;")); return;
        case code("RA"): answer(port, m_att ? QStringLiteral("RA0100;") : QStringLiteral("RA0000;")); return;
        case code("AN"): answer(port, m_antenna == 2 ? QStringLiteral("AN2;") : QStringLiteral("AN1;")); return;
        case code("CT"): answer(port, m_ctcssOn ? QStringLiteral("CT1;") : QStringLiteral("CT0;")); return;
        case code("CN"): answer(port, QStringLiteral("CN") + digits(m_ctcssTone, 2) + QLatin1Char(';')); return;
        case code("RT"): answer(port, m_ritOn ? QStringLiteral("RT1;") : QStringLiteral("RT0;")); return;
        case code("XT"): answer(port, m_xitOn.load() ? QStringLiteral("XT1;") : QStringLiteral("XT0;")); return;
        case code("RC"):
            m_ritOffset = 0;
            // Queued under RU, as are the RU and RD sets: all three write the same offset, so only
            // the last one asked for may reach the bus.
            pendSet(code("RU"), [this] { m_bus->rxRit(m_channel, 0, 0); });
            return;
        case code("RU"): answer(port, QStringLiteral("RU1;")); return;
        case code("RD"): answer(port, QStringLiteral("RD1;")); return;
        case code("FR"): answer(port, QStringLiteral("FR") + QString::number(m_subRx) + QLatin1Char(';')); return;
        case code("FT"): answer(port, QStringLiteral("FT") + QString::number(m_split) + QLatin1Char(';')); return;
        case code("PC"): answer(port, QStringLiteral("PC") + digits(m_drive / 5, 3) + QLatin1Char(';')); return;
        case code("PR"): answer(port, m_compressor ? QStringLiteral("PR1;") : QStringLiteral("PR0;")); return;
        case code("KS"): answer(port, QStringLiteral("KS") + digits(m_cwWpm, 3) + QLatin1Char(';')); return;
        case code("SD"): answer(port, QStringLiteral("SD") + digits(m_cwBreakIn, 4) + QLatin1Char(';')); return;
        case code("PS"): answer(port, m_powered ? QStringLiteral("PS1;") : QStringLiteral("PS0;")); return;
        case code("TX"):
            m_transmitting = true;
            pendTransmit(true);
            return;
        case code("RX"):
            // Has to be tested before m_transmitting is cleared: RX0; is sent from here only if
            // the channel was not transmitting, while m_outgoing takes it in both cases.
            if (!m_transmitting)
                send(port, "RX0;");
            m_outgoing += QStringLiteral("RX0;");
            m_transmitting = false;
            pendTransmit(false);
            return;
        default:
            return;
        }
    }

    // A parameter of the wrong length is ignored without an answer. This also drops every
    // parameter given to a code whose set length is 0.
    if (length != setLength(c))
        return;
    int v = 0;
    switch (c) {
    case code("FA"):
    case code("FB"):
        // Ignored while transmitting; TX sets that flag at once, so an FA later in the same batch
        // is already refused. The value must fit an int.
        if (m_transmitting || !number(p, &v) || v < 0)
            return;
        (c == code("FA") ? m_pendingVfoA : m_pendingVfoB) = v;
        return;
    case code("MD"):
        // m_mode does not change here, which is why filterSet() looks at m_pendingMode first.
        if (number(p, &v))
            m_pendingMode = int(ModeFromTs480(quint32(qMax(v, 0))));
        return;
    case code("SH"): case code("SL"): case code("FW"):
        filterSet(c, p, port);
        return;
    case code("AG"): {
        // The last three characters skip the receiver digit. Text that is no number counts as 0,
        // which is -60 dB, the quiet end of the range.
        const int level = qBound(0, numberOr0(p.right(3)), 255);
        const int g = int(level / 255.0 * 60.0 - 60.0);
        if (m_globalVolume) {
            m_mainVolume = g;
            pendSet(c, [this, g] {
                if (DeviceManagerAbstract* manager = m_manager)
                    manager->setMainVolume(g);
            });
        } else {
            m_volume = g;
            pendSet(c, [this, g] { m_bus->rxVolume(m_channel, 0, g); });
        }
        return;
    }
    case code("RG"):
        if (!number(p, &v))
            return;
        // Computed once and copied into the closure, so the bus gets exactly the value that a read
        // will be answered from.
        m_agcGain = int(qBound(0, v, 100) / 100.0 * 140.0 - 20.0);
        pendSet(c, [this, g = m_agcGain] { m_bus->rxAgcGain(m_channel, 0, g); });
        return;
    case code("MG"):
        if (!number(p, &v))
            return;
        m_micGain = int(qBound(0, v, 100) / 100.0 * 70.0);
        pendSet(c, [this, g = m_micGain] { m_bus->txMicValue(m_channel, g); });
        return;
    case code("ML"):
        if (!number(p, &v))
            return;
        // The field's step is limited to 9 inside the conversion, so ML050 sets the level to 100.
        m_monitor = monitorFromField(v);
        pendSet(c, [this, v = m_monitor] { m_bus->txMon(0, v); });
        return;
    case code("SQ"):
        if (!number(p.right(3), &v))
            return;
        m_sqlLevel = int(qBound(0, v, 255) / 255.0 * 140.0 - 140.0);
        pendSet(c, [this, l = m_sqlLevel] { m_bus->rxSqlValue(m_channel, 0, l); });
        return;
    case code("NB"):
        if (!number(p, &v))
            return;
        m_nb1 = v != 0;
        pendSet(c, [this, on = m_nb1] { m_bus->rxNB1(m_channel, on); });
        return;
    case code("NL"):
        if (!number(p, &v))
            return;
        // A step is a quarter of a level: 6 is cached as 1.5 and reads back as 6. The read is
        // capped at 10.
        m_nb1Level = v * 0.25;
        pendSet(c, [this, v] { m_bus->rxNB1Level(m_channel, int(v * 0.25)); });
        return;
    case code("NR"):
        if (!number(p, &v))
            return;
        m_nr = v != 0;
        pendSet(c, [this, on = m_nr] { m_bus->rxNR(m_channel, on); });
        return;
    case code("GT"):
        if (!number(p.right(1), &v))
            return;
        // Field value 0 gives mode 0, 1 gives mode 4, and anything else mode 1.
        m_agcMode = v == 0 ? 0 : v == 1 ? 4 : 1;
        pendSet(c, [this, m = m_agcMode] { m_bus->rxAgcMode(m_channel, 0, m); });
        return;
    case code("PA"):
        m_preamp = numberOr0(p) == 1;
        // PA and RA share one queue entry because the bus call takes both states. Each closure
        // copies both, so whichever comes last still carries the other's latest change.
        pendSet(code("PA"), [this, a = m_att, p = m_preamp] { m_bus->setCatAttPreAmp(m_channel, a, p); });
        return;
    case code("RA"):
        m_att = numberOr0(p) == 1;
        pendSet(code("PA"), [this, a = m_att, p = m_preamp] { m_bus->setCatAttPreAmp(m_channel, a, p); });
        return;
    case code("AN"):
        // Antenna selection works on channel 0 only, and only while the antenna switch is enabled.
        if (!m_antSwEnabled.load() || m_channel != 0)
            return;
        if (p.endsWith(QLatin1Char('1')))
            m_antenna = 1;
        else if (p.endsWith(QLatin1Char('2')))
            m_antenna = 2;
        // While transmitting, the choice is cached for the AN read but not queued. The bus counts
        // antennas from 0, so AN2 passes 1.
        if (!m_transmitting) {
            pendSet(c, [this, a = uint(m_antenna - 1)] {
                m_bus->rxAntSwitch(a);
                m_bus->txAntSwitch(a);
            });
        }
        return;
    case code("CT"):
        if (!number(p, &v))
            return;
        m_ctcssOn = v > 0;
        pendSet(c, [this, on = m_ctcssOn] { m_bus->ctcssEnable(m_channel, on); });
        return;
    case code("CN"):
        if (!number(p, &v))
            return;
        m_ctcssTone = quint32(qBound(0, v, 42));
        pendSet(c, [this, t = int(m_ctcssTone)] { m_bus->ctcssTone(m_channel, t); });
        return;
    case code("RT"):
        m_ritOn = numberOr0(p) != 0;
        pendSet(c, [this, on = m_ritOn] { m_bus->rxRitEnable(m_channel, 0, on); });
        return;
    case code("XT"): {
        const bool on = numberOr0(p) != 0;
        m_xitOn.store(on);
        pendSet(c, [this, on] {
            // The manager is looked up when the closure runs, not when the command arrives;
            // without one, only the cached flag changes.
            if (DeviceManagerAbstract* manager = m_manager)
                manager->setXit(m_channel, on);
        });
        return;
    }
    case code("RU"):
        // Sets the offset outright instead of stepping it: RU00120 gives 120 and RD00120 gives
        // -120. The limit of 9999 matches the four digits in the IF answer.
        m_ritOffset = qMin(numberOr0(p), 9999);
        pendSet(code("RU"), [this, o = m_ritOffset] { m_bus->rxRit(m_channel, 0, o); });
        return;
    case code("RD"):
        m_ritOffset = -qMin(numberOr0(p), 9999);
        pendSet(code("RU"), [this, o = m_ritOffset] { m_bus->rxRit(m_channel, 0, o); });
        return;
    case code("FR"):
        if (!number(p, &v))
            return;
        // The value is cached for the read in any case; m_frEnabled decides only whether the bus
        // hears of it.
        m_subRx = v;
        if (m_frEnabled.load())
            pendSet(c, [this, v] { m_bus->catSubRX(m_channel, v != 0); });
        return;
    case code("FT"):
        if (!number(p, &v))
            return;
        m_split = v;
        pendSet(c, [this, v] { m_bus->catSplit(m_channel, v != 0); });
        return;
    case code("PC"):
        if (!number(p, &v))
            return;
        // One protocol unit is five drive units: PC010 sets 50 and reads back as 010, and PC020 or
        // more gives the maximum of 100. The inner limit keeps the multiplication within int.
        m_drive = quint32(qBound(0, 5 * qBound(-1000, v, 1000), 100));
        pendSet(c, [this, d = m_drive] { m_bus->txDrive(0, d); });
        return;
    case code("PR"):
        if (!number(p, &v))
            return;
        m_compressor = v != 0;
        pendSet(c, [this, on = m_compressor] { m_bus->txComp(0, on); });
        return;
    case code("KS"):
        if (!number(p, &v))
            return;
        m_cwWpm = quint32(qMax(v, 0));
        pendSet(c, [this, w = m_cwWpm] { m_bus->cwSpeed(w); });
        return;
    case code("SD"):
        if (!number(p, &v))
            return;
        m_cwBreakIn = quint32(qMax(v, 0));
        pendSet(c, [this, d = int(m_cwBreakIn)] { m_bus->cwBreakInValue(d); });
        return;
    case code("PS"):
        m_powered = numberOr0(p) != 0;
        pendSet(c, [this, on = m_powered] { m_bus->tarvStart(m_channel, on); });
        return;
    case code("TX"):
        // Same effect as TX without a parameter, but this form is also answered. The digit itself
        // is not evaluated.
        m_transmitting = true;
        pendTransmit(true);
        answer(port, QStringLiteral("TX0;"));
        return;
    default:
        return;
    }
}
