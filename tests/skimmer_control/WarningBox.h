#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

// Closes the next message box that shows (a modal one blocks its caller),
// keeping its title and text.
struct WarningBox
{
    QString title;
    QString text;
    QTimer timer;
    WarningBox()
    {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                box->close();
                timer.stop();
            }
        });
        timer.start();
    }
};
