#pragma once

#include <QString>
#include <QStringView>
#include <QWidget>

#include <memory>

namespace Ui {
class DeviceMenuKalyx2;
}

// Index of the device's sample rate: 0 = 39062.5 Hz, 1 = 78125 Hz,
// 2 = 156250 Hz, 3 = 312500 Hz.
using SampleRateId = int;

// Compact panel of the device menu: serial number, address, sample rate and
// the four receive switches of the connected radio, plus shortcuts to the
// search and the device information. It keeps no device logic: the options
// page mirrors every value both ways and acts on the two buttons.
//
// Every setter stores and shows a value only when it differs from the stored
// one and then emits the matching change signal once; a user change of a
// widget runs through the same setter.
class DeviceMenuKalyx2 : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceMenuKalyx2(QWidget* parent = nullptr);
    ~DeviceMenuKalyx2() override;

    QStringView serial() const { return m_serial; }
    QStringView address() const { return m_address; }
    SampleRateId sampleRate() const { return m_sampleRate; }
    bool lpf() const { return m_lpf; }
    bool lpfAuto() const { return m_lpfAuto; }
    bool vhfLna() const { return m_vhfLna; }
    bool pll() const { return m_pll; }

    // Makes the sample-rate box recompute its size after a change of the
    // high-density layout; the item texts stay.
    void switchDpi();

    // Swallows mouse-wheel events on the sample-rate box.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void serialChanged(QStringView serial);
    void addressChanged(QStringView address);
    void sampleRateChanged(SampleRateId index);
    void lpfChanged(bool enable);
    void lpfAutoChanged(bool enable);
    void vhfLnaChanged(bool enable);
    void pllChanged(bool enable);
    void discover();
    void info();

public slots:
    void setSerial(QStringView str);
    void setAddress(QStringView str);
    // Clamped to 0..3.
    void setSampleRate(SampleRateId index);
    void setLpf(bool enable);
    void setLpfAuto(bool enable);
    void setVhfLna(bool enable);
    void setPll(bool enable);

private:
    std::unique_ptr<Ui::DeviceMenuKalyx2> ui;
    QString m_serial;
    QString m_address;
    SampleRateId m_sampleRate = 0;
    bool m_lpf = false;
    bool m_lpfAuto = false;
    bool m_vhfLna = false;
    bool m_pll = false;
};
