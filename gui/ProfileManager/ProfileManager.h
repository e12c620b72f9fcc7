#pragma once

#include <QList>
#include <QObject>
#include <QString>

class ProfileAbstract;
class QAction;
class QActionGroup;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;
class QWidgetAction;

// The drop-down menu of user profiles: a row to name and add a profile, one
// entry per profile to recall it, and the sub-menus "Update" and "Remove".
// Storing, recalling and deleting go to the client. Every name it hands the
// client is usable as one file name (isValidName()).
class ProfileManager : public QObject
{
    Q_OBJECT
public:
    // The client is not owned; `widget` is the parent of the remote slots'
    // message boxes.
    ProfileManager(ProfileAbstract* client, QWidget* widget, QObject* parent = nullptr);
    ~ProfileManager() override;

    QMenu* menu() const { return m_menu; }
    void retranslate();
    // Checks the entry of that name without recalling it; an unknown or empty
    // name changes nothing.
    void setCurrent(const QString& name);
    // The checked entry's name, empty when none is checked.
    QString current() const;
    // Takes the entries of that name out of the menu, without a message.
    void removeAt(const QString& name);

    // Not empty after trimming, no "/" or "\", no control character and no
    // leading ".": a name that stays one file inside the profile folder.
    static bool isValidName(const QString& name);

public slots:
    void addProfile();
    void updateProfile();
    void removeProfile();
    void select(QAction* action);
    void onProfileChanged(const QString& name);
    void onProfileAdd(const QString& name);
    void onProfileUpdate(const QString& name);
    void onProfileRemove(const QString& name);

signals:
    void profileChanged();
    void profileRemoved(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item
    {
        QString name;
        QAction* select = nullptr;
        QAction* update = nullptr;
        QAction* remove = nullptr;
    };

    void createMenu();
    void addProfile(QString name);
    Item* createItem(const QString& name);
    void insertItem(Item* item);
    void deleteItem(Item* item);
    // Asks a question (the seam answers in tests); true on Yes.
    bool ask(const QString& title, const QString& text, bool critical);
    bool askLarge(const QString& text);
    void refuseName(const QString& name);

    QMenu* m_menu = nullptr;
    QMenu* m_updateMenu = nullptr;
    QMenu* m_removeMenu = nullptr;
    QWidget* m_widget = nullptr;
    QWidgetAction* m_rowAction = nullptr;
    QWidget* m_row = nullptr;
    QHBoxLayout* m_rowLayout = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_add = nullptr;
    QActionGroup* m_group = nullptr;
    ProfileAbstract* m_client = nullptr;
    QList<Item*> m_items;
};
