// The CW-Skimmer link as the main window uses it: one tab per receiver on
// its options page, the device's IQ rate, the frequencies per transceiver,
// the tabs' settings and profile keys, the password kept out of every file,
// the retune rule, and closing the page at shut-down.

#include "Bridge.h"
#include "CircularBuffer.h"
#include "SkimmerControl.h"
#include "SkimmerControlCredentials.h"
#include "SkimmerControlItem.h"
#include "SkimmerControlKeychain.h"
#include "SkimmerPeer.h"
#include "FloodPeer.h"
#include "SpotServer.h"
#include "TelnetClient.h"
#include "WarningBox.h"
#include "AudioDeviceAbstract.h"
#include "SonovexControlAbstract.h"
#include "SonovexManagerAbstract.h"

#include <QApplication>
#include <QCheckBox>
#include <QDBusConnection>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include "IniKeys.h"

#include <QtTest>

#include <limits>
#include <utility>

namespace {

// The tabs' keys read or written as the program's settings or as a profile.
void readBack(SkimmerControl& skimmer, QSettings& s, bool profile)
{
    // Profile and settings go through different methods because bad or absent values end
    // differently: settings fall back to the defaults, a profile leaves the tab as it was. The
    // data-driven tests run the same body over both and give the result they want for each.
    if (profile)
        skimmer.readProfile(&s);
    else
        skimmer.readSettings(&s);
}

// The counterpart of readBack(). A test passes the same flag to both, so a file read as a profile
// is also written back as one.
void writeOut(SkimmerControl& skimmer, QSettings& s, bool profile)
{
    if (profile)
        skimmer.writeProfile(&s);
    else
        skimmer.writeSettings(&s);
}

// A password store that answers from memory, later, as the platform's does:
// there, not there at all (a desktop without one), or there and failing.
class MemoryCredentials : public SkimmerControlCredentials
{
public:
    // The mode is looked at when an answer is delivered, not when the request is made. A test that
    // changes it before the event loop runs also changes the outcome of requests already under
    // way.
    enum class Mode { Present, Absent, Broken };
    // Keyed as the tabs ask for it: "CwSkimmer/Skimmer" and the receiver's number counted from 0,
    // so the tab "RX 2" has the key "CwSkimmer/Skimmer1".
    QMap<QString, QString> entries;
    Mode mode = Mode::Present;
    // Counts the calls to store() at the moment they are made, the refused ones too. A test can
    // therefore check that nothing was offered without waiting for an answer.
    int stores = 0;
    // Counts delivered look-ups, whatever their outcome. It stays at 0 until the event loop has
    // run, which lets a test act between asking and the answer.
    int answered = 0;

    // Returns at once and answers from a zero timer, so the callback runs when control is back in
    // the event loop and not inside the caller's writeSettings(). Key, secret and callback are
    // captured by value because the caller's references may be gone by then.
    void store(const QString& key, const QString& secret, Stored done) override
    {
        ++stores;
        QTimer::singleShot(0, &m_context, [this, key, secret, done] {
            if (mode == Mode::Absent) {
                done(Kept::NoStore, QStringLiteral("no store here"));
                return;
            }
            if (mode == Mode::Broken) {
                done(Kept::Failed, QStringLiteral("no answer"));
                return;
            }
            // An empty secret means "forget this entry". That is how clearing the password field
            // of a tab takes the stored password away; passwordComesFromTheStore() relies on it.
            if (secret.isEmpty())
                entries.remove(key);
            else
                entries.insert(key, secret);
            done(Kept::Yes, QString());
        });
    }
    void fetch(const QString& key, Fetched done) override
    {
        // The answer comes from the event loop, as in store(). Between readSettings() and the next
        // turn of the loop the password field can still be typed in and "Connect" pressed, and two
        // tests work in exactly that gap.
        QTimer::singleShot(0, &m_context, [this, key, done] {
            // Counted before the callback but within the same event. A test that waits for the
            // count sees it move after the callback has run as well, so the tab has already taken
            // the answer in.
            ++answered;
            if (mode == Mode::Absent)
                done(Found::NoStore, QString(), QStringLiteral("no store here"));
            else if (mode == Mode::Broken)
                done(Found::Failed, QString(), QStringLiteral("no answer"));
            else if (entries.contains(key))
                done(Found::Secret, entries.value(key), QString());
            else
                done(Found::Nothing, QString(), QString());
        });
    }

private:
    // Answers still on their way when the store goes are dropped.
    QObject m_context;
};

// The messages the program logs while it lives (QtTest's own handling,
// ignoreMessage() included, goes on as before).
class LoggedMessages
{
public:
    // A message handler is a plain function pointer and cannot carry an object, so the instance is
    // kept in a static pointer. That pointer is set before the handler goes in, so that the first
    // message already finds its list. One instance at a time: a second one would take over the
    // pointer and clear it when it goes.
    LoggedMessages()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LoggedMessages::handle);
    }
    // The old handler goes back first and the pointer is cleared after that. In the other order a
    // message logged in between would reach handle() with no instance and be neither kept nor
    // passed on.
    ~LoggedMessages()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LoggedMessages(const LoggedMessages&) = delete;
    LoggedMessages& operator=(const LoggedMessages&) = delete;

    // The lines that mention the skimmer password or its store.
    QStringList aboutTheStore() const
    {
        // A line that holds several of the words is taken once, so the size of the result is a
        // number of messages. Order is that of logging, which lets a test cut off the part from
        // before a certain moment with mid().
        QStringList out;
        for (const QString& line : m_lines)
            if (line.contains(QLatin1String("credential store"), Qt::CaseInsensitive) ||
                line.contains(QLatin1String("keyring"), Qt::CaseInsensitive) ||
                line.contains(QLatin1String("password"), Qt::CaseInsensitive))
                out << line;
        return out;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        // Messages are passed on to the handler that was there before, which is QtTest's while a
        // test runs. The inner test covers the short time in the constructor when the handler is
        // installed but its predecessor is not yet stored.
        if (s_current) {
            s_current->m_lines << text;
            if (s_current->m_previous)
                s_current->m_previous(type, context, text);
        }
    }

    // Declared inline, so the class needs no separate definition of the static member elsewhere in
    // the file.
    static inline LoggedMessages* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

// An output device that has just a name of its own; the rest is fixed. The name is what a tab
// lists and what the settings file refers to, so it is the part the tests vary.
class NamedOutput : public AudioDeviceInfo
{
public:
    explicit NamedOutput(QString name) : m_name(std::move(name)) {}
    QString name() const override { return m_name; }
    AudioMode mode() const override { return AudioOutput; }
    int maxChannels() const override { return 2; }
    int defaultSampleRate() const override { return 48000; }

private:
    QString m_name;
};

// A stream that opens and plays nothing (nothing calls its callback).
class SilentDevice : public AudioDeviceAbstract
{
public:
    void setInputDevice(std::shared_ptr<AudioDeviceInfo>) override {}
    void setOutputDevice(std::shared_ptr<AudioDeviceInfo>) override {}
    void setInputFormat(const AudioDeviceFormat&) override {}
    void setOutputFormat(const AudioDeviceFormat&) override {}
    // std::exchange() sets the flag and gives back its old value. The first open() thus returns
    // true, a second one without close() in between returns false.
    bool open(audio_callback) override { return !std::exchange(m_open, true); }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    void setInputGain(double) override {}
    void setOutputGain(double) override {}
    bool isFormatSupported(AudioDeviceFormat&, std::shared_ptr<AudioDeviceInfo>, AudioDeviceFormat&,
                           std::shared_ptr<AudioDeviceInfo>) override
    {
        // Both formats are accepted as they come and left unchanged, so no rate chosen on a tab
        // can keep the IQ output from starting.
        return true;
    }
    std::vector<int> supportedSampleRates(std::shared_ptr<AudioDeviceInfo>, std::shared_ptr<AudioDeviceInfo>) override
    {
        return {48000};
    }
    void setCwCore(std::shared_ptr<CwCoreAbstract>) override {}
    float inputLevel() override { return -115.0f; }
    float outputLevel() override { return -115.0f; }

private:
    bool m_open = false;
};

// The sound-device plug-in as far as a tab asks it: its output devices.
class TwoOutputs : public SonovexControlAbstract
{
public:
    // The device objects are made anew on each call, so two calls give different pointers for the
    // same device. A stored choice can be found again by name, not by pointer. There are two
    // outputs so that a test can tell "the stored one" from "the first one".
    std::list<std::shared_ptr<AudioDeviceInfo>> availableDevices(AudioMode mode) override
    {
        if (mode != AudioOutput)
            return {};
        return {std::make_shared<NamedOutput>(QStringLiteral("null: first")),
                std::make_shared<NamedOutput>(QStringLiteral("null: second"))};
    }
    // No default is offered. A new tab is then expected to stand on the first of the listed
    // outputs, as soundCardByExactName() checks before it reads its file.
    std::shared_ptr<AudioDeviceInfo> defaultDevice(AudioMode) override { return {}; }
    std::shared_ptr<AudioDeviceAbstract> make(AudioDeviceFormat&, std::shared_ptr<AudioDeviceInfo>,
                                              AudioDeviceFormat&, std::shared_ptr<AudioDeviceInfo>) override
    {
        // Each call gives a closed device of its own, so tabs do not share an open state.
        return std::make_shared<SilentDevice>();
    }
};

// Finds a widget of a tab by object name, at any depth below the item. The names are the contract
// between the form and these tests: a renamed or retyped widget gives null, and the callers mostly
// use the result unchecked. formAsItStarts() lists the names with a message for each, so a missing
// one is told there in words.
template <typename T> T* in(SkimmerControlItem* item, const char* name)
{
    return item ? item->findChild<T*>(QLatin1String(name)) : nullptr;
}

