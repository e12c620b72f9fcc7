#include "VacMessage.h"

#include "TestSeam.h"

#include <QMessageBox>

namespace VacMessage {

namespace {
Handler& handler()
{
    static Handler h;
    return h;
}
} // namespace

void critical(QWidget* parent, const QString& title, const QString& text)
{
    if (handler()) {
        handler()(parent, title, text);
        return;
    }
    if (TestSeam::printMessages()) {
        TestSeam::report(QStringLiteral("message ") + text);
        return;
    }
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

void setHandler(Handler h)
{
    handler() = std::move(h);
}

} // namespace VacMessage
