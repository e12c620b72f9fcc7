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
class QVBoxLayout;
class RenderArea;

class Ui_SoundOutOptions
{
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QGroupBox* groupBox = nullptr;
    QGridLayout* gridLayout = nullptr;
    QCheckBox* chbEnable = nullptr;
    QWidget* widget = nullptr;
    QWidget* widget_3 = nullptr;
    QLabel* lbStatusIn = nullptr;
    QComboBox* cbDevicesIn = nullptr;
    QVBoxLayout* pLayoutInputLevel = nullptr;
    QLabel* lbStatus = nullptr;
    QComboBox* cbDevicesOut = nullptr;
    QVBoxLayout* pLayoutOutputLevel = nullptr;
    QLabel* label_2 = nullptr;
    QComboBox* cbBufferSize = nullptr;
    QWidget* widget_2 = nullptr;
    QLabel* lbInfo = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QVBoxLayout* vlLineOutMain = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

// The sound-card page of the options dialog: the route's Enable box, the
// microphone, headphones and buffer size, both levels and what is open. It
// also hosts the line-out options. Device lists are read from the
// registered sound-device control, at the start and again by
// reloadDevices(); without one they stay empty.
class SoundOutOptions : public QWidget
{
    Q_OBJECT
public:
    explicit SoundOutOptions(QWidget* parent = nullptr);
    ~SoundOutOptions() override;

    // Empty for "Unused" (or without input devices).
    std::shared_ptr<AudioDeviceInfo> currentIn() const;
    // Empty without output devices.
    std::shared_ptr<AudioDeviceInfo> currentOut() const;
    // Frames: 64 << the buffer item's index.
    unsigned bufferSize() const;

    // Check and uncheck the Enable box; whether it is checked. open() is
    // the route opened by a direct call, which the user's choice follows;
    // close() is the route's own (nothing to open on), which keeps the
    // user's choice: what is saved is what the user (or a caller on the
    // user's behalf, setSoundOutEnable) set last, or what was read.
    void open();
    void close();
    bool isOpen() const;

    void setLineOutOptions(QWidget* widget);
    // Hides the microphone's box, icon and level bar and selects "Unused".
    void setReceiveOnly(bool on);
    void switchedDisplayDpi();

    // Keys "Input", "Output", "BufferSize", "Enable" of the open group.
    void saveState(QSettings& settings);
    // A stored "Enable" checks the box 500 ms later. A stored device that
    // is not there (a card not plugged in, a sound server not running) is
    // said (log, missingDevice) and stays the one saved, until the user
    // picks another; the box shows what is used meanwhile.
    void restoreState(QSettings& settings);
    // Reads the device lists again (after the control saw them change),
    // keeping the selections; a device in use that went away stays listed.
    // A stored choice that was missing and is there now is selected (said
    // in the log, and missingDevice("") when none is missing any more).
    void reloadDevices();
    // The stored choices not found at the restore; empty when found.
    QString missingOut() const { return m_missingOut; }
    QString missingIn() const { return m_missingIn; }
    // What is wrong with the route's sound, in the page's information box
    // (empty: the box shows what is open again).
    void showProblem(const QString& text);
    // Selects the item whose text equals `text` exactly (true); else no
    // change (false).
    static bool setCurrent(QComboBox* box, const QString& text);

    Ui_SoundOutOptions& ui() { return m_ui; }
    RenderArea* inputLevelBar() const { return m_inputLevel; }
    RenderArea* outputLevelBar() const { return m_outputLevel; }

signals:
    void deviceChanged(std::shared_ptr<AudioDeviceInfo> device);
    void soundOutEnableChanged(bool enable);
    void inputSignalLevel(float dB);
    void outputSignalLevel(float dB);
    // A stored device was not found; the text tells the user.
    void missingDevice(const QString& text);

public slots:
    void setSoundOutEnable(bool state);
    void setBufferSamples(uint value);
    void onOpen();
    void onClose();
    void onDevice(int index);

protected:
    void changeEvent(QEvent* event) override;

private:
    void updateInfo();
    // Adds the device lists' items to the (empty) boxes, without selecting.
    void fillBoxes();

    Ui_SoundOutOptions m_ui;
    // "Enable" was read on and the delayed switch has not come yet.
    bool m_enablePending = false;
    // The user's Enable, as saved.
    bool m_userEnable = false;
    bool m_receiveOnly = false;
    uint m_bufferSamples = 256;
    QStringList m_infoParts;
    QString m_problem;
    QString m_missingOut;
    QString m_missingIn;
    std::list<std::shared_ptr<AudioDeviceInfo>> m_outputDevices;
    std::list<std::shared_ptr<AudioDeviceInfo>> m_inputDevices;
    RenderArea* m_inputLevel = nullptr;
    RenderArea* m_outputLevel = nullptr;
};
