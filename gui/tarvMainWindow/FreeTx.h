#pragma once

#include <QObject>

// Whether transmitting is allowed outside the amateur bands. One per program.
class FreeTx : public QObject
{
    Q_OBJECT
public:
    // Created on first use, owned by the application object.
    static FreeTx* getInstance();

    void setTx(bool allowed) { m_tx = allowed; }
    bool isTx() const { return m_tx; }

private:
    explicit FreeTx(QObject* parent);

    bool m_tx = false;
};
