/*
 * Shows the program's name and version and opens two pages of the maker's site through the
 * desktop's URL handler. Both addresses are built from the host name set by the build, in static
 * functions that need no dialog.
 */
#include "About.h"

#include "AppIdentity.h"
#include "CheckedConnect.h"
#include "ui_About.h"

#include <QDesktopServices>
#include <QLocale>
#include <QUrl>

#ifndef TARVOS_MAKER_SITE
#error "TARVOS_MAKER_SITE, the maker's web-site host, is set by the build"
#endif

namespace {

constexpr const char* programName = "Tarvos2";

} // namespace

About::About(QWidget* parent) : QDialog(parent), m_ui(new Ui::About)
{
    m_ui->setupUi(this);
    m_ui->pushButton->setText(QStringLiteral(TARVOS_MAKER_SITE));
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("About") + " " + programName);
    m_ui->labelVersion->setText(tr("Version:") + " " + AppIdentity::applicationVersion);

    CHECKED_CONNECT(m_ui->pushButton, SIGNAL(clicked()), this, SLOT(openOffSite()));
    CHECKED_CONNECT(m_ui->pushButton_2, SIGNAL(clicked()), this, SLOT(openDownload()));
}

About::~About()
{
    // The Ui object is not a QObject and has no parent to delete it; the widgets it points to go
    // with the dialog.
    delete m_ui;
}

void About::retranslate()
{
    setWindowTitle(tr("About") + " " + programName);
    m_ui->labelVersion->setText(tr("Version: ") + " " + AppIdentity::applicationVersion);
}

QUrl About::siteUrl()
{
    QUrl url;
    url.setScheme("http");
    url.setHost(QStringLiteral(TARVOS_MAKER_SITE));
    url.setPath("/");
    return url;
}

QUrl About::downloadUrl(QLocale::Language language, QLocale::Country country)
{
    // Either match is enough: English in the Russian Federation gives /ru/, German in Germany
    // gives /en/.
    const bool russian = language == QLocale::Russian || country == QLocale::RussianFederation;
    QUrl url;
    url.setScheme("https");
    url.setHost(QStringLiteral(TARVOS_MAKER_SITE));
    url.setPath(russian ? "/ru/" : "/en/");
    return url;
}

void About::openOffSite()
{
    QDesktopServices::openUrl(siteUrl());
}

void About::openDownload()
{
    // The page follows the system's locale, not the language the program is showing.
    const QLocale system = QLocale::system();
    QDesktopServices::openUrl(downloadUrl(system.language(), system.country()));
}
