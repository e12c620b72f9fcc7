#pragma once

#include <QWidget>

class QPropertyAnimation;

// Registers the pictures of the audio pages (":/resource/SoundCard/...");
// every widget that shows one calls it first.
void initSoundCardResources();

// The animated horizontal level bar of the audio pages: a colour ramp shown
// from the left up to the level, -60 dB (empty) to 0 dB (full).
class RenderArea : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double level READ value WRITE setValue)
public:
    explicit RenderArea(QWidget* parent = nullptr);

    double value() const { return m_level; }
    // Stores the shown level (dB) and repaints.
    void setValue(double level);

public slots:
    // Glides to dB clamped to -60 ... 0 in 200 ms, from wherever the bar is.
    void setLevel(double dB);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_level = -60.0;
    QPixmap m_background;
    QPropertyAnimation* m_animation;
};
