#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QLineEdit;
class QMenu;
class QPushButton;
class QStringList;
class QWidget;
class QWidgetAction;

// The processing-profile menu of a transmit panel: a line edit with an "Add"
// button at the top, one checkable entry per profile name (exactly one
// checked), and the submenus "Update" and "Remove" with an entry per name.
// The newest name is listed first. The control only reports what the user
// picked (profileChanged, profileAdded, profileUpdated, profileRemoved); the
// panel decides what happens. The menus and actions have no Qt parent; the
// control deletes them when it goes, and removing a name deletes its three
// entries.
class TxGuiProfileControl : public QObject
{
    Q_OBJECT
public:
    explicit TxGuiProfileControl(QObject* parent);
    ~TxGuiProfileControl() override;

    QMenu* menu() const { return m_menu; }

    // Adds an entry for each name; each is listed above the ones before it.
    // Nothing is checked or removed.
    void setList(const QStringList& names);
    // Adds one name as setList does and checks its entry; no duplicate test.
    void append(const QString& name);
    // Removes the entries of the first record of that name (exact match).
    void remove(const QString& name);
    // Checks the entry of every record of that name (the last one stays
    // checked, the group being exclusive); an unknown name changes nothing.
    void setSelect(const QString& name);

    void setCurrent(const QString&) {}
    QString current() const { return {}; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void profileChanged(QString name);
    void profileAdded(QString name);
    void profileRemoved(QString name);
    void profileUpdated(QString name);

private slots:
    void onSelect();
    void onUpdate();
    void onRemove();
    void onAdd();

private:
    struct Item
    {
        QString name;
        QAction* select = nullptr;
        QAction* update = nullptr;
        QAction* remove = nullptr;
    };

    void init();
    void add(const QString& name);

    QWidget* m_widget = nullptr;
    QLineEdit* m_lineEdit = nullptr;
    QPushButton* m_addButton = nullptr;
    QWidgetAction* m_widgetAction = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_listSeparator = nullptr;
    QMenu* m_updateMenu = nullptr;
    QMenu* m_removeMenu = nullptr;
    QActionGroup* m_selectGroup = nullptr;
    QList<Item> m_items;
};
