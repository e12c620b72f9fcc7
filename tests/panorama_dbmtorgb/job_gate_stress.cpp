// Owners that post jobs to a task pool and are destroyed while those jobs
// are queued or running: every job either runs on a living owner or is
// turned away by the closed gate. Uses no Qt, so it also runs under
// ThreadSanitizer (see CMakeLists.txt).
#include "JobGate.h"
#include "ThreadPoolImpl.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Owner
{
    std::vector<int> data = std::vector<int>(256, 0);
    std::shared_ptr<JobGate> gate = std::make_shared<JobGate>();
    std::atomic<int> ran{0};

    ~Owner() { gate->close(); }
};

} // namespace

int main()
{
    tp::ThreadPoolImpl pool(tp::ThreadPoolOptions(4, 1024));
    std::vector<std::shared_ptr<JobGate>> gates;
    std::atomic<long> ranTotal{0};
    long posted = 0;
    for (int round = 0; round < 400; ++round) {
        auto* owner = new Owner;
        const int jobs = 1 + round % 40;
        for (int k = 0; k < jobs; ++k) {
            std::shared_ptr<JobGate> gate = owner->gate;
            if (pool.tryPost([gate, owner, &ranTotal]() {
                    gate->enter([owner, &ranTotal]() {
                        for (int& v : owner->data)
                            ++v;
                        ranTotal.fetch_add(1);
                    });
                }))
                ++posted;
        }
        gates.push_back(owner->gate);
        if (round % 3 == 0)
            std::this_thread::yield();
        delete owner;
    }
    long turnedAway = 0;
    for (const auto& g : gates) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (g.use_count() > 1) {
            if (std::chrono::steady_clock::now() > until) {
                std::fprintf(stderr, "a job still holds its gate\n");
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!g->isClosed()) {
            std::fprintf(stderr, "a gate was left open\n");
            return 1;
        }
        turnedAway += long(g->turnedAway());
    }
    if (ranTotal.load() + turnedAway != posted) {
        std::fprintf(stderr, "ran %ld + turned away %ld != posted %ld\n", ranTotal.load(), turnedAway, posted);
        return 1;
    }
    std::printf("posted %ld, ran %ld, turned away %ld\n", posted, ranTotal.load(), turnedAway);
    return 0;
}
