/*
 * Assembles the HTML piece by piece; the text goes in as it stands, so callers can pass entities
 * such as &nbsp;.
 */
#include "dialogs/StringColor.h"

QString StringColor::string(const QString& text, const QColor& color, int pointSize, bool bold, bool lineBreak)
{
    QString html = QStringLiteral("<html><span style=\" font-size:");
    html += QString::number(pointSize) + QStringLiteral("pt; ");
    if (bold)
        html += QStringLiteral("font-weight:600; ");
    html += QStringLiteral("color:rgb( ") + QString::number(color.red()) + QLatin1Char(',')
        + QString::number(color.green()) + QLatin1Char(',') + QString::number(color.blue())
        + QStringLiteral(");\">");
    html += text;
    // The break sits inside the span, so a snippet appended after it starts on a new line.
    if (lineBreak)
        html += QStringLiteral("<br/>");
    html += QStringLiteral("</span></html>");
    return html;
}
