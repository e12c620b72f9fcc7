/*
 * Builds the settings window from a list of icon entries, a stack of pages and a row of buttons,
 * and wires them together. A row of the list is also the page's index in the stack and in the page
 * lists, and the wiring relies on that match. The constructor builds the window and then takes
 * over the FFT size control; the destructor takes things apart in a fixed order, because the
 * widgets of one page must outlive the dialog. Apply, OK, Escape and the default button end in
 * signals, so the applying and resetting is done by whoever is connected.
 */
#include "tarvOptions.h"

#include "CheckedConnect.h"
#include "ControlFft.h"
#include "FontManager.h"
#include "ManagerLanguages.h"
#include "PanoramaOptions.h"
#include "PowerMeterProc.h"
#include "ui_PanoramaOptions.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPixmap>
#include <QKeyEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

// The entry icons are this static library's resources; registered once.
static void initOptionsIcons()
{
    // A static library's resources have to be registered by an explicit call. Q_INIT_RESOURCE does
    // not work inside a namespace, which is why this function stands outside the unnamed one
    // below.
    static const bool registered = [] {
        Q_INIT_RESOURCE(options_icons);
        return true;
    }();
    (void)registered;
}

namespace {

// One entry of the page list. The titles are shown as they stand, read as Latin-1; buildWindow
// passes only the "Stend" title through tr().
struct Entry
{
    const char* icon;
    const char* title;
};

// By ITEM. Some paths carry two slashes after the colon; both forms name the
// same resource.
const Entry entries[tarvOptions::pageCount] = {
    {":/resource/Options/device.png", "Device"},
    {":/resource/Options/sound card.png", "Sound card"},
    {"://resource/Options/vac.png", "VAC"},
    {":/resource/Options/display.png", "Display"},
    {":/resource/Options/CAT.png", "CAT"},
    {":/resource/Options/panel.png", "Panel"},
    {":/resource/Options/futures.png", "Features"},
    {":/resource/Options/Manager.png", "KestrovaSync"},
    {"://resource/Options/Skimmer.png", "CW Skimmer"},
    {"://resource/Options/KeySequence.png", "Shortcuts"},
    {"://resource/Options/IqRecorder.png", "IQ Recorder"},
    {"://resource/Options/network.png", "TCI"},
    {"://resource/Options/Spots.PNG", "Spot settings"},
    {"://resource/Options/Stand.png", "Stend"},
};

// currentIndexChanged can be overloaded, so the int form is picked once here. Connecting and
// disconnecting must name the same signal, otherwise the disconnect finds nothing.
const auto optionsComboIndexChanged = QOverload<int>::of(&QComboBox::currentIndexChanged);

} // namespace

// The order counts: the icons must be registered and m_admin and m_command set before buildWindow,
// which loads the pixmaps, decides on the "Stend" entry and passes the command to the Display
// page. The address is published before the window is built, so code that fetches it during
// construction meets a dialog whose pages may not exist yet.
tarvOptions::tarvOptions(tarvCommand* command, bool admin, QWidget* parent)
    : QWidget(parent)
{
    initOptionsIcons();

    // 1.
    setObjectName(QStringLiteral("tarvOptions"));
    resize(1000, 550);
    // 2. For the components that have no pointer to the dialog.
    qApp->setProperty("AppMainOptions", qulonglong(quintptr(this)));
    // 3.
    m_admin = admin;
    m_command = command;
    m_skinIndex = 0;
    m_manager = nullptr;
    // 4.
    setFont(FontManager::instance()->getOptionsFont(font()));
    // 5.
    buildWindow();
    // 6. The single FFT size control. Should a second dialog be built while
    // another one serves it, the new dialog gets a control of its own rather
    // than a second owner of the same object.
    ControlFft* fft = ControlFft::instance();
    // A control that already has a dialog in options() is in use elsewhere.
    if (fft->options())
        fft = new ControlFft(nullptr);
    // From here on the dialog owns the control, the one from instance() included, and deletes it
    // in its destructor.
    m_controlFft.reset(fft);
    m_controlFft->setOptions(this);
    // 7.
    CHECKED_CONNECT(m_panoramaOptions->ui->chbDisplay4K, &QCheckBox::toggled, this, &tarvOptions::on4KWidth);
    // 8.
    setMinimumWidth(880);
}

