#pragma once

#include <QString>

#include <functional>

// Where the skimmer tabs keep their Telnet passwords: a secret store of the
// platform, never a settings file. Both calls answer later, on the calling
// (GUI) thread, through `done`; a caller that may be gone by then guards its
// callback itself. `key` names the entry (the tab's settings group path,
// "CwSkimmer/Skimmer0" for the first receiver).
class SkimmerControlCredentials
{
public:
    // How a look-up ended.
    enum class Found {
        Secret,  // the entry exists; `secret` holds it
        Nothing, // no entry under that key (nothing was ever stored)
        NoStore, // there is no store to ask (no Secret Service on this desktop)
        Failed   // the store is there but did not answer; `error` says why
    };
    // How keeping (or removing) an entry ended.
    enum class Kept {
        Yes,     // done
        NoStore, // there is no store to keep it in
        Failed   // the store is there but refused; `error` says why
    };
    using Stored = std::function<void(Kept kept, const QString& error)>;
    using Fetched = std::function<void(Found found, const QString& secret, const QString& error)>;

    virtual ~SkimmerControlCredentials() = default;

    // Keeps `secret` under `key`; an empty secret removes the entry.
    virtual void store(const QString& key, const QString& secret, Stored done) = 0;
    // Looks the entry of `key` up.
    virtual void fetch(const QString& key, Fetched done) = 0;

    // The platform's store (the desktop's Secret Service): one per process,
    // made on first use.
    static SkimmerControlCredentials* platform();
};
