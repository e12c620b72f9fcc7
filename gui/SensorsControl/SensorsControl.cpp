#include "SensorsControl.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QThread>
#include <QTimerEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

float clamped(float value, float low, float high)
{
    // NaN has to be caught first: std::max and std::min would pass it through here, and since no
    // comparison with NaN holds, same() would then report a change on every tick.
    if (std::isnan(value))
        return low;
    return std::min(std::max(value, low), high);
}

bool validReceiver(uint receiver)
{
    return receiver < uint(SensorsControl::kReceivers);
}

bool validChannel(uint receiver, uint channel)
{
    return validReceiver(receiver) && channel < uint(SensorsControl::kChannels);
}

constexpr float kDbmInitial = -140.0f;
constexpr float kAdcInitial = -140.0f;

SensorsControl* g_instance = nullptr;

// The program's hub goes with the application object: its widget is deleted
// and its timer stopped while Qt can still do both.
void releaseInstance()
{
    // Null when the hub was destroyed before the application. Otherwise deleting the widget
    // empties the hub's QPointer, so the later destructor and the label code find null instead of
    // a dead widget.
    if (g_instance) {
        g_instance->stop();
        delete g_instance->widget();
    }
}

} // namespace

SensorsControl* SensorsControl::instance()
{
    static SensorsControl hub;
    // The post routine is registered once, by the call that finds the pointer null; without an
    // application object at that moment it is not registered at all.
    if (!g_instance) {
        g_instance = &hub;
        if (QCoreApplication::instance())
            qAddPostRoutine(releaseInstance);
    }
    return &hub;
}

SensorsControl::SensorsControl(QObject* parent)
    : SensorsAbstract(parent)
{
    // Live and published copies start equal and unmarked, so an entry nobody has written yet
    // causes no signal on the first tick.
    for (int r = 0; r < kReceivers; ++r) {
        m_re[r] = m_pubRe[r] = kAdcInitial;
        m_im[r] = m_pubIm[r] = kAdcInitial;
        m_stereo[r] = m_pubStereo[r] = false;
        m_markRe[r] = m_markIm[r] = m_markStereo[r] = false;
        for (int c = 0; c < kChannels; ++c) {
            m_dbm[r][c] = m_pubDbm[r][c] = kDbmInitial;
            m_markDbm[r][c] = false;
        }
    }
    initGui();
    connect(this, &SensorsAbstract::uChanged, this, &SensorsControl::showU);
    connect(this, &SensorsAbstract::iChanged, this, &SensorsControl::showI);
    connect(this, &SensorsAbstract::temperatureChanged, this, &SensorsControl::showTemperature);
}

SensorsControl::~SensorsControl()
{
    if (this == g_instance)
        g_instance = nullptr;
    stop();
    // A widget must not be deleted once the application object is gone. If releaseInstance() has
    // already run, the pointer is null and the delete does nothing.
    if (QCoreApplication::instance())
        delete m_widget.data();
}