// Takes the dialog apart by hand instead of leaving it to QWidget, which would delete the children
// only after this class's members are gone.
tarvOptions::~tarvOptions()
{
    // The SHORTCUTS page shows the process-wide shortcut store: what was put
    // there leaves the dialog before anything is deleted.
    QWidget* shortcuts = m_pageWidgets.value(SHORTCUTS);
    // Takes the page out of the stack only; the page stays a child of the stack and is deleted
    // with it further down.
    m_stack->removeWidget(shortcuts);
    QHBoxLayout* layout = m_pageLayouts.value(SHORTCUTS);
    // Runs backwards because each removal shifts the items behind it. Without a parent the widgets
    // are no longer deleted with the page, and from then on they belong to whoever supplied them.
    for (int i = layout->count() - 1; i >= 0; --i) {
        if (QWidget* w = layout->itemAt(i)->widget()) {
            layout->removeWidget(w);
            w->setParent(nullptr);
        }
    }

    // Nobody may reach the FFT control or the dialog through their published
    // pointers any more.
    m_controlFft->clearOptions();
    m_controlFft.reset();
    // The property may already hold the address of a dialog built later; that one must stay
    // published, so only the dialog's own address is cleared.
    if (qApp && qApp->property("AppMainOptions").toULongLong() == qulonglong(quintptr(this)))
        qApp->setProperty("AppMainOptions", QVariant());

    // These lists hold plain pointers and own nothing; they are emptied before the objects they
    // point to are deleted.
    m_pageLayouts.clear();
    m_pageWidgets.clear();
    m_listItems.clear();
    // The pages go while the dialog is still whole, so that no page signal
    // reaches a half-destroyed dialog.
    delete m_stack;
    // The Display page was a descendant of the stack and has gone with it, so both pointers are
    // cleared together.
    m_stack = nullptr;
    m_panoramaOptions = nullptr;
}

