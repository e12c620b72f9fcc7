/*
 * Keeps, for each route and transceiver, the set of panels holding PTT, under one mutex shared by
 * all callers.
 */
#include "PanelPtt.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace PanelPtt {

namespace {

struct Holds
{
    std::mutex lock;
    std::map<std::pair<int, unsigned>, std::set<const void*>> holders;
};

Holds& holds()
{
    static Holds h;
    return h;
}

} // namespace

bool change(const void* holder, Route route, unsigned transceiver, bool on)
{
    Holds& h = holds();
    std::lock_guard<std::mutex> locker(h.lock);
    std::set<const void*>& set = h.holders[{int(route), transceiver}];
    if (on) {
        // Taken before the insert; a repeated press by the same holder returns false.
        const bool first = set.empty();
        set.insert(holder);
        return first;
    }
    // With A and B holding, A's release returns false and B's then returns true.
    set.erase(holder);
    return set.empty();
}

bool held(Route route, unsigned transceiver)
{
    Holds& h = holds();
    std::lock_guard<std::mutex> locker(h.lock);
    // Uses find because operator[] would add an empty set for a pair never pressed.
    const auto it = h.holders.find({int(route), transceiver});
    return it != h.holders.end() && !it->second.empty();
}

} // namespace PanelPtt
