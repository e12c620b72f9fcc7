/*
 * Both functions share one message box, built on first use, so a handler once set serves later
 * messages.
 */
#include "VacMessage.h"

#include "SeamedMessage.h"

namespace VacMessage {

namespace {
SeamedMessage& box()
{
    static SeamedMessage b(QMessageBox::Critical);
    return b;
}
} // namespace

void critical(QWidget* parent, const QString& title, const QString& text)
{
    box().show(parent, title, text);
}

void setHandler(Handler h)
{
    box().setHandler(std::move(h));
}

} // namespace VacMessage
