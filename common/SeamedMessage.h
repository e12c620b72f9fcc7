#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// A message box with one OK button that tests can replace with a handler of
// their own; with TARVOS2_TEST_PRINT_MESSAGES set the text is printed through
// the program's test seam instead of shown.
class SeamedMessage
{
public:
    using Handler = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

    explicit SeamedMessage(QMessageBox::Icon icon) : m_icon(icon) {}

    void show(QWidget* parent, const QString& title, const QString& text) const;
    // An empty handler restores the box.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

private:
    QMessageBox::Icon m_icon;
    Handler m_handler;
};
