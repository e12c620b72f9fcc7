/*
 * Keeps three tuning states per band and steps through them in a ring. init() builds one item per
 * band and passes the items' signals on as its own; the other calls find an item by name or band
 * number and do nothing, or return a fallback, when there is none. Tuning updates overwrite the
 * current state, and moving to the next one announces it through state() and currentId(). Settings
 * have to be read after init(), since reading fills existing items and checks against their band
 * limits.
 */
#include "BandStack.h"

#include "CheckedConnect.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {
bool same(double a, double b)
{
    // Relative test: at 14200000 a difference up to 0.0000142 counts as equal. Zero equals only
    // zero, as the right side is then 0.
    return std::fabs(a - b) * 1e12 <= std::min(std::fabs(a), std::fabs(b));
}

bool same(const BandStackParam& a, const BandStackParam& b)
{
    return a.modulation == b.modulation && same(a.centerFreq, b.centerFreq) && same(a.filterFreq, b.filterFreq) &&
           same(a.zoomPos, b.zoomPos) && same(a.zoomScale, b.zoomScale);
}

constexpr int Entries = 3;
} // namespace

BandStackItem::BandStackItem(const QString& name, quint64 begin, quint64 end)
    : m_name(name), m_begin(begin), m_end(end)
{
    // The list has Entries elements from here on, which the unchecked m_params[m_current]
    // elsewhere relies on.
    for (int i = 0; i < Entries; ++i)
        m_params << BandStackParam{};
}

void BandStackItem::pop()
{
    // Wraps around: from index 2, (2 + 1) % 3 gives 0, announced as id 1.
    m_current = (m_current + 1) % Entries;
    emit state(m_params[m_current]);
    emit currentId(m_current + 1);
}

void BandStackItem::push(BandStackParam& param)
{
    if (same(param, m_params[m_current]))
        return;
    m_params[m_current] = param;
}

void BandStackItem::insert(int position, BandStackParam& param)
{
    if (position < 0 || position >= Entries)
        return;
    m_params[position] = param;
}

void BandStackItem::setDefault(double centerFreq, double filterFreq, unsigned modulation)
{
    // Zoom position 0 and scale 1. All three states become alike, and m_current stays.
    const BandStackParam p{centerFreq, filterFreq, modulation, 0.0, 1.0};
    for (int i = 0; i < Entries; ++i)
        m_params[i] = p;
}

void BandStackItem::writeSettings(QSettings* pS) const
{
    pS->beginGroup(QStringLiteral("stack_") + m_name);
    pS->setValue(QStringLiteral("current"), m_current);
    for (int i = 0; i < Entries; ++i) {
        const BandStackParam& p = m_params[i];
        const QString n = QString::number(i);
        // The cast drops any fraction, so 7100000.6 comes back as 7100000; zoomScale keeps its
        // fraction.
        pS->setValue(QStringLiteral("centerFreq_") + n, static_cast<qint64>(p.centerFreq));
        pS->setValue(QStringLiteral("filterFreq_") + n, static_cast<qint64>(p.filterFreq));
        pS->setValue(QStringLiteral("modulation_") + n, static_cast<qint64>(p.modulation));
        pS->setValue(QStringLiteral("zoomPos_") + n, static_cast<qint64>(p.zoomPos));
        pS->setValue(QStringLiteral("zoomScale_") + n, p.zoomScale);
    }
    pS->endGroup();
}

void BandStackItem::readSettings(QSettings* pS)
{
    pS->beginGroup(QStringLiteral("stack_") + m_name);
    bool ok = false;
    // A missing key yields -1, so a band that was never saved keeps its states.
    const int current = pS->value(QStringLiteral("current"), -1).toInt(&ok);
    if (!ok || current < 0 || current >= Entries) {
        // Groups nest, so this exit has to close it too, or the next band would be read inside
        // this one.
        pS->endGroup();
        return;
    }
    m_current = current;
    for (int i = 0; i < Entries; ++i) {
        const QString n = QString::number(i);
        const qint64 centre = pS->value(QStringLiteral("centerFreq_") + n, -1).toLongLong(&ok);
        // The sign is tested before the cast, which would turn a negative number into a huge one.
        // A state outside the band limits is skipped and keeps its former value; both limits are
        // allowed.
        if (!ok || centre < 0 || static_cast<quint64>(centre) < m_begin || static_cast<quint64>(centre) > m_end)
            continue;
        qint64 offset = pS->value(QStringLiteral("filterFreq_") + n, 0).toLongLong(&ok);
        if (!ok)
            offset = 0;
        const int mode = pS->value(QStringLiteral("modulation_") + n, -1).toInt(&ok);
        // An unusable mode drops the whole state, while an unusable offset or zoom falls back to a
        // default.
        if (!ok || mode < 0 || mode > 10)
            continue;
        qint64 zoomPos = pS->value(QStringLiteral("zoomPos_") + n, 0).toLongLong(&ok);
        if (!ok)
            zoomPos = 0;
        double zoomScale = pS->value(QStringLiteral("zoomScale_") + n, 1.0).toDouble(&ok);
        if (!ok || zoomScale > 32.0 || zoomScale < 1.0)
            zoomScale = 1.0;
        m_params[i] = BandStackParam{double(centre), double(offset), quint32(mode), double(zoomPos), zoomScale};
    }
    pS->endGroup();
}

