#pragma once

// The small form of the PTT forwarder: the master switch, the serial port
// and the two lines (DTR, RTS) that follow the PTT state. While the switch
// is on, the port and the lines cannot be changed.

#include "ui_TransitPttOptions.h"

#include <QStringList>
#include <QWidget>

class TransitPttOptions : public QWidget
{
    Q_OBJECT
public:
    explicit TransitPttOptions(QWidget* parent = nullptr);
    ~TransitPttOptions() override;

    // Replaces the port list.
    void setDevices(const QStringList& devices);
    // Selects the first port of that name (letter case counts); without one
    // the selection stays.
    void setPortName(const QString& name);
    QString portName() const;
    void setOpen(bool on);
    bool opened() const;
    void setDtr(bool on);
    bool dtr() const;
    void setRts(bool on);
    bool rts() const;

    Ui::TransitPttOptions ui;

signals:
    // Repeats the master switch's toggled(bool).
    void openChanged(bool on);
};
