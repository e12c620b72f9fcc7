#pragma once

#include "DeviceFunctionsAbstract.h"

#include <QPointer>
#include <QWidget>

class AllClickButton;
class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QMenu;
class QPushButton;
class QWidgetAction;
namespace Ui {
class ModulationWidget;
}

// The mode selector of a transceiver window in three forms that always agree:
// this row of eleven mode buttons, a compact panel (a mode button that steps
// through the modes and a menu button whose menu holds the row) and a combo box.
// Every selection runs through one step, so the forms and the signal never
// disagree.
class ModulationWidget : public QWidget
{
    Q_OBJECT
public:
    using Mode = DeviceFunctionsAbstract::Mode;

    explicit ModulationWidget(QWidget* parent = nullptr);
    ~ModulationWidget() override;

    // The compact panel and the combo box; both start hidden.
    QWidget* widget() const;
    QWidget* comboBox() const;

    Mode modulation() const { return m_mode; }
    // The text of that mode's row button ("USB").
    QString name(Mode mode) const;
    // Locks the panel and the combo box; the row stays enabled.
    void setLock(bool lock);

public slots:
    void setModulation(DeviceFunctionsAbstract::Mode mode);
    void set4K(bool enable);

signals:
    void modulationChanged(DeviceFunctionsAbstract::Mode mode);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void onModulation(int id);

private:
    void init();
    void select(int mode);
    void showMode(Mode mode);
    // The buttons' tool tips in the current language.
    void retranslate();

    Ui::ModulationWidget* m_ui;
    QPointer<QWidget> m_panel;
    QHBoxLayout* m_panelLayout = nullptr;
    AllClickButton* m_modeButton = nullptr;
    QPushButton* m_menuButton = nullptr;
    QMenu* m_menu = nullptr;
    QWidgetAction* m_menuAction = nullptr;
    QButtonGroup* m_group = nullptr;
    QPointer<QComboBox> m_combo;
    Mode m_mode = DeviceFunctionsAbstract::LSB;
};
