#pragma once

// Answers every modal message box with its default button and keeps its
// text, so that a failure path of the plug-in fails the test instead of
// waiting for a click that never comes.

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

class ModalWatch : public QObject
{
public:
    QStringList texts;
    ModalWatch()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};
