#include "Pultex2.h"
#include "Pultex2Impl.h"

#include "hidapi_wraper.h"

#include <QDebug>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace {

// The knobs in the order the controls report carries them.
constexpr int knobCount = 4;
constexpr int buttonCount = 18;
// The streaming restart after a headphone overflow waits this long.
constexpr int restartPauseMs = 50;

} // namespace

Pultex2::impl::impl(Pultex2& owner) : q(owner)
{
    QObject::connect(&link, &zq::pultex2::link::lost, &owner, [this] { onLost(); }, Qt::DirectConnection);
}

void Pultex2::impl::onControls(const controls_t& c)
{
    const std::int16_t steps[knobCount] = {c.knob1, c.knob2, c.knob3, c.knob0};
    const Knobs knobs[knobCount] = {Knob1, Knob2, Knob3, Knob0};
    for (int i = 0; i < knobCount; ++i)
        if (steps[i] != 0)
            emit q.knobChanged(knobs[i], steps[i]);
    if (buttonSink)
        buttonSink(c.buttons & ((1u << buttonCount) - 1u));
    if (c.buttons != lastButtons) {
        const std::uint32_t changed = c.buttons ^ lastButtons;
        for (int bit = 0; bit < buttonCount; ++bit)
            if (changed & (1u << bit))
                emit q.buttonChanged(Buttons(bit), (c.buttons >> bit) & 1u);
        lastButtons = c.buttons;
    }
}

void Pultex2::impl::onInputs(const unsigned char& bits)
{
    // A panel that falls silent while an input is held is taken as lost.
    link.set_watched((bits & 0x07) != 0);
    const bool ptt = bits & 0x04;
    if (ptt != lastPtt) {
        lastPtt = ptt;
        emit q.pttChanged(ptt);
    }
    const bool dash = bits & 0x01;
    const bool dot = bits & 0x02;
    if (dash != lastDash || dot != lastDot) {
        lastDash = dash;
        lastDot = dot;
        emit q.dashDotChanged(dash, dot);
    }
}

void Pultex2::impl::onError(const zq::pultex2::ErrorID& mask)
{
    if (mask == zq::pultex2::DacBarrelOverflow)
        requestRestart();
    spdlog::info("status: {}", zq::pultex2::errorString(mask).toUtf8().toStdString());
}

void Pultex2::impl::requestRestart()
{
    {
        std::lock_guard<std::mutex> lock(restartMutex);
        if (restartWanted || restartQuit)
            return;
        restartWanted = true;
    }
    restartWake.notify_one();
}

void Pultex2::impl::serveRestarts()
{
    std::unique_lock<std::mutex> lock(restartMutex);
    for (;;) {
        restartWake.wait(lock, [this] { return restartQuit || restartWanted; });
        if (restartQuit)
            return;
        lock.unlock();
        streaming.send(false);
        lock.lock();
        // The pause; a close cuts it short.
        if (restartWake.wait_for(lock, std::chrono::milliseconds(restartPauseMs), [this] { return restartQuit; }))
            return;
        // Overflows reported until now are answered by this restart.
        restartWanted = false;
        lock.unlock();
        streaming.send(true);
        lock.lock();
    }
}

void Pultex2::impl::startRestarts()
{
    std::lock_guard<std::mutex> lock(restartMutex);
    restartWanted = false;
    restartQuit = false;
    restartThread = std::thread([this] { serveRestarts(); });
}

void Pultex2::impl::stopRestarts()
{
    {
        std::lock_guard<std::mutex> lock(restartMutex);
        restartQuit = true;
    }
    restartWake.notify_all();
    if (restartThread.joinable())
        restartThread.join();
}

void Pultex2::impl::onLost()
{
    if (link.silent())
        spdlog::warn("Pultex2: the panel sent nothing for {} ms while it streamed with an input held: taken as "
                     "lost, its PTT and paddles released",
                     zq::pultex2::link::silence_bound_ms);
    releaseInputs();
    emit q.linkLost();
}

void Pultex2::impl::releaseInputs()
{
    if (lastPtt) {
        lastPtt = false;
        emit q.pttChanged(false);
    }
    if (lastDash || lastDot) {
        lastDash = false;
        lastDot = false;
        emit q.dashDotChanged(false, false);
    }
}

void Pultex2::impl::callback(gsl::span<std::complex<float>> block)
{
    {
        std::lock_guard<zq::thread::spinlock> lock(callbackLock);
        if (userCallback)
            userCallback(block);
    }
    if (!phoneRing.read(block))
        std::fill(block.begin(), block.end(), std::complex<float>());
    phone.write(block);
}

Pultex2::Pultex2(QObject* parent) : QObject(parent), d(std::make_unique<impl>(*this)) {}

Pultex2::~Pultex2()
{
    close();
}

