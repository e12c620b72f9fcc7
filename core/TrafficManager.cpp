#include "TrafficManager.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

static void initTrafficResources()
{
    Q_INIT_RESOURCE(traffic);
}

namespace {
// Below this rate in kB/s a direction counts as idle.
constexpr int Threshold = 20;
} // namespace

TrafficManager* TrafficManager::instance()
{
    static TrafficManager manager;
    return &manager;
}

TrafficManager::TrafficManager()
    : m_widget(new QWidget())
    , m_icon(new QLabel(m_widget))
    , m_text(new QLabel(m_widget))
{
    initTrafficResources();
    auto* layout = new QHBoxLayout(m_widget);
    layout->addSpacing(6);
    layout->addWidget(m_icon);
    layout->addWidget(m_text);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_icon->setScaledContents(true);
    // The status bar owns the widget once it is placed; until then we do.
    connect(m_widget, &QObject::destroyed, this, [this] {
        m_widget = nullptr;
        m_icon = nullptr;
        m_text = nullptr;
    });
    set4k(false);
    setEnable(false);
    setTraffic(0, 0);
}

TrafficManager::~TrafficManager()
{
    // A widget that never reached a status bar is ours; after the application
    // object is gone it can no longer be deleted safely and is left to the
    // end of the process.
    if (m_widget && !m_widget->parent() && QCoreApplication::instance())
        delete m_widget;
}

QWidget* TrafficManager::widget() const
{
    return m_widget;
}

void TrafficManager::setEnable(bool state)
{
    if (m_widget)
        m_widget->setVisible(state);
}

QString TrafficManager::rateText(int kbps)
{
    if (kbps < 1000)
        return QString::number(kbps) + QStringLiteral(" kBps");
    return QString::number(kbps * 0.001, 'f', 1) + QStringLiteral(" MBps");
}

void TrafficManager::setTraffic(int received, int sent)
{
    if (!m_widget)
        return;
    QString icon;
    int rate = received + sent;
    if (received >= Threshold && sent < Threshold) {
        icon = sent != 0 ? QStringLiteral("://resource/mainWindow/exchange_receive_send.png")
                         : QStringLiteral("://resource/mainWindow/exchange_receive.png");
        rate = received;
    } else if (received < Threshold && sent >= Threshold) {
        icon = QStringLiteral("://resource/mainWindow/exchange_send.png");
        rate = sent;
    } else if (received >= Threshold && sent >= Threshold) {
        icon = QStringLiteral("://resource/mainWindow/exchange_receive_send.png");
    } else {
        icon = QStringLiteral("://resource/mainWindow/exchange_disable.png");
    }
    m_icon->setPixmap(QPixmap(icon));
    m_text->setText(rateText(rate));
}

void TrafficManager::set4k(bool state)
{
    if (!m_widget)
        return;
    const int side = state ? 28 : 16;
    m_icon->setFixedSize(side, side);
    m_text->setFixedHeight(side);
    m_text->setFixedWidth(QFontMetrics(m_text->font()).horizontalAdvance(QStringLiteral("000000 kBps")));
}
