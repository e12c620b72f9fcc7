#pragma once

#include "SensorFilter.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QOpenGLWidget>
#include <QVector>

#include <functional>

class QPropertyAnimation;
class SMeter;

// A picture-based needle meter of a transceiver (350 x 160 px): the dial
// image, a needle for the smoothed signal strength in receive or the output
// power in transmit, and bar images along the SWR and microphone arcs that
// show through the dial's transparent windows while transmitting. It follows
// the window's SMeter for the smoothed microphone level and reads the power
// from PowerMeterProc. GUI thread only. Its timers run while it is shown;
// hidden, it does nothing, and it catches up the smoothing it missed when
// it is shown again.
class ExtMeter : public QOpenGLWidget
{
    Q_OBJECT
    Q_PROPERTY(double protectionOpacity READ getProtectionOpacity WRITE setProtectionOpacity)
public:
    ExtMeter(SMeter* meter, QWidget* parent = nullptr);
    ~ExtMeter() override;

    // S-meter reading, dBm, limited to -160 .. +10.
    void setSmeter(double dBm);
    void setSwr(double swr);
    // Takes the S-meter's smoothed microphone level (the argument is unused).
    void setMic(double);
    void setTrx(bool state);
    void SetVHF(bool state);
    void setRxOnly(bool state);

    // Needle angles in degrees (0 vertical, negative to the left).
    static double getAngleFromSmeter(double dBm);
    static double getAngleFromPower(double watts);
    // Image indices, -1 for none.
    static int getIndexFromSwr(double swr);
    static int getIndexFromMic(double dB);

    void loadSwrImages();
    void loadMicImages();

    // Decodes the meter's pictures in a job handed to `post` (another
    // thread, e.g. the task pool), so that the first meter takes them
    // ready-made; call it on the GUI thread, early in the start (the
    // pictures a meter asks for before they are ready are waited for, any
    // other it decodes itself, as it does all of them when `post` refuses
    // the job).
    static void preparePictures(const std::function<bool(std::function<void()>)>& post);

    double getProtectionOpacity() const { return m_protectionOpacity; }
    void setProtectionOpacity(double value);

    // Read-only views of the state, for the tests.
    double smeterReading() const { return m_smeter; }
    double sAngle() const { return m_sAngle; }
    double rmsAngle() const { return m_rmsAngle; }
    double peakAngle() const { return m_peakAngle; }
    int swrIndex() const { return m_swrIndex; }
    int micIndex() const { return m_micIndex; }
    bool isDirty() const { return m_dirty; }
    // Both timers (the 16 ms step and the 33 ms repaint) are running.
    bool timersActive() const { return m_dataTimer.isActive() && m_paintTimer.isActive(); }
    bool timersStopped() const { return !m_dataTimer.isActive() && !m_paintTimer.isActive(); }
    const QVector<QImage>& swrImages() const { return m_swrImages; }
    const QVector<QImage>& micImages() const { return m_micImages; }

public slots:
    void showBothPowerMeters(bool state);
    void onAlarm(QString msg);

private slots:
    // The 16 ms step: smoothing and needle angles.
    void updateData();

protected:
    // QOpenGLWidget's paint event renders through this (also for a grab).
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    SMeter* m_meter;
    QImage m_dial;
    QImage m_alarm;
    QVector<QImage> m_swrImages;
    QVector<QImage> m_micImages;
    double m_smeter = -120.0;
    double m_smoothed = -120.0;
    double m_sAngle = -43.7;
    double m_rmsAngle = -43.7;
    double m_peakAngle = -43.7;
    int m_swrIndex = -1;
    int m_micIndex = -1;
    bool m_transmitting = false;
    bool m_dirty = true;
    bool m_vhf = false;
    bool m_bothPower = false;
    double m_protectionOpacity = 0.0;
    SensorFilter m_filter;
    QPropertyAnimation* m_alarmAnimation = nullptr;
    QBasicTimer m_dataTimer;
    QBasicTimer m_paintTimer;
    // Runs while the meter is hidden (from construction until it is shown).
    QElapsedTimer m_hiddenFor;
};
