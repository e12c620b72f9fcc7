#pragma once
// Stand-in until the timed message dialog lands.
#include <QDialog>
class MessageDialogTZ5 : public QDialog
{
    Q_OBJECT
public:
    explicit MessageDialogTZ5(QWidget* parent) : QDialog(parent) {}
    void showMessage(const QString& text) { setWindowTitle(text); show(); }
};
