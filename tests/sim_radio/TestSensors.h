#pragma once

#include "SensorsAbstract.h"

#include <atomic>

// The host's sensor store for tests: keeps every reading (the stream's side
// worker writes them from its own thread), counts the voltage updates and
// remembers which readings were enabled (-1: never set).
class TestSensors : public SensorsAbstract
{
public:
    void setRxAdc(uint, float, float) override {}
    void rxAdc(uint, float& re, float& im) override { re = im = 0; }
    void setRxDbm(uint, uint, float) override {}
    float rxDbm(uint, uint) override { return 0; }
    void setPowerRms(float v) override { rms = v; }
    float powerRms() const override { return rms; }
    void setPowerPeak(float v) override { peak = v; }
    float powerPeak() const override { return peak; }
    // The sensor packet's values arrive in one run of setters ending with
    // the SWR; counting there lets a test read every value once it sees
    // the count move.
    void setSwr(float v) override
    {
        swrValue = v;
        ++updates;
    }
    float swr() const override { return swrValue; }
    void setU(float v) override { uValue = v; }
    float u() const override { return uValue; }
    void setI(float v) override { iValue = v; }
    float i() const override { return iValue; }
    void setTemperature(float v) override
    {
        temp = v;
        emit temperatureChanged(v);
    }
    float temperature() const override { return temp; }
    void setWfmStereo(uint, bool) override {}
    bool wfmStereo(uint) const override { return false; }
    void setEnableU(bool state) override { uState = state; }
    bool enableU() const override { return uState > 0; }
    void setEnableI(bool state) override { iState = state; }
    bool enableI() const override { return iState > 0; }
    void setEnableTemperature(bool state) override { tState = state; }
    bool enableTemperature() const override { return tState > 0; }
    void setSwrCoeff(float) override {}

    std::atomic<float> rms{0}, peak{0}, swrValue{0}, uValue{0}, iValue{0}, temp{0};
    std::atomic<int> updates{0};
    std::atomic<int> uState{-1}, iState{-1}, tState{-1};
};
