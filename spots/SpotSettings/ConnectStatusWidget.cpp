/*
 * Shows a connection state as text beside a disabled colour field, both pushed to the right edge
 * by an expanding spacer so that the address in the table item below stays readable on the left.
 * The state arrives as a number and is kept only as the label's text.
 */
#include "ConnectStatusWidget.h"

#include "ColorPicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>

ConnectStatusWidget::ConnectStatusWidget(const QString&, const QColor& color, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 10, 0);
    layout->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // A new row reads as state 0 until the first setConnectStatus().
    m_status = new QLabel(tr("connecting"), this);
    m_status->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_status);
    m_color = new ColorPicker(this);
    m_color->setFixedSize(20, 20);
    m_color->setColor(color);
    m_color->setEnabled(false);
    layout->addWidget(m_color);
}

void ConnectStatusWidget::setConnectStatus(int status)
{
    switch (status) {
    case 0: m_status->setText(tr("connecting")); break;
    case 1: m_status->setText(tr("authorization")); break;
    case 2: m_status->setText(tr("working")); break;
    case 3: m_status->setText(tr("disconnect")); break;
    case 4: m_status->setText(tr("waiting for the login")); break;
    case 5: m_status->setText(tr("refused")); break;
    case 6: m_status->setText(tr("no login prompt, trying again")); break;
    default: break;
    }
}

QString ConnectStatusWidget::statusText() const
{
    return m_status->text();
}
