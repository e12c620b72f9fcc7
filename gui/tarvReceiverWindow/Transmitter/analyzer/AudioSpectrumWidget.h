#pragma once

#include <QFont>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QVector>

#include <vector>

class QOpenGLFunctions_1_5;
class QPainter;

// The spectrum plot of the transmit signal analyzer: level in dB over audio
// frequency on a logarithmic (10 Hz to the frequency width) or linear axis,
// with an optional peak-hold trace and a pink-noise reference line. The
// traces are drawn with the fixed-function pipeline from client-side vertex
// arrays, the axes with QPainter on top in the same paint. GUI thread only.
class AudioSpectrumWidget : public QOpenGLWidget, protected QOpenGLFunctions
{
    Q_OBJECT
public:
    struct Point2D
    {
        float x;
        float y;
    };

    explicit AudioSpectrumWidget(QWidget* parent = nullptr);
    ~AudioSpectrumWidget() override;

    // Rebuilds the bin frequencies; a rate equal in Qt's fuzzy sense does
    // nothing. The current levels drop to -100 dB, the held ones stay.
    void setSampleRate(float rate);
    void setLogarihmic(bool on);
    // Hz, the right end of the frequency axis.
    void setFreqWidth(float hz);
    // dB, magnitude limited to 10 .. 100 (NaN gives 10).
    void setDynamicRange(float db);
    // Either value restarts the hold from the current trace.
    void setAccumulate(bool on);
    void setPinkNoiseLine(bool on);
    void setPinkNoiseLevel(float db);
    // FFT-shifted levels in dB; the upper half is taken (at most 4096 bins).
    void setSpectrum(std::vector<float>& levels);

    float sampleRate() const { return m_sampleRate; }
    float dynamicRange() const { return m_range; }
    bool isLogarithmic() const { return m_log; }
    const Point2D* currentTrace() const { return m_current.data(); }
    const Point2D* holdTrace() const { return m_hold.data(); }

    // Bins drawn: those from 0 Hz up to the frequency width that carry a
    // frequency (at most 2048); 0 draws no trace.
    int binCount() const;
    // Level tick values, 0 downwards, for a dynamic range.
    static QVector<int> levelTicks(float range);
    // Logarithmic frequency ticks for a frequency width (none for widths
    // below 20 Hz), and the linear ones.
    static QVector<int> logTicks(float width);
    static QVector<int> linearTicks(float width);
    // Widget x of a frequency on the current axis, for the present size and
    // font.
    double xOfFrequency(double hz) const;
    // Whether the context offered the fixed-function set; without it only
    // the background is painted.
    bool hasFixedFunctions() const { return m_gl != nullptr; }
    // Margins in pixels: left, top, right, bottom.
    void margins(double& left, double& top, double& right, double& bottom) const;

    static constexpr int Bins = 4096;
    static constexpr int FilledBins = 2048;
    static constexpr int PinkPoints = 1000;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void rebuildBins();
    void drawLinearSpectr(double left, double top, double plotW, double plotH);
    void drawLogarihmSpectr(double left, double top, double plotW, double plotH);
    void drawMasks(float x0, float right);
    void drawAxisY(QPainter& p, double left, double top, double right, double bottom);
    void drawAxisX(QPainter& p, double left, double top, double right, double bottom);
    // D = ln(width) - ln 10; false when the logarithmic axis has no meaning.
    bool logSpan(double& d) const;

    bool m_log = true;
    bool m_accumulate = false;
    bool m_pink = true;
    float m_sampleRate = 48000.0f;
    float m_freqWidth = 5000.0f;
    float m_pinkLevel = -20.0f;
    float m_range = 60.0f;
    QFont m_font;

    std::vector<float> m_binLog;
    std::vector<Point2D> m_current;
    std::vector<Point2D> m_hold;
    std::vector<Point2D> m_logCurrent;
    std::vector<Point2D> m_logHold;
    std::vector<Point2D> m_pinkRef;
    std::vector<Point2D> m_pinkPos;
    std::vector<Point2D> m_masks;

    QOpenGLFunctions_1_5* m_gl = nullptr;
};
