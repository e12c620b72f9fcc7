/*
 * Keeps one SkimmerControlItem per receiver in a tab widget and passes the host's frequencies, IQ
 * rate, rings and credential store on to them. The values are remembered here as well, so that a
 * tab made later gets its ring, rate and store. The items' signals come out again as this class's
 * own. Item i, tab i and receiver i must stay in step, which is why tabs are added and removed
 * only at the end. After close() there are no items, and the value setters merely remember.
 */
#include "SkimmerControl.h"

#include "CheckedConnect.h"
#include "SkimmerControlCredentials.h"
#include "SkimmerControlItem.h"

#include <QSettings>
#include <QTabWidget>

#include <cmath>

namespace {

// A receiver count comes from the device, a handful at most.
constexpr int kMaxChannels = 64;

QString tabTitle(int index)
{
    return SkimmerControl::tr("RX ") + QString::number(index + 1);
}

} // namespace

SkimmerControl::SkimmerControl(QObject* parent)
    : QObject(parent)
{
    createObjects();
}

SkimmerControl::SkimmerControl(tarvCommand* command, QObject* parent)
    : QObject(parent)
    , m_command(command)
{
    createObjects();
}

SkimmerControl::~SkimmerControl()
{
    // Once handed to the options dialog the page is the dialog's.
    if (m_tabs && !m_tabs->parent())
        delete m_tabs.data();
}

void SkimmerControl::createObjects()
{
    // The store has to be set before addItem(), which hands it to the first tab.
    m_credentials = SkimmerControlCredentials::platform();
    m_tabs = new QTabWidget();
    m_tabs->setObjectName(QStringLiteral("MainTabSkimmerControl"));
    addItem();
}

void SkimmerControl::addItem()
{
    // The list's size before the append is the new receiver's number, under which its ring is
    // looked up.
    const int index = m_items.size();
    auto* item = new SkimmerControlItem(index, m_command, nullptr);
    item->setCredentials(m_credentials);
    item->setRingBuffer(bufferIQ(uint(index)));
    item->setSampleRateDev(m_sampleRateDev);
    m_items.append(item);
    CHECKED_CONNECT(item, &SkimmerControlItem::connectTelnet, this, &SkimmerControl::connectTelnet);
    // The retune comes from the Telnet client's thread: queued to ours.
    CHECKED_CONNECT(item, &SkimmerControlItem::vfoChanged, this, &SkimmerControl::vfoChanged, Qt::QueuedConnection);
    m_tabs->addTab(item, tabTitle(index));
}

void SkimmerControl::removeLastItem()
{
    SkimmerControlItem* item = m_items.takeLast();
    const int last = m_tabs->count() - 1;
    if (item) {
        CHECKED_DISCONNECT(item, &SkimmerControlItem::connectTelnet, this, &SkimmerControl::connectTelnet);
        CHECKED_DISCONNECT(item, &SkimmerControlItem::vfoChanged, this, &SkimmerControl::vfoChanged);
        m_tabs->removeTab(last);
        // removeTab() takes the page out without deleting it, so the item is detached and deleted
        // here. deleteLater() lets a signal handler of the item that is still running finish
        // first.
        item->setParent(nullptr);
        item->deleteLater();
    } else {
        m_tabs->removeTab(last);
    }
}

QWidget* SkimmerControl::mainWidget() const
{
    return m_tabs;
}

void SkimmerControl::setChannels(int channels)
{
    if (!m_tabs)
        return;
    // A count of 0 gives 1 tab, and 100 gives 64.
    const int wanted = qBound(1, channels, kMaxChannels);
    while (m_items.size() < wanted)
        addItem();
    while (m_items.size() > wanted)
        removeLastItem();
}

int SkimmerControl::channels() const
{
    return m_tabs ? m_tabs->count() : 0;
}

SkimmerControlItem* SkimmerControl::item(int index) const
{
    return m_tabs && index >= 0 && index < m_items.size() ? m_items.at(index).data() : nullptr;
}

