#pragma once

#include <QObject>

// A connection that must exist: when Qt refuses it (a misspelt signature, a
// missing slot), the program stops at once with the function, the source path
// and the line instead of running half wired.
#ifndef CHECKED_CONNECT
#define CHECKED_CONNECT(...)                                                        \
    do {                                                                            \
        if (!QObject::connect(__VA_ARGS__))                                         \
            qFatal("%s: CHECKED_CONNECT failed (%s:%d)", Q_FUNC_INFO, __FILE__, __LINE__); \
    } while (false)
#endif

// Its twin for a connection that must be there to be taken away: a refused
// disconnection (nothing to remove) stops the program the same way.
#ifndef CHECKED_DISCONNECT
#define CHECKED_DISCONNECT(...)                                                     \
    do {                                                                            \
        if (!QObject::disconnect(__VA_ARGS__))                                      \
            qFatal("%s: CHECKED_DISCONNECT failed (%s:%d)", Q_FUNC_INFO, __FILE__, __LINE__); \
    } while (false)
#endif