int Pultex2::discover()
{
    return int(hid_api::enumerator(hid_api::pultex2_vendor_id, hid_api::pultex2_product_id).count());
}

bool Pultex2::open(const QString& path)
{
    return openWith(path, nullptr);
}

bool Pultex2::open(const QString& path, std::shared_ptr<hid_api::port> port)
{
    return port && openWith(path, std::move(port));
}

bool Pultex2::openWith(const QString& path, std::shared_ptr<hid_api::port> port)
{
    if (d->link.running())
        return false;
    // A run that ended by itself is joined first (with its restarts), so
    // that nothing of it touches the decoders' memory while it is cleared.
    d->stopRestarts();
    d->link.stop();
    d->lastButtons = 0;
    d->lastPtt = false;
    d->lastDash = false;
    d->lastDot = false;
    // A packet cut short by the last close is not joined to the first one.
    d->mic.reset();
    if (port ? !d->link.open(std::move(port)) : !d->link.open(path.toStdString()))
        return false;
    d->streaming.send(false);
    d->opusParams.send(d->opusCache);
    d->cwCore.send(d->cwCache);
    d->lowpass.send(d->lowpassCache);
    d->noiseGate.send(d->noiseGateCache);
    d->compressor.send(d->compressorCache);
    d->agc.send(d->agcCache);
    d->phoneRing.clear();
    d->streaming.send(true);
    d->leds = 0;
    d->ledMask.send(d->leds);
    d->startRestarts();
    return true;
}

void Pultex2::close()
{
    d->stopRestarts();
    d->ledMask.send(0);
    d->streaming.send(false);
    d->link.stop();
    d->releaseInputs();
}

bool Pultex2::isOpen() const
{
    return d->link.running();
}

void Pultex2::setPath(const QString& path)
{
    d->path = path;
}

QString Pultex2::path() const
{
    return d->path;
}

void Pultex2::setCallback(Callback callback)
{
    Callback previous;
    {
        std::lock_guard<zq::thread::spinlock> lock(d->callbackLock);
        previous.swap(d->userCallback);
        d->userCallback = std::move(callback);
    }
}

void Pultex2::setButtonSink(ButtonSink sink)
{
    d->buttonSink = std::move(sink);
}

bool Pultex2::write(gsl::span<const std::complex<float>> samples)
{
    if (d->phoneRing.write(samples))
        return true;
    qDebug().noquote() << QStringLiteral("Failed to write %1 samples to Pultex2, avaliable %2")
                              .arg(samples.size())
                              .arg(qulonglong(d->phoneRing.available()));
    return false;
}

std::size_t Pultex2::phoneQueued() const
{
    return d->phoneRing.stored();
}

void Pultex2::setLed(Leds led, bool on)
{
    const auto bit = std::uint8_t(1u << unsigned(led));
    d->leds = on ? std::uint8_t(d->leds | bit) : std::uint8_t(d->leds & ~bit);
    d->ledMask.send(d->leds);
}

void Pultex2::setMonEnable(bool on)
{
    d->monEnable.send(on);
}

void Pultex2::setMonVolume(unsigned char volume)
{
    d->monVolume.send(volume);
}

void Pultex2::setCwCoreParams(const CwCoreParams& params)
{
    d->cwCache = params;
    d->cwCore.send(d->cwCache);
}

void Pultex2::setLowpassEnable(bool on)
{
    d->lowpassCache.enable = on ? 1 : 0;
    d->lowpass.send(d->lowpassCache);
}

void Pultex2::setLowpassFrequency(double hz)
{
    d->lowpassCache.frequency = float(hz);
    d->lowpass.send(d->lowpassCache);
}

void Pultex2::setNoiseGateEnable(bool on)
{
    d->noiseGateCache.enable = on ? 1 : 0;
    d->noiseGate.send(d->noiseGateCache);
}

void Pultex2::setNoiseGateThreshold(double db)
{
    d->noiseGateCache.threshold = float(db);
    d->noiseGate.send(d->noiseGateCache);
}

void Pultex2::setCompressorEnable(bool on)
{
    d->compressorCache.enable = on ? 1 : 0;
    d->compressor.send(d->compressorCache);
}

void Pultex2::setCompressorRatio(double ratio)
{
    d->compressorCache.ratio = float(ratio);
    d->compressor.send(d->compressorCache);
}

void Pultex2::setCompressorThreshold(double db)
{
    d->compressorCache.threshold = float(db);
    d->compressor.send(d->compressorCache);
}

void Pultex2::setAgcEnable(bool on)
{
    d->agcCache.enable = on ? 1 : 0;
    d->agc.send(d->agcCache);
}

void Pultex2::setAgcGain(double db)
{
    d->agcCache.gain = float(db);
    d->agc.send(d->agcCache);
}
