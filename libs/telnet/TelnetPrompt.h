#pragma once

#include <QString>

namespace SDR {

// Whether a text from a Telnet server asks for a login: a cluster's or a
// skimmer's "Please enter your call", "login:" and the like.
inline bool holdsLoginPrompt(const QString& text)
{
    return text.contains(QLatin1String("call"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("login"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("please enter"), Qt::CaseInsensitive);
}

} // namespace SDR