// The keys among these that name a password, in any case.
QStringList passwordKeys(const QMap<QString, QString>& keys)
{
    QStringList out;
    // The key is compared from its last backslash on and as a whole: "Skimmer0\\Password" and
    // "Skimmer0\\password" are both found, whereas a key that merely contains the word is not.
    for (const QString& key : keys.keys())
        if (key.section('\\', -1).compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            out << key;
    return out;
}

// The titles in tab order, so one comparison covers both the number of tabs and which receiver
// stands where.
QStringList titles(const QTabWidget* tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

} // namespace

// QtTest runs the private slots in the order of their declaration. A slot whose name ends in _data
// fills the table for the slot of the same name without that ending, which then runs once per row;
// rename the two together, or the test runs without its table.
class tst_skimmer_control : public QObject
{
    Q_OBJECT
private slots:
    void oneTabPerReceiver_data();
    void oneTabPerReceiver();
    void shrinkingRemovesTheLastTabs();
    void deviceRate_data();
    void deviceRate();
    void frequenciesPerTransceiver();
    void closeTakesThePageAway();
    void pageOwnedByItsParentOutlivesTheLink();

    void tabsAreItemsOfTheirReceiver();
    void formAsItStarts();
    void frequenciesAndRingsReachTheirTab();
    void settingsRoundTrip();
    void settingsKeysInTheFile();
    void invalidValues_data();
    void invalidValues();
    void missingKeys_data();
    void missingKeys();
    void enableConnectsThreeSecondsLater();
    void soundCardByExactName_data();
    void soundCardByExactName();
    void plainPasswordMovesToTheStore_data();
    void plainPasswordMovesToTheStore();
    void passwordComesFromTheStore();
    void typedPasswordWinsOverALateLookUp();
    void unavailableStoreKeepsThePasswordInMemory();
    void lookUpAtStart_data();
    void lookUpAtStart();
    void enteredPasswordThatCannotBeKept_data();
    void enteredPasswordThatCannotBeKept();
    void storeFoundOnTheSessionBus_data();
    void storeFoundOnTheSessionBus();
    void retuneFromTheSkimmer_data();
    void retuneFromTheSkimmer();
    void frequenciesGoToTheSkimmer();
    void syncSendsTheDefaultAtFirst();
    void retuneLineRetunesTheReceiver();
    void emptyAddressUnchecksConnect();
    void connectWaitsForTheStoredPassword();
    void retuneOnlyWithinTheBand_data();
    void retuneOnlyWithinTheBand();
    void logShowsPlainTextAndKeepsTheLastLines();
    void floods_data();
    void floods();
    void longLines_data();
    void longLines();

private:
    // A new settings file of the test's folder holding these keys.
    QString freshFile(const QString& name, const QVariantMap& keys = {});

    // One folder for the whole run, removed when the test object goes. File names are shared
    // between the rows of a test, which is why freshFile() deletes before it writes.
    QTemporaryDir m_dir;
};

// The keys are written through a QSettings of its own that ends with this function, and its
// destructor brings them to disk. The caller can then open the same path with a second QSettings
// and find them. Without keys nothing is set, and the caller starts from empty settings.
QString tst_skimmer_control::freshFile(const QString& name, const QVariantMap& keys)
{
    const QString file = m_dir.filePath(name);
    // Rows of one test use the same name, and values left by the row before would otherwise show
    // up as if this row had stored them.
    QFile::remove(file);
    QSettings s(file, QSettings::IniFormat);
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        s.setValue(it.key(), it.value());
    return file;
}

void tst_skimmer_control::oneTabPerReceiver_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<QStringList>("tabs");
    // A device that reports no receiver, or nonsense, still gets one tab. The expected titles
    // count from 1, although receivers are numbered from 0 in the code.
    QTest::newRow("none counts as one") << 0 << QStringList{"RX 1"};
    QTest::newRow("negative counts as one") << -3 << QStringList{"RX 1"};
    QTest::newRow("one") << 1 << QStringList{"RX 1"};
    QTest::newRow("two") << 2 << QStringList{"RX 1", "RX 2"};
    QTest::newRow("four") << 4 << QStringList{"RX 1", "RX 2", "RX 3", "RX 4"};
}

void tst_skimmer_control::oneTabPerReceiver()
{
    QFETCH(int, channels);
    QFETCH(QStringList, tabs);
    // The cast gives the null pointer a type and so picks the constructor that takes a
    // tarvCommand. The other tests use the form without arguments; both must give a working page.
    SkimmerControl skimmer(static_cast<tarvCommand*>(nullptr), nullptr);
    auto* page = qobject_cast<QTabWidget*>(skimmer.mainWidget());
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("MainTabSkimmerControl"));
    // One tab is there before any channel count is set.
    QCOMPARE(titles(page), QStringList{"RX 1"});
    skimmer.setChannels(channels);
    QCOMPARE(titles(page), tabs);
    QCOMPARE(skimmer.channels(), tabs.size());
    // Retranslating sets texts anew. Titles must still carry the right numbers afterwards, for
    // tabs added after construction too.
    skimmer.retranslate();
    QCOMPARE(titles(page), tabs);
}

void tst_skimmer_control::shrinkingRemovesTheLastTabs()
{
    SkimmerControl skimmer;
    auto* page = qobject_cast<QTabWidget*>(skimmer.mainWidget());
    QVERIFY(page);
    skimmer.setChannels(3);
    // QPointer turns null when its object is deleted. That makes it possible to see both that the
    // first page is still the same object and when the third one really goes.
    QPointer<QWidget> first = page->widget(0);
    QPointer<QWidget> third = page->widget(2);
    skimmer.setChannels(1);
    QCOMPARE(titles(page), QStringList{"RX 1"});
    // The first receiver's page stays; the removed one goes with the event
    // loop.
    QCOMPARE(page->widget(0), first.data());
    // The title list is already short at this point, but the widget lives on until its deferred
    // deletion is handled. The wait runs the event loop for that.
    QTRY_VERIFY_WITH_TIMEOUT(third.isNull(), 10000);
    QVERIFY(!first.isNull());
}

void tst_skimmer_control::deviceRate_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("held");
    QTest::newRow("39062.5") << 39062.5 << 39062.5;
    QTest::newRow("312500") << 312500.0 << 312500.0;
    // 44100 is what a new link holds, so in the refused rows the value has to be untouched. The
    // last two rows matter for the form of the check: every ordered comparison with not-a-number
    // is false, so a test like "rate <= 0" would let it through, and infinity is greater than
    // zero.
    QTest::newRow("zero refused") << 0.0 << 44100.0;
    QTest::newRow("negative refused") << -48000.0 << 44100.0;
    QTest::newRow("not a number refused") << std::numeric_limits<double>::quiet_NaN() << 44100.0;
    QTest::newRow("infinite refused") << std::numeric_limits<double>::infinity() << 44100.0;
}

void tst_skimmer_control::deviceRate()
{
    QFETCH(double, rate);
    QFETCH(double, held);
    SkimmerControl skimmer;
    QCOMPARE(skimmer.sampleRateDev(), 44100.0);
    skimmer.setSampleRateDev(rate);
    QCOMPARE(skimmer.sampleRateDev(), held);
}

// Tune and centre frequency are kept per transceiver and apart from each other: each setter is
// used for one number, and the other number as well as the other kind must still read 0. The
// fraction of 7010000.9 has to survive; cutting it is left to the command that is sent to the
// skimmer.
void tst_skimmer_control::frequenciesPerTransceiver()
{
    SkimmerControl skimmer;
    skimmer.setQsy(1, 14025500.0);
    skimmer.setCentralFreq(0, 7010000.9);
    QCOMPARE(skimmer.qsy(1), 14025500.0);
    QCOMPARE(skimmer.qsy(0), 0.0);
    QCOMPARE(skimmer.centralFreq(0), 7010000.9);
    QCOMPARE(skimmer.centralFreq(1), 0.0);
    // A transceiver number far beyond any device is dropped.
    skimmer.setQsy(100000, 1.0);
    // Reading such a number gives the same 0 as a transceiver that was never set, so callers
    // cannot tell the two apart.
    QCOMPARE(skimmer.qsy(100000), 0.0);
    // The retune request carries receiver, VFO and frequency through.
    QSignalSpy retune(&skimmer, &SkimmerControl::vfoChanged);
    // The signal is emitted by hand. This checks its arguments and their order, the frequency
    // being the third; whether a tab emits it at the right moment is the matter of the retune
    // tests below.
    emit skimmer.vfoChanged(1, 0, 7025000.0);
    QCOMPARE(retune.count(), 1);
    QCOMPARE(retune.at(0).at(2).toDouble(), 7025000.0);
}

void tst_skimmer_control::closeTakesThePageAway()
{
    QWidget dialog;
    SkimmerControl skimmer;
    QPointer<QWidget> page = skimmer.mainWidget();
    QVERIFY(page);
    // Stands for the options dialog that takes the page in. From here on the dialog would delete
    // the page as its child, so close() has to take it out again.
    page->setParent(&dialog);
    skimmer.close();
    QVERIFY(!skimmer.mainWidget());
    // Straight after close() the page still exists but has no parent. Deletion is deferred, and
    // the dialog can no longer delete it a second time.
    QVERIFY(!page.isNull() && !page->parent());
    QTRY_VERIFY_WITH_TIMEOUT(page.isNull(), 10000);
    // Nothing more to do for a closed link.
    skimmer.setChannels(2);
    skimmer.retranslate();
    skimmer.close();
    // setChannels(2) after close() has made no tabs: a closed link answers 0, which an open one
    // does not do even when asked for none.
    QCOMPARE(skimmer.channels(), 0);
}

// Covers both owners. With a parent the page belongs to that parent and the link's destructor has
// to leave it alone; without one, nobody else would free it. The inner blocks end the life of the
// link at a known point.
void tst_skimmer_control::pageOwnedByItsParentOutlivesTheLink()
{
    QWidget dialog;
    QPointer<QWidget> page;
    {
        SkimmerControl skimmer;
        page = skimmer.mainWidget();
        page->setParent(&dialog);
    }
    // The dialog frees its pages; a page without parent goes with the link.
    QVERIFY(!page.isNull());
    {
        SkimmerControl skimmer;
        page = skimmer.mainWidget();
    }
    // No event loop has run since the link went, so the page must be deleted directly by the
    // destructor and not by a deferred deletion.
    QVERIFY(page.isNull());
}

// ---- the tabs ------------------------------------------------------------------

void tst_skimmer_control::tabsAreItemsOfTheirReceiver()
{
    SkimmerControl skimmer;
    auto* page = qobject_cast<QTabWidget*>(skimmer.mainWidget());
    QVERIFY(page);
    skimmer.setChannels(3);
    // The item of receiver i and the page at tab i have to be the same object. Everything below
    // relies on item() to reach the widgets of a given tab.
    for (int i = 0; i < 3; ++i) {
        SkimmerControlItem* item = skimmer.item(i);
        QVERIFY(item);
        QCOMPARE(item->receiver(), i);
        QCOMPARE(page->widget(i), item);
    }
    QPointer<SkimmerControlItem> third = skimmer.item(2);
    skimmer.setChannels(2);
    // The link forgets the item at once, while the object itself lives until the event loop
    // deletes it. Code that holds an item pointer across setChannels() therefore needs a guarded
    // pointer.
    QVERIFY(!skimmer.item(2));
    QTRY_VERIFY_WITH_TIMEOUT(third.isNull(), 10000);
    // The relays of the remaining tabs still carry.
    QSignalSpy connected(&skimmer, &SkimmerControl::connectTelnet);
    // Emitted from the item and watched on the link. A count of exactly one also shows that
    // changing the number of tabs has not connected a remaining tab twice.
    emit skimmer.item(1)->connectTelnet(1, true);
    QCOMPARE(connected.count(), 1);
    QCOMPARE(connected.at(0).at(0).toInt(), 1);
}

void tst_skimmer_control::formAsItStarts()
{
    SkimmerControl skimmer;
    SkimmerControlItem* item = skimmer.item(0);
    QVERIFY(item);
    // The tests reach into the form by these names through in(). Checking them here with the name
    // as message turns a renamed widget into a readable failure instead of a null pointer in some
    // other test.
    for (const char* name : {"pbConnect", "leAddress", "sbPort", "leCallsign", "lePassword", "chbEnable", "cbPaOut",
                             "cbPaSampleRate", "chbQsy", "chbQsySkimmer", "tbTelnetLog", "pbClear"})
        QVERIFY2(item->findChild<QWidget*>(QLatin1String(name)), name);
    QVERIFY(in<QPushButton>(item, "pbConnect")->isCheckable());
    QVERIFY(!in<QPushButton>(item, "pbConnect")->isChecked());
    QVERIFY(!in<QLineEdit>(item, "leAddress")->text().isEmpty());
    QCOMPARE(in<QSpinBox>(item, "sbPort")->value(), 7300);
    QCOMPARE(in<QSpinBox>(item, "sbPort")->maximum(), 65535);
    QCOMPARE(in<QLineEdit>(item, "lePassword")->echoMode(), QLineEdit::Password);
    // The list index is what the settings store, so the order of entries is part of the file
    // format: index 0 stands for 48000 Hz and index 2 for 192000 Hz. A new rate may be appended,
    // but inserting one would change the meaning of stored files.
    auto* rates = in<QComboBox>(item, "cbPaSampleRate");
    QCOMPARE(rates->count(), 3);
    QCOMPARE(rates->itemText(2), QStringLiteral("192 kHz"));
    QCOMPARE(rates->currentIndex(), 0);
    QCOMPARE(item->sampleRate(), 48000.0);
    rates->setCurrentIndex(2);
    QCOMPARE(item->sampleRate(), 192000.0);
    // The IQ output can be switched on; it is off at first.
    auto* enable = in<QCheckBox>(item, "chbEnable");
    QVERIFY(enable->isEnabled());
    QVERIFY(!enable->isChecked());
    QVERIFY(!item->iqPath().running());
    // A tab starts at 1.8 MHz, whereas the link answers 0 for a transceiver that was never set.
    // The two defaults differ on purpose of the checks here and in frequenciesPerTransceiver(),
    // and syncSendsTheDefaultAtFirst() shows that this one can reach the skimmer.
    QCOMPARE(item->centralFreq(), 1.8e6);
    QCOMPARE(item->tuneFreq(), 1.8e6);
    auto* log = in<QTextBrowser>(item, "tbTelnetLog");
    log->append(QStringLiteral("line"));
    QTest::mouseClick(in<QPushButton>(item, "pbClear"), Qt::LeftButton);
    QVERIFY(log->toPlainText().isEmpty());
}

