#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSettings;
class QSpinBox;
class QToolButton;
class QVBoxLayout;
class RenderArea;

class Ui_LineOutChannelOptions
{
public:
    QVBoxLayout* verticalLayout_2 = nullptr;
    QGroupBox* groupBox = nullptr;
    QVBoxLayout* verticalLayout = nullptr;
    QCheckBox* chbEnableSoundCard = nullptr;
    QComboBox* cbDevicesOut = nullptr;
    QVBoxLayout* pLayoutOutputLevel = nullptr;
    QGroupBox* groupBox_2 = nullptr;
    QGridLayout* gridLayout = nullptr;
    QCheckBox* chbEnableWave = nullptr;
    QLineEdit* lePath = nullptr;
    QToolButton* pbWaveOpen = nullptr;
    QLineEdit* leTitle = nullptr;
    QLabel* label = nullptr;
    QSpinBox* sbTime = nullptr;
    QCheckBox* chbConvertToMp3 = nullptr;
    QLabel* lbFileInfo = nullptr;

    void setupUi(QWidget* form);
    void retranslateUi(QWidget* form);
};

// One line-out channel's page: the sound-card sink's Enable, output device
// and level, and the WAV sink's Enable, folder, title, file length and MP3
// switch. The page only asks: its Enable boxes emit requests the channel
// carries out, and the channel sets the boxes to what happened.
class LineOutChannelOptions : public QWidget
{
    Q_OBJECT
public:
    explicit LineOutChannelOptions(QWidget* parent = nullptr);
    ~LineOutChannelOptions() override;

    const Ui_LineOutChannelOptions& ui() const { return m_ui; }

    // Set the Enable boxes without a request.
    void setCheckedSC(bool checked);
    void setCheckedWave(bool checked);

    void saveState(QSettings& settings) const;
    void restoreState(QSettings& settings);
    // Selects the first item whose text is `text`; nothing when none is.
    static void setCurrent(QComboBox* combo, const QString& text);
    // The stored sound-card device while it is not listed (empty: the
    // box's device is the chosen one). It stays the saved choice, nothing
    // plays meanwhile, and the sink takes it up once it is listed.
    QString missingDevice() const { return m_missingDevice; }
    void clearMissingDevice() { m_missingDevice.clear(); }
    void switchDpi();
    int type() const { return 0; }

signals:
    void openedSC();
    void closedSC();
    void openedWave();
    void closedWave();
    void signalLevel(float dB);

public slots:
    void onOpen();

protected:
    // A language switched in: the page takes its texts.
    void changeEvent(QEvent* event) override;

private:
    Ui_LineOutChannelOptions m_ui;
    RenderArea* m_level = nullptr;
    QString m_missingDevice;
};