BandStack::BandStack(QObject* parent) : QObject(parent)
{
    // Needed for the type to travel through queued connections.
    qRegisterMetaType<BandStackParam>("BandStackParam");
}

BandStack::~BandStack()
{
    clear();
}

void BandStack::clear()
{
    // The items have no parent, so they are deleted here.
    qDeleteAll(m_items);
    m_items.clear();
}

void BandStack::init(const QList<DeviceFunctionsAbstract::AmatureBand>& bands)
{
    // m_currentBand is kept; current() checks it against the new list.
    clear();
    for (const DeviceFunctionsAbstract::AmatureBand& band : bands) {
        auto* item = new BandStackItem(band.name, band.begin, band.end);
        CHECKED_CONNECT(item, &BandStackItem::state, this, &BandStack::state);
        CHECKED_CONNECT(item, &BandStackItem::currentId, this, &BandStack::currentId);
        m_items << item;
    }
}

int BandStack::getIndex(QString& name) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i]->name() == name)
            return i;
    return -1;
}

void BandStack::setDefault(QString name, double centerFreq, double filterFreq, unsigned modulation)
{
    const int i = getIndex(name);
    if (i >= 0)
        m_items[i]->setDefault(centerFreq, filterFreq, modulation);
}

void BandStack::insertState(int position, QString name, double centerFreq, double filterFreq, unsigned modulation)
{
    const int i = getIndex(name);
    if (i < 0)
        return;
    BandStackParam p{centerFreq, filterFreq, modulation, 0.0, 1.0};
    m_items[i]->insert(position, p);
}

// With force the band is set silently. A different band is selected and its id announced, without
// state(); the same band again moves on to its next stored state.
void BandStack::setCurrentBand(unsigned band, bool force)
{
    if (band >= static_cast<unsigned>(m_items.size()))
        return;
    if (force) {
        m_currentBand = band;
        return;
    }
    if (band != m_currentBand) {
        m_currentBand = band;
        emit currentId(m_items[band]->getCurrentId());
        return;
    }
    m_items[band]->pop();
}

int BandStack::getCurrentId(unsigned band) const
{
    if (band >= static_cast<unsigned>(m_items.size()))
        return 1;
    return m_items[band]->getCurrentId();
}

BandStackParam BandStack::getParam(unsigned band, bool& ok) const
{
    ok = band < static_cast<unsigned>(m_items.size());
    return ok ? m_items[band]->getParam() : BandStackParam{};
}

BandStackItem* BandStack::current() const
{
    return m_currentBand < static_cast<unsigned>(m_items.size()) ? m_items[m_currentBand] : nullptr;
}

void BandStack::appendState(double centerFreq, double filterFreq, unsigned modulation, double zoomPos,
                            double zoomScale)
{
    BandStackParam p{centerFreq, filterFreq, modulation, zoomPos, zoomScale};
    appendState(p);
}

// Replaces the current state in place; the list does not grow.
void BandStack::appendState(BandStackParam& param)
{
    if (BandStackItem* item = current())
        item->push(param);
}

void BandStack::setSwitchStack()
{
    if (BandStackItem* item = current())
        item->pop();
}

void BandStack::setSwitchBand(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // Unlike in setCurrentBand(), choosing the band already in use does not step its states.
    m_currentBand = static_cast<unsigned>(index);
    emit currentId(m_items[index]->getCurrentId());
}

void BandStack::writeSettings(QSettings* pS) const
{
    for (const BandStackItem* item : m_items)
        item->writeSettings(pS);
}

void BandStack::readSettings(QSettings* pS)
{
    for (BandStackItem* item : m_items)
        item->readSettings(pS);
}