void tst_skimmer_control::frequenciesAndRingsReachTheirTab()
{
    SkimmerControl skimmer;
    skimmer.setChannels(2);
    // Set on the second receiver so that a mix-up of indexes shows: the first tab must still hold
    // its starting values afterwards.
    skimmer.setCentralFreq(1, 7010000.9);
    skimmer.setQsy(1, 7012000.0);
    QCOMPARE(skimmer.item(1)->centralFreq(), 7010000.9);
    QCOMPARE(skimmer.item(1)->tuneFreq(), 7012000.0);
    QCOMPARE(skimmer.item(0)->centralFreq(), 1.8e6);
    QCOMPARE(skimmer.item(0)->tuneFreq(), 1.8e6);
    skimmer.setSampleRateDev(312500.0);
    QCOMPARE(skimmer.item(0)->sampleRateDev(), 312500.0);

    // The rings are just compared by address; nothing is written to or read from them.
    SkimmerControl::IqRing first, third;
    skimmer.setBufferIQ(0, &first);
    // Receiver 2 has no tab yet, as there are two. The link has to remember the ring and hand it
    // over when setChannels(3) makes the tab, together with the device rate set earlier.
    skimmer.setBufferIQ(2, &third);
    QCOMPARE(skimmer.item(0)->ringBuffer(), &first);
    QCOMPARE(skimmer.item(1)->ringBuffer(), nullptr);
    // A tab made after its ring came gets it.
    skimmer.setChannels(3);
    QCOMPARE(skimmer.item(2)->ringBuffer(), &third);
    QCOMPARE(skimmer.item(2)->sampleRateDev(), 312500.0);
}

// ---- settings and profile -----------------------------------------------------

void tst_skimmer_control::settingsRoundTrip()
{
    QVERIFY(m_dir.isValid());
    const QString file = m_dir.filePath(QStringLiteral("round.ini"));
    // Declared before the links that use it. The link gets a plain pointer, so the store has to
    // live longer, and both links of this test share its contents.
    MemoryCredentials store;
    {
        SkimmerControl skimmer;
        skimmer.setCredentials(&store);
        skimmer.setChannels(2);
        // The second tab is filled, with values that differ from the defaults throughout. A
        // mistake in the receiver number of the keys would otherwise go unnoticed.
        SkimmerControlItem* item = skimmer.item(1);
        in<QLineEdit>(item, "leAddress")->setText(QStringLiteral("skimmer.example"));
        in<QSpinBox>(item, "sbPort")->setValue(7311);
        // The umlaut checks the way through the file in UTF-8, and the space in the password
        // checks that it reaches the store untrimmed.
        in<QLineEdit>(item, "leCallsign")->setText(QStringLiteral("DL1ÄBC"));
        in<QLineEdit>(item, "lePassword")->setText(QStringLiteral("pa ss"));
        in<QCheckBox>(item, "chbQsy")->setChecked(true);
        in<QCheckBox>(item, "chbQsySkimmer")->setChecked(true);
        in<QComboBox>(item, "cbPaSampleRate")->setCurrentIndex(1);
        QSettings s(file, QSettings::IniFormat);
        skimmer.writeSettings(&s);
    }
    // The block above has ended the first link before the event loop could deliver the store's
    // answer. The password must arrive all the same, and the callback given to the store has to
    // cope with a link that is gone by the time it is called.
    QTRY_COMPARE_WITH_TIMEOUT(store.entries.value(QStringLiteral("CwSkimmer/Skimmer1")), QStringLiteral("pa ss"), 10000);
    SkimmerControl skimmer;
    skimmer.setCredentials(&store);
    skimmer.setChannels(2);
    QSettings s(file, QSettings::IniFormat);
    skimmer.readSettings(&s);
    SkimmerControlItem* item = skimmer.item(1);
    QCOMPARE(in<QLineEdit>(item, "leAddress")->text(), QStringLiteral("skimmer.example"));
    QCOMPARE(in<QSpinBox>(item, "sbPort")->value(), 7311);
    QCOMPARE(in<QLineEdit>(item, "leCallsign")->text(), QStringLiteral("DL1ÄBC"));
    QVERIFY(in<QCheckBox>(item, "chbQsy")->isChecked());
    QVERIFY(in<QCheckBox>(item, "chbQsySkimmer")->isChecked());
    QCOMPARE(in<QComboBox>(item, "cbPaSampleRate")->currentIndex(), 1);
    // "Connect" is stored as the key Enable. It was off when written, so reading must not start a
    // connection.
    QVERIFY(!in<QPushButton>(item, "pbConnect")->isChecked());
    // The other fields are there when readSettings() returns. The password comes from the store
    // and needs the event loop, hence the wait.
    QTRY_COMPARE_WITH_TIMEOUT(in<QLineEdit>(item, "lePassword")->text(), QStringLiteral("pa ss"), 10000);
    // The first tab kept its own (default) values.
    QCOMPARE(in<QSpinBox>(skimmer.item(0), "sbPort")->value(), 7300);
    QVERIFY(in<QLineEdit>(skimmer.item(0), "lePassword")->text().isEmpty());
}

void tst_skimmer_control::settingsKeysInTheFile()
{
    QVERIFY(m_dir.isValid());
    const QString file = m_dir.filePath(QStringLiteral("keys.ini"));
    MemoryCredentials store;
    SkimmerControl skimmer;
    skimmer.setCredentials(&store);
    SkimmerControlItem* item = skimmer.item(0);
    in<QLineEdit>(item, "leCallsign")->setText(QStringLiteral("DL1ABC"));
    in<QLineEdit>(item, "lePassword")->setText(QStringLiteral("secret"));
    {
        QSettings s(file, QSettings::IniFormat);
        skimmer.writeSettings(&s);
        // A profile goes to a file of its own. Both QSettings end with this block, so both files
        // are on disk before their keys are read back.
        QSettings p(m_dir.filePath(QStringLiteral("keys.profile")), QSettings::IniFormat);
        skimmer.writeProfile(&p);
    }
    const QMap<QString, QString> keys = iniKeys(file, QStringLiteral("CwSkimmer"));
    // QMap returns its keys sorted, so the expected list is in alphabetical order; a new key has
    // to be added at its sorted place. Comparing the whole list also proves that no password key
    // is written.
    QCOMPARE(keys.keys(), (QStringList{"Skimmer0\\Callsign", "Skimmer0\\Enable", "Skimmer0\\Host",
                                       "Skimmer0\\Port", "Skimmer0\\QSY", "Skimmer0\\QsyFromSkimmer",
                                       "Skimmer0\\SampleRate", "Skimmer0\\SoundCard",
                                       "Skimmer0\\SoundCardEnable"}));
    QCOMPARE(keys.value("Skimmer0\\Port"), QStringLiteral("7300"));
    QCOMPARE(keys.value("Skimmer0\\Enable"), QStringLiteral("false"));
    const QMap<QString, QString> profile = iniKeys(m_dir.filePath(QStringLiteral("keys.profile")), "CwSkimmer");
    // The two frequency switches QSY and QsyFromSkimmer belong to the settings alone. Loading a
    // profile therefore cannot change whether receiver and skimmer follow each other.
    QCOMPARE(profile.keys(), (QStringList{"Skimmer0\\Callsign", "Skimmer0\\Enable", "Skimmer0\\Host",
                                          "Skimmer0\\Port", "Skimmer0\\SampleRate", "Skimmer0\\SoundCard",
                                          "Skimmer0\\SoundCardEnable"}));
    QTRY_COMPARE_WITH_TIMEOUT(store.entries.value(QStringLiteral("CwSkimmer/Skimmer0")), QStringLiteral("secret"), 10000);
    // Written once: the second file found the store holding it already.
    QCOMPARE(store.stores, 1);
    // The bytes of the file are searched as well, since the key lists above cover one group and
    // would miss the password in another place.
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().contains("secret"));
}

// Settings replace a bad value by the default, port 7300 and rate index 0; a profile keeps what
// the tab has, 7400 and 2. Each bad value stands next to a good one to show that they are judged
// separately: port "70000" with rate "1" gives 7300 and 1 from settings, 7400 and 1 from a
// profile.
void tst_skimmer_control::invalidValues_data()
{
    QTest::addColumn<bool>("profile");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("wantPort");
    QTest::addColumn<int>("wantRate");
    // The tab holds port 7400 and rate index 2 before reading.
    QTest::newRow("settings: port too large") << false << "70000" << "1" << 7300 << 1;
    QTest::newRow("settings: port no number") << false << "seventy" << "1" << 7300 << 1;
    QTest::newRow("settings: port negative") << false << "-1" << "1" << 7300 << 1;
    QTest::newRow("settings: rate past the list") << false << "7301" << "3" << 7301 << 0;
    QTest::newRow("settings: rate negative") << false << "7301" << "-1" << 7301 << 0;
    QTest::newRow("settings: rate no number") << false << "7301" << "x" << 7301 << 0;
    // The ends of both ranges are still valid. In the same way the profile row with port "0"
    // expects 0 and not the value held before.
    QTest::newRow("settings: edges") << false << "65535" << "2" << 65535 << 2;
    QTest::newRow("profile: port too large") << true << "70000" << "1" << 7400 << 1;
    QTest::newRow("profile: port no number") << true << "seventy" << "1" << 7400 << 1;
    QTest::newRow("profile: rate past the list") << true << "0" << "3" << 0 << 2;
    QTest::newRow("profile: rate no number") << true << "7301" << "x" << 7301 << 2;
}

void tst_skimmer_control::invalidValues()
{
    QFETCH(bool, profile);
    QFETCH(QString, port);
    QFETCH(QString, rate);
    QFETCH(int, wantPort);
    QFETCH(int, wantRate);
    QVERIFY(m_dir.isValid());
    const QString file = freshFile(QStringLiteral("invalid.ini"),
                                   {{QStringLiteral("CwSkimmer/Skimmer0/Port"), port},
                                    {QStringLiteral("CwSkimmer/Skimmer0/SampleRate"), rate}});
    MemoryCredentials store;
    SkimmerControl skimmer;
    skimmer.setCredentials(&store);
    SkimmerControlItem* item = skimmer.item(0);
    // Neither value is a default. After reading, 7300 or 7400 tells at once whether the port was
    // reset or kept, and 0 or 2 does so for the rate.
    in<QSpinBox>(item, "sbPort")->setValue(7400);
    in<QComboBox>(item, "cbPaSampleRate")->setCurrentIndex(2);
    QSettings s(file, QSettings::IniFormat);
    readBack(skimmer, s, profile);
    QCOMPARE(in<QSpinBox>(item, "sbPort")->value(), wantPort);
    QCOMPARE(in<QComboBox>(item, "cbPaSampleRate")->currentIndex(), wantRate);
}

