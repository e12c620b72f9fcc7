#pragma once

#include "ProfileAbstract.h"

#include <QStringList>

// A profile store that only writes down what it is asked ("add A", "select B").
class RecordingProfileClient : public ProfileAbstract
{
public:
    explicit RecordingProfileClient(const QStringList& stored = {});

    QStringList list() override;
    void addProfile(QString name) override;
    void removeProfile(QString name) override;
    void selectProfile(QString name) override;
    void updateProfile(QString name) override;

    QStringList stored;
    QStringList calls;
};
