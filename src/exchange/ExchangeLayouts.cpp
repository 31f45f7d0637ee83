/*
 * Builds the layouts of the exchange files from the SQL schema file. readSchema parses its CREATE
 * TABLE statements into column names and upper-cased types, dbfColumn maps each column to a dBASE
 * field, and buildLayouts makes one layout per content code from the fixed list in layoutEntries.
 * The layouts are built on the first exchangeLayout call and cached under one mutex;
 * setExchangeSchemaFile changes the source and drops the cache so the next call rebuilds. A
 * missing file, table or column, or an unsupported type, throws std::runtime_error out of
 * exchangeLayout.
 */
#include "exchange/ExchangeLayouts.h"

#include "platform/data/SchemaInstaller.h"
#include "shell/AppConfig.h"
#include "shell/dmMainZq.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <stdexcept>

namespace pellar {

namespace {

struct SchemaColumn
{
    QString name;
    QString type; // upper-cased declaration, e.g. "VARCHAR(9)"
};

// Empty means the file is looked up in the installation's data folder; it is set and read only
// under g_mutex.
QString g_schemaFile;

QHash<QString, QList<SchemaColumn>> readSchema()
{
    QString path = g_schemaFile;
    if (path.isEmpty()) {
        const QString dir = findInstallationDataDir(appConfig());
        if (!dir.isEmpty())
            path = SchemaInstaller::schemaFile(dir);
    }
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            "Brak pliku opisu bazy danych (data/schema/pellar.sql) potrzebnego do eksportu.");
    const QString text = QString::fromUtf8(file.readAll());
    QHash<QString, QList<SchemaColumn>> tables;
    // The body is matched lazily up to a newline followed by ");", so a table's closing bracket
    // must stand on its own line. Table names are upper-cased as hash keys.
    static const QRegularExpression create(QStringLiteral("CREATE TABLE (\\w+) \\((.*?)\\n\\);"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression column(
        QStringLiteral("^\\s*(\\w+)\\s+([A-Z@][A-Z@ ]*(?:\\(\\d+(?:,\\d+)?\\))?)"));
    for (auto it = create.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        QList<SchemaColumn> columns;
        for (const QString &line : m.captured(2).split(QLatin1Char('\n'))) {
            const auto c = column.match(line);
            // Lines that do not look like a column are skipped, and a constraint line starting
            // with PRIMARY is skipped too.
            if (!c.hasMatch() || c.captured(1) == QLatin1String("PRIMARY"))
                continue;
            columns.append({c.captured(1), c.captured(2).trimmed().toUpper()});
        }
        tables.insert(m.captured(1).toUpper(), columns);
    }
    return tables;
}

ExchangeColumn dbfColumn(const SchemaColumn &c, const QString &table)
{
    ExchangeColumn out;
    out.source = c.name;
    // dBASE field names hold ten characters, so "DATA_ZATWIERDZ" becomes "DATA_ZATWI"; the full
    // name stays in source.
    out.name = c.name.left(10).toUpper();
    static const QRegularExpression sized(QStringLiteral("^([\\w@]+)(?:\\((\\d+)(?:,(\\d+))?\\))?"));
    const auto m = sized.match(c.type);
    const QString base = m.captured(1);
    // This one column is written as logical whatever its declared type, and is tested before the
    // type mapping.
    if (table == QLatin1String("ZQBILPOZ") && c.name == QLatin1String("MAP")) {
        out.type = 'L';
        out.length = 1;
    } else if (base == QLatin1String("VARCHAR") || base == QLatin1String("CHAR")) {
        out.type = 'C';
        out.length = m.captured(2).toInt();
    } else if (base == QLatin1String("INTEGER") || base == QLatin1String("@ID@")) {
        out.type = 'N';
        out.length = 11;
    } else if (base == QLatin1String("SMALLINT")) {
        out.type = 'N';
        out.length = 6;
    } else if (base == QLatin1String("NUMERIC") || base == QLatin1String("DECIMAL")) {
        out.type = 'N';
        out.decimals = m.captured(3).toInt();
        // NUMERIC(15,2) gives length 17 with 2 decimals.
        out.length = m.captured(2).toInt() + 2; // sign and point
    } else if (base == QLatin1String("DOUBLE")) {
        out.type = 'N';
        out.length = 20;
        out.decimals = 6;
    } else if (base == QLatin1String("DATE") || base == QLatin1String("TIMESTAMP")) {
        out.type = 'D';
        out.length = 8;
    } else if (base == QLatin1String("@MEMO@")) {
        out.type = 'M';
        out.length = 10;
    } else {
        throw std::runtime_error("Nieobsługiwany typ kolumny w opisie bazy danych.");
    }
    return out;
}

// Columns of the check at the write of two workstations: they stay in the database, so the
// exchange files keep the shape the other programs read.
bool staysAtTheWorkstation(const QString &table, const QString &column)
{
    if (table != QLatin1String("ZQSPRAWPLAN") && table != QLatin1String("ZQBILPOZ"))
        return false;
    // The table name arrives upper-cased, while the column names are compared without regard to
    // case.
    return column.compare(QLatin1String("TSTAMP"), Qt::CaseInsensitive) == 0 ||
           column.compare(QLatin1String("OPERATOR"), Qt::CaseInsensitive) == 0;
}

struct LayoutSpec
{
    const char *content;
    const char *table;
    bool reportRows;
    // Report rows: the kind's own columns after UWAGI; empty takes them all.
    QStringList own;
};

QList<LayoutSpec> layoutEntries()
{
    // One list serves the RB30, RB31 and RB33 layouts.
    const QStringList rb3 = {"RODZ", "DZIAL", "ROZDZIAL", "KOD", "PAR+PAR4", "R1", "R4", "R5"};
    return {
        {"D",
         "ZqD2",
         true,
         {"DZIAL", "ROZDZIAL", "STATUS", "PAR+PAR4", "R1", "R2", "R3", "R4", "R9", "R10", "R5", "R6", "R7",
          "R8"}},
        {"W",
         "ZqW2",
         true,
         {"DZIAL", "ROZDZIAL", "STATUS", "PAR+PAR4", "R1", "R10", "R4", "R11", "R12", "R9"}},
        {"F", "ZqF2", true, {}},
        {"Z", "ZqZ2", true, {}},
        {"K", "ZqZ2KZ", true, {}},
        {"A", "ZqZ2PW", true, {}},
        {"N", "ZqN2", true, {}},
        {"P", "ZqP2", true, {}},
        {"U", "ZqU2", true, {}},
        {"B", "ZqRB30", true, rb3},
        {"G", "ZqRB31", true, rb3},
        {"S", "ZqRB32", true, {"RODZ", "DZIAL", "ROZDZIAL", "KOD", "PAR+PAR4", "R1", "R4"}},
        {"C", "ZqRB33", true, rb3},
        {"E",
         "ZqRB50",
         true,
         {"CZESC", "SYMBOL", "KODN", "KOD", "DZIAL", "ROZDZIAL", "STATUS", "PAR+PAR4", "KW1", "KW2"}},
        {"L",
         "ZqRBZZ",
         true,
         {"CZESC", "DZIAL", "ROZDZIAL", "STATUS", "PAR+PAR4", "R1", "R2", "R4", "R11", "R12", "R10", "R5",
          "R6"}},
        {"O", "ZqBILJ", true, {}},
        {"PRBN", "ZqPRBN", true, {}},
        {"PRBZE", "ZqPRBZE", true, {}},
        {"PRBZF", "ZqPRBZF", true, {}},
        {"PRBZK", "ZqPRBZK", true, {}},
        {"PRBZP", "ZqPRBZP", true, {}},
        {"T", "ZqUWAGI", true, {}},
        {"M", "ZqBILPOZ", false, {}},
        {"X", "ZqSPRAWOZD", false, {}},
        {"Q", "ZqSPRAWPLAN", false, {}},
        {"J", "ZqOBS", false, {}},
        {"I", "ZqDOP", false, {}},
        {"Y", "ZqBLEDY", false, {}},
        {"CONF", "CONF", false, {}},
    };
}

QHash<QString, ExchangeLayout> buildLayouts()
{
    const auto schema = readSchema();
    QHash<QString, ExchangeLayout> layouts;
    for (const LayoutSpec &entry : layoutEntries()) {
        const QString table = QString::fromLatin1(entry.table).toUpper();
        const auto it = schema.constFind(table);
        if (it == schema.constEnd())
            throw std::runtime_error("W opisie bazy danych brak tabeli potrzebnej do eksportu.");
        const QList<SchemaColumn> &columns = *it;
        // Case-insensitive lookup that throws when the column is absent; the reference it returns
        // points into the schema's list for this table.
        auto find = [&](const QString &name) -> const SchemaColumn & {
            for (const SchemaColumn &c : columns)
                if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                    return c;
            throw std::runtime_error("W opisie bazy danych brak kolumny potrzebnej do eksportu.");
        };
        ExchangeLayout layout;
        layout.content = QString::fromLatin1(entry.content);
        layout.sourceTable = QString::fromLatin1(entry.table);
        layout.reportRows = entry.reportRows;
        // Layouts that are not report rows take every schema column in schema order, apart from
        // the workstation columns.
        if (!entry.reportRows) {
            for (const SchemaColumn &c : columns)
                if (!staysAtTheWorkstation(table, c.name))
                    layout.columns.append(dbfColumn(c, table));
        } else {
            // A report-row layout is ID_Zq, then the columns from REGON up to and including UWAGI,
            // then the kind's own columns; from is the index of the last column named exactly
            // REGON.
            layout.columns.append(dbfColumn(find(QStringLiteral("ID_Zq")), table));
            int from = -1;
            for (int i = 0; i < columns.size(); ++i)
                if (columns[i].name == QLatin1String("REGON"))
                    from = i;
            if (from < 0)
                throw std::runtime_error("W opisie bazy danych brak kolumny potrzebnej do eksportu.");
            // If no UWAGI is met, or the content is "T", the loop below already takes every column
            // from REGON to the end, and afterRemarks left at the size keeps the next loop from
            // adding any again.
            int afterRemarks = columns.size();
            for (int i = from; i < columns.size(); ++i) {
                // The remarks table has no DAT_SKW/UWAGI pair: all its columns travel.
                if (columns[i].name == QLatin1String("UWAGI") && layout.content != QLatin1String("T")) {
                    layout.columns.append(dbfColumn(columns[i], table));
                    afterRemarks = i + 1;
                    break;
                }
                layout.columns.append(dbfColumn(columns[i], table));
            }
            if (entry.own.isEmpty()) {
                for (int i = afterRemarks; i < columns.size(); ++i)
                    layout.columns.append(dbfColumn(columns[i], table));
            } else {
                for (const QString &name : entry.own) {
                    if (name == QLatin1String("PAR+PAR4")) {
                        // As wide as the two source columns: a sum row keeps its control number
                        // (five digits and more) in PAR, and a four-character column would cut it.
                        const int width = dbfColumn(find(QStringLiteral("PAR")), table).length +
                                          dbfColumn(find(QStringLiteral("PAR4")), table).length;
                        // One character column stands for both source columns; if PAR and PAR4
                        // were VARCHAR(4) each, it would be 8 wide.
                        ExchangeColumn par{QStringLiteral("PAR"), name, 'C', width, 0};
                        layout.columns.append(par);
                    } else {
                        layout.columns.append(dbfColumn(find(name), table));
                    }
                }
            }
        }
        layouts.insert(layout.content, layout);
    }
    return layouts;
}

QMutex g_mutex;
// Null until the first exchangeLayout call and again after setExchangeSchemaFile.
std::unique_ptr<QHash<QString, ExchangeLayout>> g_layouts;

} // namespace

bool ExchangeLayout::hasMemo() const
{
    for (const ExchangeColumn &c : columns)
        if (c.type == 'M')
            return true;
    return false;
}

void setExchangeSchemaFile(const QString &path)
{
    QMutexLocker lock(&g_mutex);
    g_schemaFile = path;
    g_layouts.reset();
}

const ExchangeLayout &exchangeLayout(const QString &content)
{
    QMutexLocker lock(&g_mutex);
    // The build runs under the lock, so concurrent first calls build once; if buildLayouts throws,
    // the cache stays null and the next call tries again.
    if (!g_layouts)
        g_layouts = std::make_unique<QHash<QString, ExchangeLayout>>(buildLayouts());
    const auto it = g_layouts->constFind(content);
    if (it == g_layouts->constEnd())
        throw std::runtime_error("Nieznany rodzaj pliku wymiany.");
    // The returned reference points into the cached hash and stays valid until
    // setExchangeSchemaFile drops the cache.
    return *it;
}

} // namespace pellar
