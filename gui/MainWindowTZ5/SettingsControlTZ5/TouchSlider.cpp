/*
 * Replaces a QSlider's own mouse handling with one suited to touch, working as an event filter. A
 * press far from the handle brings it to the finger, while a near one leaves the value alone;
 * either way the position and value are remembered per slider. Moves then shift the value by the
 * distance from that press, and a release ends the drag. Handled events are consumed, and those
 * involving the right or middle button go on to the slider.
 */
#include "TouchSlider.h"

#include <QMouseEvent>
#include <QSlider>

#include <cmath>
#include <cstdlib>

namespace {

// Pixels between the press and the handle within which the handle is taken
// where it is.
constexpr int HorizontalGrip = 15;
constexpr int VerticalGrip = 20;

// Halves upwards.
int rounded(qreal v)
{
    return static_cast<int>(std::floor(v + 0.5));
}

// Truncated towards zero; setValue keeps it in the range.
int truncated(float v)
{
    return static_cast<int>(v);
}

// The bounds a vertical slider's top (B) and bottom (A) edges stand for: A
// the bound of larger magnitude, the minimum when both are equal.
void verticalBounds(const QSlider* slider, float& top, float& bottom)
{
    const int min = slider->minimum();
    const int max = slider->maximum();
    // Widened to long long because the absolute value of the smallest int does not fit in an int.
    // A range of -60 to 0 gives bottom -60 and top 0.
    if (std::abs(static_cast<long long>(min)) >= std::abs(static_cast<long long>(max))) {
        bottom = static_cast<float>(min);
        top = static_cast<float>(max);
    } else {
        bottom = static_cast<float>(max);
        top = static_cast<float>(min);
    }
}

// Guards the divisions that follow: by the length in toValue and move, and by the range in toPos.
bool usable(const QSlider* slider)
{
    const int length = slider->orientation() == Qt::Horizontal ? slider->width() : slider->height();
    return length > 0 && slider->maximum() > slider->minimum();
}

} // namespace

TouchSlider::TouchSlider(QObject* parent)
    : QObject(parent)
{
}

TouchSlider::~TouchSlider() = default;

// Linear, and min may be the larger bound, as vertical sliders need. With length 200, top 0 and
// bottom -60, position 50 gives -15, and toPos turns -15 back into 50.
float TouchSlider::toValue(float pos, float length, float min, float max)
{
    return pos / length * (max - min) + min;
}

float TouchSlider::toPos(float value, float length, float min, float max)
{
    return (value - min) / (max - min) * length;
}

bool TouchSlider::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* slider = qobject_cast<QSlider*>(watched);
    if (!slider)
        return false;
    // The cast relies on the type test above, which lets only mouse events through.
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    // The button a release lets go of is no longer held, yet its release
    // belongs to the slider as its press did.
    const Qt::MouseButtons others = Qt::RightButton | Qt::MiddleButton;
    if ((mouse->buttons() & others) || (mouse->button() & others))
        return false;
    if (!usable(slider))
        return false;
    switch (type) {
    case QEvent::MouseButtonPress:
        return press(slider, mouse);
    case QEvent::MouseMove:
        return move(slider, mouse);
    default:
        return release(slider);
    }
}

bool TouchSlider::press(QSlider* slider, const QMouseEvent* event)
{
    const int x = rounded(event->localPos().x());
    const int y = rounded(event->localPos().y());
    const auto value = static_cast<float>(slider->value());
    if (slider->orientation() == Qt::Horizontal) {
        const auto length = static_cast<float>(slider->width());
        const auto min = static_cast<float>(slider->minimum());
        const auto max = static_cast<float>(slider->maximum());
        const float handle = toPos(value, length, min, max);
        // For width 200, range 0 to 100 and value 50 the handle is at 100: a press at 110 changes
        // nothing, one at 150 sets 75.
        if (std::fabs(static_cast<float>(x) - handle) > HorizontalGrip)
            slider->setValue(truncated(toValue(static_cast<float>(x), length, min, max)));
    } else {
        const auto length = static_cast<float>(slider->height());
        float top = 0.0f;
        float bottom = 0.0f;
        verticalBounds(slider, top, bottom);
        const float handle = toPos(value, length, top, bottom);
        if (std::fabs(static_cast<float>(y) - handle) > VerticalGrip)
            slider->setValue(truncated(toValue(static_cast<float>(y), length, top, bottom)));
    }
    Data& data = m_data[slider];
    data.released = 0;
    data.pressX = x;
    data.pressY = y;
    // Read after any jump, so the drag starts from the value the slider really accepted.
    data.startValue = static_cast<float>(slider->value());
    return true;
}

bool TouchSlider::move(QSlider* slider, const QMouseEvent* event)
{
    const auto found = m_data.find(slider);
    // Without a running drag the move is left to the slider, as when the mouse merely hovers.
    if (found == m_data.end() || found->second.released != 0)
        return false;
    const Data& data = found->second;
    const float span = static_cast<float>(slider->maximum()) - static_cast<float>(slider->minimum());
    float value = 0.0f;
    if (slider->orientation() == Qt::Horizontal) {
        // Measured from the press and not from the last move, so truncation errors cannot add up.
        // At width 200 and span 100, 50 pixels add 25.
        const float dx = static_cast<float>(rounded(event->localPos().x()) - data.pressX);
        value = data.startValue + dx / static_cast<float>(slider->width()) * span;
    } else {
        const float dy = static_cast<float>(rounded(event->localPos().y()) - data.pressY);
        // Subtracted because y grows downwards: dragging up raises the value.
        value = data.startValue - dy / static_cast<float>(slider->height()) * span;
    }
    slider->setValue(truncated(value));
    return true;
}

bool TouchSlider::release(QSlider* slider)
{
    // Stops later moves from changing the value until the next press resets the mark.
    m_data[slider].released = 1;
    return true;
}