// Creates everything first and connects last, so that filling the boxes and choosing the first row
// sets off none of the dialog's own slots. Called once, from the constructor.
void tarvOptions::buildWindow()
{
    // 1.
    setWindowTitle(tr("Options"));

    // 2. The page list.
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("Options::ListWidget"));
    m_list->setLineWidth(1);
    m_list->setTabKeyNavigation(true);
    m_list->setDragEnabled(false);
    m_list->setDragDropOverwriteMode(false);
    m_list->setAlternatingRowColors(false);
    m_list->setMovement(QListView::Static);
    m_list->setFlow(QListView::LeftToRight);
    // Writes QListView's own "isWrapping" property, so entries that do not fit the width go on in
    // a next row.
    m_list->setProperty("isWrapping", true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSpacing(5);
    m_list->setViewMode(QListView::IconMode);
    m_list->setUniformItemSizes(false);
    // Sorted entries would no longer stand in ITEM order, and a click would open the wrong page.
    m_list->setSortingEnabled(false);

    // 3. The Display page.
    m_panoramaOptions = new PanoramaOptions(m_command, nullptr);

    // 4.
    fillLanguages();

    // 5. One frame per page.
    for (int i = 0; i < pageCount; ++i) {
        auto* page = new QWidget(this);
        page->setObjectName(QStringLiteral("tarvOptions::pW%1").arg(i));
        auto* layout = new QHBoxLayout(page);
        layout->setObjectName(QStringLiteral("tarvOptions::pL%1").arg(i));
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // Without administrator mode only the list entry is left out. The page and its layout are
        // still made, so the ITEM values stay valid indexes. This works because STEND is last:
        // leaving out an entry in the middle would shift the rows after it against their pages.
        if (i != STEND || m_admin) {
            const QString title = i == STEND ? tr("Stend") : QString::fromLatin1(entries[i].title);
            auto* item = new QListWidgetItem(QIcon(QPixmap(QString::fromLatin1(entries[i].icon))), title, m_list);
            m_listItems.append(item);
        }
        // Adding it to the layout makes the Display page, created without a parent, a child of
        // this page and so part of the dialog.
        if (i == DISPLAY)
            layout->addWidget(m_panoramaOptions);
        m_pageLayouts.append(layout);
        m_pageWidgets.append(page);
    }

    // 6. The page area.
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("Options::StackWidget"));
    for (QWidget* page : qAsConst(m_pageWidgets))
        m_stack->addWidget(page);
    // The list is not yet connected to the stack, but both agree: a stacked widget shows the first
    // page added to it, index 0.
    m_list->setCurrentRow(0);

    // 7. The buttons.
    m_buttonDefault = new QPushButton(tr(" Global Default "), this);
    m_buttonDefault->setObjectName(QStringLiteral("Options::ButtonDefault"));
    m_buttonCancel = new QPushButton(tr("Cancel"), this);
    m_buttonCancel->setObjectName(QStringLiteral("Options::ButtonCancel"));
    m_buttonCancel->setEnabled(false);
    m_buttonCancel->hide();
    m_buttonApply = new QPushButton(tr("Apply"), this);
    m_buttonApply->setObjectName(QStringLiteral("Options::ButtonApply"));
    m_buttonOk = new QPushButton(tr("OK"), this);
    m_buttonOk->setObjectName(QStringLiteral("Options::ButtonOk"));

    // 8.
    m_layoutMain = new QVBoxLayout();
    m_layoutMain->setObjectName(QStringLiteral("Options::LayoutMain"));
    m_layoutMain->setSpacing(2);
    m_layoutMain->setContentsMargins(2, 2, 2, 2);
    m_layoutButton = new QHBoxLayout();
    m_layoutButton->setObjectName(QStringLiteral("Options::LayoutButton"));
    m_layoutButton->setSpacing(5);
    m_layoutButton->setContentsMargins(5, 5, 5, 5);

    // 9. Kept, so that it can be put back.
    m_indicatorsTab = m_panoramaOptions->ui->tbWgtMainTab->widget(indicatorsTabIndex);

    // 10.
    m_layoutButton->addItem(new QSpacerItem(0, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Maximum));
    m_layoutButton->addWidget(m_buttonDefault);
    m_layoutButton->addSpacing(20);
    m_layoutButton->addWidget(m_buttonCancel);
    m_layoutButton->addWidget(m_buttonApply);
    m_layoutButton->addWidget(m_buttonOk);

    // 11.
    m_layoutMain->addWidget(m_list);
    m_layoutMain->addWidget(m_stack);
    m_layoutMain->addLayout(m_layoutButton);
    setLayout(m_layoutMain);

    // 12. OK hides first, then announces.
    Ui_PanoramaOptions* ui = m_panoramaOptions->ui;
    // The row is passed on as the page index unchanged.
    CHECKED_CONNECT(m_list, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);
    // Slots run in the order they were connected, so the window is hidden before dismissed is
    // sent, as in keyPressEvent for Escape.
    CHECKED_CONNECT(m_buttonCancel, &QPushButton::clicked, this, &QWidget::hide);
    CHECKED_CONNECT(m_buttonCancel, &QPushButton::clicked, this, &tarvOptions::dismissed);
    CHECKED_CONNECT(m_buttonOk, &QPushButton::clicked, this, &QWidget::hide);
    CHECKED_CONNECT(m_buttonOk, &QPushButton::clicked, this, &tarvOptions::applyOpt);
    CHECKED_CONNECT(m_buttonApply, &QPushButton::clicked, this, &tarvOptions::applyOpt);
    CHECKED_CONNECT(m_buttonDefault, &QPushButton::clicked, this, &tarvOptions::changedDefault);
    CHECKED_CONNECT(m_panoramaOptions, &PanoramaOptions::titleText, this, &tarvOptions::titleText);
    CHECKED_CONNECT(ui->cbPowerMeterType, optionsComboIndexChanged, this, &tarvOptions::onPowerMode);
    CHECKED_CONNECT(ManagerLanguages::instance(), &ManagerLanguages::retranslate, this, &tarvOptions::retranslate);
    CHECKED_CONNECT(ui->cbLanguage, optionsComboIndexChanged, this, &tarvOptions::onLanguageChanged);
    // The Display page uses this pair of signals to have the combo box connections dropped and
    // made again.
    CHECKED_CONNECT(m_panoramaOptions, &PanoramaOptions::disconnectSinghals, this, &tarvOptions::onDisconnectSignals);
    CHECKED_CONNECT(m_panoramaOptions, &PanoramaOptions::connectSignals, this, &tarvOptions::onConnectSignals);

    // 13.
    PowerMeterProc::instance()->setMode(ui->cbPowerMeterType->currentIndex() == 0);
}

