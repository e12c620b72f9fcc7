#include "CwSync.h"

CwSync* CwSync::instance()
{
    static CwSync INSTANCE;
    return &INSTANCE;
}

SDR::CwParam CwSync::cwParam() const
{
    return m_param;
}

void CwSync::setCwParam(const SDR::CwParam& param)
{
    if (param == m_param)
        return;
    m_param = param;
    emit cwParamChanged(m_param);
}
