#pragma once

#include <QDialog>
#include <QLocale>

class QUrl;
namespace Ui {
class About;
}

// The program's name and version with two links: the maker's web site and its
// download page in the user's language. The site's address is a build setting.
class About : public QDialog
{
    Q_OBJECT
public:
    explicit About(QWidget* parent = nullptr);
    ~About() override;

    // Rewrites the title and the version label after a language switch.
    void retranslate();

    // The maker's root page and the download page for a locale: "/ru/" for
    // the Russian language or the Russian Federation, "/en/" otherwise.
    static QUrl siteUrl();
    static QUrl downloadUrl(QLocale::Language language, QLocale::Country country);

public slots:
    void openOffSite();
    void openDownload();

private:
    Ui::About* m_ui;
};
