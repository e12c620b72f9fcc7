#pragma once

#include <QWidget>

#include <cstddef>
#include <tuple>
#include <vector>

class DeviceFunctionsAbstract;
class PanBandScope;
class QComboBox;
class QPushButton;
class QSettings;
class Ui_tarvBandScope;
class tarvCommand;
class tarvOptions;
class tarvScaleTable;

// The main window's band-scope panel: the OpenGL view over the radio's
// wide-band range, a centre read-out and the decimation selector (both in a
// hidden control row; the view drives them). It keeps the device's band
// scope (enable, centre, decimation) in step with the view through the
// command bus (id 14), corrects each frame for the decimation droop, keeps
// its middle half and hands it to the view, and passes the receivers'
// state and the control-panel knobs on to the view.
//
// The frames' arrays stay the device's: the dock corrects and compacts its
// own copy. GUI thread only.
class tarvBandScope : public QWidget
{
    Q_OBJECT
public:
    static constexpr int droopSize = 4096;

    // `command`, `options` and `enableButton` belong to the main window and
    // outlive the dock; `functions` may be null (80 MHz then).
    tarvBandScope(tarvCommand* command, tarvOptions* options, QPushButton* enableButton,
                  DeviceFunctionsAbstract* functions, QWidget* parent = nullptr);
    ~tarvBandScope() override;

    void setZone(int index);
    int zone() const { return m_zone; }
    // Sends the band-scope settings to the device.
    void init();
    void setFunctions(DeviceFunctionsAbstract* functions);

    // One frame: spectrum trace, waterfall trace, point count. The arrays
    // are only read.
    void setSpectrum(std::tuple<float*, float*, size_t> frame);
    void setSpectrum(float** traces, unsigned int n);

    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);

    // Droop correction of point i of a 4096-point frame, dB.
    float droop(int i) const { return m_droop[size_t(i)]; }
    PanBandScope* view() const { return m_view; }
    tarvScaleTable* centreDisplay() const { return m_centre; }
    QComboBox* decimateBox() const;

signals:
    void changedVfo(quint32 receiver, quint32 channel, double value);

public slots:
    void setRxEnabled(quint32 index, bool enable);
    void setSubRxEnabled(quint32 index, bool enable);
    void setReceiverFreq(quint32 index, quint32 channel, double freq);
    void setReceiverFilter(quint32 index, double low, double high);
    void setSmeter(quint32 index, quint32 channel, float value);
    void setZoomPosStep(int n);
    void setZoomValueStep(int n);
    void setScaleDb(int n);
    void setOffsetDb(int n);
    void setCenterFreqStep(int n);
    void updateControls();
    void changedDecimate(int d);
    void changedFreq(double freq);

private:
    double fullWidth() const;
    void sendBandScope(unsigned long long centre);

    Ui_tarvBandScope* m_ui = nullptr;
    tarvCommand* m_command = nullptr;
    QPushButton* m_enableButton = nullptr;
    DeviceFunctionsAbstract* m_functions = nullptr;
    PanBandScope* m_view = nullptr;
    tarvScaleTable* m_centre = nullptr;
    std::vector<float> m_droop;
    std::vector<float> m_spectrumCopy;
    std::vector<float> m_waterfallCopy;
    int m_zone = 0;
};