void tst_skimmer_control::missingKeys_data()
{
    QTest::addColumn<bool>("profile");
    QTest::newRow("settings: defaults") << false;
    QTest::newRow("profile: kept") << true;
}

void tst_skimmer_control::missingKeys()
{
    QFETCH(bool, profile);
    QVERIFY(m_dir.isValid());
    const QString file = freshFile(QStringLiteral("empty.ini"));
    MemoryCredentials store;
    // A sound card that opens, so that "Enable" stays on.
    Bridge::instance()->sonovexManager().setControl(std::make_shared<TwoOutputs>());
    // The tab takes its sound devices from the bridge while it is built. The bridge is shared by
    // the whole process, so the control is taken out again right after, which keeps it away from
    // the tabs of later tests.
    SkimmerControl skimmer;
    Bridge::instance()->sonovexManager().setControl(nullptr);
    skimmer.setCredentials(&store);
    SkimmerControlItem* item = skimmer.item(0);
    // The default address is read from the form rather than written down here, as the test makes
    // no assumption about its text beyond its not being empty.
    const QString localHost = in<QLineEdit>(item, "leAddress")->text();
    in<QLineEdit>(item, "leAddress")->setText(QStringLiteral("elsewhere"));
    in<QSpinBox>(item, "sbPort")->setValue(7400);
    in<QLineEdit>(item, "leCallsign")->setText(QStringLiteral("DL1ABC"));
    in<QCheckBox>(item, "chbQsy")->setChecked(true);
    in<QCheckBox>(item, "chbQsySkimmer")->setChecked(true);
    // Switched on before reading. Settings without the key must switch the IQ output off again, a
    // profile without it must leave it running.
    in<QCheckBox>(item, "chbEnable")->setChecked(true);
    in<QComboBox>(item, "cbPaSampleRate")->setCurrentIndex(2);
    QSettings s(file, QSettings::IniFormat);
    readBack(skimmer, s, profile);
    QCOMPARE(in<QLineEdit>(item, "leAddress")->text(), profile ? QStringLiteral("elsewhere") : localHost);
    QCOMPARE(in<QSpinBox>(item, "sbPort")->value(), profile ? 7400 : 7300);
    QCOMPARE(in<QLineEdit>(item, "leCallsign")->text(), profile ? QStringLiteral("DL1ABC") : QString());
    // A profile holds no frequency switches: they stay as they are.
    QCOMPARE(in<QCheckBox>(item, "chbQsy")->isChecked(), profile);
    QCOMPARE(in<QCheckBox>(item, "chbQsySkimmer")->isChecked(), profile);
    QCOMPARE(in<QCheckBox>(item, "chbEnable")->isChecked(), profile);
    QCOMPARE(in<QComboBox>(item, "cbPaSampleRate")->currentIndex(), profile ? 2 : 0);
    // No Enable key means no connection later on. A running timer would check "Connect" three
    // seconds after an empty file was read.
    QVERIFY(!item->findChild<QTimer*>(QStringLiteral("connectTimer"))->isActive());
}

void tst_skimmer_control::enableConnectsThreeSecondsLater()
{
    QVERIFY(m_dir.isValid());
    const QString file = freshFile(QStringLiteral("enable.ini"),
                                   {{QStringLiteral("CwSkimmer/Skimmer0/Host"), QByteArray("127.0.0.1")},
                                    {QStringLiteral("CwSkimmer/Skimmer0/Enable"), true}});
    MemoryCredentials store;
    SkimmerControl skimmer;
    skimmer.setCredentials(&store);
    SkimmerControlItem* item = skimmer.item(0);
    auto* timer = item->findChild<QTimer*>(QStringLiteral("connectTimer"));
    QVERIFY(timer);
    // The spy has to be there before the settings are read, because the first announcement is made
    // during readSettings() itself.
    QSignalSpy announced(&skimmer, &SkimmerControl::connectTelnet);
    QSettings s(file, QSettings::IniFormat);
    skimmer.readSettings(&s);
    // Reading announces the state it leaves, not yet connected ...
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(1).toBool(), false);
    QVERIFY(!in<QPushButton>(item, "pbConnect")->isChecked());
    // ... and connects when the three seconds are over.
    QVERIFY(timer->isActive());
    QVERIFY(timer->isSingleShot());
    // The interval is checked directly. The wait that follows just proves that the timer leads to
    // a connection; its long limit is for slow machines and says nothing about the three seconds.
    QCOMPARE(timer->interval(), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(in<QPushButton>(item, "pbConnect")->isChecked(), 60000);
}

void tst_skimmer_control::soundCardByExactName_data()
{
    QTest::addColumn<bool>("profile");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("settings: present") << false << "null: second" << "null: second";
    // The names differ in one capital letter. The match is exact, so the tab ends on the first
    // output, as it does for a device that is absent.
    QTest::newRow("settings: other case") << false << "null: Second" << "null: first";
    QTest::newRow("settings: absent") << false << "hw: gone" << "null: first";
    QTest::newRow("profile: present") << true << "null: second" << "null: second";
    QTest::newRow("profile: absent") << true << "hw: gone" << "null: first";
}

void tst_skimmer_control::soundCardByExactName()
{
    QFETCH(bool, profile);
    QFETCH(QString, name);
    QFETCH(QString, chosen);
    QVERIFY(m_dir.isValid());
    // Text values are kept in the file as UTF-8 byte arrays, so the test stores the name in that
    // form too.
    const QString file = freshFile(QStringLiteral("card.ini"),
                                   {{QStringLiteral("CwSkimmer/Skimmer0/SoundCard"), name.toUtf8()}});
    Bridge::instance()->sonovexManager().setControl(std::make_shared<TwoOutputs>());
    MemoryCredentials store;
    SkimmerControl skimmer;
    Bridge::instance()->sonovexManager().setControl(nullptr);
    skimmer.setCredentials(&store);
    auto* outputs = in<QComboBox>(skimmer.item(0), "cbPaOut");
    QCOMPARE(outputs->count(), 2);
    // Checked before reading, as the rows that expect the second device would prove nothing if it
    // were selected from the start.
    QCOMPARE(outputs->currentText(), QStringLiteral("null: first"));
    QSettings s(file, QSettings::IniFormat);
    readBack(skimmer, s, profile);
    QCOMPARE(outputs->currentText(), chosen);
}

// ---- the password ---------------------------------------------------------------

void tst_skimmer_control::plainPasswordMovesToTheStore_data()
{
    QTest::addColumn<bool>("profile");
    QTest::newRow("settings") << false;
    QTest::newRow("profile") << true;
}

// A file with a readable password is taken over in steps: the field gets it on reading, the store
// gets it from the event loop, and the next write to the same file leaves the key out. The user
// does not have to enter it again.
void tst_skimmer_control::plainPasswordMovesToTheStore()
{
    QFETCH(bool, profile);
    QVERIFY(m_dir.isValid());
    const QString file = freshFile(QStringLiteral("plain.ini"),
                                   {{QStringLiteral("CwSkimmer/Skimmer0/Password"), QStringLiteral("old secret")},
                                    {QStringLiteral("CwSkimmer/Skimmer0/Callsign"), QStringLiteral("DL1ABC")}});
    // Makes sure the file really starts with a password key. Without this the check that it is
    // gone at the end could pass on a file that never held one.
    QCOMPARE(passwordKeys(iniKeys(file, QStringLiteral("CwSkimmer"))),
             QStringList{QStringLiteral("Skimmer0\\Password")});
    MemoryCredentials store;
    SkimmerControl skimmer;
    skimmer.setCredentials(&store);
    SkimmerControlItem* item = skimmer.item(0);
    {
        QSettings s(file, QSettings::IniFormat);
        readBack(skimmer, s, profile);
        // No event loop has run yet: a password found in the file is shown at once, unlike one
        // that has to be fetched from the store.
        QCOMPARE(in<QLineEdit>(item, "lePassword")->text(), QStringLiteral("old secret"));
        QTRY_COMPARE_WITH_TIMEOUT(store.entries.value(QStringLiteral("CwSkimmer/Skimmer0")),
                                  QStringLiteral("old secret"), 10000);
        // Written back into the same file: the plain value goes.
        writeOut(skimmer, s, profile);
    }
    const QMap<QString, QString> keys = iniKeys(file, QStringLiteral("CwSkimmer"));
    // Text values go out as UTF-8 bytes.
    QCOMPARE(keys.value(QStringLiteral("Skimmer0\\Callsign")), QStringLiteral("@ByteArray(DL1ABC)"));
    // Leaving the key out of a write would not be enough, because QSettings keeps keys it is not
    // told about. The old entry has to be removed expressly.
    QCOMPARE(passwordKeys(keys), QStringList());
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().contains("old secret"));
}

void tst_skimmer_control::passwordComesFromTheStore()
{
    QVERIFY(m_dir.isValid());
    const QString file = freshFile(QStringLiteral("stored.ini"));
    MemoryCredentials store;
    // Given for the second receiver, so that the first tab must stay empty: each tab looks up its
    // own key.
    store.entries.insert(QStringLiteral("CwSkimmer/Skimmer1"), QStringLiteral("from the store"));
    SkimmerControl skimmer;
    skimmer.setCredentials(&store);
    skimmer.setChannels(2);
    QSettings s(file, QSettings::IniFormat);
    skimmer.readSettings(&s);
    QTRY_COMPARE_WITH_TIMEOUT(in<QLineEdit>(skimmer.item(1), "lePassword")->text(), QStringLiteral("from the store"),
                              10000);
    QVERIFY(in<QLineEdit>(skimmer.item(0), "lePassword")->text().isEmpty());
    // isVisibleTo() asks whether the label would show if its tab did. The tab is not on screen
    // here, so isVisible() would be false in any case.
    QVERIFY(!in<QLabel>(skimmer.item(1), "lbPasswordStore")->isVisibleTo(skimmer.item(1)));
    // Nothing changed, so nothing is stored again; a change is.
    skimmer.writeSettings(&s);
    QCoreApplication::processEvents();
    QCOMPARE(store.stores, 0);
    // Clearing a password that came from the store is a change like any other. The next write
    // offers an empty secret, and the store drops the entry; the first tab, empty all along, adds
    // nothing to the count.
    in<QLineEdit>(skimmer.item(1), "lePassword")->setText(QString());
    skimmer.writeSettings(&s);
    QTRY_VERIFY_WITH_TIMEOUT(!store.entries.contains(QStringLiteral("CwSkimmer/Skimmer1")), 10000);
    QCOMPARE(store.stores, 1);
}

void tst_skimmer_control::typedPasswordWinsOverALateLookUp()
{
    QVERIFY(m_dir.isValid());
    const QString file = freshFile(QStringLiteral("typed.ini"));
    MemoryCredentials store;
    store.entries.insert(QStringLiteral("CwSkimmer/Skimmer0"), QStringLiteral("stored"));
    SkimmerControl skimmer;
    skimmer.setCredentials(&store);
    QSettings s(file, QSettings::IniFormat);
    skimmer.readSettings(&s);
    // Typed with key events, for which a line edit emits textEdited() as it does for a user;
    // setText() does not emit it. The look-up started by readSettings() has not answered yet, so
    // its result comes after the text.
    auto* password = in<QLineEdit>(skimmer.item(0), "lePassword");
    QTest::keyClicks(password, QStringLiteral("typed"));
    // The look-up answers with the event loop; the user's text stays.
    QTRY_COMPARE_WITH_TIMEOUT(store.answered, 1, 10000);
    QCOMPARE(password->text(), QStringLiteral("typed"));
}

