/*
 * Serves a preset profile list and logs each modifying request as text in call order; the requests
 * do not alter the list, so tests change it directly.
 */
#include "RecordingProfileClient.h"

RecordingProfileClient::RecordingProfileClient(const QStringList& stored) : stored(stored) {}

QStringList RecordingProfileClient::list()
{
    return stored;
}

void RecordingProfileClient::addProfile(QString name)
{
    calls << "add " + name;
}

void RecordingProfileClient::removeProfile(QString name)
{
    calls << "remove " + name;
}

void RecordingProfileClient::selectProfile(QString name)
{
    calls << "select " + name;
}

void RecordingProfileClient::updateProfile(QString name)
{
    calls << "update " + name;
}
