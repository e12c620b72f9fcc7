#pragma once

#include <QString>

#include <functional>

class QWidget;

// The critical message box of the cable channels. Tests replace the box with
// a handler of their own; with TARVOS2_TEST_PRINT_MESSAGES set the text is
// printed through the program's test seam instead of shown.
namespace VacMessage {

using Handler = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

// A critical box with one OK button, or what the handler does instead.
void critical(QWidget* parent, const QString& title, const QString& text);
// An empty handler restores the box.
void setHandler(Handler handler);

} // namespace VacMessage
