/*
 * Drives a warning label from a single on/off state. setEnable() shows or hides the label, starts
 * or stops the timer and, once start() has been called, emits the announcement. onTimer() swaps
 * the two pictures until the tick limit is reached.
 */
#include "CwWarning.h"

#include "WindowBlockPictures.h"

#include <QLabel>
#include <QToolTip>

namespace {

constexpr int blinkPeriodMs = 150;
constexpr int blinkTicks = 12;

// Initialises the pictures before each load, because the members are built before the
// constructor's body runs.
QPixmap picture(const char* path)
{
    initWindowBlockPictures();
    return QPixmap(QLatin1String(path));
}

} // namespace

CwWarning::CwWarning(QObject* parent)
    : QObject(parent),
      m_label(new QLabel),
      m_warning(picture("://resource/warning.png")),
      m_warning2(picture("://resource/warning_2.png"))
{
    m_label->setObjectName("LabelCwWarning");
    m_label->setPixmap(m_warning);
    m_label->hide();
    retranslate();
    connect(&m_timer, &QTimer::timeout, this, &CwWarning::onTimer);
}

// m_label is a QPointer, so it reads as null if its owner has already deleted the label.
CwWarning::~CwWarning()
{
    // The label is placed in the main window, which owns it from then on.
    if (m_label && !m_label->parent())
        delete m_label.data();
}

QWidget* CwWarning::widget() const
{
    return m_label;
}

void CwWarning::retranslate()
{
    m_label->setToolTip(tr("WARNING! PTT switching delays are disabled in CW mode, and with CW manipulation in SSB!")
                        + "\n" + tr("Be careful using an external PA!"));
}

void CwWarning::start()
{
    m_started = true;
}

void CwWarning::setVisibleToolTip(bool visible)
{
    m_visibleToolTip = visible;
}

void CwWarning::setEnable(bool on)
{
    // A repeated call with the same state neither restarts the blinking nor announces again.
    if (on == m_enable)
        return;
    m_enable = on;
    if (on) {
        m_timer.start(blinkPeriodMs);
        m_label->setPixmap(m_warning);
        m_label->show();
        const QString text = tr("PTT switching delay: disabled");
        if (m_started) {
            emit showDialog(text);
            if (m_visibleToolTip) {
                // Centred above the label: a height of 20 puts the tip 38 pixels over its top
                // edge.
                const QPoint at(m_label->width() / 2, int(m_label->height() * -1.9));
                QToolTip::showText(m_label->mapToGlobal(at), text, m_label);
            }
        }
    } else {
        m_timer.stop();
        // Cleared here because switching on does not reset it.
        m_count = 0;
        m_label->hide();
        if (m_started)
            emit showDialog(tr("PTT switching delay: enabled"));
    }
}

void CwWarning::onTimer()
{
    // Twelve swaps take 1.8 s, and the next timeout stops the timer. The count is even, so the
    // last swap leaves m_warning showing.
    if (m_count == blinkTicks) {
        m_timer.stop();
        return;
    }
    const bool odd = m_count % 2 != 0;
    ++m_count;
    m_label->setPixmap(odd ? m_warning : m_warning2);
}
