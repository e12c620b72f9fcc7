#pragma once

#include "DeviceFunctionsAbstract.h"

#include <QList>
#include <QObject>

class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The receive-filter presets of a transceiver window's current mode: one
// checkable button per preset the device names plus "User", and the same list
// as a combo box for the compact layout. Owns a panel; the window that places
// the panel becomes its owner.
class FiltersWidgets : public QObject
{
    Q_OBJECT
public:
    using Mode = DeviceFunctionsAbstract::Mode;

    explicit FiltersWidgets(QObject* parent = nullptr);
    ~FiltersWidgets() override;

    // A different device rebuilds the presets; the same one again does nothing.
    // The device is not owned.
    void init(DeviceFunctionsAbstract* device);

    QWidget* widget() const { return m_panel; }
    Mode modulation() const { return m_mode; }
    unsigned int filter() const { return m_filter; }
    // The number of buttons: the device's presets and "User".
    unsigned int filters() const { return unsigned(m_buttons->size()); }
    bool compactMode() const { return m_compact; }
    // The width the row of filter buttons takes when it is not compact.
    int fullWidth() const;

    // The combo-box text of a preset text: "2.7K" reads "2.7 kHz", "500" "500 Hz".
    static QString entryText(const QString& preset);

public slots:
    void setModulation(DeviceFunctionsAbstract::Mode mode);
    void setFilter(unsigned int index);
    void setCompactMode(bool compact);
    void set4K(bool enable);

signals:
    // Always an index below filters().
    void filterChanged(unsigned int index);
    void modulationChanged(DeviceFunctionsAbstract::Mode mode);

private:
    void initControls();
    void updateText();
    void onComboIndex(int index);
    void onButtonClicked(int id);

    bool m_compact = false;
    unsigned int m_filter = 0;
    Mode m_mode = DeviceFunctionsAbstract::AM;
    DeviceFunctionsAbstract* m_device = nullptr;
    QWidget* m_panel = nullptr;
    QHBoxLayout* m_layout = nullptr;
    QLabel* m_label = nullptr;
    QComboBox* m_combo = nullptr;
    QButtonGroup* m_group = nullptr;
    QList<QPushButton*>* m_buttons;
};
