#pragma once

#include <QPointer>
#include <QWidget>

class DeviceManagerAbstract;

// The keyboard-shortcut page. Each shortcut has an id 0..204: a common
// column, then receiver 1's block (ids 25..100) and receiver 2's (101..176),
// then the tuning and zoom ids 177..204. execute(id) carries out the action
// of an id on the state hub.
class KeySequence : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ShortcutCount = 205;

    // Created on first call (no parent), kept for the life of the program.
    static KeySequence* instance();

    // The state hub the shortcuts act on (not owned); without one no id acts.
    void setManager(DeviceManagerAbstract* manager);
    DeviceManagerAbstract* manager() const;

    // The window the shortcuts act in (not owned); the active transceiver
    // window makes itself the target.
    void setMainWindow(QWidget* window);
    QWidget* mainWindow() const;

    // How many receivers the shortcuts address (the device's count; 2 until
    // told). Receiver 2's shortcuts stay bound with one receiver: the hub
    // ignores what lies beyond its count.
    void setReceivers(unsigned int receivers);
    unsigned int receivers() const;

public slots:
    // Ids 0..4 emit start(), options(), showRx2(), showBandScope() and
    // showMemoryPanel() for the main window, with or without a hub. With a
    // hub: the tuning-step signals (ids 177..200), the zoom signals
    // (201..204) and the filter step signals (ids 88, 89 for receiver 1;
    // 164, 165 for receiver 2). Other ids do nothing.
    void execute(int index);

signals:
    // The shortcuts "Start Software", "Options", "RX2", "Bandscope" and
    // "Memory Panel".
    void start();
    void options();
    void showRx2();
    void showBandScope();
    void showMemoryPanel();

private:
    explicit KeySequence(QWidget* parent = nullptr);

    static KeySequence* INSTANCE;
    DeviceManagerAbstract* m_manager = nullptr;
    QPointer<QWidget> m_mainWindow;
    unsigned int m_receivers = 2;
};
