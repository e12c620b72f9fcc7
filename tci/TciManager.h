#pragma once

#include "TciTrxState.h"

#include <QThread>

// The process-wide TCI manager. It owns the shared Kestrova::TciTrxState,
// where the whole application keeps the VFO frequencies, the transmit state
// and the preamplifier value; every caller reaches that state through
// trxState(). The object is built on first use (no parent), on the GUI
// thread, and destroyed at process exit.
class TciManager : public QThread
{
    Q_OBJECT
public:
    static TciManager& instance();

    Kestrova::TciTrxState& trxState();

    ~TciManager() override;

private:
    TciManager();
    TciManager(const TciManager&) = delete;
    TciManager& operator=(const TciManager&) = delete;

    Kestrova::TciTrxState m_trxState;
};
