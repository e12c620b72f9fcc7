#pragma once

#include "SensorFilter.h"
#include "SmParam.h"

#include <QAbstractAnimation>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QPainter;
class QAction;
class QActionGroup;
class QMenu;
class QPropertyAnimation;
class FrameClock;
class QTimer;
class SMeterOptions;

// The meter strip of a transceiver window. One widget shows one of four
// faces: 0 signal strength (dBm scale with S units, limit band and squelch
// cursor), 1 the two ADC levels, 2 the microphone level, 3 forward power and
// SWR. In receive the chosen receive face (0 or 1) shows, in transmit the
// chosen transmit face (2 or 3). The readings are smoothed every 10 ms of
// the meter's clock; repaints come from a 20 ms tick that the change
// starts (one tick per change, at least 20 ms apart), and only when
// something changed. Without new readings no timer runs: the steps of the
// smoothing are caught up when a reading comes or the meter repaints. Static
// scales live in one cached pixmap per face, rendered on construction,
// resize, high-density switch, VHF switch (signal face) and power-scale
// change (power face). While the meter's window is minimised nothing can
// be seen: readings are taken (the smoothing keeps its clock) but no repaint
// tick runs; shown again, the meter repaints at once with the current
// values. In a window whose panorama is drawing, each repaint tick hands its
// repaint to the window's FrameClock, which runs it with the panorama's next
// frame (one panorama tick later at the most), so that the window, composed
// through OpenGL as a whole, is composed once for both. GUI thread only.
class SMeter : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double OverflowOpacity READ getOverflowOpacity WRITE setOverflowOpacity)
    Q_PROPERTY(double protectionOpacity READ getProtectionOpacity WRITE setProtectionOpacity)
public:
    // The power face's scale.
    enum PowerMeterMode { Power30W = 0, Power120W = 1, Power10W = 2 };
    Q_ENUM(PowerMeterMode)

    // optionsParent becomes the parent of the (hidden) colour page; the flag
    // is not used.
    SMeter(QWidget* optionsParent, bool, QWidget* parent);
    ~SMeter() override;

    // Signal level, dBm, clamped to -160 .. +10; dropped while transmitting.
    void SetSMeterVal(double dBm);
    // ADC levels, dB, clamped to -120 .. 0.
    void SetAdcLMeterVal(double dB);
    void SetAdcRMeterVal(double dB);
    // Microphone level, dB, clamped to -30 .. +3.
    void SetMicMeterVal(double dB);
    // SWR, clamped to 1 .. 11 (not a number gives 1).
    void SetSwrMeterVal(double swr);
    double currentMicValue() const;

    void SetTx(bool state);
    // Back to the readings of a new meter (the radio was switched off):
    // nothing received, nothing sent.
    void resetReadings();
    void SetRxType(int type);
    void SetTxType(int type);
    int GetRxType() const;
    int GetTxType() const;
    void SetVHF(bool vhf);
    void set4K(bool state);
    void setVisibleTx(bool visible);
    void setPowerMode(SMeter::PowerMeterMode mode);
    SMeter::PowerMeterMode powerMode() const;
    bool visibleExtMeter() const;

    // The S-unit text of the smoothed signal level (the argument is unused).
    QString getS(float = 0.0f) const;
    // "S0" .. "S9", then "S9 +5" .. in 5 dB steps, on the HF or VHF scale.
    static QString dBmToString(double dBm, bool vhf);

    double getOverflowOpacity() const { return overflowOpacity; }
    void setOverflowOpacity(double value);
    double getProtectionOpacity() const { return protectionOpacity; }
    void setProtectionOpacity(double value);

    // Read-only views of the state, for the owner's inspection and the tests.
    float dbmReading() const { return dbmValue; }
    float dbmSmoothedReading() const { return dbmSmoothed; }
    float dbmLimitLow() const { return dbmLimitMin; }
    float dbmLimitHigh() const { return dbmLimitMax; }
    float adcLReading() const { return adcLValue; }
    float adcRReading() const { return adcRValue; }
    float micReading() const { return micValue; }
    float swrReading() const { return swrValue; }
    int currentFace() const { return face; }
    int sqlCursorMin() const { return sqlCursorMinX; }
    int sqlCursorMax() const { return sqlCursorMaxX; }
    // The cached background of a face (0 .. 3).
    const QPixmap& background(int face) const;
    // Where the signal face's two read-out lines may draw: the level (with
    // "dBm") above the rails and the S-unit (or squelch) text below them,
    // shadows included, for the widest text they show in the current state.
    // Scale numbers, the marker and the squelch cursor stay out of both.
    QRect readingRect() const { return dbmReadingRect; }
    QRect sUnitRect() const;
    // The rows the marker and the squelch cursor span (inclusive): between
    // the upper text row (numbers, level) and the lower one.
    int markerTop() const { return dbmMarkerTop; }
    int markerBottom() const { return dbmMarkerBottom; }

public slots:
    void showBothPowerMeters(bool state);
    void setSqlEnable(bool state);
    bool sqlEnable() const;
    void setSqlValue(double value);
    double getSqlValue() const;
    void setVisibleExtMeter(bool state);
    void onAdcOverflow();
    void onAlarm(const QString& msg);

    void GetRxType(QAction* action);
    void GetTxType(QAction* action);
    void onShowOverloadADC(bool state);
    // The 10 ms update step.
    void updatePower();
    void setChangeDbmLimits();
    void onStateOverloadChanged(QAbstractAnimation::State newState, QAbstractAnimation::State oldState);
    void setColorParam(SM_PARAM param);
    // One tick of the 20 ms repaint throttle, 20 ms after the change that
    // started it; it stops the timer until something changes again, and
    // repaints now or, while a panorama of the window draws, with its next
    // frame.
    void onTimeout();
    // Runs the 10 ms steps that are due by the meter's clock (the 10 ms
    // timer in transmit, a reading or a repaint in receive).
    void catchUp();

