#pragma once

#include <QColor>
#include <QString>

// Rich-text snippets for labels: one span with a size, weight and colour.
class StringColor
{
public:
    static QString string(const QString& text, const QColor& color, int pointSize, bool bold, bool lineBreak);
};
