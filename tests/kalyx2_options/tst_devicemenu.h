/*
 * Declares Qt Test slots, run in the order written, with each _data slot feeding rows to its
 * namesake.
 */
#pragma once

#include <QObject>

class TestDeviceMenu : public QObject
{
    Q_OBJECT

private slots:
    void initialState();
    void textSetters_data();
    void textSetters();
    void sampleRateClamped_data();
    void sampleRateClamped();
    void switches_data();
    void switches();
    void buttons();
    void wheelIgnored();
    void switchDpiKeepsTexts();
};
