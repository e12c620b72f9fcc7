/*
 * Reads the answers and switches of automated runs from environment variables, anew on every call.
 * Functions with an output parameter return whether the variable is set and write the parameter
 * only then, so the caller can fall back to asking the user. Plain switches look only at whether
 * the variable exists, while numbers use -1 for "not given".
 */
#include "TestSeam.h"

#include <cstdio>

bool TestSeam::passwordAnswer(QString* text)
{
    if (!qEnvironmentVariableIsSet("TARVOS2_TEST_PASSWORD"))
        return false;
    *text = qEnvironmentVariable("TARVOS2_TEST_PASSWORD");
    // A variable that is set but empty still counts as an answer.
    return true;
}

bool TestSeam::secondInstanceAnswer(bool* yes)
{
    // When the variable is set, every text other than "yes" in any letter case means no.
    if (!qEnvironmentVariableIsSet("TARVOS2_TEST_SECOND_INSTANCE"))
        return false;
    *yes = qEnvironmentVariable("TARVOS2_TEST_SECOND_INSTANCE").compare("yes", Qt::CaseInsensitive) == 0;
    return true;
}

namespace {

// Unset, unreadable and negative values all become -1, while 0 stays a valid delay: "250" gives
// 250, "0" gives 0, "-5" and "abc" give -1.
int milliseconds(const char* variable)
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue(variable, &ok);
    return ok && ms >= 0 ? ms : -1;
}

} // namespace

int TestSeam::quitAfterMs()
{
    return milliseconds("TARVOS2_TEST_QUIT_AFTER_MS");
}

bool TestSeam::quitOnEndOfInput()
{
    // The value itself is not read, so even "0" switches this on.
    return qEnvironmentVariableIsSet("TARVOS2_TEST_QUIT_ON_EOF");
}

int TestSeam::powerOnAfterMs()
{
    return milliseconds("TARVOS2_TEST_POWER_ON_MS");
}

int TestSeam::powerOffAfterMs()
{
    return milliseconds("TARVOS2_TEST_POWER_OFF_MS");
}

int TestSeam::powerOnAfterCloseMs()
{
    return milliseconds("TARVOS2_TEST_POWER_ON_AFTER_CLOSE_MS");
}

int TestSeam::minimiseAfterMs()
{
    return milliseconds("TARVOS2_TEST_MINIMISE_AFTER_MS");
}

bool TestSeam::confirmAnswer(bool* yes)
{
    if (!qEnvironmentVariableIsSet("TARVOS2_TEST_CONFIRM"))
        return false;
    *yes = qEnvironmentVariable("TARVOS2_TEST_CONFIRM").compare("yes", Qt::CaseInsensitive) == 0;
    return true;
}

bool TestSeam::printFrames()
{
    return qEnvironmentVariableIsSet("TARVOS2_TEST_PRINT_FRAMES");
}

int TestSeam::sampleRateIndex()
{
    bool ok = false;
    const int index = qEnvironmentVariableIntValue("TARVOS2_TEST_SAMPLE_RATE_INDEX", &ok);
    // Only the lower bound is checked here; the length of the rate list is not known at this
    // point.
    return ok && index >= 0 ? index : -1;
}

bool TestSeam::stallBeforeChecksum()
{
    return qEnvironmentVariableIsSet("TARVOS2_TEST_STALL_BEFORE_CHECKSUM");
}

bool TestSeam::stallBeforeProfileRename()
{
    return qEnvironmentVariableIsSet("TARVOS2_TEST_STALL_BEFORE_PROFILE_RENAME");
}

bool TestSeam::saveFileAnswer(QString* path)
{
    if (!qEnvironmentVariableIsSet("TARVOS2_TEST_SAVE_FILE"))
        return false;
    *path = qEnvironmentVariable("TARVOS2_TEST_SAVE_FILE");
    return true;
}

bool TestSeam::openFileAnswer(QString* path)
{
    if (!qEnvironmentVariableIsSet("TARVOS2_TEST_OPEN_FILE"))
        return false;
    *path = qEnvironmentVariable("TARVOS2_TEST_OPEN_FILE");
    return true;
}

QString TestSeam::busGateFile()
{
    return qEnvironmentVariable("TARVOS2_TEST_BUS_GATE");
}

bool TestSeam::printMessages()
{
    return qEnvironmentVariableIsSet("TARVOS2_TEST_PRINT_MESSAGES");
}

bool TestSeam::answerMessages()
{
    return qEnvironmentVariableIsSet("TARVOS2_TEST_MESSAGES");
}

void TestSeam::report(const QString& line)
{
    std::fprintf(stderr, "test seam: %s\n", line.toLocal8Bit().constData());
    // Flushed per line, so that a waiting reader sees it at once.
    std::fflush(stderr);
}

QString TestSeam::fftPlansFile()
{
    return qEnvironmentVariable("TARVOS2_TEST_FFT_PLANS");
}
