#pragma once

#include "CircularBuffer.h"
#include "Complex.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The device plug-in's side of a receiver's IQ ring, as a test plays it:
// a thread that keeps the ring topped up with complex tones at a device
// rate, phase-continuous, in packets of 200 samples (as the radio's). A gate,
// when given, is asked before each packet whether it may go in (a test
// keeps what is under way from overflowing the rings behind the ring).
class ToneWriter
{
public:
    struct Tone
    {
        double hz;
        double amplitude;
    };

    using Gate = std::function<bool(size_t packet)>;

    ToneWriter(CircularBuffer<Kestrova::complex<double>>* ring, double rate, std::vector<Tone> tones, Gate gate = {})
        : m_ring(ring), m_rate(rate), m_tones(std::move(tones)), m_phase(m_tones.size(), 0.0), m_gate(std::move(gate))
    {
        m_thread = std::thread([this] { run(); });
    }
    ~ToneWriter() { stop(); }

    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Writing pauses (and a pause() returns once no write is under way).
    void pause(bool paused)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_paused = paused;
    }
    // The tones' rate from the next packet on.
    void setRate(double rate)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_rate = rate;
    }
    // Samples written so far.
    unsigned long long written() const { return m_written.load(); }

private:
    void run()
    {
        std::vector<Kestrova::complex<double>> packet(200);
        const double twoPi = 2.0 * 3.14159265358979323846;
        while (m_running) {
            bool wrote = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (!m_paused && m_ring->space() >= packet.size() && (!m_gate || m_gate(packet.size()))) {
                    for (auto& s : packet) {
                        s = {0.0, 0.0};
                        for (size_t t = 0; t < m_tones.size(); ++t) {
                            s.re += m_tones[t].amplitude * std::cos(m_phase[t]);
                            s.im += m_tones[t].amplitude * std::sin(m_phase[t]);
                            m_phase[t] = std::fmod(m_phase[t] + twoPi * m_tones[t].hz / m_rate, twoPi);
                        }
                    }
                    wrote = m_ring->write(packet);
                    if (wrote)
                        m_written += packet.size();
                }
            }
            if (!wrote)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    CircularBuffer<Kestrova::complex<double>>* m_ring;
    double m_rate;
    std::vector<Tone> m_tones;
    std::vector<double> m_phase;
    Gate m_gate;
    std::mutex m_mutex;
    bool m_paused = false;
    std::atomic<bool> m_running{true};
    std::atomic<unsigned long long> m_written{0};
    std::thread m_thread;
};
