#pragma once

#include "DeviceFunctionsAbstract.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QComboBox;
class QHBoxLayout;
namespace Ui {
class BandWidget;
}

// The band selector of a transceiver window: one checkable button per amateur
// band the device reports plus "GEN", and the same list as a combo box for the
// compact layout. Pressing the selected band, or the right mouse button on the
// combo box, asks for the next band-stack entry instead.
class BandWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BandWidget(QWidget* parent = nullptr);
    ~BandWidget() override;

    // Rebuilds the buttons and the combo box from the device's list; emits nothing.
    void init(const QList<DeviceFunctionsAbstract::AmatureBand>& bands);
    // The checked button's id, -1 when there is none.
    int band() const;
    // The id of the first button with that text, -1 when none has it.
    int indefOf(const QString& text) const;
    QWidget* comboBox() const;
    void setLock(bool lock);

public slots:
    // Selects a band without the user; nothing while there are no buttons.
    void setBand(int index);
    // As if the user pressed that band's button; nothing while there are no buttons.
    void clickBand(int index);
    void onButtonGroup(int id);
    void set4K(bool enable);

signals:
    void bandChanged(int index);
    void switchStack();
    void showBandsWindow();
    void stopScanningMode();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void init();
    void onComboIndex(int index);
    int lastId() const;

    Ui::BandWidget* m_ui;
    QButtonGroup* m_group = nullptr;
    QPointer<QComboBox> m_combo;
    QHBoxLayout* m_layout = nullptr;
    QList<DeviceFunctionsAbstract::AmatureBand> m_bands;
    QMetaObject::Connection m_comboConnection;
    bool m_updating = false;
};