void tst_skimmer_control::unavailableStoreKeepsThePasswordInMemory()
{
    // The platform's own store, with no secret service to be reached (the
    // test's session bus address leads nowhere).
    QVERIFY(!SkimmerControlKeychain::storeReachable());
    QVERIFY(m_dir.isValid());
    const QString file = freshFile(QStringLiteral("nostore.ini"),
                                   {{QStringLiteral("CwSkimmer/Skimmer0/Password"), QStringLiteral("kept in memory")}});
    SkimmerControlKeychain keychain;
    SkimmerControl skimmer;
    skimmer.setCredentials(&keychain);
    // Has to be registered before the message is logged. QtTest also fails the test if an
    // announced message does not come, so this line checks the warning and its wording as well as
    // keeping it out of the output.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^CW Skimmer: the password of CwSkimmer/Skimmer0 could not "
                                                           "be stored in the credential store \\(no Secret Service "
                                                           "on the session bus\\); it is kept in memory only")));
    {
        QSettings s(file, QSettings::IniFormat);
        skimmer.readSettings(&s);
        // The number of requests without an answer is back at 0. Writing before that would not
        // show how the tab behaves once it knows that its password was refused.
        QTRY_COMPARE_WITH_TIMEOUT(keychain.pending(), 0, 60000);
        skimmer.writeSettings(&s);
        // The refused password is not offered again, so no second warning.
        QTRY_COMPARE_WITH_TIMEOUT(keychain.pending(), 0, 60000);
    }
    // The refusal costs the user nothing for this run: the field still holds the password and can
    // be used to log in.
    QCOMPARE(in<QLineEdit>(skimmer.item(0), "lePassword")->text(), QStringLiteral("kept in memory"));
    // The page says so, not only the log, and in plain words.
    auto* problem = in<QLabel>(skimmer.item(0), "lbPasswordStore");
    QVERIFY(problem);
    QVERIFY(problem->isVisibleTo(skimmer.item(0)));
    QVERIFY(problem->text().contains(QLatin1String("could not be kept")));
    QVERIFY2(problem->text().startsWith(QLatin1String("The desktop's credential store is not available")),
             qPrintable(problem->text()));
    QCOMPARE(passwordKeys(iniKeys(file, QStringLiteral("CwSkimmer"))), QStringList());
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().contains("kept in memory"));

    // Reading again asks a store that is not there: the field stays as it
    // is, the page still says why, and the log has nothing new.
    LoggedMessages logged;
    // By now the file holds no password, so this reading leads to a look-up. It finds no store,
    // which must not empty the field or take away the note about the password that could not be
    // kept.
    QSettings s(file, QSettings::IniFormat);
    skimmer.readSettings(&s);
    QTRY_COMPARE_WITH_TIMEOUT(keychain.pending(), 0, 60000);
    QCOMPARE(in<QLineEdit>(skimmer.item(0), "lePassword")->text(), QStringLiteral("kept in memory"));
    QVERIFY(problem->isVisibleTo(skimmer.item(0)));
    QVERIFY(problem->text().contains(QLatin1String("could not be kept")));
    QCOMPARE(logged.aboutTheStore(), QStringList());
}

// Reading the settings of two tabs that hold no password looks each tab's
// up: only a store that is there and fails is worth a word, in the log and
// on the tab; writing them back offers the store nothing.
void tst_skimmer_control::lookUpAtStart_data()
{
    using Mode = MemoryCredentials::Mode;
    // The mode travels as an int because QtTest columns need a type known to Qt's meta-type
    // system, and this enum is not registered there.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<QString>("note");
    QTest::newRow("store with an entry") << int(Mode::Present) << "from the store" << 0 << QString();
    QTest::newRow("store without an entry") << int(Mode::Present) << QString() << 0 << QString();
    QTest::newRow("no store on this desktop") << int(Mode::Absent) << QString() << 0 << QString();
    // Two warnings because there are two tabs and each look-up fails on its own. The text in
    // brackets is the reason given by the store.
    QTest::newRow("store that fails to answer")
        << int(Mode::Broken) << QString() << 2
        << "The password could not be read from the system's keyring (no answer): enter it here.";
}

void tst_skimmer_control::lookUpAtStart()
{
    QFETCH(int, mode);
    QFETCH(QString, entry);
    QFETCH(int, warnings);
    QFETCH(QString, note);
    QVERIFY(m_dir.isValid());
    const QString file = freshFile(QStringLiteral("start.ini"));
    MemoryCredentials store;
    store.mode = MemoryCredentials::Mode(mode);
    if (!entry.isEmpty())
        store.entries.insert(QStringLiteral("CwSkimmer/Skimmer1"), entry);
    // Declared before the link, so it is destroyed after it and also hears what the link logs
    // while it goes.
    LoggedMessages logged;
    SkimmerControl skimmer;
    skimmer.setCredentials(&store);
    skimmer.setChannels(2);
    QSettings s(file, QSettings::IniFormat);
    skimmer.readSettings(&s);
    // One look-up per tab. Waiting for both makes sure that the checks below see final states and
    // not a field that is still to be filled.
    QTRY_COMPARE_WITH_TIMEOUT(store.answered, 2, 10000);
    for (int tab = 0; tab < 2; ++tab) {
        SkimmerControlItem* item = skimmer.item(tab);
        // The entry belongs to the second tab; the first one stays empty in every row.
        QCOMPARE(in<QLineEdit>(item, "lePassword")->text(), tab == 1 ? entry : QString());
        auto* problem = in<QLabel>(item, "lbPasswordStore");
        QCOMPARE(problem->isVisibleTo(item), !note.isEmpty());
        if (!note.isEmpty())
            QCOMPARE(problem->text(), note);
    }
    QCOMPARE(logged.aboutTheStore().size(), warnings);
    for (const QString& line : logged.aboutTheStore())
        QVERIFY2(line.contains(QLatin1String("could not be read from the credential store (no answer)")),
                 qPrintable(line));
    // The fields hold what the store gave or nothing at all, so there is nothing new to keep.
    // Writing must neither call store() nor log anything again.
    skimmer.writeSettings(&s);
    QCoreApplication::processEvents();
    QCOMPARE(store.stores, 0);
    QCOMPARE(logged.aboutTheStore().size(), warnings);
}

// A password entered on a tab that the store cannot keep: the tab says why
// once it is to be kept, the log says it once, the password is used from
// memory and is in no file. Emptied again, there is nothing to say.
void tst_skimmer_control::enteredPasswordThatCannotBeKept_data()
{
    using Mode = MemoryCredentials::Mode;
    // Note and warning are two texts for two readers. With no store the tab explains the situation
    // in plain words and the store's reason is found in the log alone; with a store that refuses,
    // the reason is part of both.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("warning");
    QTest::newRow("no store on this desktop")
        << int(Mode::Absent)
        << "The desktop's credential store is not available, so the password could not be kept: it is used until "
           "the program ends and must be entered again at the next start."
        << "CW Skimmer: the password of CwSkimmer/Skimmer0 could not be stored in the credential store (no store "
           "here); it is kept in memory only and is gone when the program ends";
    QTest::newRow("store that refuses")
        << int(Mode::Broken)
        << "The password could not be kept in the system's keyring (no answer): it is used until the program ends "
           "and must be entered again at the next start."
        << "CW Skimmer: the password of CwSkimmer/Skimmer0 could not be stored in the credential store (no "
           "answer); it is kept in memory only and is gone when the program ends";
}

void tst_skimmer_control::enteredPasswordThatCannotBeKept()
{
    QFETCH(int, mode);
    QFETCH(QString, note);
    QFETCH(QString, warning);
    QVERIFY(m_dir.isValid());
    const QString file = freshFile(QStringLiteral("entered.ini"));
    MemoryCredentials store;
    store.mode = MemoryCredentials::Mode(mode);
    LoggedMessages logged;
    SkimmerControl skimmer;
    skimmer.setCredentials(&store);
    SkimmerControlItem* item = skimmer.item(0);
    auto* problem = in<QLabel>(item, "lbPasswordStore");
    auto* password = in<QLineEdit>(item, "lePassword");
    QSettings s(file, QSettings::IniFormat);
    skimmer.readSettings(&s);
    QTRY_COMPARE_WITH_TIMEOUT(store.answered, 1, 10000);
    // The failed look-up at the start has already logged a line when the store is broken, and none
    // when it is absent. Counting from here makes the later checks the same for both rows.
    const int afterStart = logged.aboutTheStore().size();
    QTest::keyClicks(password, QStringLiteral("typed secret"));
    skimmer.writeSettings(&s);
    // Brings the file to disk while the QSettings stays open, so that the raw bytes read further
    // down are those of this write.
    s.sync();
    QTRY_COMPARE_WITH_TIMEOUT(problem->text(), note, 10000);
    QVERIFY(problem->isVisibleTo(item));
    QCOMPARE(logged.aboutTheStore().mid(afterStart), QStringList{warning});
    // Written again: the same password is not offered again.
    skimmer.writeSettings(&s);
    s.sync();
    QCoreApplication::processEvents();
    // The tab remembers which password was refused. Without that, each saving of the settings
    // would ask the store and log the warning once more.
    QCOMPARE(store.stores, 1);
    QCOMPARE(logged.aboutTheStore().size(), afterStart + 1);
    QCOMPARE(password->text(), QStringLiteral("typed secret"));
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().contains("typed secret"));
    raw.close();
    // Emptied: nothing to keep, nothing to say.
    password->clear();
    skimmer.writeSettings(&s);
    QCoreApplication::processEvents();
    QVERIFY(!problem->isVisibleTo(item));
    // No call to remove anything, in contrast to passwordComesFromTheStore(): this password never
    // got into the store, so there is no entry to delete.
    QCOMPARE(store.stores, 1);
    QCOMPARE(logged.aboutTheStore().size(), afterStart + 1);
}

// Whether a session bus has a password store, on a bus of the test's own
// (dbus-daemon with a configuration of its own): a store's name owned by a
// running service, or one that the bus would start.
void tst_skimmer_control::storeFoundOnTheSessionBus_data()
{
    // "owned" is a name that a connected client holds, "startable" one for which the bus has a
    // service file. Either is enough for a store to count as there, provided the name is one of a
    // password store.
    QTest::addColumn<QString>("owned");
    QTest::addColumn<QString>("startable");
    QTest::addColumn<bool>("found");
    QTest::newRow("nothing on the bus") << QString() << QString() << false;
    QTest::newRow("another service") << "org.example.notes" << "org.example.other" << false;
    QTest::newRow("Secret Service running") << "org.freedesktop.secrets" << QString() << true;
    QTest::newRow("KWallet running") << "org.kde.kwalletd5" << QString() << true;
    QTest::newRow("Secret Service started on demand") << QString() << "org.freedesktop.secrets" << true;
}

