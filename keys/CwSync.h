#pragma once

#include "CwParam.h"

#include <QObject>

// The one CW keyer parameter set of the program. Whoever changes the CW
// parameters hands the record here; a record that differs from the held one
// (by SDR::CwParam::operator==) is stored whole and announced, an equal one
// ends the echo.
class CwSync : public QObject
{
    Q_OBJECT
public:
    // Built on first use with the record's defaults, destroyed at exit.
    static CwSync* instance();

    SDR::CwParam cwParam() const;

public slots:
    void setCwParam(const SDR::CwParam& param);

signals:
    void cwParamChanged(SDR::CwParam param);

private:
    CwSync() = default;

    SDR::CwParam m_param;
};
