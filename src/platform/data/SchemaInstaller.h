#pragma once

#include "platform/data/Database.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

namespace pellar {

class ProgressSink;

// Creates the schema in an empty database and loads the rows an installation ships.
// Schema text: statements ending with ";" at a line end, "--" comment lines, and the placeholders
// @ID@, @MEMO@ and @BLOB@ for the types that differ between the back ends.
// Seed files: <TABLE>.csv, UTF-8, ";" separated, header line of column names, an empty field is NULL
// (a quoted "" is an empty text), dates yyyy-mm-dd, fields may be quoted with "" inside.
// Throws DatabaseError.
class SchemaInstaller
{
public:
    explicit SchemaInstaller(const QSqlDatabase &db, ProgressSink *progress = nullptr);

    // The schema file and the seed folder of a data folder (data/schema/pellar.sql, data/seed).
    static QString schemaFile(const QString &dataDir);
    static QString seedDir(const QString &dataDir);
    // The seed file of a table in a data folder (data/seed/<TABLE>.csv).
    static QString seedFile(const QString &dataDir, const QString &table);
    // The records of a seed file, the header first, as parseCsv gives them.
    static QList<QVariantList> readSeedFile(const QString &csvFilePath);

    // The statements of a schema text, placeholders replaced for the back end.
    static QStringList statements(const QString &schemaText, Backend backend);
    // One CSV text split into records of fields; an unquoted empty field is a null QVariant.
    static QList<QVariantList> parseCsv(const QString &text);

    // Schema and then every seed file (in name order).
    void install(const QString &dataDir);
    void installSchema(const QString &schemaFilePath);
    void runSchema(const QString &schemaText);
    void loadSeeds(const QString &seedDirPath);
    // Loads one file into the table named by its base name, in one transaction; returns the row count.
    // Errors name the data row (1 = the first row after the header).
    int loadSeedFile(const QString &csvFilePath);
    int loadSeedText(const QString &table, const QString &csvText);

    // True when the database holds no tables of ours.
    static bool isEmpty(const QSqlDatabase &db);

private:
    void restartIdentity(const QString &table, const QStringList &columns);

    QSqlDatabase m_db;
    Backend m_backend;
    ProgressSink *m_progress;
};

} // namespace pellar
