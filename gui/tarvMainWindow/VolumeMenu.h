#pragma once

#include <QObject>
#include <QPointer>
#include <QPushButton>

class QCheckBox;
class QLabel;
class QMenu;
class QSlider;
class QWidget;

// The main window's drop-down panel with the receive volume and monitor level,
// MUTE and MON, two monitor options and the per-band drive option. Its button
// shows whenever the tool bar lacks its own volume or monitor controls, and
// never for a device without a transmitter.
class VolumeMenu : public QObject
{
    Q_OBJECT
public:
    explicit VolumeMenu(QObject* parent = nullptr);
    ~VolumeMenu() override;

    int volume() const;
    int monitor() const;
    bool mute() const;
    bool monitorEnable() const;
    bool monInVac() const;
    bool monForRecorder() const;
    bool disableSaveDrive() const;
    bool volumeVisible() const { return m_volumeVisible; }
    bool monitorVisible() const { return m_monitorVisible; }
    bool receiveOnly() const { return m_receiveOnly; }
    // The menu button.
    QPushButton* widget() const { return m_button; }

public slots:
    void setVolume(int dB);
    void setMonitor(int value);
    void setMute(bool enable);
    void setMonitorEnable(bool enable);
    void setMonInVac(bool enable);
    void setMonForRecorder(bool enable);
    void setDisableSaveDrive(bool disable);
    void setVolumeVisible(bool state);
    void setMonitorVisible(bool state);
    void setReceiveOnly(bool receiveOnly);

signals:
    void volumeChanged(int dB);
    void monitorChanged(int value);
    void muteChanged(bool enable);
    void monitorEnableChanged(bool enable);
    void monInVacChanged(bool enable);
    void monForRecorderChanged(bool enable);
    void disableSaveDriveChanged(bool disable);
    void volumeVisibleChanged(bool state);
    void monitorVisibleChanged(bool state);

private:
    void init();
    void updateButton();

    bool m_monitorVisible = false;
    bool m_volumeVisible = true;
    bool m_receiveOnly = false;

    QPointer<QPushButton> m_button;
    QMenu* m_menu = nullptr;
    QWidget* m_panel = nullptr;
    QSlider* m_volume = nullptr;
    QSlider* m_monitor = nullptr;
    QLabel* m_volumeValue = nullptr;
    QLabel* m_monitorValue = nullptr;
    QCheckBox* m_mute = nullptr;
    QCheckBox* m_monitorEnable = nullptr;
    QCheckBox* m_monInVac = nullptr;
    QCheckBox* m_monForRecorder = nullptr;
    QCheckBox* m_disableSaveDrive = nullptr;
};
