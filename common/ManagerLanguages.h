#pragma once

#include <QList>
#include <QLocale>
#include <QMap>
#include <QObject>
#include <QStringList>

class QTranslator;

// The language of the user interface. Translation files are the ".qm" files
// in the folder "translations" beside the program whose names contain
// "Tarvos"; a file's language is the text after the last underscore of the
// part of its name before the first dot (Tarvos2_ru.qm is Russian). The
// choice is kept in "lang.ini" in the settings folder.
class ManagerLanguages : public QObject
{
    Q_OBJECT
public:
    static ManagerLanguages* instance();

    // Scans the translations, installs the system language when it has files
    // (English otherwise) and then the stored choice.
    explicit ManagerLanguages(QObject* parent = nullptr);
    ~ManagerLanguages() override;

    // Languages that have files, in ascending enumeration order.
    QList<QLocale::Language> avalible() const;
    QLocale::Language current() const;
    // Installs and stores a language that has files and is not current.
    bool setCurrent(QLocale::Language language);
    // Replaces the installed translators by those of `language`; a language
    // without files changes nothing.
    void initLanguage(QLocale::Language language);

    void readSettings();
    void writeSettings();

    // The matching file names of the translations folder, sorted by name.
    QStringList avalibleTranslateFiles() const;
    void loadTranslations(const QStringList& files);

    // Whether the files of `language` leave the main windows' own texts
    // untranslated (they translate neither the Options window's title nor
    // its Apply button): such a language is offered as partial. English is
    // never partial.
    bool partial(QLocale::Language language) const;

    // The language a translation file name stands for.
    static QLocale::Language languageOfFile(const QString& fileName);
    static QString translationsFolder();

signals:
    void languageChanged(QLocale::Language language);
    void retranslate();

private:
    QLocale::Language m_current = QLocale::English;
    QList<QTranslator*> m_translators;
    QMap<QLocale::Language, QStringList> m_files;
};
