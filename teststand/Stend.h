#pragma once

#include "StendAbstract.h"

#include <mutex>

class HidControl;
class StendPrivate;

// The production test stand bound to its HID link (not owned). The key
// operations drive the stand's key lines. The measurements handed in by the
// device and the state model are kept under the stand's mutex, as they
// arrive from the device's sensor thread and from the GUI thread; the
// getters report the program's sensor hub (SensorsControl::instance()).
class Stend : public StendAbstract
{
    Q_OBJECT
public:
    explicit Stend(HidControl* hid);
    ~Stend() override;

public slots:
    void setPTT(bool state) override;
    void setMH31PTT(bool state) override;
    void setDASH(bool state) override;
    void setDOT(bool state) override;
    bool extCtrl(uint bit) override;
    void setGeneratorFreq(double freq) override;
    void setUpit(double value) override;
    double Upit() override;
    void setIpit(double value) override;
    double Ipit() override;
    double Swr() override;
    void setPwr(double value) override;
    double Pwr() override;
    void setAtt(bool state) override;
    void setUpitIpitMode(bool enable) override;

    // SWR limited to 1..11 (not a number gives 1).
    void setSwr(double value);

public:
    // The values last handed to setUpit, setIpit, setSwr and setPwr, as
    // kept (the getters above report the sensor hub instead).
    struct Given
    {
        double upit = 0.0;
        double ipit = 0.0;
        double swr = 1.0;
        double pwr = 0.0;
    };
    Given given();

private:
    StendPrivate* m_private;
    HidControl* m_hid;
    double m_swr = 1.0;
    double m_pwr = 0.0;
    double m_ipit = 0.0;
    double m_upit = 0.0;
    std::mutex m_mutex;
};
