#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Every modal message of the device plug-in goes through here: a window
// titled with the application's name, parented to the host's main window.
// Tests install an answerer, which then takes the place of the window and
// returns the button "pressed".
namespace DeviceMessage {

struct Message
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString windowTitle; // null: the application's name; empty: no title
    QString text;
    QString informativeText;
    int minimumWidth = 0; // 0: the window's natural width
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// The title of every device message.
QString title();

using Answerer = std::function<QMessageBox::StandardButton(QWidget* parent, const Message&)>;
// Replaces the window with `answerer` (an empty function restores it).
void setAnswerer(Answerer answerer);

// Shows `message` modally (or asks the answerer) and returns the button.
// Runs on the GUI thread; a call from another thread is carried over to it
// and waits for the answer.
QMessageBox::StandardButton show(QWidget* parent, const Message& message);

QMessageBox::StandardButton critical(QWidget* parent, const QString& text);
QMessageBox::StandardButton warning(QWidget* parent, const QString& text);
QMessageBox::StandardButton information(QWidget* parent, const QString& text);
// Yes/No question, No by default.
QMessageBox::StandardButton question(QWidget* parent, const QString& text);

} // namespace DeviceMessage
