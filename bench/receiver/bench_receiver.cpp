// The receive chain at the highest device rate, 312500 Hz.
//
// 1. Two receivers with every function on (noise blankers NB1 and NB2, eight
//    IQ notches, VFO B, NR, ANF, APF, equaliser, AGC, squelch, BIN, the
//    virtual audio cable and line out): the CPU time of the chain's threads
//    (receiver threads, their resampler threads, and the blankers and
//    notches on the feeding thread) per second of signal, as a share of one
//    core. The feeding thread's own work (making the signal, waiting) is
//    left out.
// 2. Each stage per 200-sample packet beside liquid-dsp's block for the same
//    operation (or the nearest it has), in the same run: ours on every
//    vector path the processor has (a column each; see VectorPath.h), ratio
//    = the time of the path the program takes / theirs (below 1: ours is
//    faster). liquid-dsp computes in single
//    precision, ours in double (the resampler: both single).
//    Each figure is the fastest of many short rounds, each path of ours and
//    theirs taken in turn.
// Between the two: one receiver at 39062.5 Hz as it is built (LSB), its
// thread's CPU per pass by how long the thread sleeps between passes: back
// to back, every 1 ms, and every 5.12 ms, the packet pace of that rate,
// which is how the program runs it. The same work then costs what waking a
// processor that has rested costs on this machine.

#include "BiQuadFilter.h"
#include "CircularBuffer.h"
#include "Control/driver/Stream/RealTimeThread.h"
#include "DecimatingFir.h"
#include "FastFirWFM.h"
#include "Heterodyne.h"
#include "IQNotchFilter.h"
#include "Ks_Agc.h"
#include "LmsPredictor.h"
#include "MathConstants.h"
#include "NoiseBlanker.h"
#include "WakeWord.h"
#include "tarvDemodAM.h"
#include "tarvDemodNFM.h"
#include "tarvReceiverKalyx2.h"
#include "tarvResampler.h"
#include "VectorPath.h"

#include <complex>

#include <liquid/liquid.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <dirent.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using cf = std::complex<float>;
using sigproc::twoPi;
constexpr double deviceRate = 312500.0;
constexpr int packet = 200;

double processCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

double threadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// A packet of the test signal: an SSB voice tone, a carrier, a pulse now and
// then (for the blankers) and noise.
struct Signal
{
    double phase1 = 0.0, phase2 = 0.0;
    std::mt19937 random{5};
    std::normal_distribution<double> noise{0.0, 1e-3};
    long count = 0;
    void fill(std::vector<COMPLEX>& x)
    {
        for (auto& s : x) {
            phase1 = std::fmod(phase1 + twoPi * 1000.0 / deviceRate, twoPi);
            phase2 = std::fmod(phase2 + twoPi * 6500.0 / deviceRate, twoPi);
            s = {0.05 * std::cos(phase1) + 0.02 * std::cos(phase2) + noise(random),
                 0.05 * std::sin(phase1) + 0.02 * std::sin(phase2) + noise(random)};
            if (++count % 9000 == 0)
                s = {0.9, -0.9};
        }
    }
};

void setUpReceiver(tarvReceiverKalyx2& rx)
{
    rx.setSampleRate(deviceRate);
    rx.setBandFilterTaps(1500);
    rx.setBandFilter(0, 100.0, 2900.0);
    rx.setMode(DeviceFunctionsAbstract::USB);
    rx.setEnableChannelB(true);
    rx.setDownConvert(1, 5000.0);
    rx.setEnableNr(true);
    rx.setEnableAnf(true);
    rx.setEnableApf(true);
    rx.setEqualizerEnable(true);
    rx.setEqualizerGains({3, 2, 1, 0, -1, -2, 0, 1, 2, 3, 2, 1, 0, -1, -2, -3, 0, 1});
    rx.setAgcParam(2.2, 700.0, 700, true);
    rx.setAgcGain(0, 90);
    rx.setSqlEnable(0, true);
    rx.setSqlValue(0, -130);
    rx.setEnableBIN(true);
}

