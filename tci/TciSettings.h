#pragma once

#include <QMetaObject>
#include <QWidget>

#include <memory>

namespace Ui {
class TciSettings;
}

// The TCI options page: the server's Enable switch and port, the input log
// and the timing of the CW macros. TciManager creates it and wires it to the
// server and to the shared state; the options dialog shows it.
class TciSettings : public QWidget
{
    Q_OBJECT
public:
    // The input log keeps this many lines; older ones go.
    static constexpr int MaxLogLines = 1000;

    explicit TciSettings(QWidget* parent = nullptr);
    ~TciSettings() override;

    // Check and uncheck Enable, which starts and stops the server.
    void open();
    void close();
    bool isOpen() const;

    void setPort(ushort port);
    ushort port() const;

    unsigned int macrosSpeed() const;
    unsigned int macrosDotLength() const;
    unsigned int macrosDashLength() const;
    unsigned int macrosDashDotPauseLength() const;
    unsigned int macrosPauseLength() const;
    unsigned int macrosDelayBefore() const;

    // Lines the input log holds now.
    int logLines() const;

signals:
    void opened();
    void closed();
    void portChanged(ushort value);
    void macrosSpeedChanged(uint wpm);
    void macrosDotLengthChanged(uint procent);
    void macrosDashLengthChanged(uint procent);
    void macrosDashDotPauseLengthChanged(uint procent);
    void macrosPauseLengthChanged(uint procent);
    void macrosDelayBeforeChanged(uint ms);

public slots:
    // Appends text while "View input log" is checked.
    void addLog(const QString& text);
    void setMacrosSpeed(uint wpm);
    // Step the shown speed without emitting macrosSpeedChanged.
    void setMacrosSpeedUp(uint wpm);
    void setMacrosSpeedDown(uint wpm);
    void setMacrosDotLength(uint procent);
    void setMacrosDashLength(uint procent);
    void setMacrosDashDotPauseLength(uint procent);
    void setMacrosPauseLength(uint procent);
    void setMacrosDelayBefore(uint ms);

protected:
    void changeEvent(QEvent* event) override;

private:
    void stepSpeed(int step);
    void connectSpeed();

    std::unique_ptr<Ui::TciSettings> ui;
    QMetaObject::Connection m_speedConnection;
};
