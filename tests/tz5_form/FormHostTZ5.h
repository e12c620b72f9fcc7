#pragma once

#include "CentralWidgetTZ5Form.h"

#include <QMainWindow>
#include <QString>

#include <memory>

// Stands in for the TZ5 main window until it exists: a QMainWindow named
// "MainWindowTZ5" that carries the window style sheet, with the central
// form built on a QMainWindow named "CentralWidgetTZ5" as its central widget,
// as the TZ5 window places it.
class FormHostTZ5
{
public:
    // sheet: the window style sheet to set on the outer window (empty: none).
    explicit FormHostTZ5(const QString& sheet);
    ~FormHostTZ5();

    QMainWindow* window() const { return m_window.get(); }
    QMainWindow* form() const { return m_form; }

    // Shows the window at the form's size and waits until it is exposed.
    bool showAndWait();
    // Shows page index of the settings area and lets the layouts settle.
    void showPage(int index);

    Ui_CentralWidgetTZ5 ui;

private:
    std::unique_ptr<QMainWindow> m_window;
    QMainWindow* m_form = nullptr;
};
