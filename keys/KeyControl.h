#pragma once

#include <QObject>

#include <array>

// Dispatcher of the front-panel keys. It keeps the panel's RIT and XIT flag
// of transceivers 0 and 1, which the state hub mirrors into it.
class KeyControl : public QObject
{
    Q_OBJECT
public:
    static constexpr unsigned int Transceivers = 2;

    // Built on first use, destroyed at process exit.
    static KeyControl* instance();

    // Transceiver indices above 1 read false.
    bool rit(unsigned int trx) const;
    bool xit(unsigned int trx) const;

public slots:
    // A transceiver index above 1 is ignored; a changed flag is stored and
    // announced.
    void setRit(unsigned int trx, bool state);
    void setXit(unsigned int trx, bool state);

signals:
    void ritChanged();
    void xitChanged();
    // The voice keys of transceiver n: play, play on air, record.
    void playChanged(quint32 trx);
    void playTxChanged(quint32 trx);
    void recChanged(quint32 trx);

private:
    KeyControl() = default;

    std::array<bool, Transceivers> m_rit{};
    std::array<bool, Transceivers> m_xit{};
};
