#pragma once

#include <QBasicTimer>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QPainter;
class QTimer;

// The needle meter of the TZ5 interface, drawn from pictures. In receive it
// shows the S-meter of receiver 0, channel A (with an optional squelch
// marker); in transmit one or two power needles with the SWR and the
// microphone level as overlays on the scale. Around the scale: PA, LOCK,
// VHF LNA, ATU mode, IQ, voice record and playback indicators, and a
// blinking "HIGH SWR" warning.
//
// Units and kept ranges (setters clamp): receive level -140 .. 10 dBm,
// squelch level -120 .. -15 dBm, SWR 1 .. 20, microphone level -40 .. 10 dB.
// A value that is not a number is ignored (it would stay in the smoothing
// filter for good).
//
// A 10 ms timer smooths the level and turns level and power into needle
// angles; a 30 ms rendering tick draws a frame for 60 ticks after each
// change, and on every tick while transmitting or warning. GUI thread only.
class SmeterTZ5 : public QWidget
{
    Q_OBJECT
public:
    explicit SmeterTZ5(QWidget* parent = nullptr);
    ~SmeterTZ5() override;

    // The overlay index for an SWR (0 .. 8) and for a microphone level
    // (-1 below -35 dB, else 0 .. 8).
    static int getIndexFromSwr(double swr);
    static int getIndexFromMic(double dB);
    // The needle angles of the curves, limited to -43.7 .. 42.8 degrees.
    static double getAngleFromSmeter(double dBm);
    static double getAngleFromPower(float watts);

    // The state as the next frame shows it.
    double smeterInput() const { return m_smeterIn; }
    double smeterFiltered() const { return m_smeterFiltered; }
    double smeterAngle() const { return m_smeterAngle; }
    double rmsAngle() const { return m_rmsAngle; }
    double peakAngle() const { return m_peakAngle; }
    double sqlMarkerAngle() const { return m_sqlMarker; }
    double sqlLevel() const { return m_sqlLevel; }
    double swr() const { return m_swr; }
    double mic() const { return m_mic; }
    bool transmit() const { return m_transmit; }
    bool vhf() const { return m_vhf; }
    bool rec() const { return m_rec; }
    bool play() const { return m_play; }
    bool warningOn() const { return m_warningOn; }
    double warningPhase() const { return m_warningPhase; }
    QString warningText() const { return m_warningText; }
    int atuMode() const { return m_atuMode; }
    // The overlay the transmit scale shows now (-1: no microphone overlay).
    int swrOverlay() const { return getIndexFromSwr(m_swr); }
    int micOverlay() const { return getIndexFromMic(m_mic); }
    // Frames drawn since construction.
    quint64 frames() const { return m_frames; }
    // The last frame.
    const QPixmap& framePixmap() const { return m_pixmap; }

    // One rendering tick, as the 30 ms timer runs it.
    void renderTick();

signals:
    void sqlValueUpdate();

public slots:
    void setSmeter(double value);
    void setSwr(float value);
    void setMic(double value);
    void setSqlLevel(double value);
    void setTrxMode(bool trx);
    void setPa(bool state);
    void setLock(bool state);
    void setRec(bool state);
    void setPlay(bool state);
    void setVhf(bool state);
    void setVhfLna(bool state);
    void setRecIQ(bool state);
    void setSql(bool state);
    void setAtoWorking(bool state);
    void setWarning(bool state);
    void setWarningText(QString text);
    void setWork(bool work);
    bool work() const;
    void showBothPowerMeters(bool state);
    void setAtuMode(int index);
    void updateData();
    void onRender();
    void onDbm(quint32 receiver, quint32 channel, float value);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void loadSwrImages();
    void loadMicImages();
    void updateSqlMarker();
    void measureWarningText();
    void drawNeedle(const QImage& needle, double angle);
    void drawRxScale();
    void drawTxScale();
    void drawIndicators();

    // Pictures and the canvases composed from them.
    QImage m_scale;
    QImage m_warningScale;
    QImage m_rxNeedle;
    QImage m_peakNeedle;
    QImage m_rmsNeedle;
    QImage m_sqlNeedle;
    QImage m_recOff;
    QImage m_recOn;
    QImage m_playOff;
    QImage m_playOn;
    QList<QImage*> m_swrImages;
    QList<QImage*> m_micImages;

    bool m_work = true;
    bool m_transmit = false;
    bool m_vhf = false;
    bool m_vhfLna = false;
    bool m_pa = false;
    bool m_lock = false;
    bool m_rec = false;
    bool m_play = false;
    bool m_recIq = false;
    bool m_sqlOn = false;
    bool m_atuWorking = false;
    double m_sqlLevel = -130.0;
    double m_sqlMarker = -43.7;
    double m_swr = 1.0;
    double m_mic = -40.0;
    bool m_repaint = true;
    int m_countdown = 60;
    bool m_warningOn = false;
    double m_warningPhase = 0.0;
    QString m_warningText;
    int m_warningHalfWidth = 0;
    int m_warningHalfHeight = 0;
    int m_atuMode = 0;
    double m_smeterIn = -130.0;
    double m_smeterFiltered = -120.0;
    double m_smeterAngle = -43.7;
    double m_rmsAngle = -43.7;
    double m_peakAngle = -43.7;
    bool m_bothPower = false;
    float m_w1 = 0.0f;
    float m_w2 = 0.0f;

    QFont m_warningFont;
    QFont m_indicatorFont;
    int m_widthPa = 0;
    int m_widthLock = 0;
    int m_widthIq = 0;
    int m_widthVhfLna = 0;

    QPixmap m_pixmap;
    std::unique_ptr<QPainter> m_painter;
    QLabel* m_label = nullptr;
    QTimer* m_dataTimer = nullptr;
    QBasicTimer m_renderTimer;
    quint64 m_frames = 0;
};
