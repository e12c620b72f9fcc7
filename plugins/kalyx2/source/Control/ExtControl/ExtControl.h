#pragma once

#include <QObject>
#include <QPointer>
#include <QVector>

class DeviceManagerAbstract;
class Options;
class QCheckBox;

// The transceiver's seven external control lines, set per band, one set for
// reception and one for transmission. Reads the "Ext Ctrl" page of the
// device options (a grid of 13 band rows by 7 lines for RX and for TX, and
// the master switch "Enable"), packs the ticked boxes into the 26-byte line
// table and emits it on every change; keeps the state hub in step both ways.
//
// Line table: bytes 0..12 are the RX masks of the band rows in table order,
// bytes 13..25 the TX masks; bit n-1 of a byte is line n; bit 7 is always 0.
// With "Enable" off all 26 bytes are 0. The device picks the row of the band
// in use and the RX or TX half itself.
//
// Band rows: 160, 80, 60, 40, 30, 20, 17, 15, 12, 10, 6, 2 m, general coverage.
// GUI thread only.
class ExtControl : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBands = 13;
    static constexpr int kLines = 7;
    static constexpr int kTableSize = 2 * kBands;

    // Takes the page's boxes and connects them; the TX row of general
    // coverage has no stored setting and is hidden on the page.
    ExtControl(Options* options, QObject* parent = nullptr);
    ~ExtControl() override;

    void initOpt(Options* options);
    // The line table as the boxes give it now.
    QVector<quint8> currentState() const;
    // The same manager again does nothing.
    void setManager(DeviceManagerAbstract* manager);

signals:
    // Declared for the device's interface; never emitted.
    void extCtrlRx(quint32 value);
    void extCtrlTx(quint32 value);
    // The whole line table, on every change of a line or of "Enable".
    void extCtrl(QVector<quint8> table);

public slots:
    // A grid box toggled: reports the line to the manager, sends the table.
    void rxChanged(bool state);
    void setExtCtrlEnabled(bool state);
    // Line 7 of every row is locked while the thermostat runs.
    void changedTermostat(bool state);
    void setExtCtrlEnabledFromManager(bool state);
    void setExtCtrlStateChangedRXFromManager(quint32 band, quint32 bit_index, bool enable);
    void setExtCtrlStateChangedTXFromManager(quint32 band, quint32 bit_index, bool enable);

private:
    quint8 mask(const QPointer<QCheckBox> (&row)[kLines]) const;
    bool enabled() const;

    QPointer<QCheckBox> m_rx[kBands][kLines];
    QPointer<QCheckBox> m_tx[kBands][kLines];
    QPointer<QCheckBox> m_enable;
    QPointer<QCheckBox> m_termostat;
    DeviceManagerAbstract* m_manager = nullptr;
};
