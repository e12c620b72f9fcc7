// The plug-in's entry points are exported by the module's own entry file
// (a static library's symbols stay hidden inside the module), so the
// meta-object code of the root is built in the form that hands them over.
#define QT_STATICPLUGIN

#include "KenwoodTS480.h"

#include "Control/Control.h"
#include "CwParam.h"
#include "DeviceManagerAbstract.h"
#include "HighResTimer.h"

#include <QLayout>
#include <QSettings>
#include <QTabWidget>

#include <spdlog/spdlog.h>

namespace {

void must(const QMetaObject::Connection& connection)
{
    if (!connection)
        qFatal("KenwoodTS480::KenwoodTS480(QWidget *): CHECKED_CONNECT failed (source/KenwoodTS480)");
}

} // namespace

KenwoodTS480::KenwoodTS480(QWidget* parent)
    : CatAbstract(nullptr)
    , m_cmd(false, false, nullptr)
    , m_shared(std::make_shared<Shared>())
{
    Q_UNUSED(parent)
    spdlog::set_pattern("[thread %t , time %H:%M:%S:%e] %v", spdlog::pattern_time_type::local);
    // The poll holds the shared list, never the root.
    std::weak_ptr<Shared> shared = m_shared;
    m_poll = [shared] {
        const std::shared_ptr<Shared> s = shared.lock();
        if (!s)
            return;
        std::lock_guard<std::mutex> l(s->lock);
        if (!s->alive)
            return;
        for (const std::shared_ptr<Control>& channel : s->channels)
            channel->onSerialPortPins();
    };
    must(connect(&m_cmd, &tarvCommand::sCommand, this, &CatAbstract::sCommand));
    must(connect(&m_cmd, &tarvCommand::sTxChannels, this, &KenwoodTS480::setTxChannels));
    createObjects();
}

KenwoodTS480::~KenwoodTS480()
{
    std::vector<std::shared_ptr<Control>> old;
    {
        std::lock_guard<std::mutex> l(m_shared->lock);
        m_shared->alive = false;
        old.swap(m_shared->channels);
    }
    old.clear();
    // Deleted where it sits: a widget taken out of its parent is styled
    // again under the application's style sheet.
    delete m_tabs.data();
}

QString KenwoodTS480::name()
{
    return QStringLiteral("BREVOv1");
}

bool KenwoodTS480::init(QLayout* layout, bool debug, bool admin)
{
    m_debug = debug;
    m_admin = admin;
    m_layout = layout;
    layoutObjects();
    return true;
}

void KenwoodTS480::deinit()
{
}

std::vector<std::shared_ptr<Control>> KenwoodTS480::channels() const
{
    std::lock_guard<std::mutex> l(m_shared->lock);
    return m_shared->channels;
}

void KenwoodTS480::onCwKey()
{
    m_poll();
}

void KenwoodTS480::createObjects()
{
    if (!m_tabs)
        m_tabs = new QTabWidget(nullptr);
    std::vector<std::shared_ptr<Control>> fresh;
    fresh.reserve(m_count);
    HighResTimer* timer = m_manager ? m_manager->m_highResTimer : nullptr;
    for (quint32 i = 0; i < m_count; ++i) {
        fresh.push_back(std::make_shared<Control>(i, &m_cmd, this));
        fresh.back()->setLineTimer(timer);
    }
    std::lock_guard<std::mutex> l(m_shared->lock);
    m_shared->channels.swap(fresh);
}

void KenwoodTS480::layoutObjects()
{
    if (!m_layout || !m_tabs)
        return;
    if (m_layout->indexOf(m_tabs) < 0)
        m_layout->addWidget(m_tabs);
    const auto list = channels();
    for (std::size_t i = 0; i < list.size(); ++i)
        m_tabs->addTab(list[i]->gui(), QStringLiteral("RX ") + QString::number(i + 1));
}

void KenwoodTS480::removeObjects()
{
    std::vector<std::shared_ptr<Control>> old;
    {
        std::lock_guard<std::mutex> l(m_shared->lock);
        old.swap(m_shared->channels);
    }
    // The channels end here, on the GUI thread, after the poll let go.
    old.clear();
    if (m_tabs) {
        m_tabs->setParent(nullptr);
        while (m_tabs->count() > 0)
            m_tabs->removeTab(0);
        delete m_tabs.data();
    }
    m_tabs = new QTabWidget(nullptr);
    if (m_layout)
        m_layout->addWidget(m_tabs);
}

void KenwoodTS480::setChannels(quint32 value)
{
    removeObjects();
    m_count = value;
    createObjects();
    layoutObjects();
    if (!m_manager)
        return;
    const SDR::CwParam param = m_manager->m_cwParam;
    for (const std::shared_ptr<Control>& channel : channels()) {
        channel->setManager(m_manager);
        channel->setTxEnable(m_txAvailable);
        channel->setCwBreakInDelay(param.breakInDelay);
        channel->setCwWpm(param.speed);
    }
}

void KenwoodTS480::setCommand(QVariant string)
{
    m_cmd.setCommand(string);
}

void KenwoodTS480::setTxChannels(quint32 count)
{
    m_txAvailable = count != 0;
    for (const std::shared_ptr<Control>& channel : channels())
        channel->setTxEnable(m_txAvailable);
}

void KenwoodTS480::on4K(bool state)
{
    for (const std::shared_ptr<Control>& channel : channels())
        channel->on4K(state);
}

void KenwoodTS480::onTxAvalible(bool state)
{
    for (const std::shared_ptr<Control>& channel : channels())
        channel->setTxEnable(state);
}

void KenwoodTS480::applyCwParam(const SDR::CwParam& param)
{
    for (const std::shared_ptr<Control>& channel : channels()) {
        channel->setCwBreakInDelay(param.breakInDelay);
        channel->setCwWpm(param.speed);
    }
}

void KenwoodTS480::setManager(DeviceManagerAbstract* manager)
{
    if (manager == m_manager)
        return;
    m_manager = manager;
    if (!manager)
        return;
    must(connect(manager, &DeviceManagerAbstract::display4kModeChanged, this, &KenwoodTS480::on4K));
    must(connect(manager, &DeviceManagerAbstract::cwParamChanged, this,
                 [this](SDR::CwParam param) { applyCwParam(param); }, Qt::DirectConnection));
    must(connect(manager, &DeviceManagerAbstract::txAvalibleChanged, this, &KenwoodTS480::onTxAvalible));
    applyCwParam(manager->m_cwParam);
    // The poll has work only while a channel's CAT port is open: each
    // channel asks the timer for ticks over that time.
    if (HighResTimer* timer = manager->m_highResTimer) {
        timer->attachOnDemand(m_poll);
        for (const std::shared_ptr<Control>& channel : channels())
            channel->setLineTimer(timer);
    }
}

void KenwoodTS480::writeSettings(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("TS480"));
    for (const std::shared_ptr<Control>& channel : channels())
        channel->writeSettings(settings);
    settings->endGroup();
}

void KenwoodTS480::readSettings(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("TS480"));
    for (const std::shared_ptr<Control>& channel : channels())
        channel->readSettings(settings);
    settings->endGroup();
}

void KenwoodTS480::writeProfile(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("CAT_TS480"));
    for (const std::shared_ptr<Control>& channel : channels())
        channel->writeProfile(settings);
    settings->endGroup();
}

void KenwoodTS480::readProfile(QSettings* settings)
{
    settings->beginGroup(QStringLiteral("CAT_TS480"));
    for (const std::shared_ptr<Control>& channel : channels())
        channel->readProfile(settings);
    settings->endGroup();
}

#include "moc_KenwoodTS480.cpp"
