#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class QAction;
class QActionGroup;
class QMenu;
class QPushButton;

// How the antenna tuner is used: bypassed (0), in the transmit path (1) or in
// the receive path (2), plus "RX after tuned". One per program; its mode is
// mirrored with the state hub's tuner mode.
class AtuControl : public QObject
{
    Q_OBJECT
public:
    // Created on first use, owned by the application object.
    static AtuControl* instance();
    ~AtuControl() override;

    // The panel with the mode and menu buttons; hidden when created.
    QWidget* widget() const { return m_panel; }
    int mode() const { return m_mode; }
    bool rxAfterTuned() const;

public slots:
    // Limited to 0 .. 2; the menu's checked entry stays as it is.
    void setMode(int mode);
    void setRxAfterTuned(bool enable);
    void onSwitch();
    void onMode(QAction* action);

signals:
    void modeChanged(int mode);
    void rxAfterTunedChanged(bool enable);

private:
    explicit AtuControl(QObject* parent);
    void updateText();

    int m_mode = 0;
    QPointer<QWidget> m_panel;
    QPushButton* m_switch = nullptr;
    QPushButton* m_menuButton = nullptr;
    QMenu* m_menu = nullptr;
    QActionGroup* m_group = nullptr;
    QAction* m_modes[3] = {};
    QAction* m_rxAfterTuned = nullptr;
};
