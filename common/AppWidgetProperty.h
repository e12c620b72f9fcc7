#pragma once

#include <QCoreApplication>
#include <QVariant>
#include <QWidget>

// A widget the program published as an application property (its address
// as a number), or null when none is set.
inline QWidget* widgetProperty(const char* name)
{
    return reinterpret_cast<QWidget*>(qApp->property(name).toULongLong());
}