// Calls visit(tid) for each thread of this process but the calling one;
// false when the thread list cannot be read.
template <class Visit>
bool forEachOtherThread(const Visit& visit)
{
    const long self = long(syscall(SYS_gettid));
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr)
        return false;
    while (dirent* entry = readdir(dir)) {
        const long tid = std::strtol(entry->d_name, nullptr, 10);
        if (tid > 0 && tid != self)
            visit(tid);
    }
    closedir(dir);
    return true;
}

// Times the threads of this process other than the calling one went to
// sleep and were woken (voluntary context switches), in all.
long long otherThreadsWakeUps()
{
    long long total = 0;
    const bool listed = forEachOtherThread([&](long tid) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/status", tid);
        if (FILE* f = std::fopen(path, "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f))
                if (std::strncmp(line, "voluntary_ctxt_switches:", 24) == 0)
                    total += std::atoll(line + 24);
            std::fclose(f);
        }
    });
    return listed ? total : -1;
}

// What the chain's threads cost for their wake-ups alone: a thread that
// sleeps on a wake word until it is woken, then answers, doing no work.
class Sleeper
{
public:
    // Real-time at `priority` where granted (0: normal scheduling);
    // `onWake` runs on the sleeper's thread each time it is woken.
    Sleeper(int priority, std::function<void()> onWake)
        : m_onWake(std::move(onWake)), m_thread([this, priority] { run(priority); })
    {
    }
    ~Sleeper()
    {
        m_stop = true;
        m_wake.wakeAlways();
        m_thread.join();
    }
    void wake()
    {
        m_sent.fetch_add(1);
        m_wake.wake();
    }
    bool idle() const { return m_answered.load() == m_sent.load(); }
    // The thread's CPU clock, read from any thread.
    double cpu()
    {
        clockid_t clock;
        timespec t{};
        if (pthread_getcpuclockid(m_thread.native_handle(), &clock) != 0 || clock_gettime(clock, &t) != 0)
            return 0.0;
        return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
    }

private:
    void run(int priority)
    {
        std::unique_ptr<kalyx2::stream::RealTimeThread> realTime;
        if (priority > 0)
            realTime = std::make_unique<kalyx2::stream::RealTimeThread>(
                priority, std::vector<kalyx2::stream::RealTimeThread::Range>{}, 64 * 1024, "Resampler");
        std::mutex mutex;
        std::unique_lock<std::mutex> lock(mutex);
        unsigned long served = 0;
        while (!m_stop.load()) {
            const auto woken = [&] { return m_stop.load() || m_sent.load() != served; };
            if (!m_wake.sleepUnless(woken, lock, tp::futex::noTimeLimit))
                continue;
            served = m_sent.load();
            if (m_onWake)
                m_onWake();
            m_answered = served;
        }
    }

    WakeWord m_wake{INT_MAX};
    std::atomic<bool> m_stop{false};
    std::atomic<unsigned long> m_sent{0}, m_answered{0};
    const std::function<void()> m_onWake;
    std::thread m_thread;
};

