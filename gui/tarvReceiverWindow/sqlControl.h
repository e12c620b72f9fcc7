#pragma once

#include "sqlControlAbstract.h"

// The squelch marker of a transceiver window's S-meter: active when CTCSS
// tone squelch applies in NFM, otherwise when the squelch switch is on.
// Every accepted change announces the marker value.
class sqlControl : public sqlControlAbstract
{
    Q_OBJECT
public:
    explicit sqlControl(QObject* parent = nullptr);

    void setEnableSql(bool state);
    // Mode number of DeviceFunctionsAbstract::Mode (NFM = 6).
    void setMode(int mode);
    void setEnableCTCSS(bool state) override;
    void update() override;
    bool isSmSql() const;

signals:
    void smSql(bool state);

private:
    bool m_ctcss = false;
    bool m_sql = false;
    int m_mode = 0;
};
