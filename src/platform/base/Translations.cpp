/*
 * Sets Polish for Qt's own texts and for the locale environment variables, and picks the starting
 * folder for file dialogs.
 */
#include "platform/base/Translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>

namespace pellar {

bool installQtTranslation(QCoreApplication &app)
{
    // Parented to the application so it lives as long; deleted at once when qtbase_pl cannot be
    // loaded.
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_pl"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void usePolishSystemLocale()
{
    static const QByteArray polish("pl_PL.UTF-8");
    // LC_ALL overrides every category: its character set moves to LC_CTYPE, the rest becomes Polish.
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        // An LC_CTYPE already set wins over LC_ALL's value; LC_ALL is removed either way, else it
        // would override the Polish categories below.
        if (qEnvironmentVariableIsEmpty("LC_CTYPE"))
            qputenv("LC_CTYPE", all);
        qunsetenv("LC_ALL");
    }
    for (const char *category : {"LC_TIME", "LC_NUMERIC", "LC_MONETARY", "LC_MESSAGES", "LC_COLLATE"})
        qputenv(category, polish);
    qputenv("LANGUAGE", "pl");
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists())
        return documents;
    return QDir::homePath();
}

} // namespace pellar
