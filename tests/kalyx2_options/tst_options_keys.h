#pragma once

#include <QMap>
#include <QObject>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

class Options;
class QWidget;

// The device page's settings and profile keys: names in the written file,
// each key's way through the file, defaults, fallbacks and refusals, the
// reading order and the signals a read sends.
class TestOptionsKeys : public QObject
{
    Q_OBJECT

public:
    TestOptionsKeys();
    ~TestOptionsKeys() override;

private slots:
    void init();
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
    // A page eachKey keeps from row to row: the widget a row changed on it,
    // and that widget's value before.
    struct KeptPage
    {
        std::unique_ptr<Options> page;
        QWidget* set = nullptr;
        QVariant before;
        void drop();
    };
    // eachKey's page, as a page built afresh (see there).
    Options& freshPage(KeptPage& kept);
    QTemporaryDir m_dir;
    // The page a row sets and writes, and the page that reads the file.
    KeptPage m_source, m_target;
    bool m_keepPages = true;
    // All a page built afresh writes: settings, then profile.
    QMap<QString, QVariant> m_freshWrites[2];
};
