#pragma once

// The options page of one first-generation control panel: its switches
// (enable, IF tuning, VFO B, adaptive and fine tuning, the LED groups), the
// receiver it acts on, the PTT transfer mode with its serial-port settings,
// the steps of the dial functions, and a picture of the panel with one
// button per key, dial push and dial. The panel controller reads the widgets
// directly. The values live in the group "Options" of the caller's group.
// GUI thread only (the controller's keying handlers only read it).

#include "ui_PultexOptions.h"

#include <QList>
#include <QWidget>

class QSettings;
class QSignalMapper;
class QTimer;

class PultexOptions : public QWidget
{
    Q_OBJECT
public:
    explicit PultexOptions(QWidget* parent = nullptr);
    ~PultexOptions() override;

    // Shows the button of dial 1, 2 or 3 pressed while the dial turns: it is
    // released 50 ms after the last step. Other dials do nothing; `value` is
    // not used.
    void pDial1Changed(unsigned int dial, int value);
    // Applies the form's texts again, keeping the device and receiver
    // indexes.
    void retranslate();

    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
    void writeProfile(QSettings* settings);
    // As readSettings, but a key that is missing, not a number or out of
    // range leaves its widget as it is.
    void readProfile(QSettings* settings);

    Ui_PultexOptions ui;

signals:
    void setLedKey(bool state);
    void setLedEncoder(bool state);

public slots:
    // Releases the button of dial 1, 2 or 3 and stops that dial's timer.
    void unpressDial1(int value);

private:
    void write(QSettings* settings);
    void read(QSettings* settings, bool profile);
    QPushButton* dialButton(int dial) const;

    QSignalMapper* m_mapper;
    QList<QTimer*> m_timers; // one per dial, 0 to 3; owned
};
