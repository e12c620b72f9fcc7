#pragma once

#include <QString>
#include <QStringList>

// The profile store the profile menu works on: lists, writes, deletes and
// recalls the user's named profiles.
class ProfileAbstract
{
public:
    virtual ~ProfileAbstract();

    // The stored profile names, in the order the menu adds them.
    virtual QStringList list() = 0;
    virtual void addProfile(QString name) = 0;
    virtual void removeProfile(QString name) = 0;
    virtual void selectProfile(QString name) = 0;
    virtual void updateProfile(QString name) = 0;
};
