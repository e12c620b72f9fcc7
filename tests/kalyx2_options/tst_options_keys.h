#pragma once

#include <QObject>
#include <QTemporaryDir>

// The device page's settings and profile keys: names in the written file,
// each key's way through the file, defaults, fallbacks and refusals, the
// reading order and the signals a read sends.
class TestOptionsKeys : public QObject
{
    Q_OBJECT

private slots:
    void fileKeys_data();
    void fileKeys();
    void eachKey_data();
    void eachKey();
    void emptyStoreGivesDefaults();
    void settingsReading_data();
    void settingsReading();
    void predistorterLabel_data();
    void predistorterLabel();
    void profileReading_data();
    void profileReading();
    void profileWithoutGroup();
    void readAfterWriteIsSilent_data();
    void readAfterWriteIsSilent();
    void extCtrlReadingOrder_data();
    void extCtrlReadingOrder();
    void unlistedPort_data();
    void unlistedPort();
    void getIndex_data();
    void getIndex();
    void groupLevelKept_data();
    void groupLevelKept();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};
