#include "Pultex2Control.h"

#include "tarvCommand.h"
#include "ui_Pultex2Options.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPushButton>

#include <stdexcept>

namespace {

constexpr int pageButtonCount = 17; // pbFunc1..pbFunc17
constexpr int dialCount = 3;        // pbDial1..pbDial3

template <std::size_t N>
QStringList toList(const std::array<std::string_view, N>& names)
{
    QStringList list;
    for (const auto& n : names)
        list << QString::fromUtf8(n.data(), int(n.size()));
    return list;
}

// A broken form is a programming error: stop, naming the condition.
void require(bool condition, const char* what)
{
    if (!condition)
        qFatal("source/control/Pultex2Control: %s", what);
}

// The button functions of each submenu of a button menu, in menu order.
const std::vector<int> mainFunctions = {17, 18, 1, 2, 13, 14, 3, 4, 25, 16, 28, 19, 20, 41, 21, 22, 26, 27, 23, 24};
const std::vector<int> vfoFunctions = {43, 44, 45, 31, 35, 42, 53, 33, 34, 32, 38, 29, 30, 36, 37, 61, 62};
const std::vector<int> audioFunctions = {47, 48, 49, 50, 51, 54, 55, 56, 57, 58, 7, 52, 39, 40, 5, 6, 59};
const std::vector<int> dspFunctions = {10, 46, 8, 9, 11, 12, 15, 60};

} // namespace

Pultex2Control::Pultex2Control(DeviceManagerAbstract* manager, const std::shared_ptr<tarvCommand>& bus,
                               QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui_Pultex2Options>()), command(manager, bus, nullptr),
      buttonNames(toList(zq::ButtonsFunctionsNameList)),
      buttonShortNames(toList(zq::ButtonsFunctionsShortNameList)),
      dialNames(toList(zq::DialsFunctionsNameList)),
      dialShortNames(toList(zq::DialsFunctionsShortNameList))
{
    Q_INIT_RESOURCE(Pultex2Options);
    ui->setupUi(this);
    init();
}

Pultex2Control::~Pultex2Control()
{
    // The menus have no parent; their actions and submenus go with them.
    for (QPushButton* b : buttons)
        b->setMenu(nullptr);
    for (QPushButton* d : dials)
        d->setMenu(nullptr);
    qDeleteAll(buttonMenus);
    qDeleteAll(dialMenus);
}

Pultex2Command& Pultex2Control::dispatcher()
{
    return command;
}

void Pultex2Control::init()
{
    buildButtonMenus();
    buildDialMenus();
}

void Pultex2Control::createActionsForButton(QMenu* menu, int button)
{
    if (buttonActions.size() <= std::size_t(button))
        buttonActions.resize(std::size_t(button) + 1);
    for (const QString& name : qAsConst(buttonNames)) {
        QAction* a = menu->addAction(name);
        a->setProperty("button_index", button);
        buttonActions[std::size_t(button)].push_back(a);
    }
}

void Pultex2Control::createActionsForDial(QMenu* menu, int dial)
{
    for (const QString& name : qAsConst(dialNames)) {
        QAction* a = menu->addAction(name);
        a->setProperty("encoder_index", dial);
    }
}

int Pultex2Control::buttonIndexOf(QAction* action) const
{
    require(action != nullptr, "act");
    const QVariant v = action->property("button_index");
    bool ok = false;
    const int index = v.isValid() ? v.toInt(&ok) : 0;
    if (!ok)
        throw std::logic_error("failed to find button contains this action");
    return index;
}

