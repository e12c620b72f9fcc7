#pragma once

#include "TrafficExchangeAbstract.h"

class QLabel;
class QWidget;

// The status-bar indicator of data exchange: an icon for receiving, sending,
// both or neither, and the rate in kBps or MBps. Starts hidden; a plug-in
// that reports traffic enables it. GUI thread only.
class TrafficManager : public TrafficExchangeAbstract
{
    Q_OBJECT
public:
    static TrafficManager* instance();
    ~TrafficManager() override;

    // The indicator; the main window puts it into its status bar, which then
    // owns it.
    QWidget* widget() const;

    // Shows or hides the indicator.
    void setEnable(bool state) override;
    // Rates in kB/s.
    void setTraffic(int received, int sent) override;

    // The text of a rate in kB/s: "999 kBps", "1.0 MBps".
    static QString rateText(int kbps);

public slots:
    // The high-density display switch.
    void set4k(bool state);

private:
    TrafficManager();

    QWidget* m_widget;
    QLabel* m_icon;
    QLabel* m_text;
};