void tst_skimmer_control::storeFoundOnTheSessionBus()
{
    QFETCH(QString, owned);
    QFETCH(QString, startable);
    QFETCH(bool, found);
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    QVERIFY2(!daemon.isEmpty(), "dbus-daemon is not installed (scripts/deps)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("services")));
    if (!startable.isEmpty()) {
        QFile service(dir.filePath(QStringLiteral("services/") + startable + QStringLiteral(".service")));
        QVERIFY(service.open(QIODevice::WriteOnly));
        // The program named here ends at once with an error, so the service could not really be
        // started. The store has to be found from the list of names the bus can start, without
        // calling it.
        service.write("[D-BUS Service]\nName=" + startable.toUtf8() + "\nExec=/bin/false\n");
    }
    QFile config(dir.filePath(QStringLiteral("bus.conf")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // The bus listens on a socket in the temporary folder and knows services from that folder
    // alone. A keyring installed on the machine that runs the test can thus not turn up in the
    // "nothing" rows. The policy lets both clients own names and send messages.
    config.write("<busconfig><type>session</type><listen>unix:path=" + dir.filePath(QStringLiteral("bus")).toUtf8() +
                 "</listen><servicedir>" + dir.filePath(QStringLiteral("services")).toUtf8() +
                 "</servicedir><policy context=\"default\"><allow user=\"*\"/><allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                 "</policy></busconfig>\n");
    // Closed before the daemon starts, as the text could still be in the file object's buffer.
    config.close();
    QProcess bus;
    // Complaints of the daemon go to the test's own error output. Its standard output stays with
    // the QProcess, because the address is read from there.
    bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Without forking, the process started here is the daemon itself, so terminate() at the end
    // reaches it. The address is printed on descriptor 1, standard output.
    bus.start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
    QVERIFY(bus.waitForStarted(60000));
    QElapsedTimer waited;
    waited.start();
    // The address is complete when a whole line can be read. The loop also ends when the daemon
    // dies or a minute has passed; the line is then empty and the check below gives the reason.
    while (!bus.canReadLine() && waited.elapsed() < 60000 && bus.state() == QProcess::Running)
        bus.waitForReadyRead(1000);
    const QString address = QString::fromUtf8(bus.readLine().trimmed());
    QVERIFY2(!address.isEmpty(), "the test's bus gave no address");
    {
        // Two connections, so that the name is held by a different client from the one that asks,
        // as with a real keyring. The block around them drops these objects before the connections
        // are closed by name.
        QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("skimmer-test-service"));
        QDBusConnection asking = QDBusConnection::connectToBus(address, QStringLiteral("skimmer-test-asking"));
        QVERIFY(service.isConnected());
        QVERIFY(asking.isConnected());
        if (!owned.isEmpty())
            QVERIFY(service.registerService(owned));
        QCOMPARE(SkimmerControlKeychain::storeReachable(asking), found);
        // The running service goes: only a store to be started stays.
        if (!owned.isEmpty()) {
            // The asking connection stays the same, so the answer has to come from the bus anew
            // and may not be remembered from the call before.
            QVERIFY(service.unregisterService(owned));
            QVERIFY(!SkimmerControlKeychain::storeReachable(asking));
        }
    }
    // Named connections are kept by Qt until they are closed by name. The next row uses the same
    // names on another bus and would otherwise get the old connection back.
    QDBusConnection::disconnectFromBus(QStringLiteral("skimmer-test-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("skimmer-test-asking"));
    bus.terminate();
    QVERIFY(bus.waitForFinished(60000));
}

// ---- retune from the skimmer -----------------------------------------------------

void tst_skimmer_control::retuneFromTheSkimmer_data()
{
    // Both kinds of local change open the time window in which an answer from the skimmer counts
    // as an echo. The last row switches following off, where even a late request has no effect.
    QTest::addColumn<bool>("follow");
    QTest::addColumn<bool>("centre");
    QTest::newRow("after a tune frequency") << true << false;
    QTest::newRow("after a centre frequency") << true << true;
    QTest::newRow("switched off") << false << false;
}

void tst_skimmer_control::retuneFromTheSkimmer()
{
    QFETCH(bool, follow);
    QFETCH(bool, centre);
    SkimmerControl skimmer;
    skimmer.setChannels(2);
    // The receiver sees 7030 kHz +- 156.25 kHz: the requests lie within.
    skimmer.setSampleRateDev(312500.0);
    // The request used below, 7025100 Hz, is 4900 Hz from this centre and so well within the
    // 156250 Hz on either side. If it is dropped, the band limit is not the reason.
    skimmer.setCentralFreq(1, 7030000.0);
    SkimmerControlItem* item = skimmer.item(1);
    in<QCheckBox>(item, "chbQsySkimmer")->setChecked(follow);
    QSignalSpy retune(&skimmer, &SkimmerControl::vfoChanged);
    const auto localChange = [&] {
        if (centre)
            skimmer.setCentralFreq(1, 7030000.0);
        else
            skimmer.setQsy(1, 7030000.0);
    };
    // A request right after a local change is its echo: dropped. (A run
    // held up past the window between the two calls proves nothing and is
    // made again.)
    bool judged = false;
    // The clock starts before the local change, so the time it shows is at least the real distance
    // between change and request. Below 250 ms the request was surely within the window of 300 ms,
    // and the attempt counts.
    for (int attempt = 0; attempt < 5 && !judged; ++attempt) {
        QElapsedTimer clock;
        clock.start();
        localChange();
        item->requestRetune(7025100.0);
        judged = clock.elapsed() < 250;
        // A retune that was wrongly accepted and queued gets its chance to arrive before the count
        // is looked at.
        QCoreApplication::processEvents();
        if (judged)
            QCOMPARE(retune.count(), 0);
        retune.clear();
    }
    QVERIFY(judged);
    // Once the window has passed the request retunes VFO A of receiver 1,
    // never earlier.
    QElapsedTimer since;
    // Started before the change, as above. The window cannot have opened before this moment.
    since.start();
    localChange();
    if (!follow) {
        // 400 ms lie past the window, so here the unchecked box is the reason for the silence and
        // not the echo rule.
        QTest::qWait(400);
        item->requestRetune(7025100.0);
        QCoreApplication::processEvents();
        QCOMPARE(retune.count(), 0);
        return;
    }
    // Each poll of the wait notes the time, asks again and then looks for a signal. Requests
    // within the window are dropped without extending it, otherwise the steady asking would keep
    // it open. In the end the variable holds the time of the poll that saw the retune, which has
    // to be 300 ms or more.
    qint64 asked = 0;
    QTRY_VERIFY_WITH_TIMEOUT((asked = since.elapsed(), item->requestRetune(7025100.0), !retune.isEmpty()), 60000);
    QVERIFY2(asked >= 300, qPrintable(QString::number(asked)));
    // Exactly one signal at the moment the wait ends; the many requests made before have left
    // nothing behind.
    QCOMPARE(retune.count(), 1);
    QCOMPARE(retune.at(0).at(0).toUInt(), 1u);
    QCOMPARE(retune.at(0).at(1).toUInt(), 0u);
    QCOMPARE(retune.at(0).at(2).toDouble(), 7025100.0);
}

// ---- the Telnet connection of a tab ----------------------------------------------

namespace {

// Connects the tab to the peer and waits until a text sent goes through
// (texts sent before the connection stands are dropped).
// Connects the tab to the peer and, with logIn, logs in (the peer prompts
// and answers the callsign: nothing else goes out before that) and sends
// PINGs until one arrives; without it, waits for the connection only.
bool connectTo(SkimmerControlItem* item, SkimmerPeer& peer, bool logIn = true)
{
    in<QLineEdit>(item, "leAddress")->setText(QStringLiteral("127.0.0.1"));
    in<QSpinBox>(item, "sbPort")->setValue(peer.port());
    in<QLineEdit>(item, "leCallsign")->setText(QStringLiteral("DL1ABC"));
    // Checking the button starts the connection, so address, port and callsign have to be in their
    // fields before this line.
    in<QPushButton>(item, "pbConnect")->setChecked(true);
    // The client counts as open as soon as it has begun; whether the connection stands is asked of
    // the peer, which needs the event loop.
    if (!item->telnet()->isOpen() || !QTest::qWaitFor([&] { return peer.connected(); }, 60000))
        return false;
    if (!logIn)
        return true;
    // Sent without a line end, as a prompt is. The client has to answer it without waiting for the
    // line to be finished.
    peer.write("Please enter your callsign: ");
    if (!QTest::qWaitFor([&] { return peer.lines.contains(QStringLiteral("DL1ABC")); }, 60000))
        return false;
    peer.write("Hello DL1ABC\r\n");
    if (!QTest::qWaitFor([&] { return peer.lines.contains(QStringLiteral("SKIMMER/START")); }, 60000))
        return false;
    return QTest::qWaitFor(
        [&] {
            // Sent again on every poll, as a single text could fall into the time when the client
            // does not yet let texts through. Several may arrive, which is why withoutPings()
            // takes them all out.
            item->telnet()->send(QStringLiteral("PING"));
            return peer.lines.contains(QStringLiteral("PING"));
        },
        60000);
}

// What the tab sent after the login, the PINGs left out.
QStringList withoutPings(QStringList lines)
{
    // Works on a copy, so the peer's own list stays complete. Whole lines are compared: a command
    // that merely contains one of these texts is kept.
    lines.removeAll(QStringLiteral("PING"));
    lines.removeAll(QStringLiteral("DL1ABC"));
    lines.removeAll(QStringLiteral("SKIMMER/START"));
    return lines;
}

} // namespace

void tst_skimmer_control::frequenciesGoToTheSkimmer()
{
    SkimmerPeer peer;
    QVERIFY(peer.listen());
    MemoryCredentials store;
    SkimmerControl skimmer;
    skimmer.setCredentials(&store);
    skimmer.setChannels(2);
    SkimmerControlItem* item = skimmer.item(0);
    QSignalSpy announced(&skimmer, &SkimmerControl::connectTelnet);
    QVERIFY(connectTo(item, peer));
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(1).toBool(), true);
    // The same frequency leaves in two forms. The centre is sent in whole hertz with the fraction
    // cut, 7010000.9 as "7010000"; the tune frequency is sent in kilohertz rounded to three
    // places, 7010.0009 as "7010.001".
    skimmer.setCentralFreq(0, 7010000.9);
    skimmer.setCentralFreq(1, 3500000.0); // another receiver's
    skimmer.setQsy(0, 7010000.9);         // "Sync frequency" is off
    // Switching the box on sends the frequency that was set while it was off, so the skimmer is in
    // step from that moment and not just after the next retune.
    in<QCheckBox>(item, "chbQsy")->setChecked(true);
    skimmer.setQsy(0, 14025500.0);
    // The same retune again, as the window's second path reports it: the
    // skimmer hears it once.
    skimmer.setQsy(0, 14025500.0);
    skimmer.setQsy(1, 3510000.0);
    const QStringList expected{"SKIMMER/LO_FREQ 7010000", "SKIMMER/QSY 7010.001", "SKIMMER/QSY 14025.500"};
    // The number is waited for first. If too few lines come, the comparison after it shows the
    // lists instead of a bare timeout.
    QTRY_COMPARE_WITH_TIMEOUT(withoutPings(peer.lines).size(), expected.size(), 60000);
    QCOMPARE(withoutPings(peer.lines), expected);
    // Unchecking closes and logs off.
    in<QPushButton>(item, "pbConnect")->setChecked(false);
    QVERIFY(!item->telnet()->isOpen());
    QCOMPARE(announced.count(), 2);
    QCOMPARE(announced.at(1).at(1).toBool(), false);
    // The first three lines are the ones checked above. What follows is the log-off in its order,
    // and it still has to arrive although the client already counts as closed.
    QTRY_COMPARE_WITH_TIMEOUT(withoutPings(peer.lines).mid(3),
                              (QStringList{"SKIMMER/STOP", "SKIMMER/SETT", "BYE"}), 60000);
}

void tst_skimmer_control::syncSendsTheDefaultAtFirst()
{
    SkimmerPeer peer;
    QVERIFY(peer.listen());
    MemoryCredentials store;
    SkimmerControl skimmer;
    skimmer.setCredentials(&store);
    SkimmerControlItem* item = skimmer.item(0);
    QVERIFY(connectTo(item, peer));
    in<QCheckBox>(item, "chbQsy")->setChecked(true);
    // No frequency has been set, so the tab's starting value of 1.8 MHz goes out, in kilohertz
    // with three places.
    QTRY_COMPARE_WITH_TIMEOUT(withoutPings(peer.lines), QStringList{"SKIMMER/QSY 1800.000"}, 60000);
}

void tst_skimmer_control::retuneLineRetunesTheReceiver()
{
    SkimmerPeer peer;
    QVERIFY(peer.listen());
    MemoryCredentials store;
    SkimmerControl skimmer;
    skimmer.setCredentials(&store);
    SkimmerControlItem* item = skimmer.item(0);
    in<QCheckBox>(item, "chbQsySkimmer")->setChecked(true);
    // The receiver sees 7000 kHz +- 156.25 kHz, where the request lies.
    skimmer.setSampleRateDev(312500.0);
    skimmer.setCentralFreq(0, 7000000.0);
    QSignalSpy retune(&skimmer, &SkimmerControl::vfoChanged);
    // The login is played by hand here because the texts come without line ends. The tab has to
    // recognise the prompt, the greeting and the ready message from such pieces too.
    QVERIFY(connectTo(item, peer, false));
    peer.write("Please enter your callsign: ");
    QTRY_VERIFY_WITH_TIMEOUT(peer.lines.contains(QStringLiteral("DL1ABC")), 60000);
    // Sent after the callsign has arrived, since the client takes this text as the answer to it.
    // SKIMMER/START going out shows that the login is done.
    peer.write("Hello DL1ABC");
    QTRY_VERIFY_WITH_TIMEOUT(peer.lines.contains(QStringLiteral("SKIMMER/START")), 60000);
    peer.write("CW Skimmer ready");
    auto* log = in<QTextBrowser>(item, "tbTelnetLog");
    QTRY_VERIFY_WITH_TIMEOUT(log->toPlainText().contains(QLatin1String("CW Skimmer ready")), 60000);
    // Each request is a chunk of its own once the last one is logged.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // The request is repeated until one takes effect: those that arrive soon after the
            // centre frequency was set count as its echo and are dropped.
            if (!retune.isEmpty())
                return true;
            // The number of lines in the log tells when this piece was read. Without that wait two
            // pieces could run together in one read, and as they have no line ends they would form
            // one long line.
            const int lines = log->document()->blockCount();
            peer.write("To ALL de SKIMMER <2204Z> : Clicked on \"DL1ABC\" at 7025.10");
            const bool logged = QTest::qWaitFor([&] { return log->document()->blockCount() > lines; }, 60000);
            return logged && !retune.isEmpty();
        },
        120000));
    QCOMPARE(retune.at(0).at(0).toUInt(), 0u);
    QCOMPARE(retune.at(0).at(1).toUInt(), 0u);
    // The skimmer gives kilohertz, "7025.10", and the receiver is retuned in hertz, 7025100.
    QCOMPARE(retune.at(0).at(2).toDouble(), 7025100.0);
    QVERIFY(log->toPlainText().contains(QLatin1String("Clicked on \"DL1ABC\" at 7025.10")));
}

void tst_skimmer_control::emptyAddressUnchecksConnect()
{
    MemoryCredentials store;
    SkimmerControl skimmer;
    skimmer.setCredentials(&store);
    SkimmerControlItem* item = skimmer.item(0);
    in<QLineEdit>(item, "leAddress")->clear();
    QSignalSpy announced(&skimmer, &SkimmerControl::connectTelnet);
    // Has to exist before the button is checked. The warning is modal and holds up setChecked() in
    // an event loop of its own; the timer of this object runs in that loop and closes the box.
    WarningBox box;
    in<QPushButton>(item, "pbConnect")->setChecked(true);
    QCOMPARE(box.text, QStringLiteral("Localhost name is missing, please enter localhost address!"));
    QVERIFY(!in<QPushButton>(item, "pbConnect")->isChecked());
    QVERIFY(!item->telnet()->isOpen());
    // No connection was tried, so none is announced, neither opened nor closed.
    QCOMPARE(announced.count(), 0);
}

void tst_skimmer_control::connectWaitsForTheStoredPassword()
{
    // "Connect" while the look-up is still on its way logs in with the
    // password the store gives.
    SkimmerPeer peer;
    QVERIFY(peer.listen());
    QVERIFY(m_dir.isValid());
    const QString file = freshFile(QStringLiteral("waits.ini"),
                                   {{QStringLiteral("CwSkimmer/Skimmer0/Host"), QByteArray("127.0.0.1")},
                                    {QStringLiteral("CwSkimmer/Skimmer0/Port"), peer.port()},
                                    {QStringLiteral("CwSkimmer/Skimmer0/Callsign"), QByteArray("DL1ABC")}});
    MemoryCredentials store;
    store.entries.insert(QStringLiteral("CwSkimmer/Skimmer0"), QStringLiteral("stored"));
    SkimmerControl skimmer;
    skimmer.setCredentials(&store);
    SkimmerControlItem* item = skimmer.item(0);
    QSettings s(file, QSettings::IniFormat);
    skimmer.readSettings(&s);
    // Pressed before the event loop has run, so the look-up has not answered. The tab has to
    // remember the wish to connect and act on it when the password comes.
    in<QPushButton>(item, "pbConnect")->setChecked(true);
    // Connecting at once would log in with an empty password. The connection opens with the
    // store's answer, which the next line waits for.
    QVERIFY(!item->telnet()->isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(item->telnet()->isOpen(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(peer.connected(), 60000);
    // Another wording of the prompt than in the tests above; the callsign is the answer to this
    // one as well.
    peer.write("login: ");
    QTRY_VERIFY_WITH_TIMEOUT(peer.lines.contains(QStringLiteral("DL1ABC")), 60000);
    peer.write("Password: ");
    QTRY_VERIFY_WITH_TIMEOUT(peer.lines.contains(QStringLiteral("stored")), 60000);
}

// ---- the link's mends --------------------------------------------------------------

void tst_skimmer_control::retuneOnlyWithinTheBand_data()
{
    // The band is the centre frequency plus and minus half the device rate: 312500 / 2 = 156250 Hz
    // around 7000000 Hz. Both edges belong to it, so 7156250 is taken and 7156251 is not.
    QTest::addColumn<double>("hz");
    QTest::addColumn<bool>("taken");
    // The receiver at 7 MHz, the device at 312500 Hz: 6843.75 .. 7156.25 kHz.
    QTest::newRow("in the band") << 7025100.0 << true;
    QTest::newRow("upper edge") << 7156250.0 << true;
    QTest::newRow("lower edge") << 6843750.0 << true;
    QTest::newRow("just above") << 7156251.0 << false;
    QTest::newRow("another band") << 14025000.0 << false;
    QTest::newRow("negative") << -7025000.0 << false;
    // Comparisons with not-a-number are false, so a check written as "below the lower or above the
    // upper edge" would let it pass. It has to be refused all the same.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false;
}

void tst_skimmer_control::retuneOnlyWithinTheBand()
{
    QFETCH(double, hz);
    QFETCH(bool, taken);
    SkimmerControl skimmer;
    skimmer.setSampleRateDev(312500.0);
    skimmer.setCentralFreq(0, 7000000.0);
    SkimmerControlItem* item = skimmer.item(0);
    in<QCheckBox>(item, "chbQsySkimmer")->setChecked(true);
    QSignalSpy retune(&skimmer, &SkimmerControl::vfoChanged);
    auto* log = in<QTextBrowser>(item, "tbTelnetLog");
    // Past the echo window of the centre frequency.
    QTest::qWait(400);
    item->requestRetune(hz);
    QCoreApplication::processEvents();
    if (taken)
        QTRY_COMPARE_WITH_TIMEOUT(retune.count(), 1, 10000);
    // Looked at again after the wait, so that in the rows with a refused request a retune that
    // slipped through would show.
    QCOMPARE(retune.count(), taken ? 1 : 0);
    if (taken) {
        QCOMPARE(retune.at(0).at(2).toDouble(), hz);
        // An accepted request leaves no line in the log; the explanation is for dropped ones.
        QVERIFY(log->toPlainText().isEmpty());
    } else {
        // Dropped, and the tab's log says why.
        QTRY_VERIFY_WITH_TIMEOUT(log->toPlainText().contains(QLatin1String("ignored")), 10000);
        // The message names the limits in kilohertz with three places, computed from the centre
        // frequency and the device rate set above.
        QVERIFY(log->toPlainText().contains(QLatin1String("6843.750 .. 7156.250 kHz")));
    }
}

void tst_skimmer_control::logShowsPlainTextAndKeepsTheLastLines()
{
    SkimmerControl skimmer;
    SkimmerControlItem* item = skimmer.item(0);
    auto* log = in<QTextBrowser>(item, "tbTelnetLog");
    // Text from the server could look like markup, and a text browser would interpret it when
    // appended as such. The tags have to be visible as characters, and the image and link of the
    // next line must not become real ones.
    item->telnet()->log(QStringLiteral("<b>K1ABC</b>"));
    QTRY_COMPARE_WITH_TIMEOUT(log->toPlainText(), QStringLiteral("<b>K1ABC</b>"), 10000);
    item->telnet()->log(QStringLiteral("<img src=\"x\"> &amp; <a href=\"y\">z</a>"));
    QTRY_COMPARE_WITH_TIMEOUT(log->document()->blockCount(), 2, 10000);
    // Read from the block rather than from the whole text, so the second line is compared alone
    // and exactly as it was logged, entities included.
    QCOMPARE(log->document()->findBlockByNumber(1).text(),
             QStringLiteral("<img src=\"x\"> &amp; <a href=\"y\">z</a>"));
    // Faster than the log takes them: the newest lines, after one that
    // says how many were not shown.
    for (int i = 0; i < 5000; ++i)
        item->telnet()->log(QStringLiteral("line %1").arg(i));
    // The last line is waited for, since the log is filled from the event loop and not within
    // log().
    QTRY_COMPARE_WITH_TIMEOUT(log->document()->lastBlock().text(), QStringLiteral("line 4999"), 60000);
    QCOMPARE(log->document()->blockCount(), SkimmerControlItem::logLines);
    QVERIFY2(log->document()->firstBlock().text().contains(QLatin1String("4000 lines not shown")),
             qPrintable(log->document()->firstBlock().text()));
    QCOMPARE(log->document()->findBlockByNumber(1).text(), QStringLiteral("line 4001"));
}

// Skimmers that flood or never read, for FloodMs, against a tab: the
// process's memory does not grow (the client's queued bytes are bounded),
// the window's loop answers all along, the store keeps its maximum, the log
// keeps its bound, and once the flood is over the server's well-formed spot
// arrives and is logged.
void tst_skimmer_control::floods_data()
{
    QTest::addColumn<bool>("spots");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<bool>("retunes");
    QTest::newRow("spot lines as fast as the socket goes") << true << true << false;
    QTest::newRow("retune requests as fast as the socket goes") << true << true << true;
    QTest::newRow("option requests, never read") << false << false << false;
}

void tst_skimmer_control::floods()
{
    QFETCH(bool, spots);
    QFETCH(bool, reads);
    QFETCH(bool, retunes);
    constexpr int FloodMs = 4000;
    SpotServer* store = SpotServer::instance();
    // The spot store is one object for the whole process. Spots left by another test would spoil
    // the checks of its maximum and of the final spot.
    store->clear();
    store->setMaximumSpots(50);
    FloodPeer::Script script;
    // A peer with spot lines prompts and waits for one line, the callsign, before it floods, so
    // that the tab is logged in. The option requests need no login: that script has no greeting
    // and floods from the start.
    if (spots) {
        script.greeting = "Please enter your callsign: ";
        script.linesBeforeFlood = 1;
        script.afterGreeting = "\r\nHello DL1ABC, this is the skimmer\r\n";
    }
    script.chunk = [spots, retunes](quint64 n) {
        if (retunes) {
            QByteArray out;
            for (int i = 0; i < 1000; ++i)
                out += "To ALL de SKIMMER <1200Z> : Clicked on \"K1XYZ\" at " + QByteArray::number(7000.0 + double((n * 1000 + quint64(i)) % 10000) * 0.01, 'f', 2) + "\r\n";
            return out;
        }
        return spots ? FloodPeer::spotLines("SK-#", n * 1000, 1000) : FloodPeer::optionRequests(50);
    };
    script.floodMs = FloodMs;
    script.reads = reads;
    // The line end in front finishes whatever the flood left half sent; otherwise the first line
    // would be glued to it. The retune request comes last of all requests, so its 7030.00 kHz has
    // to be the frequency the receiver ends on.
    script.after = retunes ? QByteArray("\r\nTo ALL de SKIMMER <1201Z> : Clicked on \"\" at 7030.00\r\nDX de SK-#: 7012.3 K2GOOD CW 24 dB 22 WPM CQ 1200Z\r\n")
                           : QByteArray("\r\nDX de SK-#: 7012.3 K2GOOD CW 24 dB 22 WPM CQ 1200Z\r\n");
    FloodPeer peer(script);
    QVERIFY(peer.port() != 0);

    MemoryCredentials credentials;
    SkimmerControl skimmer;
    skimmer.setCredentials(&credentials);
    SkimmerControlItem* item = skimmer.item(0);
    auto* log = in<QTextBrowser>(item, "tbTelnetLog");
    // The receiver sees 7000 kHz +- 156.25 kHz, where the requests lie.
    skimmer.setSampleRateDev(312500.0);
    skimmer.setCentralFreq(0, 7000000.0);
    in<QCheckBox>(item, "chbQsySkimmer")->setChecked(retunes);
    QList<double> retuned;
    // When the first and the last retune came: the coalescing is measured
    // over the time the retunes really took, which a slow machine stretches
    // past FloodMs while it still reads the flood.
    QElapsedTimer clock;
    clock.start();
    qint64 firstRetuneMs = -1;
    qint64 lastRetuneMs = -1;
    // The frequencies are gathered in the order of arrival, as the last one is compared at the
    // end. The first time is stored once, the last one with each retune.
    connect(&skimmer, &SkimmerControl::vfoChanged, this, [&](quint32, quint32, double hz) {
        retuned << hz;
        lastRetuneMs = clock.elapsed();
        if (firstRetuneMs < 0)
            firstRetuneMs = lastRetuneMs;
    });
    // The store is sampled every 20 ms while the flood runs. A look at the end alone would miss a
    // maximum that was passed for a while and then restored.
    int most = 0;
    QTimer sample;
    sample.setInterval(20);
    connect(&sample, &QTimer::timeout, this, [&] { most = std::max(most, store->count()); });
    sample.start();
    LoopWatch watch;
    in<QLineEdit>(item, "leAddress")->setText(QStringLiteral("127.0.0.1"));
    in<QSpinBox>(item, "sbPort")->setValue(peer.port());
    in<QLineEdit>(item, "leCallsign")->setText(QStringLiteral("DL1ABC"));
    in<QPushButton>(item, "pbConnect")->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(peer.floodOver(), 60000);
    // Taken right at the end of the flood, while data could still be queued. The figure is checked
    // a second time after everything has been read.
    const double grown = watch.growthMb();
    qInfo("%.1f MB of flood sent; memory grew %.1f MB; the loop's longest stop %lld ms; %d log lines",
          peer.floodBytes() / 1e6, grown, watch.longestStopMs(), log->document()->blockCount());
    // Guards the other limits: they would be met easily if little or nothing had been sent.
    QVERIFY2(peer.floodBytes() > 1000000, "the server flooded");
    QVERIFY2(grown < 150.0, qPrintable(QStringLiteral("%1 MB").arg(grown)));
    QVERIFY2(watch.longestStopMs() < 2000, qPrintable(QString::number(watch.longestStopMs())));
    QVERIFY2(most <= 50, qPrintable(QString::number(most)));
    QVERIFY(log->document()->blockCount() <= SkimmerControlItem::logLines);
    // The good spot is sent behind the flood. Finding it shows that the client still reads line by
    // line and that a full store makes room for new spots.
    const auto good = [store] {
        for (const Spot& s : store->spots())
            if (s.callsign().trimmed() == QLatin1String("K2GOOD"))
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(good(), 60000);
    if (retunes) {
        // Requests may be skipped, but not the last one. Waiting for its frequency shows that the
        // merged retunes end on the latest request.
        QTRY_VERIFY_WITH_TIMEOUT(!retuned.isEmpty() && retuned.last() == 7030000.0, 60000);
        // A span of 4000 ms allows 4000 / 20 + 10 = 210 retunes, although the flood holds 1000
        // requests in each chunk.
        const qint64 spanMs = lastRetuneMs - firstRetuneMs;
        qInfo("%d retunes in %lld ms", int(retuned.size()), spanMs);
        // Once per 20 ms at most, to the latest request: n retunes take at
        // least (n - 1) * 20 ms (a little slack for the timer's grain).
        QVERIFY2(retuned.size() <= spanMs / SkimmerControlItem::retuneMs + 10,
                 qPrintable(QStringLiteral("%1 retunes in %2 ms").arg(retuned.size()).arg(spanMs)));
    }
    QTRY_VERIFY_WITH_TIMEOUT(log->toPlainText().contains(QLatin1String("K2GOOD")), 60000);
    QVERIFY(log->document()->blockCount() <= SkimmerControlItem::logLines);
    QVERIFY2(watch.nowGrowthMb() < 150.0, qPrintable(QString::number(watch.nowGrowthMb())));
    // Ends the connection and empties the shared store, so the next row starts without either.
    in<QPushButton>(item, "pbConnect")->setChecked(false);
    store->clear();
}

// A skimmer that sends one line of 10 or 100 MB with no line end after the
// login, the tab shown or not: the window's loop keeps its frames (no stop
// of 2 s) all along, the log shows the line cut at its bound with the count
// of what it lost, the log stays within its characters, and the server's
// next line is read and logged.
void tst_skimmer_control::longLines_data()
{
    QTest::addColumn<int>("megabytes");
    QTest::addColumn<bool>("shown");
    QTest::newRow("10 MB, the tab shown") << 10 << true;
    QTest::newRow("10 MB, the tab not shown") << 10 << false;
    QTest::newRow("100 MB, the tab shown") << 100 << true;
    QTest::newRow("100 MB, the tab not shown") << 100 << false;
}

void tst_skimmer_control::longLines()
{
    QFETCH(int, megabytes);
    QFETCH(bool, shown);
    SpotServer::instance()->clear();
    // Megabytes of 1048576 bytes: 10 gives 10485760. The count in the log is checked to the single
    // character, so the peer has to send exactly this many.
    const quint64 bytes = quint64(megabytes) << 20;
    FloodPeer::Script script;
    script.greeting = "Please enter your callsign: ";
    script.linesBeforeFlood = 1;
    // Ends with a line end, so the flood begins a new line and the long line consists of the
    // letter x alone.
    script.afterGreeting = "\r\nHello DL1ABC, this is the skimmer\r\nskimmer started\r\n";
    const QByteArray megabyte(1 << 20, 'x');
    // The same array is returned for every chunk. QByteArray shares its data, so the test itself
    // does not add a megabyte per chunk to the memory being measured.
    script.chunk = [megabyte](quint64) { return megabyte; };
    // Bounded by the bytes; the time is only a backstop.
    script.floodMs = 600000;
    script.floodMostBytes = bytes;
    // The line end at the start is the first one since the flood began. It ends the long line, and
    // the spot after it has to be read as a line of its own.
    script.after = "\r\nDX de SK-#: 7012.3 K2GOOD CW 24 dB 22 WPM CQ 1200Z\r\n";
    FloodPeer peer(script);
    QVERIFY(peer.port() != 0);

    MemoryCredentials credentials;
    SkimmerControl skimmer;
    skimmer.setCredentials(&credentials);
    SkimmerControlItem* item = skimmer.item(0);
    // A visible tab also has to lay out and paint its log, which is where a very long line costs
    // the most time. The hidden rows cover the reading alone.
    if (shown) {
        QWidget* window = item->window();
        window->resize(800, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(item->isVisible());
    }
    auto* log = in<QTextBrowser>(item, "tbTelnetLog");
    LoopWatch watch;
    in<QLineEdit>(item, "leAddress")->setText(QStringLiteral("127.0.0.1"));
    in<QSpinBox>(item, "sbPort")->setValue(peer.port());
    in<QLineEdit>(item, "leCallsign")->setText(QStringLiteral("DL1ABC"));
    in<QPushButton>(item, "pbConnect")->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(peer.floodOver(), 300000);
    // If the peer had stopped early, by the time limit or a broken connection, the expected count
    // of lost characters would be wrong; this tells it before the log is searched.
    QCOMPARE(peer.floodBytes(), bytes);
    QTRY_VERIFY_WITH_TIMEOUT(log->toPlainText().contains(QLatin1String("K2GOOD")), 300000);
    // The next frame or two, then the figures.
    QTest::qWait(300);
    qInfo("%d MB line: the loop's longest stop %lld ms, memory grew %.1f MB, %d characters in the log",
          megabytes, watch.longestStopMs(), watch.growthMb(), log->document()->characterCount());
    QVERIFY2(watch.longestStopMs() < 2000, qPrintable(QString::number(watch.longestStopMs())));
    QVERIFY2(watch.growthMb() < 150.0, qPrintable(QString::number(watch.growthMb())));
    // The line as the log keeps it: its bound of characters, then the count
    // of the others.
    const QString cut = QString(TelnetClient::LogLineChars, QLatin1Char('x'))
                        + QStringLiteral(" ... %1 more characters").arg(bytes - TelnetClient::LogLineChars);
    bool found = false;
    // The line may stand anywhere, since login texts come before it and the spot after it. The 64
    // characters on top leave room for the added count: for 10 MB " ... ", at most eight digits
    // and " more characters" make 29.
    for (QTextBlock b = log->document()->firstBlock(); b.isValid(); b = b.next()) {
        QVERIFY2(b.text().size() <= TelnetClient::LogLineChars + 64, qPrintable(QString::number(b.text().size())));
        found = found || b.text() == cut;
    }
    QVERIFY2(found, qPrintable(log->toPlainText().right(300)));
    // Follows from the two bounds, on the number of lines and on the length of each, and limits
    // what the log can hold in memory whatever a server sends.
    QVERIFY(log->document()->characterCount() <= SkimmerControlItem::logLines * (TelnetClient::LogLineChars + 64));
    in<QPushButton>(item, "pbConnect")->setChecked(false);
    SpotServer::instance()->clear();
}

int main(int argc, char** argv)
{
    // No secret service for this test: the platform store must fail, not
    // reach a real keyring.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tst_skimmer_control-bus");
    // Removed before the QApplication is built, as the platform is chosen there. The test then
    // cannot open windows on an X display of the person who runs it.
    qunsetenv("DISPLAY");
    QApplication app(argc, argv);
    // Made after the application and so destroyed before it, while widgets and event loop are
    // still usable.
    tst_skimmer_control test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_skimmer_control.moc"
