#pragma once

#include <QObject>
#include <QTemporaryDir>

class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    void widgets_data();
    void widgets();
    void tabs();
    void hiddenButKept();
    void extCtrlBoxes();
    void keysRoundTrip_data();
    void keysRoundTrip();
    void absentKeysReadOff();
    void restoredKeyOpensPort_data();
    void restoredKeyOpensPort();
    void keyEnableFreezesChoices();
    void panelFollowsPage_data();
    void panelFollowsPage();
    void panelRateAndAddress();
    void panelButtonsClickPage();
    void setCurrentTransceiver();
    void voxPairs();
    void voxSignals();
    void defaultButtons_data();
    void defaultButtons();
    void wheelIgnoredOnRate();

private:
    QTemporaryDir m_dir;
};