void SensorsControl::initGui()
{
    // The widget has no parent here, so whoever embeds it may end up deleting it. The labels are
    // its children and die with it, which is why their raw pointers are used only after m_widget
    // has been checked.
    m_widget = new QWidget(nullptr);
    auto* layout = new QHBoxLayout(m_widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    m_labelU = new QLabel(m_widget);
    m_labelU->setObjectName(QStringLiteral("LabelUpit"));
    m_labelU->setMinimumWidth(60);
    m_labelI = new QLabel(m_widget);
    m_labelI->setObjectName(QStringLiteral("LabelIpit"));
    m_labelI->setMinimumWidth(50);
    m_labelIcon = new QLabel(m_widget);
    m_labelIcon->setObjectName(QStringLiteral("LabelTermometrIcon"));
    m_labelIcon->setScaledContents(true);
    m_labelTemperature = new QLabel(m_widget);
    m_labelTemperature->setObjectName(QStringLiteral("LabelTermometr"));
    layout->addWidget(m_labelU);
    layout->addSpacing(10);
    layout->addWidget(m_labelI);
    layout->addSpacing(10);
    layout->addWidget(m_labelIcon);
    layout->addWidget(m_labelTemperature);
    for (QLabel* label : {m_labelU, m_labelI, m_labelIcon, m_labelTemperature})
        label->hide();
}

QWidget* SensorsControl::widget() const
{
    return m_widget.data();
}

bool SensorsControl::same(float a, float b)
{
    // A relative test without a division, so zero needs no special case: any step away from 0 is a
    // change. With 100 published, 100.0005 gives about 50 <= 100 and counts as the same, while
    // 100.002 gives about 200 and counts as changed.
    return std::abs(a - b) * 100000.0f <= std::min(std::abs(a), std::abs(b));
}

void SensorsControl::setRxAdc(uint receiver, float re, float im)
{
    if (!validReceiver(receiver))
        return;
    const float r = clamped(re, -140.0f, 10.0f);
    const float m = clamped(im, -140.0f, 10.0f);
    {
        // Both parts are stored under one lock, so rxAdc() and publish() cannot see a new re
        // beside an old im.
        std::lock_guard<std::mutex> guard(m_lock);
        m_re[receiver] = r;
        m_im[receiver] = m;
    }
    wake();
}

void SensorsControl::rxAdc(uint receiver, float& re, float& im)
{
    if (!validReceiver(receiver)) {
        re = im = kAdcInitial;
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    re = m_re[receiver];
    im = m_im[receiver];
}

void SensorsControl::setRxDbm(uint receiver, uint channel, float dBm)
{
    if (!validChannel(receiver, channel))
        return;
    const float v = clamped(dBm, -160.0f, 20.0f);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_dbm[receiver][channel] = v;
    }
    wake();
}

float SensorsControl::rxDbm(uint receiver, uint channel)
{
    if (!validChannel(receiver, channel))
        return kDbmInitial;
    std::lock_guard<std::mutex> guard(m_lock);
    return m_dbm[receiver][channel];
}

void SensorsControl::setWfmStereo(uint receiver, bool state)
{
    if (!validReceiver(receiver))
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stereo[receiver] = state;
    }
    wake();
}

bool SensorsControl::wfmStereo(uint receiver) const
{
    if (!validReceiver(receiver))
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    return m_stereo[receiver];
}

void SensorsControl::setPowerRms(float value)
{
    // The value is stored before wake() raises the flag, so the tick that clears the flag reads
    // this value or a newer one.
    m_rms.live.exchange(clamped(value, 0.0f, 200.0f));
    wake();
}

float SensorsControl::powerRms() const
{
    return m_rms.live.load();
}

void SensorsControl::setPowerPeak(float value)
{
    m_peak.live.exchange(clamped(value, 0.0f, 200.0f));
    wake();
}

float SensorsControl::powerPeak() const
{
    return m_peak.live.load();
}

void SensorsControl::setSwr(float value)
{
    m_swr.live.exchange(clamped(value, 1.0f, 11.0f));
    wake();
}

float SensorsControl::swr() const
{
    // Gated by the live peak, not the published one, and without the coefficient, which enters
    // only in publish(). With a peak of 2 W a stored SWR of 3 reads as 1.
    if (m_peak.live.load() < 3.0f)
        return 1.0f;
    return m_swr.live.load();
}

void SensorsControl::setU(float value)
{
    m_u.live.exchange(clamped(value, 0.0f, 20.0f));
    wake();
}

float SensorsControl::u() const
{
    return m_u.live.load();
}

void SensorsControl::setI(float value)
{
    m_i.live.exchange(clamped(value, 0.0f, 30.0f));
    wake();
}

float SensorsControl::i() const
{
    return m_i.live.load();
}

void SensorsControl::setTemperature(float value)
{
    m_temperature.live.exchange(clamped(value, -200.0f, 120.0f));
    wake();
}

float SensorsControl::temperature() const
{
    return m_temperature.live.load();
}

void SensorsControl::setEnableU(bool state)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_enableU = state;
    }
    // The mean goes out on every tick even when nothing is written, so the timer is started here
    // instead of waiting for the next wake().
    if (state)
        arm();
    if (m_widget)
        m_labelU->setVisible(state);
}

bool SensorsControl::enableU() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_enableU;
}

void SensorsControl::setEnableI(bool state)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_enableI = state;
    }
    if (state)
        arm();
    if (m_widget)
        m_labelI->setVisible(state);
}

bool SensorsControl::enableI() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_enableI;
}

void SensorsControl::setEnableTemperature(bool state)
{
    float published = 0.0f;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_enableTemperature = state;
        published = m_temperature.published;
    }
    if (m_widget) {
        m_labelTemperature->setVisible(state);
        m_labelIcon->setVisible(state);
    }
    // The label shows the current value at once; emitted without the lock,
    // as every signal of the hub, so a listener may call back.
    emit temperatureChanged(published);
}

