/*
 * Declares a Qt Test class in which each private slot is one test; a slot whose name also exists
 * with _data runs once for every row its _data twin adds, and m_dir is shared by all tests.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>

class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    void extCtrlBoxes();
    void absentKeysReadOff();
    void restoredKeyOpensPort_data();
    void restoredKeyOpensPort();
    void panelFollowsPage_data();
    void panelFollowsPage();
    void panelRateAndAddress();
    void voxSignals();
    void wiring_data();
    void wiring();
    void defaultButtons_data();
    void defaultButtons();
    void voxThresholds_data();
    void voxThresholds();
    void setCurrent_data();
    void setCurrent();
    void set4k_data();
    void set4k();
    void wheel_data();
    void wheel();
    void checkedFailures_data();
    void checkedFailures();

private:
    QTemporaryDir m_dir;
};
