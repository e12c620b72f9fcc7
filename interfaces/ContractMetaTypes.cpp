/*
 * Registers five contract types with Qt's meta-type system under their fully qualified names.
 */
#include "ContractMetaTypes.h"

#include "AudioDeviceInfo.h"
#include "CwParam.h"
#include "DeviceFunctionsAbstract.h"
#include "IQFile.h"
#include "SignalAnalyzerAbstract.h"

#include <QMetaType>

void registerContractMetaTypes()
{
    // Each string must spell the type as signal signatures do, namespace included, because Qt
    // matches by text.
    qRegisterMetaType<SDR::CwParam>("SDR::CwParam");
    qRegisterMetaType<DeviceFunctionsAbstract::Mode>("DeviceFunctionsAbstract::Mode");
    qRegisterMetaType<zq::file::IQFile::Format>("zq::file::IQFile::Format");
    qRegisterMetaType<SignalAnalyzerAbstract::SpectrumSource>("SignalAnalyzerAbstract::SpectrumSource");
    qRegisterMetaType<std::shared_ptr<AudioDeviceInfo>>("std::shared_ptr<AudioDeviceInfo>");
}
