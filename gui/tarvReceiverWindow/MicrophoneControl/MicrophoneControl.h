#pragma once

#include <QObject>
#include <QString>

class Manager;
class QAction;
class QActionGroup;
class QMenu;

// The transmit microphone of the radio, chosen from a pop-up menu; every
// window's selector keeps step through the microphone synchroniser. The
// panel headset's entry is shown only while the panel is there, but it may
// be chosen (a stored choice) while it is hidden.
class MicrophoneControl : public QObject
{
    Q_OBJECT
public:
    MicrophoneControl(Manager* manager, QObject* parent = nullptr);
    ~MicrophoneControl() override;

    QMenu* menu() const { return m_menu; }
    void setCurrent(int index);
    int current() const { return m_current; }
    QString currentName() const;
    void setAgc(bool state);
    bool agc() const;

signals:
    void currentChanged(int index);
    void agcChanged(bool state);

private:
    void init();
    void onAudioServer(bool on);

    Manager* m_manager = nullptr;
    int m_current = 0;
    QMenu* m_menu = nullptr;
    QActionGroup* m_group = nullptr;
    QAction* m_agc = nullptr;
};
