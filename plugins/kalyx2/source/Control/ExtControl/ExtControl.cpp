/*
 * Turns ticks in the option page's grid into calls to the state hub and into a fresh line table,
 * and writes the hub's reports back into the same boxes. The boxes hold the line state; no copy is
 * kept beside them, and each table is rebuilt from them. A user's click and a setChecked() from a
 * hub slot both arrive in rxChanged() through toggled, so both take the same way out. Until
 * setManager() has supplied a hub, only tables are sent.
 */
#include "ExtControl.h"

#include "CheckedConnect.h"
#include "DeviceManagerAbstract.h"
#include "Options/Options.h"

#include <QCheckBox>

ExtControl::ExtControl(Options* options, QObject* parent)
    : QObject(parent)
{
    initOpt(options);
    // The general-coverage TX row has no stored setting: it stays off unless
    // the state hub switches one of its lines.
    for (int line = 0; line < kLines; ++line)
        if (m_tx[kBands - 1][line])
            m_tx[kBands - 1][line]->setVisible(false);
}

ExtControl::~ExtControl() = default;

void ExtControl::initOpt(Options* options)
{
    // Without options every box pointer stays null. The other methods test the pointers, so the
    // table then reads as all zeros.
    if (!options)
        return;
    m_enable = options->chbExtCtrlEnable;
    m_termostat = options->chbTermostat;
    CHECKED_CONNECT(options->chbExtCtrlEnable, &QCheckBox::toggled, this, &ExtControl::setExtCtrlEnabled);
    CHECKED_CONNECT(options->chbTermostat, &QCheckBox::toggled, this, &ExtControl::changedTermostat);

    for (int band = 0; band < kBands; ++band)
        for (int line = 0; line < kLines; ++line) {
            m_rx[band][line] = options->extCtrlBox(false, band, line + 1);
            m_tx[band][line] = options->extCtrlBox(true, band, line + 1);
        }
    for (int band = 0; band < kBands; ++band)
        for (int line = 0; line < kLines; ++line) {
            CHECKED_CONNECT(m_rx[band][line].data(), &QCheckBox::toggled, this, &ExtControl::rxChanged);
            CHECKED_CONNECT(m_tx[band][line].data(), &QCheckBox::toggled, this, &ExtControl::rxChanged);
        }
}

quint8 ExtControl::mask(const QPointer<QCheckBox> (&row)[kLines]) const
{
    quint8 value = 0;
    // Hidden or disabled boxes count by their checked state.
    for (int line = 0; line < kLines; ++line)
        if (row[line] && row[line]->isChecked())
            value |= quint8(1u << line);
    return value;
}

bool ExtControl::enabled() const
{
    return m_enable && m_enable->isChecked();
}

QVector<quint8> ExtControl::currentState() const
{
    QVector<quint8> table(kTableSize, 0);
    if (!enabled())
        return table;
    for (int band = 0; band < kBands; ++band) {
        table[band] = mask(m_rx[band]);
        table[kBands + band] = mask(m_tx[band]);
    }
    return table;
}

void ExtControl::setManager(DeviceManagerAbstract* manager)
{
    if (manager == m_manager)
        return;
    m_manager = manager;
    if (!manager)
        return;
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::extCtrlEnableChanged, this,
                    &ExtControl::setExtCtrlEnabledFromManager);
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::extCtrlStateChangedRX, this,
                    &ExtControl::setExtCtrlStateChangedRXFromManager);
    CHECKED_CONNECT(manager, &DeviceManagerAbstract::extCtrlStateChangedTX, this,
                    &ExtControl::setExtCtrlStateChangedTXFromManager);
}

void ExtControl::rxChanged(bool state)
{
    if (m_manager) {
        // RX and TX boxes share this slot, so the sending box tells which line changed. A sender
        // outside the grid matches nothing and leaves the hub's lines alone.
        const QObject* box = sender();
        bool found = false;
        for (int band = 0; band < kBands && !found && box; ++band)
            for (int line = 0; line < kLines && !found; ++line)
                if (m_rx[band][line] == box) {
                    m_manager->setExtCtrlRX(uint(band), uint(line), state);
                    found = true;
                }
        for (int band = 0; band < kBands && !found && box; ++band)
            for (int line = 0; line < kLines && !found; ++line)
                if (m_tx[band][line] == box) {
                    m_manager->setExtCtrlTX(uint(band), uint(line), state);
                    found = true;
                }
    }
    // Sent even without a hub, and after the hub call, so the hub has the single line before
    // listeners get the table.
    emit extCtrl(currentState());
}

void ExtControl::setExtCtrlEnabled(bool state)
{
    // The sender here is the master switch, not a grid box: only the table goes out.
    rxChanged(true);
    if (m_manager)
        m_manager->setExtCtrlEnable(state);
}

void ExtControl::changedTermostat(bool state)
{
    for (int band = 0; band < kBands; ++band) {
        if (m_rx[band][kLines - 1])
            m_rx[band][kLines - 1]->setEnabled(!state);
        if (m_tx[band][kLines - 1])
            m_tx[band][kLines - 1]->setEnabled(!state);
    }
}

void ExtControl::setExtCtrlEnabledFromManager(bool state)
{
    // setChecked() emits toggled only on a real change, so a hub report that matches the box ends
    // here and the two sides cannot echo each other endlessly.
    if (m_enable)
        m_enable->setChecked(state);
}

void ExtControl::setExtCtrlStateChangedRXFromManager(quint32 band, quint32 bit_index, bool enable)
{
    // The range test comes first because the indices arrive from outside and would otherwise read
    // past the array.
    if (band < quint32(kBands) && bit_index < quint32(kLines) && m_rx[band][bit_index])
        m_rx[band][bit_index]->setChecked(enable);
}

void ExtControl::setExtCtrlStateChangedTXFromManager(quint32 band, quint32 bit_index, bool enable)
{
    if (band < quint32(kBands) && bit_index < quint32(kLines) && m_tx[band][bit_index])
        m_tx[band][bit_index]->setChecked(enable);
}
