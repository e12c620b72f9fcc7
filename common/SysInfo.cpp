/*
 * Ties the abstract interface to one shared, static Linux reader.
 */
#include "SysInfo.h"

#include "SysInfoLinuxImpl.h"

SysInfo::~SysInfo() = default;

SysInfo* SysInfo::instance()
{
    static SysInfoLinuxImpl info;
    return &info;
}
