#pragma once

#include <QWidget>

class ManagerLoader;
class QLabel;
class QMenu;
class QSettings;
class TarvSlider;
class tarvCommand;

// The mixer of one transceiver: volume and balance of VFO A (channel 0) and
// VFO B (channel 1). Every slider move goes to the device over the command
// bus, to the state hub and, for the volume, to the CAT bus when one is
// attached. The panel (getWidget()) is what the window puts into its mixer
// dock. The buses and the loader are not owned. GUI thread only.
class tarvVolumeControl : public QWidget
{
    Q_OBJECT
public:
    tarvVolumeControl(tarvCommand* command, unsigned trx, ManagerLoader* loader);
    ~tarvVolumeControl() override;

    QWidget* getWidget() const { return m_panel; }
    QMenu* getMenu() const { return m_menu; }
    void setCommandCat(tarvCommand* cat);

    // Channel 0 or 1; values in dB; other channels are ignored.
    void setVolume(unsigned channel, int value);
    void setBalance(unsigned channel, int value);
    int volume(unsigned channel) const;
    int balance(unsigned channel) const;
    void setVolumeA(int delta);
    void setVolumeB(int delta);
    void setEnableA(bool state);
    void setEnableB(bool state);
    bool isEnableA() const;
    bool isEnableB() const;
    void setStart();

    // Group "VolumeControl" inside the caller's group. Reading the settings
    // sends nothing; reading a profile runs the change handlers.
    void writeSettings(QSettings* settings);
    void writeProfile(QSettings* settings);
    void readSettings(QSettings* settings);
    void readProfile(QSettings* settings);

    TarvSlider* slider(int index) const { return m_sliders[index]; }
    QLabel* caption(int index) const { return m_captions[index]; }

public slots:
    void postInit();
    void setVolume(quint32 receiver, int channel, int value);
    void changeVolumeA(int value);
    void enterVolumeA();
    void leaeveVolumeA();
    void changeVolumeB(int value);
    void enterVolumeB();
    void leaeveVolumeB();
    void changeBalanceA(int value);
    void enterBalanceA();
    void leaeveBalanceA();
    void changeBalanceB(int value);
    void enterBalanceB();
    void leaeveBalanceB();

signals:
    void muteDisable();
    void volumeChanged(unsigned channel, int value);
    void balanceChanged(unsigned channel, int value);

private:
    enum { VolumeA = 0, BalanceA = 1, VolumeB = 2, BalanceB = 3 };
    QString volumeText(int value) const;
    QString balanceText(int value) const;
    void changeVolume(unsigned channel, int value);
    void changeBalance(unsigned channel, int value);
    void connectSliders();
    void disconnectSliders();

    tarvCommand* m_command;
    tarvCommand* m_cat = nullptr;
    unsigned m_trx;
    ManagerLoader* m_loader;
    QWidget* m_panel = nullptr;
    QMenu* m_menu = nullptr;
    QWidget* m_containerA = nullptr;
    QWidget* m_containerB = nullptr;
    TarvSlider* m_sliders[4] = {};
    QLabel* m_captions[4] = {};
};