bool SensorsControl::enableTemperature() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_enableTemperature;
}

void SensorsControl::setSwrCoeff(float value)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_swrCoeff = value;
        // Marked by hand, because publish() compares only the reading and would not notice a new
        // coefficient.
        m_swr.mark = true;
    }
    wake();
}

void SensorsControl::wake()
{
    // Only the first write after a tick goes further; later ones cost one exchange. The flag must
    // be raised before m_armed is read, because publish() does the reverse when disarming: it
    // clears m_armed, then reads the flag. With either order swapped, both sides could miss each
    // other and the reading would stay unpublished.
    if (m_woken.exchange(true))
        return;
    // A timer can be started only on its object's own thread, so other threads queue arm() there,
    // and only when no running timer would pick the value up anyway.
    if (QThread::currentThread() == thread())
        arm();
    else if (!m_armed.load())
        QMetaObject::invokeMethod(this, &SensorsControl::arm, Qt::QueuedConnection);
}

void SensorsControl::arm()
{
    // A queued call can arrive when the timer already runs or after stop(); in both cases it must
    // do nothing.
    if (!m_timer && !m_stopped.load()) {
        m_timer = startTimer(kPeriodMs, Qt::PreciseTimer);
        m_armed = true;
    }
}

void SensorsControl::stop()
{
    // Set before the timer is killed and not cleared again, so no later wake() or arm() can
    // restart it. killTimer() needs the hub's own thread.
    m_stopped = true;
    m_armed = false;
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

float SensorsControl::mean(QVector<float>& values)
{
    if (values.isEmpty())
        return 0.0f;
    float sum = 0.0f;
    for (float v : values)
        sum += v;
    return sum / float(values.size());
}

void SensorsControl::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer && m_timer)
        publish();
    else
        SensorsAbstract::timerEvent(event);
}

