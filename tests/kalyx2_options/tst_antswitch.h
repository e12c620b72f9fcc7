/*
 * Declares the antenna switch tests as slots for QtTest to run.
 */
#pragma once

#include <QObject>

class TestAntSwitchAdapter : public QObject
{
    Q_OBJECT

private slots:
    void sequences_data();
    void sequences();
    void refusesNullPage();
};
