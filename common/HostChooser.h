#pragma once

#include <QString>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

// The options page of a plug-in host: a row with a label and a chooser of
// the loaded plug-ins, above a stack with one page per plug-in.
struct HostChooser
{
    QComboBox* chooser = nullptr;
    QLabel* label = nullptr;
    QStackedWidget* stack = nullptr;
    QHBoxLayout* layoutDevice = nullptr;
    QVBoxLayout* layoutMain = nullptr;

    // Builds the page on `owner`; object names are `namePrefix` followed by
    // "ComboBoxDevice", "LabelDevice", "StackWidget", "LayoutDevice" and
    // "LayoutMain".
    static HostChooser build(QWidget* owner, const QString& namePrefix, const QString& labelText,
                             int chooserMinimumWidth);
};