// Needs the Display page, and runs in buildWindow before the language box is connected, so neither
// filling it nor choosing the current entry sets a language.
void tarvOptions::fillLanguages()
{
    QComboBox* box = m_panoramaOptions->ui->cbLanguage;
    const QList<QLocale::Language> languages = ManagerLanguages::instance()->avalible();
    // With no languages reported the box keeps the items it already has.
    if (!languages.isEmpty())
        box->clear();
    for (QLocale::Language language : languages) {
        const QString english = QLocale::languageToString(language);
        QString native = QLocale(language).nativeLanguageName();
        // The native name can be empty, and then there is no first letter to raise. Russian, for
        // example, becomes "Русский (Russian)".
        if (!native.isEmpty())
            native[0] = native.at(0).toUpper();
        // The program's own language by its name alone ("American English
        // (English)" says a country the texts do not have).
        QString item = language == QLocale::English ? english : native + QStringLiteral(" (") + english + QStringLiteral(")");
        // A file that leaves the windows in English says so.
        if (ManagerLanguages::instance()->partial(language))
            item = tr("%1, partial translation").arg(item);
        // The language goes along as item data; onLanguageChanged and setCurrentLanguage work with
        // that number, not with the row or the text.
        box->addItem(item, int(language));
    }
    setCurrentLanguage(ManagerLanguages::instance()->current());
}

// --- operations of the main window ---------------------------------------------

void tarvOptions::setOptWidget(QWidget* widget, ITEM item)
{
    if (!widget || item < 0 || item >= m_pageLayouts.size())
        return;
    // The page becomes the widget's parent, so the widget is deleted with the dialog, except on
    // the SHORTCUTS page, which the destructor empties first.
    m_pageLayouts.at(item)->addWidget(widget);
}

void tarvOptions::setManager(DeviceManagerAbstract* manager)
{
    m_manager = manager;
    m_panoramaOptions->setManager(manager);
}

// The tab count tells whether the tab is there, so repeated calls change nothing: with seven tabs,
// hiding leaves six, and a second call finds 6 > 6 false. This holds only while "Indicators" is
// the last tab.
void tarvOptions::setVisibleIndicatorsTab(bool visible)
{
    QTabWidget* tabs = m_panoramaOptions->ui->tbWgtMainTab;
    if (visible && tabs->count() <= indicatorsTabIndex) {
        tabs->addTab(m_indicatorsTab, tr("Indicators"));
    } else if (!visible && tabs->count() > indicatorsTabIndex) {
        // removeTab does not delete the page, so m_indicatorsTab stays valid for a later addTab.
        // The title is lost with the tab and is given again there.
        tabs->widget(indicatorsTabIndex)->close();
        tabs->removeTab(indicatorsTabIndex);
    }
}

void tarvOptions::setStart()
{
    m_panoramaOptions->setStart();
}

void tarvOptions::setBandScopeEnable(bool enable)
{
    m_panoramaOptions->ui->chbShowSmOnBS->setVisible(enable);
}

void tarvOptions::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad carries the keypad modifier, so that one is let through; with Shift,
    // Ctrl or Alt held the key goes to the base class.
    if (event->modifiers() & ~(Qt::KeypadModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        hide();
        emit dismissed();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Outside a QDialog a push button does not react to Return by itself unless it is made a
        // default button, so the click is made here. With the focus on Apply, Return applies and
        // the window stays; with the focus on the page list, it acts as OK.
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (focused && focused->isEnabled() && isAncestorOf(focused))
            focused->click();
        else
            m_buttonOk->click();
        return;
    }
    default:
        QWidget::keyPressEvent(event);
    }
}