// The chain's wake-ups without its work, in the same run: two threads at
// normal scheduling as the receivers, each woken every pass of
// `decimation` packets, which wakes two real-time threads (its virtual
// cable's and line out's resamplers), and per receiver one more real-time
// thread woken at the virtual cable's pace, as its input resampler is by
// the cable's callback; the packets paced to the wall time the chain took.
// The CPU of those threads per second of signal, as a share of one core,
// and their wake-ups per second of signal.
std::pair<double, double> wakeUpsAlone(double seconds, double chainWall, int decimation)
{
    const long packets = long(seconds * deviceRate / packet);
    std::vector<std::unique_ptr<Sleeper>> resamplers, receivers;
    for (int i = 0; i < 6; ++i)
        resamplers.push_back(std::make_unique<Sleeper>(7, nullptr));
    for (int r = 0; r < 2; ++r) {
        Sleeper* a = resamplers[size_t(3 * r)].get();
        Sleeper* b = resamplers[size_t(3 * r + 1)].get();
        receivers.push_back(std::make_unique<Sleeper>(0, [a, b] {
            a->wake();
            b->wake();
        }));
    }
    std::vector<Sleeper*> all;
    for (auto* group : {&receivers, &resamplers})
        for (auto& s : *group)
            all.push_back(s.get());
    const auto allIdle = [&] { return std::all_of(all.begin(), all.end(), [](Sleeper* s) { return s->idle(); }); };
    const auto cpuOfAll = [&] {
        double sum = 0.0;
        for (Sleeper* s : all)
            sum += s->cpu();
        return sum;
    };
    // Each thread has started and taken its scheduling before the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const long long wakes0 = otherThreadsWakeUps();
    const double cpu0 = cpuOfAll();
    const auto start = std::chrono::steady_clock::now();
    double vacDue = 0.0;
    for (long p = 0; p < packets; ++p) {
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                     std::chrono::duration<double>(chainWall * double(p) / double(packets)));
        while (std::chrono::steady_clock::now() < due)
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        if ((p + 1) % decimation == 0)
            for (const auto& s : receivers)
                s->wake();
        for (vacDue += packet * 48000.0 / deviceRate; vacDue >= 256.0; vacDue -= 256.0)
            for (int r = 0; r < 2; ++r)
                resamplers[size_t(3 * r + 2)]->wake();
        while (!allIdle())
            std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    const double cpu = cpuOfAll() - cpu0;
    const long long wakes = otherThreadsWakeUps() - wakes0;
    return {100.0 * cpu / seconds, double(wakes) / seconds};
}

