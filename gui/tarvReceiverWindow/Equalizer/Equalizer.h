#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QVector>

class QSettings;
class QSlider;
namespace Ui {
class Equalizer;
}

// The receive-equalizer panel of one transceiver: an on/off switch, 18 band
// levels (-15 .. +15 dB, band order 31 Hz .. 16 kHz) and a preset box with
// the custom preset (entry 0, following every change that is not the
// selection of a preset) and any number of named presets. It keeps the
// switch, the levels and the presets and announces changes by signals; it
// processes no audio. GUI thread only.
class Equalizer : public QDialog
{
    Q_OBJECT
public:
    static constexpr int bandCount = 18;

    struct Preset
    {
        QString name;
        QVector<int> levels; // bandCount entries, dB
    };

    // What a settings group "RxEqPresets" holds: the custom preset's levels
    // (empty when the group holds no preset),
    // the named presets in stored order (names as stored, each level within
    // -15 .. 15) and the stored current entry (-1 when missing or invalid).
    struct StoredPresets
    {
        QVector<int> customLevels;
        QVector<Preset> named;
        int current = -1;
    };
    // Reads the group "RxEqPresets" inside the group the caller has open.
    static StoredPresets readStoredPresets(QSettings* settings);

    explicit Equalizer(QWidget* parent = nullptr);
    ~Equalizer() override;

    bool isRxEqEnable() const;
    QList<int> rxEqValue() const;
    // The group "RxEqPresets" inside the group the caller has open.
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);
    void emitState();

    const QVector<Preset>& presets() const { return m_presets; }

    Ui::Equalizer* ui;

public slots:
    void setRxEqEnable(bool value);
    // Exactly bandCount levels; any other length is ignored.
    void setRxEqValue(QList<int>& list);
    void setRxLevel(unsigned int index, int value);
    int rxLevel(int index);
    void set4K(bool state);
    void updateRxEq(int value);
    void resetRx();
    void removeRxPreset();
    void setRxPreset(int index);
    void updateCustomPreset();
    void updateStates();

signals:
    void changedEnableRxEq(bool state);
    void changedValueRxEq(QList<int> levels);
    void sClose(bool state);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QVector<int> currentLevels() const;
    // Sets every band without announcing each one.
    void setAllBands(const QVector<int>& levels);
    void connectSliders();
    void disconnectSliders();

    QVector<Preset> m_presets;
    QVector<QSlider*> m_bands;
};
