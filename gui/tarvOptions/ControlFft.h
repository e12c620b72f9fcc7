#pragma once

#include <QObject>

class QComboBox;
class QSettings;
class tarvOptions;

// Remembers the spectrum FFT size the user prefers at low sample rates
// (39000 Hz or less) and the one at high rates (above 39000 Hz; every rate of
// the transceiver, 39062.5 Hz and up, is high), and re-selects it in the
// Display page's cbFftSize when the rate changes. The page sends a new size to
// the radio itself when the selection changes.
//
// One object per process, reached through instance(); the options dialog
// owns it. Until the dialog is given (setOptions) and after it is gone, the
// control only stores what it is told. GUI thread only.
class ControlFft : public QObject
{
    Q_OBJECT
public:
    // Boundary between the two classes of rates, Hz (a rate equal to it is low).
    static constexpr double highRateAbove = 39000.0;

    // The single object, created on first call (no parent).
    static ControlFft* instance();

    explicit ControlFft(QObject* parent = nullptr);
    // The single object's pointer is cleared when it goes, so a later
    // instance() builds a fresh one instead of handing out freed memory.
    ~ControlFft() override;

    // The dialog whose Display page holds cbFftSize (not owned); connects the
    // combo's index changes to changedState. Called once by the dialog.
    void setOptions(tarvOptions* options);
    // Detaches from the dialog (its destructor calls it): the control then
    // only stores.
    void clearOptions();
    tarvOptions* options() const { return m_options; }

    // rate in Hz. Stores it, marks it known and selects the index of its class.
    void setSampleRate(double rate);
    // Selects the index of the stored rate's class; changes nothing stored.
    void update();

    // "HighFftSize", then "LowFftSize", as unsigned integers, into the current group.
    void writeSettings(QSettings* settings);
    // Both keys from the current group: absent, not a number or not an item
    // index of cbFftSize (0..4) gives 2 (high) and 1 (low). Does not touch the combo.
    void readSettings(QSettings* settings);

    bool rateKnown() const { return m_rateKnown; }
    double sampleRate() const { return m_sampleRate; }
    int lowIndex() const { return m_lowIndex; }
    int highIndex() const { return m_highIndex; }

public slots:
    // The combo's selection changed: once a rate is known, its index becomes
    // that of the last rate's class.
    void changedState(int index);

private:
    QComboBox* fftCombo() const;
    static bool isHigh(double rate) { return rate > highRateAbove; }

    static ControlFft* INSTANCE;

    bool m_rateKnown = false;
    double m_sampleRate = 39062.5;
    int m_lowIndex = 1;  // "2048"
    int m_highIndex = 2; // "4096"
    tarvOptions* m_options = nullptr;
};