void chainLoad(double seconds)
{
    tarvReceiverKalyx2 rx0(0), rx1(1);
    tarvReceiverKalyx2* rxs[2] = {&rx0, &rx1};
    NoiseBlanker blankers[2];
    std::unique_ptr<IQNotchFilter> notches[2];
    for (int r = 0; r < 2; ++r) {
        setUpReceiver(*rxs[r]);
        blankers[r].init(true, true, 4.0, 4.0);
        notches[r] = std::make_unique<IQNotchFilter>(8);
        notches[r]->setSampleRate(deviceRate);
        notches[r]->setDds(7100000.0);
        for (size_t i = 0; i < 8; ++i) {
            notches[r]->setFrequency(i, 7100000.0 - 60000.0 + 15000.0 * double(i));
            notches[r]->setWidth(i, 100.0);
            notches[r]->setEnable(i, true);
        }
        notches[r]->setActive(true);
        rxs[r]->setVacSampleRate(48000.0);
        rxs[r]->Start();
        rxs[r]->vacOpen();
        rxs[r]->lineoutOpen();
    }

    Signal signal[2];
    // The signal is made and sent through the blankers and notches a batch
    // of packets at a time, so that reading this thread's CPU clock (a
    // system call, slow in a virtual machine) costs little beside the work.
    constexpr int batch = 64;
    std::vector<COMPLEX> iq[2] = {std::vector<COMPLEX>(batch * packet), std::vector<COMPLEX>(batch * packet)};
    std::vector<COMPLEX> audio(packet);
    std::vector<float> vacIn(2 * 256, 0.0f), vacOut(2 * 256), lineIn, lineOut(400);
    const long packets = long(seconds * deviceRate / packet);
    double front = 0.0; // blankers and notches, on this thread
    double vacDue = 0.0, lineDue = 0.0; // frames the audio routes are owed
    const long long wakes0 = otherThreadsWakeUps();
    const double cpu0 = processCpu(), self0 = threadCpu();
    const auto wall0 = std::chrono::steady_clock::now();
    for (long p = 0; p < packets; ++p) {
        const int inBatch = int(p % batch);
        if (inBatch == 0) {
            for (int r = 0; r < 2; ++r)
                signal[r].fill(iq[r]);
            const double t0 = threadCpu();
            for (int k = 0; k < batch; ++k) {
                // Packet by packet, as they arrive, the two receivers' side
                // by side as the receive worker runs them.
                COMPLEX* a = iq[0].data() + k * packet;
                COMPLEX* b = iq[1].data() + k * packet;
                NoiseBlanker::processPair(blankers[0], a, blankers[1], b, packet);
                IQNotchFilter::processPair(*notches[0], a, *notches[1], b, packet);
            }
            front += threadCpu() - t0;
        }
        for (int r = 0; r < 2; ++r)
            rxs[r]->process(iq[r].data() + inBatch * packet, audio.data(), packet);
        // The audio routes take their blocks as a sound card would: 256
        // frames of the virtual cable and 200 of line out at 48000 Hz.
        vacDue += packet * 48000.0 / deviceRate;
        lineDue += packet * 48000.0 / deviceRate;
        for (; vacDue >= 256.0; vacDue -= 256.0)
            for (auto* rx : rxs)
                rx->vacIO(vacIn, vacOut, 2, 2);
        for (; lineDue >= 200.0; lineDue -= 200.0)
            for (auto* rx : rxs)
                rx->lineOutIO(lineIn, lineOut, 0, 2);
        // Keep to what the chain manages, never overfilling its rings.
        while (!(rx0.idle() && rx1.idle()))
            std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    const double cpu = processCpu() - cpu0;
    const double self = threadCpu() - self0;
    const long long wakes = otherThreadsWakeUps() - wakes0;
    for (auto* rx : rxs) {
        rx->vacClose();
        rx->lineoutClose();
        rx->Stop();
    }
    const double chain = cpu - self + front;
    std::printf("two receivers at 312500 Hz, every function on, %.1f s of signal in %.2f s\n", seconds, wall);
    std::printf("  chain threads: %.3f s CPU = %.1f %% of one core per second of signal (goal <= 10 %%)\n", chain,
                100.0 * chain / seconds);
    std::printf("  of which blankers and notches: %.1f %%; receiver passes: %lu + %lu\n", 100.0 * front / seconds,
                rx0.passes(), rx1.passes());
    std::printf("  wake-ups of the receiver and resampler threads: %.0f per second of signal\n",
                double(wakes) / seconds);
    const auto alone = wakeUpsAlone(seconds, wall, int(std::lround(deviceRate / tarvReceiverKalyx2::internalRate)));
    std::printf("  the same wake-ups alone: %.1f %% of one core per second of signal (%.0f wake-ups per second;\n"
                "    the chain's threads woken as often at its pace, doing no work)\n\n",
                alone.first, alone.second);
}

// The CPU of this process's receiver threads, in seconds, from their
// schedstat (a QThread gives no handle for its CPU clock).
double receiverThreadsCpu()
{
    double total = 0.0;
    forEachOtherThread([&](long tid) {
        char path[64];
        char name[32] = {};
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/comm", tid);
        if (FILE* f = std::fopen(path, "r")) {
            if (!std::fgets(name, sizeof name, f))
                name[0] = '\0';
            std::fclose(f);
        }
        if (std::strncmp(name, "tarvReceiverKal", 15) != 0)
            return;
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/schedstat", tid);
        unsigned long long ns = 0;
        if (FILE* f = std::fopen(path, "r")) {
            if (std::fscanf(f, "%llu", &ns) != 1)
                ns = 0;
            std::fclose(f);
        }
        total += 1e-9 * double(ns);
    });
    return total;
}

// One receiver at 39062.5 Hz as built, a packet per pass: its thread's CPU
// per pass (wake-up included) with the feeding thread resting `gap` after
// each pass has ended.
double passAtPace(tarvReceiverKalyx2& rx, std::chrono::microseconds gap, int passes)
{
    Signal signal;
    std::vector<COMPLEX> iq(packet), audio(packet);
    const double cpu0 = receiverThreadsCpu();
    for (int p = 0; p < passes; ++p) {
        signal.fill(iq);
        rx.process(iq.data(), audio.data(), packet);
        while (!rx.idle())
            std::this_thread::sleep_for(std::chrono::microseconds(10));
        if (gap.count() > 0)
            std::this_thread::sleep_for(gap);
    }
    return 1e6 * (receiverThreadsCpu() - cpu0) / passes;
}

void passesByPace()
{
    tarvReceiverKalyx2 rx(0);
    rx.setSampleRate(tarvReceiverKalyx2::internalRate);
    rx.Start();
    passAtPace(rx, std::chrono::microseconds(0), 200); // designs and first touches
    const double backToBack = passAtPace(rx, std::chrono::microseconds(0), 1000);
    const double everyMs = passAtPace(rx, std::chrono::microseconds(1000), 1000);
    const double packetPace = passAtPace(rx, std::chrono::microseconds(5120), 600);
    rx.Stop();
    std::printf("one receiver at 39062.5 Hz as built, its thread's CPU per pass by its rest between passes:\n"
                "  back to back %.1f us, every 1 ms %.1f us, every 5.12 ms (the packet pace) %.1f us\n\n",
                backToBack, everyMs, packetPace);
}

// Seconds per call of ours and of theirs: short rounds of each in turn
// (about 2 ms apiece) for `seconds` in all, and of each the fastest round.
// On a loaded machine the fastest round is the figure that repeats from run
// to run (a round that lost the processor only gets slower), and taking the
// two in turn lets both meet the same load.
struct Pair
{
    std::vector<double> ours; // one per path of sigproc::vectorPaths()
    double theirs;
};

// Each path's copy of ours and theirs, in turn round by round.
Pair timePair(const std::function<void()>& ours, const std::function<void()>& theirs, double seconds = 0.6)
{
    using Clock = std::chrono::steady_clock;
    const std::vector<sigproc::VectorPath> paths = sigproc::vectorPaths();
    // Calls per round, from a first guess.
    auto callsFor = [](const std::function<void()>& f) {
        for (int i = 0; i < 20; ++i)
            f();
        const auto t0 = Clock::now();
        for (int i = 0; i < 20; ++i)
            f();
        const double each = std::chrono::duration<double>(Clock::now() - t0).count() / 20.0;
        return std::max(1, int(2e-3 / std::max(each, 1e-9)));
    };
    std::vector<int> n1;
    for (sigproc::VectorPath p : paths) {
        const sigproc::ScopedVectorPath path(p);
        n1.push_back(callsFor(ours));
    }
    const int n2 = callsFor(theirs);
    auto round = [](const std::function<void()>& f, int calls) {
        const auto t0 = Clock::now();
        for (int i = 0; i < calls; ++i)
            f();
        return std::chrono::duration<double>(Clock::now() - t0).count() / double(calls);
    };
    Pair best{std::vector<double>(paths.size(), 1e9), 1e9};
    const auto start = Clock::now();
    do {
        for (size_t k = 0; k < paths.size(); ++k) {
            const sigproc::ScopedVectorPath path(paths[k]);
            best.ours[k] = std::min(best.ours[k], round(ours, n1[k]));
        }
        best.theirs = std::min(best.theirs, round(theirs, n2));
    } while (std::chrono::duration<double>(Clock::now() - start).count() < seconds * double(paths.size() + 1) / 2.0);
    return best;
}

// The column of the path the program takes.
size_t pickedColumn()
{
    const std::vector<sigproc::VectorPath> paths = sigproc::vectorPaths();
    for (size_t k = 0; k < paths.size(); ++k)
        if (paths[k] == sigproc::vectorPath())
            return k;
    return paths.size() - 1;
}

// "  <stage>  <ours, a column a path> us   <reference>  <theirs> us   <ratio>":
// the ratio is the picked path's time over theirs.
void row(const char* stage, const std::vector<double>& ours, const char* reference, double theirs)
{
    std::printf("  %-34s", stage);
    for (double t : ours)
        std::printf(" %9.2f us", 1e6 * t);
    std::printf("   %-24s %9.2f us   %6.2f\n", reference, 1e6 * theirs, ours[pickedColumn()] / theirs);
}

std::vector<double> times(std::vector<double> v, double factor)
{
    for (double& t : v)
        t *= factor;
    return v;
}

std::vector<double> less(std::vector<double> v, const std::vector<double>& w)
{
    for (size_t k = 0; k < v.size(); ++k)
        v[k] -= w[k];
    return v;
}

void stages()
{
    std::mt19937 random(3);
    std::normal_distribution<double> d(0.0, 0.1);
    std::vector<COMPLEX> x(16384), work(16384);
    std::vector<cf> xf(16384), yf(16384);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = {d(random), d(random)};
        xf[i] = cf(float(x[i].re), float(x[i].im));
    }
    auto fresh = [&](int n) { std::copy(x.begin(), x.begin() + n, work.begin()); };
    double copyTime = 0.0; // the copy of a packet into place, timed with the band filter

    // Our side on every vector path the processor has, a column each.
    std::printf("vector path the program takes: %s\n", sigproc::vectorPathReport().c_str());
    std::printf("per 200-sample packet, ours  ");
    for (sigproc::VectorPath p : sigproc::vectorPaths())
        std::printf(" %12s", sigproc::vectorPathName(p));
    std::printf("   liquid-dsp                              ratio (%s)\n",
                sigproc::vectorPathName(sigproc::vectorPath()));

    // Mixing: one tone, in place.
    {
        kalyx2::Heterodyne mix;
        mix.setShift(-12345.0, deviceRate);
        nco_crcf nco = nco_crcf_create(LIQUID_NCO);
        nco_crcf_set_frequency(nco, float(twoPi * -12345.0 / deviceRate));
        const Pair t = timePair([&] { fresh(packet); mix.apply(work.data(), packet); },
                                [&] { nco_crcf_mix_block_up(nco, xf.data(), yf.data(), packet); });
        nco_crcf_destroy(nco);
        row("mixing (Heterodyne)", t.ours, "nco_crcf_mix_block_up", t.theirs);
    }
    // Decimation by 8: 1500 taps at 312500 Hz, then every eighth sample; the
    // receiver filters a pass of eight packets at once, so both run 1600.
    {
        const int pass = 8 * packet;
        FastFirWFM fir;
        fir.setSignalLength(unsigned(pass));
        fir.init(-0.06, 0.06, 1500);
        firdecim_crcf q = firdecim_crcf_create_kaiser(8, 94, 90.0f); // 1505 taps
        const Pair t = timePair(
            [&] {
                fresh(pass);
                fir.process(work.data(), unsigned(pass));
                for (int j = 0; j < pass / 8; ++j)
                    work[size_t(j)] = work[size_t(8 * j)];
            },
            [&] { firdecim_crcf_execute_block(q, xf.data(), pass / 8, yf.data()); });
        row("decimation by 8 (FastFirWFM 1500)", times(t.ours, 1.0 / 8.0), "firdecim_crcf (1505)", t.theirs / 8.0);
        // What the receiver runs: only the samples kept, from the same taps.
        std::vector<COMPLEX> impulse(fir.taps(), COMPLEX{0.0, 0.0});
        impulse[0] = {1.0, 0.0};
        fir.clear();
        fir.process(impulse.data(), unsigned(impulse.size()));
        std::vector<double> h(impulse.size());
        for (size_t k = 0; k < h.size(); ++k)
            h[k] = impulse[k].re;
        DecimatingFir decimator;
        decimator.setTaps(h);
        decimator.setFactor(8);
        decimator.prepare(unsigned(pass)); // as the receiver does
        const Pair d = timePair([&] { fresh(pass); decimator.process(work.data(), unsigned(pass)); },
                                [&] { firdecim_crcf_execute_block(q, xf.data(), pass / 8, yf.data()); });
        firdecim_crcf_destroy(q);
        row("decimation by 8 (DecimatingFir)", times(d.ours, 1.0 / 8.0), "firdecim_crcf (1505)", d.theirs / 8.0);
    }
    // Band filter: 1500 complex taps at 39062.5 Hz.
    {
        FastFirWFM fir;
        fir.init(100.0 / 39062.5, 2900.0 / 39062.5, 1500);
        std::vector<cf> h(1500);
        for (size_t k = 0; k < h.size(); ++k) {
            const double t = double(k) - 749.5;
            const double w = 0.54 - 0.46 * std::cos(twoPi * double(k) / 1499.0);
            const double bw = 2800.0 / 39062.5, fc = 1500.0 / 39062.5;
            const double s = t == 0.0 ? bw : std::sin(M_PI * bw * t) / (M_PI * t);
            h[k] = cf(float(w * s * std::cos(twoPi * fc * t)), float(w * s * std::sin(twoPi * fc * t)));
        }
        const unsigned block = 2048; // liquid's block must hold the filter
        fftfilt_cccf q = fftfilt_cccf_create(h.data(), unsigned(h.size()), block);
        const Pair t = timePair([&] { fresh(packet); fir.process(work.data(), packet); },
                                [&] { fftfilt_cccf_execute(q, xf.data(), yf.data()); });
        // The copy of the packet into place alone (liquid's side filters out
        // of place and copies nothing), timed the same way beside the same
        // reference; the second row is the filter alone: the first row's
        // time less this copy's.
        const Pair c = timePair([&] { fresh(packet); }, [&] { fftfilt_cccf_execute(q, xf.data(), yf.data()); });
        fftfilt_cccf_destroy(q);
        row("band filter (FastFirWFM 1500)", t.ours, "fftfilt_cccf (1500, n 2048)", t.theirs * packet / block);
        row("band filter less the copy", less(t.ours, c.ours), "fftfilt_cccf (1500, n 2048)",
            t.theirs * packet / block);
        copyTime = c.ours[pickedColumn()];
        std::printf("  (the copy of the packet into place alone: %.3f us)\n", 1e6 * copyTime);
    }
    // AGC.
    {
        Kestrova::CppDsp::Ks_Agc<double> agc;
        agc.setSampleRate(39062.5);
        agc.setAttack(2.2);
        agc.setDecay(700.0);
        agc.setMaxGain(90.0);
        agc_crcf q = agc_crcf_create();
        agc_crcf_set_bandwidth(q, 1e-3f);
        const Pair t = timePair([&] { fresh(packet); agc.process(work.data(), packet); },
                                [&] { agc_crcf_execute_block(q, xf.data(), packet, yf.data()); });
        agc_crcf_destroy(q);
        row("AGC (Ks_Agc)", t.ours, "agc_crcf", t.theirs);
    }
    // The linear predictor of NR and ANF (60 taps), both channels of a
    // receiver, beside two of liquid's LMS equalisers of as many taps, each
    // sample pushed, predicted and a training step taken.
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        LmsPredictor lms[2];
        eqlms_cccf q[2];
        for (int ch = 0; ch < 2; ++ch) {
            lms[ch].setTaps(60);
            lms[ch].setDelay(64);
            q[ch] = eqlms_cccf_create(nullptr, 60);
        }
        std::vector<COMPLEX> second(packet);
        const Pair t = timePair(
            [&] {
                fresh(packet);
                std::copy(x.begin() + packet, x.begin() + 2 * packet, second.begin());
                lms[0].run(work.data(), packet, LmsPredictor::Output::Prediction);
                lms[1].run(second.data(), packet, LmsPredictor::Output::Prediction);
            },
            [&] {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < packet; ++i) {
                        cf y;
                        eqlms_cccf_push(q[ch], xf[size_t(i)]);
                        eqlms_cccf_execute(q[ch], &y);
                        eqlms_cccf_step(q[ch], xf[size_t(i + 1)], y);
                    }
            });
        for (auto e : q)
            eqlms_cccf_destroy(e);