signals:
    void sql(double value);
    void visibleExtMeterChanged(bool state);

protected:
    void timerEvent(QTimerEvent* event) override;
    // Shown, hidden or given another parent: the window that holds the
    // meter is looked up again at the next reading.
    bool event(QEvent* event) override;
    // The meter's window: shown again after being minimised.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Pixel position of a level on the signal face.
    float xOfDbm(float dBm) const;
    void computeGeometry();
    // The rows and rectangles of the signal face's texts and marker, from
    // the widget's height and the fonts.
    void computeDbmLayout();
    // The width the S-unit line may take now (the widest text it can show in
    // the present state), which the lower scale numbers keep clear of.
    int sUnitReserve() const;
    void rebuildFonts();
    void renderAll();
    bool inHotZone(int x) const;

    void renderDbmBackground();
    void renderAdcBackground();
    void renderPwrBackground();
    void renderMicBackground();
    void drawDbmFast();
    void drawAdcFast();
    void drawPowerSWRFast();
    void drawMicFast();
    void beginFastFace(QPainter& p, const QPixmap& background, double flashPhase);
    void useCursorColours(QPainter& p);

    // Readings.
    float dbmValue = -140.0f;
    float dbmSmoothed = -140.0f;
    float dbmLimitMin = -140.0f;
    float dbmLimitMax = -140.0f;
    static constexpr int historySize = 255;
    float dbmHistory[historySize];
    int dbmHistoryPos = 0;
    float adcLValue = -100.0f;
    float adcRValue = -100.0f;
    float adcLSmoothed = -100.0f;
    float adcRSmoothed = -100.0f;
    float micValue = -30.0f;
    float micSmoothed = -30.0f;
    float powerValue = 0.0f;
    float swrValue = 1.0f;
    float swrSmoothed = 1.0f;
    SensorFilter dbmFilter, adcLFilter, adcRFilter, micFilter, swrFilter;

    // Display state.
    int face = 0;
    int rxType = 0;
    int txType = 0;
    bool transmitting = false;
    bool vhf = false;
    bool hiDpi = false;
    PowerMeterMode m_powerMode = Power30W;
    bool bothPowerMeters = false;
    bool dirty = false;
    // Sets dirty and starts the repaint timer unless it runs or the meter's
    // window is minimised.
    void markDirty();
    // Whether a repaint tick may start: not while the window is minimised.
    // Follows the meter into whichever window holds it now.
    bool windowShown();
    QPointer<QWidget> watchedWindow;
    // The frame clock of that window.
    QPointer<FrameClock> frameClock;
    // A tick's repaint waits there for the panorama's next frame.
    bool waitingForFrame() const;
    // The tick's repaint: what changed is shown (a face that would look the
    // same is left).
    void showChanges();
    // The window that holds the meter may have changed since it was looked
    // up (it changes only with a parent, which hides and shows the meter
    // when it is visible, or the meter's own parent); readings come 100
    // times a second and need not walk up the parents each time.
    bool watchedWindowStale = true;
    // A reading came: the next tick repaints only when the face would look
    // different (the figures, the marker or the limit band moved).
    bool readingDirty = false;
    void markReadingDirty();
    // The parts of the shown receive face that follow the readings, as they
    // are drawn; empty where no such comparison is made (the transmit faces,
    // an overload flash under way). The key of the last repaint is kept.
    QString shownReadings() const;
    QString paintedReadings;
    bool showOverloadAdc = true;
    bool overloadPending = false;
    double overflowOpacity = 0.0;
    double protectionOpacity = 0.0;

    // Squelch cursor.
    bool sqlEnabled = false;
    float sqlValue = -100.0f;
    float sqlCursorX = 0.0f;
    float sqlDragOffset = 0.0f;
    int sqlCursorMinX = 0;
    int sqlCursorMaxX = 0;
    int dragState = 0;
    QPoint pressPos;
    QPoint movePos;
    float step20 = 0.0f;
    float step6 = 0.0f;

    // Display resources.
    QFont smallFont;
    QFont bigFont;
    QFontMetrics smallMetrics;
    QFontMetrics bigMetrics;
    QRect dbmReadingRect;
    int dbmSUnitTop = 0;
    int dbmSUnitBottom = 0;
    int dbmMarkerTop = 0;
    int dbmMarkerBottom = 0;
    // The S-unit reserve the cached signal background was rendered for.
    int renderedSUnitReserve = -1;
    QPen pen;
    QPixmap dbmBackground, adcBackground, powerBackground, micBackground;
    QImage overloadImage;
    QPixmap sqlCursorPixmap;
    SM_PARAM colors;

    SMeterOptions* optionsPage = nullptr;
    QPropertyAnimation* overflowAnimation = nullptr;
    QPropertyAnimation* protectionAnimation = nullptr;
    QElapsedTimer overloadHoldOff;
    QTimer* updateTimer = nullptr;
    QBasicTimer repaintTimer;
    // The clock of the 10 ms steps and the steps it has run.
    QElapsedTimer stepClock;
    qint64 stepsDone = 0;

    QMenu* rxMenu = nullptr;
    QMenu* txMenu = nullptr;
    QActionGroup* rxGroup = nullptr;
    QActionGroup* txGroup = nullptr;
    QAction* actShowOverload = nullptr;
    QAction* actShowExtMeter = nullptr;
    QAction* actRx[2] = {nullptr, nullptr};
    QAction* actTx[2] = {nullptr, nullptr};
};
