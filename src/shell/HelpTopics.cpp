/*
 * Resolves which HTML page of the help folder to show for a topic. The folder is the path given to
 * SetHelpFile, kept in a function-local static, or else a "help" folder of the program folder, or
 * a data/help found up to five levels above it. A topic becomes a page name, which is looked up
 * first in the folder's index.txt and then as "name.html", with the start page as the fallback.
 * Every file and folder lookup goes through findEntry, which tries the exact name before a match
 * that ignores case.
 */
#include "shell/HelpTopics.h"

#include "shell/AppConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace pellar {

namespace {

const QString kStartPage = QStringLiteral("index.html");
const QString kIndexFile = QStringLiteral("index.txt");

QString &helpFolderSetting()
{
    // A function-local static, so the setting exists before its first use; empty means no folder
    // was set.
    static QString folder;
    return folder;
}

// An entry of the folder by exact name first, then without regard to case.
QString findEntry(const QDir &dir, const QString &name, QDir::Filters filters)
{
    // Only direct entries of the folder are found, so a name with "/" gives nothing; an empty
    // name, such as a title missing from the index, also gives nothing.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const QFileInfo exact(dir.filePath(name));
    // The filters decide what counts as a hit: with QDir::Dirs only a folder, otherwise only a
    // file, so a folder named like a page is never returned as that page.
    if (exact.exists() && ((filters & QDir::Dirs) ? exact.isDir() : exact.isFile()))
        return exact.absoluteFilePath();
    for (const QString &entry : dir.entryList(filters | QDir::NoDotAndDotDot)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.absoluteFilePath(entry);
    }
    return {};
}

QString programFolder()
{
    const QString configured = appConfig().ProgramFolder;
    return configured.isEmpty() ? QCoreApplication::applicationDirPath() : configured;
}

QString defaultHelpFolder()
{
    const QString program = programFolder();
    const QString installed = findEntry(QDir(program), QStringLiteral("help"), QDir::Dirs);
    if (!installed.isEmpty())
        return installed;
    // A program run from a build folder inside the source tree uses the tree's pages.
    QDir dir(program);
    // cdUp fails at the root and ends the climb early; a candidate counts only when it holds the
    // start page.
    for (int level = 0; level < 5 && dir.cdUp(); ++level) {
        const QString candidate = dir.filePath(QStringLiteral("data/help"));
        if (QFileInfo::exists(QDir(candidate).filePath(kStartPage)))
            return QDir(candidate).absolutePath();
    }
    // When nothing is found this returns program/help even if it does not exist; HelpPageFile then
    // finds no start page and returns empty.
    return QDir(program).filePath(QStringLiteral("help"));
}

// The file named for a page title in index.txt; lines are "title=file", "#" starts a comment.
QString indexEntry(const QDir &dir, const QString &pageName)
{
    QFile file(findEntry(dir, kIndexFile, QDir::Files));
    // Without an index file findEntry gives an empty name, and this check returns no entry.
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QString caseless;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips comments, lines without "=", and lines whose title before "=" is empty (eq == 0).
        if (line.startsWith(QLatin1Char('#')) || eq <= 0)
            continue;
        const QString title = line.left(eq).trimmed();
        const QString page = line.mid(eq + 1).trimmed();
        // An exact title wins at once; the first match that ignores case is kept only as a
        // fallback. With "dodawanie=a.html" followed by "Dodawanie=b.html", the page "Dodawanie"
        // gets b.html.
        if (title == pageName)
            return page;
        if (caseless.isEmpty() && title.compare(pageName, Qt::CaseInsensitive) == 0)
            caseless = page;
    }
    return caseless;
}

} // namespace

void SetHelpFile(const QString &path)
{
    helpFolderSetting() = path;
}

QString HelpFolder()
{
    const QString &set = helpFolderSetting();
    return set.isEmpty() ? defaultHelpFolder() : set;
}

QString HelpPageName(const QString &topic, bool stripNumber)
{
    QString name = topic;
    name.replace(QLatin1Char('"'), QLatin1Char(' '));
    name.replace(QLatin1Char('/'), QLatin1Char(' '));
    if (stripNumber) {
        qsizetype i = 0;
        // Drops leading dots, digits and blanks: "3.3 Dodawanie" becomes "Dodawanie". A topic made
        // only of these becomes empty and leads to the start page.
        while (i < name.size()
               && (name.at(i) == QLatin1Char('.') || name.at(i).isDigit() || name.at(i) == QLatin1Char(' ')))
            ++i;
        name.remove(0, i);
    }
    return name;
}

QString HelpPageFile(const QString &topic, bool stripNumber)
{
    const QDir dir(HelpFolder());
    const QString start = findEntry(dir, kStartPage, QDir::Files);
    // Without a start page no help counts as installed, even when a page for the topic exists.
    if (start.isEmpty())
        return {};

    const QString name = HelpPageName(topic, stripNumber);
    if (name.isEmpty())
        return start;
    const QString listed = findEntry(dir, indexEntry(dir, name), QDir::Files);
    if (!listed.isEmpty())
        return listed;
    const QString named = findEntry(dir, name + QStringLiteral(".html"), QDir::Files);
    return named.isEmpty() ? start : named;
}

} // namespace pellar
