#include "TestSeam.h"

#include <cstdio>

bool TestSeam::passwordAnswer(QString* text)
{
    if (!qEnvironmentVariableIsSet("TARVOS2_TEST_PASSWORD"))
        return false;
    *text = qEnvironmentVariable("TARVOS2_TEST_PASSWORD");
    return true;
}

bool TestSeam::secondInstanceAnswer(bool* yes)
{
    if (!qEnvironmentVariableIsSet("TARVOS2_TEST_SECOND_INSTANCE"))
        return false;
    *yes = qEnvironmentVariable("TARVOS2_TEST_SECOND_INSTANCE").compare("yes", Qt::CaseInsensitive) == 0;
    return true;
}

int TestSeam::quitAfterMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TARVOS2_TEST_QUIT_AFTER_MS", &ok);
    return ok && ms >= 0 ? ms : -1;
}

bool TestSeam::stallBeforeChecksum()
{
    return qEnvironmentVariableIsSet("TARVOS2_TEST_STALL_BEFORE_CHECKSUM");
}

void TestSeam::report(const QString& line)
{
    std::fprintf(stderr, "test seam: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}
