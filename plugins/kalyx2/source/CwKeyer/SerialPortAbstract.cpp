#include "SerialPortAbstract.h"

SerialPortAbstract::SerialPortAbstract(QObject* parent)
    : QObject(parent)
{
}

SerialPortAbstract::~SerialPortAbstract() = default;

int SerialPortAbstract::baudRateOfIndex(int index)
{
    static const int rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    if (index < 0 || index >= int(sizeof(rates) / sizeof(rates[0])))
        return 9600;
    return rates[index];
}

bool SerialPortAbstract::waitForReadyRead(int ms)
{
    Q_UNUSED(ms)
    return true;
}