#pragma GCC diagnostic pop
        row("2 predictors (LmsPredictor 60)", t.ours, "2 eqlms_cccf (60)", t.theirs);
    }
    // The virtual cable's and line out's rate conversion, 39062.5 to 48000 Hz
    // (64 taps per phase), beside liquid's arbitrary-rate resampler of 65.
    {
        tarvResampler r;
        r.init(39062.5, 48000.0);
        resamp_crcf q = resamp_crcf_create(float(48000.0 / 39062.5), 32, 0.45f, 60.0f, 64);
        std::vector<COMPLEX> y(size_t(r.outputsFor(packet)));
        unsigned made = 0;
        int produced = 0;
        const Pair t = timePair([&] { r.process(x.data(), y.data(), packet, produced); },
                                [&] { resamp_crcf_execute_block(q, xf.data(), packet, yf.data(), &made); });
        resamp_crcf_destroy(q);
        row("resampler to 48000 (tarvResampler)", t.ours, "resamp_crcf (65)", t.theirs);
    }
    // FM: the discriminator alone beside liquid's bare one, then the whole
    // detector (discriminator, DC blocker, 500-tap low-pass; its compressor
    // is off) beside liquid's discriminator, DC blocker and a 500-tap FFT
    // filter of the audio (whose blocks of 512 add that much delay).
    {
        tarvDemodNFM fm;
        fm.setSampleRate(39062.5);
        freqdem q = freqdem_create(0.5f);
        std::vector<float> out(16384), audio(16384);
        const Pair bare = timePair([&] { fresh(packet); fm.demod(work.data(), packet); },
                                   [&] { freqdem_demodulate_block(q, xf.data(), packet, out.data()); });
        row("FM discriminator (tarvDemodNFM)", bare.ours, "freqdem", bare.theirs);

        iirfilt_rrrf dc = iirfilt_rrrf_create_dc_blocker(0.005f);
        std::vector<float> lp(500);
        liquid_firdes_kaiser(unsigned(lp.size()), float(12500.0 / 39062.5), 60.0f, 0.0f, lp.data());
        const unsigned block = 512; // liquid's block must hold the filter
        fftfilt_rrrf lowPass = fftfilt_rrrf_create(lp.data(), unsigned(lp.size()), block);
        unsigned filled = 0;
        const Pair whole = timePair([&] { fresh(packet); fm.process(work.data(), packet); },
                                    [&] {
                                        freqdem_demodulate_block(q, xf.data(), packet, out.data());
                                        iirfilt_rrrf_execute_block(dc, out.data(), packet, out.data());
                                        std::copy(out.begin(), out.begin() + packet, audio.begin() + filled);
                                        filled += packet;
                                        if (filled >= block) { // a whole block of audio
                                            fftfilt_rrrf_execute(lowPass, audio.data(), out.data());
                                            std::copy(audio.begin() + block, audio.begin() + filled, audio.begin());
                                            filled -= block;
                                        }
                                    });
        fftfilt_rrrf_destroy(lowPass);
        iirfilt_rrrf_destroy(dc);
        freqdem_destroy(q);
        row("FM detector (tarvDemodNFM)", whole.ours, "freqdem+DC+fftfilt 500", whole.theirs);
    }
    {
        tarvDemodAM am;
        am.setFc(5000.0);
        ampmodem q = ampmodem_create(0.5f, LIQUID_AMPMODEM_DSB, 0);
        std::vector<float> out(16384);
        const Pair t = timePair([&] { fresh(packet); am.process(work.data(), packet); },
                                [&] { ampmodem_demodulate_block(q, xf.data(), packet, out.data()); });
        ampmodem_destroy(q);
        row("AM (tarvDemodAM)", t.ours, "ampmodem (DSB, carrier)", t.theirs);
    }
    std::printf("  (our times include copying the packet into place, %.3f us as timed beside the band filter)\n",
                1e6 * copyTime);
}

} // namespace

int main(int argc, char** argv)
{
    chainLoad(argc > 1 ? std::atof(argv[1]) : 10.0);
    passesByPace();
    if (argc <= 2)
        stages();
    return 0;
}
