#pragma once

#include <QWidget>

class ColorPicker;
class QLabel;

// The cell of a DX-cluster server row: the connection state and the
// server's colour (shown only; the picker is disabled).
class ConnectStatusWidget : public QWidget
{
    Q_OBJECT
public:
    // `text` is not shown: the table item under the widget shows the address.
    ConnectStatusWidget(const QString& text, const QColor& color, QWidget* parent = nullptr);

    // 0 connecting, 1 authorization, 2 working, 3 disconnect, 4 waiting for
    // the login, 5 refused, 6 no login prompt (ClusterConnect::Status);
    // other values leave the label as it is.
    void setConnectStatus(int status);
    QString statusText() const;

private:
    QLabel* m_status = nullptr;
    ColorPicker* m_color = nullptr;
};