void Pultex2Control::buildButtonMenus()
{
    buttonActions.assign(pageButtonCount, {});
    for (int b = 0; b < pageButtonCount; ++b) {
        auto* menu = new QMenu;
        createActionsForButton(menu, b);
        buttonMenus << menu;
        const std::vector<QAction*>& actions = buttonActions[std::size_t(b)];

        // Owned by the top menu, deleted with it.
        auto* audio = new QMenu(tr("Audio"), menu);
        auto* dsp = new QMenu(tr("DSP"), menu);
        auto* main = new QMenu(tr("Main"), menu);
        auto* vfo = new QMenu(tr("VFO/RX2"), menu);
        const std::pair<QMenu*, const std::vector<int>*> submenus[] = {
            {main, &mainFunctions}, {vfo, &vfoFunctions}, {audio, &audioFunctions}, {dsp, &dspFunctions}};
        for (const auto& [sub, functions] : submenus)
            for (int f : *functions)
                sub->addAction(actions[std::size_t(f)]);

        auto* group = new QActionGroup(this);
        group->setExclusive(true);
        for (QAction* a : actions) {
            a->setCheckable(true);
            group->addAction(a);
        }
        actions.front()->setChecked(true);
        connect(group, &QActionGroup::triggered, this, &Pultex2Control::onReassignButton);
        buttonGroups << group;

        auto* button = findChild<QPushButton*>(QStringLiteral("pbFunc%1").arg(b + 1));
        require(button != nullptr, "button != nullptr");
        button->setMenu(menu);
        button->setToolTip(buttonNames.first());
        buttons.push_back(button);
        for (std::size_t f = 1; f < actions.size(); ++f)
            menu->removeAction(actions[f]);
        menu->addMenu(main);
        menu->addMenu(vfo);
        menu->addMenu(audio);
        menu->addMenu(dsp);
    }
}

void Pultex2Control::buildDialMenus()
{
    for (int d = 0; d < dialCount; ++d) {
        auto* menu = new QMenu;
        createActionsForDial(menu, d);
        dialMenus << menu;

        auto* group = new QActionGroup(this);
        group->setExclusive(true);
        const QList<QAction*> actions = menu->actions();
        for (QAction* a : actions) {
            a->setCheckable(true);
            group->addAction(a);
        }
        actions.front()->setChecked(true);
        connect(group, &QActionGroup::triggered, this, &Pultex2Control::onReassignDial);
        dialGroups << group;

        auto* button = findChild<QPushButton*>(QStringLiteral("pbDial%1").arg(d + 1));
        require(button != nullptr, "button != nullptr");
        button->setMenu(menu);
        button->setToolTip(dialNames.first());
        dials.push_back(button);
    }
}

void Pultex2Control::onReassignButton(QAction* action)
{
    auto* group = qobject_cast<QActionGroup*>(sender());
    if (!group)
        return;
    const int i = buttonGroups.indexOf(group);
    if (i < 0)
        return;
    auto* button = findChild<QPushButton*>(QStringLiteral("pbFunc%1").arg(i + 1));
    if (!button)
        return;
    const int f = group->actions().indexOf(group->checkedAction());
    if (f < 0 || f >= buttonShortNames.size())
        return;
    button->setText(buttonShortNames.at(f));
    button->setToolTip(buttonNames.at(f));
    try {
        command.attach(buttonIndexOf(action), zq::FUNCTION_BUTTON(f));
    } catch (const std::exception&) {
        // The caption shows the pick; the assignment stays as it was.
    }
}

void Pultex2Control::onReassignDial(QAction* action)
{
    Q_UNUSED(action)
    auto* group = qobject_cast<QActionGroup*>(sender());
    if (!group)
        return;
    const int i = dialGroups.indexOf(group);
    if (i < 0 || std::size_t(i) >= dials.size() || !dials[std::size_t(i)])
        return;
    QPushButton* button = dials[std::size_t(i)];
    const int f = group->actions().indexOf(group->checkedAction());
    if (f < 0 || f >= dialShortNames.size())
        return;
    button->setText(dialShortNames.at(f));
    button->setToolTip(dialNames.at(f));
    try {
        command.attach(i, zq::FUNCTION_DIAL(f));
    } catch (const std::exception&) {
    }
}
