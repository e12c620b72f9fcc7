#include "DeviceManagerAbstract.h"

#include <QDebug>
#include <QMenu>
#include <QWidget>

DeviceManagerAbstract::DeviceManagerAbstract(QObject* parent)
    : QObject(parent)
{
    // Every other member starts with the value given where it is declared;
    // the CW parameters start at the record's own defaults (30 wpm, 100 ms
    // break-in delay, 700 Hz, weights 100/300/100 %, 7 ms ramp, iambic).
    qRegisterMetaType<DeviceManagerAbstract*>("DeviceManagerAbstract*");
    qRegisterMetaType<QMenu*>("QMenu*");
    qRegisterMetaType<QList<int>>("QList<int>");
    qRegisterMetaType<QWidget*>("QWidget*");
    qRegisterMetaType<KeyControl*>("KeyControl*");
    qRegisterMetaType<KnobControl*>("KnobControl*");
    qRegisterMetaType<QList<double>>("QList<double>");
}

DeviceManagerAbstract::~DeviceManagerAbstract() = default;

void DeviceManagerAbstract::setDeviceMenu(QMenu* menu)
{
    if (m_deviceMenu == menu)
        return;
    m_deviceMenu = menu;
    emit deviceMenuChanged(m_deviceMenu);
}

void DeviceManagerAbstract::setStart(bool state)
{
    m_started = state;
}

bool DeviceManagerAbstract::started() const
{
    return m_started;
}

void DeviceManagerAbstract::setMainWindow(QWidget* p)
{
    m_mainWindow = p;
}

QWidget* DeviceManagerAbstract::mainWindow()
{
    return m_mainWindow;
}

void DeviceManagerAbstract::setOptionsWindow(QWidget* p)
{
    m_optionsWindow = p;
}

QWidget* DeviceManagerAbstract::optionsWindow()
{
    return m_optionsWindow;
}

void DeviceManagerAbstract::console(QString log)
{
    qDebug() << log;
}

void DeviceManagerAbstract::setCwParam(const SDR::CwParam& param)
{
    if (param == m_cwParam)
        return;
    // the whole record, the byte that equality ignores included
    m_cwParam = param;
    emit cwParamChanged(m_cwParam);
}

SDR::CwParam DeviceManagerAbstract::cwParam()
{
    return m_cwParam;
}

bool DeviceManagerAbstract::deviceAvalible()
{
    // The device plug-in answers over a direct connection; with nobody
    // connected the emitted signal returns a default-constructed false.
    return emit sDeviceAvalible();
}

HighResTimer* DeviceManagerAbstract::highResTimer() const
{
    return m_highResTimer;
}

SensorsAbstract* DeviceManagerAbstract::sensors() const
{
    return m_sensors;
}

AntennaSwitcherAbstract* DeviceManagerAbstract::antennaSwitcher() const
{
    return m_antennaSwitcher;
}

CwKeyControlAbstract* DeviceManagerAbstract::cwKeyControl() const
{
    return m_cwKeyControl;
}
