/*
 * Turns the transceiver's information block into a firmware verdict and readable text, computed
 * from the arguments alone with no state kept between calls. The dialog text takes its serial line
 * from the serial composer, which depends on the hardware code test.
 */
#include "Control/Control/DeviceInformation.h"

int DeviceInformation::classify(quint16 major, quint16 minor)
{
    // The order of the tests matters: once equal and newer pairs are gone, only older firmware is
    // left. Against 72.8, 73.0 is ProgramTooOld, 72.7 OlderMinorOnly, 71.3 OlderBoth and 71.9
    // OlderMajor.
    if (major == expectedMajor && minor == expectedMinor)
        return UpToDate;
    if (major > expectedMajor || (major == expectedMajor && minor > expectedMinor))
        return ProgramTooOld;
    if (major == expectedMajor)
        return OlderMinorOnly;
    return minor < expectedMinor ? OlderBoth : OlderMajor;
}

unsigned int DeviceInformation::updateMode(quint16 major, quint16 minor)
{
    // Any difference counts, newer parts too, so 71.9 gives 3 although classify calls it
    // OlderMajor.
    return (major != expectedMajor ? 1u : 0u) + (minor != expectedMinor ? 2u : 0u);
}

bool DeviceInformation::hasHardwareCode(const klx2_header& header)
{
    // Byte 8 is the top byte of the code, byte 9 the next one.
    return (header.hw_code >> 16) != 0;
}

QString DeviceInformation::serialText(const klx2_header& header)
{
    const QString serial = QString::number(header.serial);
    if (!hasHardwareCode(header))
        return serial;
    QString composed = QStringLiteral("ZQD05000000000");
    const QString code = QString::number(header.hw_code, 16);
    // The serial is written after the code, right-aligned: code 0x12340000 with serial 567 gives
    // ZQD05123400567.
    composed.replace(5, code.size(), code);
    const int from = qMax(0, composed.size() - serial.size());
    composed.replace(from, composed.size() - from, serial.right(composed.size() - from));
    return composed;
}

QString DeviceInformation::text(const klx2_header& h)
{
    QString t = QStringLiteral("Transceiver Kalyx2 \nSN: ") + serialText(h);
    t += QStringLiteral("\nVersion: ") + QString::number(h.version_major) + QLatin1Char('.')
        + QString::number(h.version_minor);
    t += QStringLiteral("\nPCB revision: ") + QString::number(h.pcb_revision) + QLatin1Char('\n');
    // With bit 0 clear the text ends here, without the detail lines.
    if (!(h.status & 1u))
        return t + QStringLiteral("PLL: NO");
    t += QStringLiteral("PLL: OK\n");
    const auto ok = [&h](int bit) { return (h.status >> bit) & 1u ? QStringLiteral("OK\n") : QStringLiteral("NO\n"); };
    t += QStringLiteral("\tReference mode: ")
        + ((h.status >> 11) & 1u ? QStringLiteral("Internal\n") : QStringLiteral("External\n"));
    t += QStringLiteral("\tInternal reference: ") + ok(4);
    t += QStringLiteral("\tExternal reference: ") + ok(3);
    t += QStringLiteral("\tPLL1 Lock: ") + ok(1);
    t += QStringLiteral("\tPLL2 Lock: ") + ok(2);
    t += QStringLiteral("\tPLL2 REF clock: ") + ok(8);
    t += QStringLiteral("\tPLL2 FB  clock: ") + ok(7);
    t += QStringLiteral("\tVCXO status: ") + ok(6);
    return t;
}
