#pragma once

#include <QColor>
#include <QMap>
#include <QWidget>

class ColorPicker;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSettings;
class QSpinBox;
class QTableWidget;

// The options page of the spots and the DX-cluster servers: spot lifetime,
// maximum count and default colour, the user's callsign, the server list
// with a colour each, and the switch of all cluster connections. The spot
// store creates it and follows its lifetime and maximum; the choices about
// servers leave as signals. GUI thread only.
class SpotSettings : public QWidget
{
    Q_OBJECT
public:
    static constexpr int DefaultLifetimeMin = 10;
    static constexpr int DefaultMaximum = 50;
    // The most server rows a settings file is read for; a "servers" count
    // outside 0..MostServers reads as none.
    static constexpr int MostServers = 1000;
    static QColor defaultColor() { return QColor(62, 211, 183); }

    // The page's texts in the current language (also on a language change).
    void retranslate();

    explicit SpotSettings(QWidget* parent = nullptr);

    // Minutes.
    int liveTime() const;
    QColor color() const;
    bool spotsEnable() const;

    // Keys of the group the store opened ("Spots settings"): "enable",
    // "color", "color2", "lifetime" (minutes, 1..30), "max_spots" (10..300),
    // "callsign", "servers", "server<i>", "server_color<i>". Out-of-range or
    // missing numbers fall back to the defaults; servers are read only with
    // a callsign and a "servers" count within 0..MostServers; a server
    // already listed is not added again.
    void writeSettings(QSettings* settings);
    void readSettings(QSettings* settings);

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Asks, then removes the current server row (deleteConnect).
    void removeCurrentItem();

signals:
    void lifeTimeChanged(int minutes);
    void maxSpotsChanged(int value);
    // host:port:callsign and the server's colour.
    void newConnect(QString server, QColor color);
    // host:port of a removed row.
    void deleteConnect(QString server);
    void allConnect();
    void allDisconnect();

public slots:
    // Shows a connection state (ConnectStatusWidget) in the row of `key`.
    void onConnectStatus(const QString& key, int index);

private slots:
    void onNewConnect();
    void addConnectToList(const QString& str, const QColor& color);

private:
    void warn(const QString& text, bool information = false);
    bool hasServer(const QString& address) const;

    QSpinBox* m_lifetime = nullptr;
    QSpinBox* m_maximum = nullptr;
    ColorPicker* m_defaultColor = nullptr;
    ColorPicker* m_serverColor = nullptr;
    QCheckBox* m_enable = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_callsign = nullptr;
    QPushButton* m_add = nullptr;
    QTableWidget* m_table = nullptr;
    QMap<QString, QColor> m_colors;

protected:
    void changeEvent(QEvent* event) override;
};