void SkimmerControl::setCredentials(SkimmerControlCredentials* credentials)
{
    m_credentials = credentials ? credentials : SkimmerControlCredentials::platform();
    for (const auto& item : qAsConst(m_items))
        if (item)
            item->setCredentials(m_credentials);
}

void SkimmerControl::retranslate()
{
    if (!m_tabs)
        return;
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->setTabText(i, tabTitle(i));
}

void SkimmerControl::close()
{
    if (!m_tabs)
        return;
    QTabWidget* tabs = m_tabs;
    // Cleared before the page is closed, so code that runs during the closing already finds
    // mainWidget() null and channels() 0.
    m_tabs = nullptr;
    // The items go with their tab widget.
    m_items.clear();
    tabs->setParent(nullptr);
    tabs->close();
    tabs->deleteLater();
}

void SkimmerControl::setBufferIQ(uint index, IqRing* ring)
{
    if (index >= uint(kMaxChannels))
        return;
    // Growing fills the gap with null: ring 3 set on an empty list makes four entries, of which 0
    // to 2 stay null. An index of 64 or more is ignored above.
    if (int(index) >= m_rings.size())
        m_rings.resize(int(index) + 1);
    m_rings[int(index)] = ring;
    if (SkimmerControlItem* tab = item(int(index)))
        tab->setRingBuffer(ring);
}

SkimmerControl::IqRing* SkimmerControl::bufferIQ(uint index) const
{
    return int(index) < m_rings.size() ? m_rings.at(int(index)) : nullptr;
}

namespace {

// Shared by the two frequency lists. A transceiver skipped while growing reads as 0, the same as
// one never set.
void store(QVector<double>& values, uint trx, double hz)
{
    if (trx >= uint(kMaxChannels))
        return;
    if (int(trx) >= values.size())
        values.resize(int(trx) + 1);
    values[int(trx)] = hz;
}

} // namespace

void SkimmerControl::setQsy(uint trx, double hz)
{
    store(m_qsy, trx, hz);
    // Every item is called; each compares trx with its own receiver number and ignores the others.
    for (const auto& item : qAsConst(m_items))
        if (item)
            item->setTuneFreq(trx, hz);
}

void SkimmerControl::setCentralFreq(uint trx, double hz)
{
    store(m_central, trx, hz);
    for (const auto& item : qAsConst(m_items))
        if (item)
            item->setCentralFreq(trx, hz);
}

void SkimmerControl::setSampleRateDev(double hz)
{
    if (!std::isfinite(hz) || hz <= 0.0)
        return;
    m_sampleRateDev = hz;
    for (const auto& item : qAsConst(m_items))
        if (item)
            item->setSampleRateDev(hz);
}

void SkimmerControl::on4K(bool on)
{
    m_4K = on;
    for (const auto& item : qAsConst(m_items))
        if (item)
            item->on4K(on);
}

double SkimmerControl::qsy(uint trx) const
{
    return m_qsy.value(int(trx));
}

double SkimmerControl::centralFreq(uint trx) const
{
    return m_central.value(int(trx));
}

// ---- settings and profile ----

template <typename Call> void SkimmerControl::eachItemIn(QSettings* pS, Call call)
{
    Q_ASSERT_X(pS != nullptr, Q_FUNC_INFO, "pS != nullptr");
    // Each item opens its own group inside this one and uses the full path, such as
    // "CwSkimmer/Skimmer0", as the key of its stored password. With another group name the
    // passwords already stored would not be found.
    pS->beginGroup(QStringLiteral("CwSkimmer"));
    for (const auto& item : qAsConst(m_items))
        if (item)
            (item.data()->*call)(pS);
    pS->endGroup();
}

void SkimmerControl::writeSettings(QSettings* pS)
{
    eachItemIn(pS, &SkimmerControlItem::writeSettings);
}

void SkimmerControl::readSettings(QSettings* pS)
{
    eachItemIn(pS, &SkimmerControlItem::readSettings);
}

void SkimmerControl::writeProfile(QSettings* pS)
{
    eachItemIn(pS, &SkimmerControlItem::writeProfile);
}

void SkimmerControl::readProfile(QSettings* pS)
{
    eachItemIn(pS, &SkimmerControlItem::readProfile);
}
