/*
 * A set handler wins over test printing; only without both does a call block on a box.
 */
#include "SeamedMessage.h"

#include "TestSeam.h"

void SeamedMessage::show(QWidget* parent, const QString& title, const QString& text) const
{
    if (m_handler) {
        m_handler(parent, title, text);
        return;
    }
    if (TestSeam::printMessages()) {
        // The title is left out.
        TestSeam::report(QStringLiteral("message ") + text);
        return;
    }
    QMessageBox box(m_icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}
