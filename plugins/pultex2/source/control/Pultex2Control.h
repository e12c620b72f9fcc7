#pragma once

// The controller of one second-generation panel and its options page: the
// page's form with a picture of the panel, whose buttons and dials each carry
// a menu to give that control one of the panel functions, and the function
// dispatcher those menus assign to.
//
// GUI thread only.

#include "Pultex2Command.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class DeviceManagerAbstract;
class QAction;
class QActionGroup;
class QMenu;
class QPushButton;
class Ui_Pultex2Options;
class tarvCommand;

class Pultex2Control : public QWidget
{
    Q_OBJECT

public:
    // `manager` is not owned and must outlive the controller; `bus` is the
    // plug-in's own bus object, shared with the plug-in root.
    Pultex2Control(DeviceManagerAbstract* manager, const std::shared_ptr<tarvCommand>& bus,
                   QWidget* parent = nullptr);
    ~Pultex2Control() override;

    // Adds one checkable-to-be action per button function to `menu`, in
    // function order, each with the property "button_index" = `button`, and
    // keeps them as that button's actions.
    void createActionsForButton(QMenu* menu, int button);
    // Adds one action per dial function to `menu`, each with the property
    // "encoder_index" = `dial`.
    void createActionsForDial(QMenu* menu, int dial);
    // The "button_index" property of `action`; std::logic_error when it has
    // none (or a value that is no integer).
    int buttonIndexOf(QAction* action) const;

    Pultex2Command& dispatcher();

public slots:
    // The user picked a function in a button's or a dial's menu: the
    // control shows its caption and the function is attached to it.
    void onReassignButton(QAction* action);
    void onReassignDial(QAction* action);

private:
    void init();
    void buildButtonMenus();
    void buildDialMenus();

    std::unique_ptr<Ui_Pultex2Options> ui;
    Pultex2Command command;
    // The on-screen panel buttons pbFunc1..pbFunc17 (index = panel button
    // number) and the dial buttons pbDial1..pbDial3 (index = knob - 1).
    std::vector<QPushButton*> buttons;
    std::vector<std::vector<QAction*>> buttonActions;
    std::vector<QPushButton*> dials;
    QList<QMenu*> buttonMenus;
    QList<QActionGroup*> buttonGroups;
    QList<QMenu*> dialMenus;
    QList<QActionGroup*> dialGroups;
    // Captions by function number.
    QStringList buttonNames;
    QStringList buttonShortNames;
    QStringList dialNames;
    QStringList dialShortNames;
};
