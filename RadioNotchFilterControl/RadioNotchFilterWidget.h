#pragma once

#include <QList>
#include <QWidget>

#include <cstddef>

class QCheckBox;
class QSpinBox;

namespace Ui {
class RadioNotchFilterWidget;
}

// Editor of the radio notch filters of one band: eight rows of enable,
// frequency and width, and the band's switch mirrored for the owner.
class RadioNotchFilterWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RadioNotchFilterWidget(QWidget* parent = nullptr);
    ~RadioNotchFilterWidget() override;

    void setFrequencyLimits(double min, double max);
    void setBand(size_t band);
    size_t band() const { return m_band; }
    // Forwarded to the store for the current band only.
    void setParam(size_t band, size_t id, bool enable, double freq, double width);
    size_t filters() const;
    bool isEnable(size_t id) const;
    bool enableFilters() const { return m_enable; }
    int indexEnable(QCheckBox* box) const;
    int indexFrequency(QSpinBox* box) const;
    int indexWidth(QSpinBox* box) const;

public slots:
    void setEnableFilters(bool state);

signals:
    void enableChanged(size_t id, bool enable);
    void frequencyChanged(size_t id, double Hz);
    void widthChanged(size_t id, double Hz);
    void enableFiltersChanged(bool state);

private slots:
    void onParam(size_t band, size_t id, bool enable, double freq, double width);
    void onEnable(bool state);
    void onFrequency(int Hz);
    void onWidth(int Hz);
    void onBandSwitch(size_t band, bool state);

private:
    void keepUnitsVisible();
    void loadRow(size_t id, bool enable, double freq, double width);
    void writeRow(size_t id);

    Ui::RadioNotchFilterWidget* ui;
    size_t m_band = 0;
    bool m_enable = false;
    QList<QCheckBox*> m_enables;
    QList<QSpinBox*> m_freqs;
    QList<QSpinBox*> m_widths;
};
