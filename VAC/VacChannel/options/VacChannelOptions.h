#pragma once

#include <QStringList>
#include <QWidget>

#include <list>
#include <memory>

class AudioDeviceInfo;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QSettings;
class QSpinBox;
class QVBoxLayout;
class RenderArea;

class Ui_VacChannelOptions
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QGroupBox* groupBox = nullptr;
    QGridLayout* gridLayout = nullptr;
    QCheckBox* chbEnable = nullptr;
    QLabel* lbStatusIn = nullptr;
    QComboBox* cbDevicesRx = nullptr;
    QLabel* lbStatusRx = nullptr;
    QVBoxLayout* pLayoutRxLevel = nullptr;
    QLabel* lbStatus = nullptr;
    QComboBox* cbDevicesTx = nullptr;
    QLabel* lbStatusTx = nullptr;
    QVBoxLayout* pLayoutTxLevel = nullptr;
    QLabel* lbSampleRate = nullptr;
    QComboBox* cbSampleRate = nullptr;
    QLabel* lbBuffer = nullptr;
    QComboBox* cbBufferSize = nullptr;
    QLabel* lbRxGain = nullptr;
    QSpinBox* sbRxGain = nullptr;
    QLabel* lbTxGain = nullptr;
    QSpinBox* sbTxGain = nullptr;
    QLabel* lbInfo = nullptr;
    QLabel* lbInfo_2 = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

// Recomputes a combo box's item sizes after a display-density switch.
void updateVacComboBoxItems(QComboBox* box);

// One cable channel's tab: RX output device, TX input device, sample rate,
// buffer, gains and Enable, the open state, both levels and what is open.
// Device lists are read from the registered sound-device control at the
// start and again on reloadDevices(); without one they stay empty. No audio logic: the channel reads the
// selections and follows the signals.
class VacChannelOptions : public QWidget
{
    Q_OBJECT
public:
    explicit VacChannelOptions(QWidget* parent = nullptr);
    ~VacChannelOptions() override;

    std::shared_ptr<AudioDeviceInfo> currentRx() const;
    // Empty for "Unused".
    std::shared_ptr<AudioDeviceInfo> currentTx() const;
    // Frames: 256 << the buffer item's index.
    unsigned bufferSize() const;
    // Hz: 8000, 12000, 22050, 24000, 44100 or 48000.
    unsigned sampleRate() const;
    // dB, -40 ... 40.
    int rxGain() const;
    int txGain() const;
    bool isOpen() const;

    // Check and uncheck the Enable box as the channel's stream opens and
    // closes. What is saved is the user's choice: the box by hand,
    // setVacEnable, setUserEnable (the channel switched on or off on the
    // user's behalf) or what was read, whatever the stream did meanwhile.
    void open();
    void close();
    void setUserEnable(bool on) { m_userEnable = on; }
    // Hides (true) or shows the six TX controls.
    void setReceiveOnly(bool on);
    void switchedDisplayDpi();
    // Keys "RX", "TX", "BufferSize", "SampleRate", "Enable", "RxGain",
    // "TxGain" of the open group; a stored "Enable" ticks the box a second
    // after the other keys are applied.
    void saveState(QSettings& settings);
    void restoreState(QSettings& settings);
    static void setCurrent(QComboBox* box, const QString& text);

    Ui_VacChannelOptions& ui() { return m_ui; }
    RenderArea* rxLevelBar() const { return m_rxLevel; }
    RenderArea* txLevelBar() const { return m_txLevel; }
    // What is wrong with the channel's stream, in the information box with
    // both status icons off; empty: the box shows what is open again.
    void showProblem(const QString& text);
    // The stored RX device while it is not listed (empty: the box's device
    // is the chosen one). It stays the saved choice; currentRx() is empty
    // meanwhile.
    QString missingRx() const { return m_missingRx; }
    // The same for the TX device; currentTx() is empty meanwhile.
    QString missingTx() const { return m_missingTx; }
    // Reads the device lists again, keeping the selections; a missing RX or
    // TX device that is listed now is selected (deviceChanged follows). True
    // then.
    bool reloadDevices();

signals:
    void rxSignalLevel(float dB);
    void txSignalLevel(float dB);
    void deviceChanged();
    void vacEnableChanged(bool enable);
    void rxGainChanged(int dB);
    void txGainChanged(int dB);


public slots:
    void setVacEnable(bool state);
    void setBufferSamples(uint value);
    void onOpen();
    void onClose();
    void onDevice(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateInfo();

    Ui_VacChannelOptions m_ui;
    // "Enable" was read on and the delayed switch has not come yet.
    bool m_enablePending = false;
    // The user's Enable, as saved.
    bool m_userEnable = false;
    uint m_bufferSamples = 256;
    QStringList m_infoParts;
    QString m_problem;
    QString m_missingRx;
    QString m_missingTx;
    std::list<std::shared_ptr<AudioDeviceInfo>> m_outputDevices;
    std::list<std::shared_ptr<AudioDeviceInfo>> m_inputDevices;
    RenderArea* m_rxLevel = nullptr;
    RenderArea* m_txLevel = nullptr;
};
