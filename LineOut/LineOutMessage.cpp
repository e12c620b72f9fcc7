#include "LineOutMessage.h"

#include "TestSeam.h"

#include <QMessageBox>

namespace LineOutMessage {

namespace {
Handler& handler()
{
    static Handler h;
    return h;
}
} // namespace

void warning(QWidget* parent, const QString& title, const QString& text)
{
    if (handler()) {
        handler()(parent, title, text);
        return;
    }
    if (TestSeam::printMessages()) {
        TestSeam::report(QStringLiteral("message ") + text);
        return;
    }
    QMessageBox::warning(parent, title, text, QMessageBox::Ok);
}

void setHandler(Handler h)
{
    handler() = std::move(h);
}

} // namespace LineOutMessage