void SensorsControl::publish()
{
    ++m_ticks;
    // Cleared before anything is read: a write from now on wakes the hub
    // again, and one before it is seen below.
    const bool written = m_woken.exchange(false);
    bool enableU = false;
    bool enableI = false;
    float coeff = 0.0f;
    // What is emitted is copied out under the lock, so the emissions below
    // see one consistent step even while producers go on writing.
    float pubRe[kReceivers];
    float pubIm[kReceivers];
    bool pubStereo[kReceivers];
    float pubDbm[kReceivers][kChannels];
    bool markAdc[kReceivers];
    bool markStereo[kReceivers];
    bool markDbm[kReceivers][kChannels];
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Each live value is compared with the last published one, not the last measured, so slow
        // drift adds up until it passes the threshold and is sent. Loading the atomic once keeps
        // the comparison and the copy on the same value while producers write.
        for (Scalar* s : {&m_rms, &m_peak, &m_swr, &m_u, &m_i, &m_temperature}) {
            const float live = s->live.load();
            if (!same(live, s->published)) {
                s->published = live;
                s->mark = true;
            }
        }
        for (int r = 0; r < kReceivers; ++r) {
            if (!same(m_re[r], m_pubRe[r])) {
                m_pubRe[r] = m_re[r];
                m_markRe[r] = true;
            }
            if (!same(m_im[r], m_pubIm[r])) {
                m_pubIm[r] = m_im[r];
                m_markIm[r] = true;
            }
            if (m_stereo[r] != m_pubStereo[r]) {
                m_pubStereo[r] = m_stereo[r];
                m_markStereo[r] = true;
            }
            for (int c = 0; c < kChannels; ++c) {
                if (!same(m_dbm[r][c], m_pubDbm[r][c])) {
                    m_pubDbm[r][c] = m_dbm[r][c];
                    m_markDbm[r][c] = true;
                }
                pubDbm[r][c] = m_pubDbm[r][c];
                markDbm[r][c] = m_markDbm[r][c];
                m_markDbm[r][c] = false;
            }
            pubRe[r] = m_pubRe[r];
            pubIm[r] = m_pubIm[r];
            pubStereo[r] = m_pubStereo[r];
            // One signal carries both parts, so a change in either sends the pair.
            markAdc[r] = m_markRe[r] || m_markIm[r];
            markStereo[r] = m_markStereo[r];
            m_markRe[r] = m_markIm[r] = m_markStereo[r] = false;
        }
        enableU = m_enableU;
        enableI = m_enableI;
        coeff = m_swrCoeff;
    }
    // Nothing written for a whole period and no mean to show: the timer
    // rests until the next write (what this tick still finds is emitted).
    // A producer that set the flag after the exchange above and saw the
    // timer still armed posted nothing: the flag is looked at once more
    // after disarming (one of the two sees the other's write).
    if (!written && !enableU && !enableI && m_timer) {
        m_armed = false;
        // A write came in during the disarming, so the timer keeps running and the next tick
        // publishes it. If that writer saw m_armed false, its queued arm() finds m_timer set and
        // returns.
        if (m_woken.load()) {
            m_armed = true;
        } else {
            killTimer(m_timer);
            m_timer = 0;
        }
    }

    // Only this thread writes the published scalars and their marks, apart
    // from setSwrCoeff's mark, which is taken under the lock.
    if (m_rms.mark) {
        m_rms.mark = false;
        emit powerRmsChanged(m_rms.published);
    }
    if (m_peak.mark) {
        m_peak.mark = false;
        emit powerPeakChanged(m_peak.published);
    }
    bool swrMarked = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        swrMarked = m_swr.mark;
        m_swr.mark = false;
    }
    // The sum is held at 1 or more: a reading of 1.2 with a coefficient of -0.5 gives 0.7 and goes
    // out as 1.
    if (swrMarked)
        emit powerSwrChanged(std::max(1.0f, m_swr.published + coeff));
    // The mark is dropped unused, since the mean does not depend on a change.
    m_u.mark = false;
    if (enableU) {
        // One sample per tick, so 8 samples span about 128 ms. Seven samples of 12 and one of 13
        // give 12.125, shown as 12.1. Until the list is full, the mean covers the samples there
        // are.
        m_uHistory.append(m_u.published);
        if (m_uHistory.size() > kUHistory)
            m_uHistory.removeFirst();
        emit uChanged(mean(m_uHistory));
    }
    m_i.mark = false;
    if (enableI) {
        m_iHistory.append(m_i.published);
        if (m_iHistory.size() > kIHistory)
            m_iHistory.removeFirst();
        emit iChanged(mean(m_iHistory));
    }
    if (m_temperature.mark) {
        m_temperature.mark = false;
        emit temperatureChanged(m_temperature.published);
    }
    for (int r = 0; r < kReceivers; ++r) {
        if (markAdc[r])
            emit rxAdcChanged(uint(r), pubRe[r], pubIm[r]);
        if (markStereo[r])
            emit wfmStereoChanged(uint(r), pubStereo[r]);
        for (int c = 0; c < kChannels; ++c) {
            if (markDbm[r][c])
                emit rxDbmChanged(uint(r), uint(c), pubDbm[r][c]);
        }
    }
}

namespace {

// True when value is, bit for bit, the one last shown (then recorded).
bool sameAsShown(float value, quint32& shownBits, bool& shownValid)
{
    quint32 bits = 0;
    // Comparing bits instead of floats lets a NaN match itself. The valid flag is needed because 0
    // is also the bit pattern of a real first value.
    std::memcpy(&bits, &value, sizeof bits);
    if (shownValid && bits == shownBits)
        return true;
    shownBits = bits;
    shownValid = true;
    return false;
}

} // namespace

void SensorsControl::showU(float value)
{
    if (m_widget && !sameAsShown(value, m_shownUBits, m_shownUValid))
        m_labelU->setText(QStringLiteral(" U:%1V").arg(double(value), 0, 'f', 1));
}

void SensorsControl::showI(float value)
{
    if (m_widget && !sameAsShown(value, m_shownIBits, m_shownIValid))
        m_labelI->setText(QStringLiteral(" I:%1A").arg(double(value), 0, 'f', 1));
}

void SensorsControl::showTemperature(float value)
{
    if (!m_widget)
        return;
    // setTemperature() turns NaN into its lower limit of -200, which therefore ends up as ERROR
    // here, while 36.64 shows as 36.6.
    if (value > -100.0f)
        m_labelTemperature->setText(QStringLiteral("%1 \u00b0C").arg(double(value), 0, 'f', 1));
    else
        m_labelTemperature->setText(QStringLiteral("ERROR"));
}
