#pragma once

#include <QObject>

#include <map>

class QMouseEvent;
class QSlider;

// Event filter that makes ordinary sliders work under a finger: a left press
// away from the handle puts the handle there at once, and a drag changes the
// value by how far the finger went from where it came down, wherever the
// handle is. Left presses and releases are consumed, so the slider itself
// sees no left-button gesture and reports changes only by valueChanged.
// Right- and middle-button events, other event types and other objects pass
// on unchanged, as do the events of a slider without length or with an empty
// range (the formulas divide by both). GUI thread.
class TouchSlider : public QObject
{
    Q_OBJECT
public:
    explicit TouchSlider(QObject* parent = nullptr);
    ~TouchSlider() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // A position pos of length pixels as a value of min..max, and back.
    static float toValue(float pos, float length, float min, float max);
    static float toPos(float value, float length, float min, float max);

    // One slider's gesture, made at its first press or release.
    struct Data
    {
        int released = 1; // 0 while a press is dragged, 1 after the release
        int pressX = 0;   // press position, slider pixels, rounded
        int pressY = 0;
        float startValue = 0.0f; // the value at the press, after any jump
    };

private:
    bool press(QSlider* slider, const QMouseEvent* event);
    bool move(QSlider* slider, const QMouseEvent* event);
    bool release(QSlider* slider);

    std::map<QSlider*, Data> m_data;
};
