#include "DeviceMessage.h"

#include "TestSeam.h"

#include <QApplication>
#include <QLayout>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QWidget>

namespace DeviceMessage {

namespace {

QMutex& answererLock()
{
    static QMutex lock;
    return lock;
}

Answerer& answererSlot()
{
    static Answerer answerer;
    return answerer;
}

// The button the Escape key presses: Cancel, else No, else OK or Close.
QMessageBox::StandardButton escapeAnswer(QMessageBox::StandardButtons buttons)
{
    for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok, QMessageBox::Close})
        if (buttons.testFlag(b))
            return b;
    return QMessageBox::NoButton;
}

QMessageBox::StandardButton showHere(QWidget* parent, const Message& message)
{
    Answerer answerer;
    {
        QMutexLocker locker(&answererLock());
        answerer = answererSlot();
    }
    if (answerer)
        return answerer(parent, message);
    if (TestSeam::answerMessages()) {
        // One line per message.
        QString line = QStringLiteral("message ") + message.text + QStringLiteral(" | ") + message.informativeText;
        TestSeam::report(line.replace(QLatin1Char('\n'), QLatin1Char(' ')));
        return escapeAnswer(message.buttons);
    }

    QMessageBox box(message.icon, message.windowTitle.isNull() ? title() : message.windowTitle, message.text,
                    message.buttons, parent);
    if (!message.informativeText.isEmpty())
        box.setInformativeText(message.informativeText);
    if (message.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(message.defaultButton);
    if (message.minimumWidth > 0) {
        // A message box sizes itself from its grid; a spacer row is the way
        // to make it wider.
        auto* spacer = new QSpacerItem(message.minimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
            grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
        else
            delete spacer;
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

QString title()
{
    return QStringLiteral("Tarvos2");
}

void setAnswerer(Answerer answerer)
{
    QMutexLocker locker(&answererLock());
    answererSlot() = std::move(answerer);
}

QMessageBox::StandardButton show(QWidget* parent, const Message& message)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return showHere(parent, message);
    QPointer<QWidget> guardedParent(parent);
    QMessageBox::StandardButton result = QMessageBox::NoButton;
    QMetaObject::invokeMethod(
        app, [&] { result = showHere(guardedParent.data(), message); }, Qt::BlockingQueuedConnection);
    return result;
}

QMessageBox::StandardButton critical(QWidget* parent, const QString& text)
{
    Message m;
    m.icon = QMessageBox::Critical;
    m.text = text;
    return show(parent, m);
}

QMessageBox::StandardButton warning(QWidget* parent, const QString& text)
{
    Message m;
    m.icon = QMessageBox::Warning;
    m.text = text;
    return show(parent, m);
}

QMessageBox::StandardButton information(QWidget* parent, const QString& text)
{
    Message m;
    m.icon = QMessageBox::Information;
    m.text = text;
    return show(parent, m);
}

QMessageBox::StandardButton question(QWidget* parent, const QString& text)
{
    Message m;
    m.icon = QMessageBox::Question;
    m.text = text;
    m.buttons = QMessageBox::Yes | QMessageBox::No;
    m.defaultButton = QMessageBox::No;
    return show(parent, m);
}

} // namespace DeviceMessage
