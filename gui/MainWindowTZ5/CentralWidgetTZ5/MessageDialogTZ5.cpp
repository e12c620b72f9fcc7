/*
 * Each notice stores its text, puts it in the label and restarts a single-shot timer whose timeout
 * hides the dialog, so a newer notice also replaces the time left to the older one.
 */
#include "MessageDialogTZ5.h"

#include "CheckedConnect.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

MessageDialogTZ5::MessageDialogTZ5(QWidget* parent)
    : QDialog(parent)
    , m_label(new QLabel(this))
    , m_hideTimer(new QTimer(this))
{
    setWindowFlags(Qt::SplashScreen);
    m_label->setObjectName(QStringLiteral("MessageDialogLabel"));
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_label);
    setStyleSheet(QStringLiteral(
        "QDialog { background-color: rgb(0, 0, 0); border: 2px solid; border-color: rgb(100, 100, 100); }"));
    m_label->setStyleSheet(QStringLiteral(
        "QLabel { color: rgb(255, 255, 255); font-size: 26px; font-family: \"Roboto\"; }"));
    // A coarse timer may end a notice up to a twentieth of its time early.
    m_hideTimer->setTimerType(Qt::PreciseTimer);
    m_hideTimer->setSingleShot(true);
    CHECKED_CONNECT(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
}

MessageDialogTZ5::~MessageDialogTZ5() = default;

void MessageDialogTZ5::showMessage(const QString& text)
{
    m_message = text;
    m_label->setText(text);
    m_hideTimer->setSingleShot(true);
    m_hideTimer->start(m_timeout);
    update();
    show();
}

void MessageDialogTZ5::setTimeout(int ms)
{
    // A negative time becomes 0, which QTimer accepts: the notice then hides as soon as the event
    // loop next handles timers.
    m_timeout = ms < 0 ? 0 : ms;
}

void MessageDialogTZ5::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    // Black at alpha 60 of 255 covers about 24 % of what lies below. The label is a child widget
    // and paints later, so its text keeps full brightness.
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawRect(event->rect());
}
