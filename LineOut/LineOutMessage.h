#pragma once

#include <QString>

#include <functional>

class QWidget;

// The warning box of the line-out channels. Tests replace the box with a
// handler of their own; with TARVOS2_TEST_PRINT_MESSAGES set the text is
// printed through the program's test seam instead of shown.
namespace LineOutMessage {

using Handler = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

// A warning box with one OK button, or what the handler does instead.
void warning(QWidget* parent, const QString& title, const QString& text);
// An empty handler restores the box.
void setHandler(Handler handler);

} // namespace LineOutMessage
