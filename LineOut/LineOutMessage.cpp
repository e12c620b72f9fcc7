/*
 * Keeps one SeamedMessage, built on first use, that both warning() and setHandler() work on, so a
 * handler stays in force between warnings.
 */
#include "LineOutMessage.h"

#include "SeamedMessage.h"

namespace LineOutMessage {

namespace {
SeamedMessage& box()
{
    static SeamedMessage b(QMessageBox::Warning);
    return b;
}
} // namespace

void warning(QWidget* parent, const QString& title, const QString& text)
{
    box().show(parent, title, text);
}

void setHandler(Handler h)
{
    box().setHandler(std::move(h));
}

} // namespace LineOutMessage