// --- slots ---------------------------------------------------------------------

void tarvOptions::retranslate()
{
    setWindowTitle(tr("Options"));
    m_buttonDefault->setText(tr("Default"));
    m_buttonCancel->setText(tr("Cancel"));
    m_buttonApply->setText(tr("Apply"));
    m_buttonOk->setText(tr("OK"));
    m_panoramaOptions->retranslate();
}

void tarvOptions::onLanguageChanged(int index)
{
    QComboBox* box = m_panoramaOptions->ui->cbLanguage;
    // The index is -1 when the box loses its selection, for instance when it is cleared.
    if (index < 0 || index >= box->count())
        return;
    ManagerLanguages::instance()->setCurrent(QLocale::Language(box->itemData(index).toInt()));
}

// The argument is not used: the selection follows what ManagerLanguages holds as current. A
// language without an entry in the box leaves the selection as it is.
void tarvOptions::setCurrentLanguage(QLocale::Language)
{
    QComboBox* box = m_panoramaOptions->ui->cbLanguage;
    const int index = box->findData(int(ManagerLanguages::instance()->current()));
    if (index >= 0)
        box->setCurrentIndex(index);
}

// Shows the skin that readSettings stored in m_skinIndex; readSettings starts this through a
// timer.
void tarvOptions::updateStyle()
{
    m_panoramaOptions->ui->cbSkins->setCurrentIndex(m_skinIndex);
}

void tarvOptions::updateTitleText()
{
    emit titleText(m_panoramaOptions->ui->leWindowTitle->text());
}

// Asks and announces, but changes no setting itself. No is the preset button, so a hasty Return
// resets nothing.
void tarvOptions::changedDefault()
{
    const QMessageBox::StandardButton answer =
        QMessageBox::warning(nullptr, tr("Tarvos2"), tr("Do you really want to set ALL the settings by default?"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes)
        emit defaultOptions();
}

// Entry 0 means true, any other entry false; buildWindow applies the same rule to the starting
// selection.
void tarvOptions::onPowerMode(int index)
{
    PowerMeterProc::instance()->setMode(index == 0);
}

// Must name the same three pairs as onConnectSignals. Disconnecting a pair that is not connected
// does nothing, so this may run at any time and more than once.
void tarvOptions::onDisconnectSignals()
{
    Ui_PanoramaOptions* ui = m_panoramaOptions->ui;
    disconnect(ui->cbAmateurRegion, optionsComboIndexChanged, m_panoramaOptions, &PanoramaOptions::changedAmateurRegion);
    disconnect(ui->cbPowerMeterType, optionsComboIndexChanged, this, &tarvOptions::onPowerMode);
    disconnect(ui->cbLanguage, optionsComboIndexChanged, this, &tarvOptions::onLanguageChanged);
}

void tarvOptions::onConnectSignals()
{
    // Dropped first, so that each pair is connected once however often this runs.
    onDisconnectSignals();
    Ui_PanoramaOptions* ui = m_panoramaOptions->ui;
    CHECKED_CONNECT(ui->cbAmateurRegion, optionsComboIndexChanged, m_panoramaOptions, &PanoramaOptions::changedAmateurRegion);
    CHECKED_CONNECT(ui->cbPowerMeterType, optionsComboIndexChanged, this, &tarvOptions::onPowerMode);
    CHECKED_CONNECT(ui->cbLanguage, optionsComboIndexChanged, this, &tarvOptions::onLanguageChanged);
}

// Checking the box sends toggled if it was unchecked, and on4KWidth then widens the window.
void tarvOptions::onEnable4K()
{
    m_panoramaOptions->ui->chbDisplay4K->setChecked(true);
}

// A minimum above the present width makes the window grow: from its first 1000 it goes to 1200.
// Switching off lowers the limit to 880 but does not shrink the window.
void tarvOptions::on4KWidth(bool on)
{
    setMinimumWidth(on ? 1200 : 880);
}
