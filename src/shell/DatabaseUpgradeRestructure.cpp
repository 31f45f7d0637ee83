/*
 * Adds columns to an existing table at chosen places in its column order while keeping its rows,
 * and reads the column lists of tables and indexes. addTableColumns checks the names first. On
 * SQLite, when every new column goes last, it appends them with ALTER TABLE ADD COLUMN; otherwise
 * it hands the work to a backend path, and both paths use finalOrder to work out the places. The
 * SQLite path reads the table's CREATE text, splits it into column and constraint items and
 * rebuilds the table under a savepoint. The Firebird path adds each column, then moves it, and
 * drops what it added when a statement fails.
 */
#include "shell/DatabaseUpgradeRestructure.h"

#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace pellar {

namespace {

// %1 is the table name; each failure raised through fail carries this text as its message and the
// driver's or our own reason as its detail.
const QString kRestructureFailed = QStringLiteral("Nie można zmienić struktury tabeli %1.");

[[noreturn]] void fail(const QString &table, const QString &why)
{
    throw DatabaseError(kRestructureFailed.arg(table), why);
}

// The items between the outer parentheses of a CREATE TABLE text, split at top-level commas.
QStringList tableItems(const QString &createSql)
{
    // The first '(' and the last ')' bound the item list, so parentheses inside types or
    // constraints stay inside it; a text without them gives no items.
    const qsizetype open = createSql.indexOf(QLatin1Char('('));
    const qsizetype close = createSql.lastIndexOf(QLatin1Char(')'));
    QStringList items;
    if (open < 0 || close <= open)
        return items;
    // depth counts nested parentheses so the comma in NUMERIC(18,2) does not split an item; inside
    // quotes nothing counts until the same quote character closes. Example: "A INTEGER, B
    // NUMERIC(18,2), PRIMARY KEY (A)" gives three items.
    int depth = 0;
    QChar quote;
    QString current;
    for (qsizetype i = open + 1; i < close; ++i) {
        const QChar c = createSql.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            items << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // The last item has no comma after it, so it is added here; a blank remainder adds nothing.
    if (!current.trimmed().isEmpty())
        items << current.trimmed();
    return items;
}

bool isTableConstraint(const QString &item)
{
    // A leading keyword marks a table constraint; \b keeps a column named UNIQUEID a column,
    // because the match must end at a word boundary.
    static const QRegularExpression re(QStringLiteral("^(PRIMARY|UNIQUE|CHECK|FOREIGN|CONSTRAINT)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(item).hasMatch();
}

QString itemName(const QString &item)
{
    // The name is the first whitespace-separated word; a name starting with a quote or bracket
    // loses its first and last character, so "Kod" gives Kod.
    QString name = item.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
    if (name.size() >= 2 && (name.front() == QLatin1Char('"') || name.front() == QLatin1Char('`') ||
                             name.front() == QLatin1Char('[')))
        name = name.mid(1, name.size() - 2);
    return name;
}

// Runs a one-parameter query and returns the first column of the first row, or an invalid QVariant
// when there is no row; the bound value stands in the thrown message as the table name.
QVariant scalar(const QSqlDatabase &db, const QString &sql, const QVariant &bound)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DatabaseError(kRestructureFailed.arg(bound.toString()), q.lastError().text());
    q.addBindValue(bound);
    if (!q.exec())
        throw DatabaseError(kRestructureFailed.arg(bound.toString()), q.lastError().text());
    return q.next() ? q.value(0) : QVariant();
}

// Where each new column lands: places of the final order; the existing ones fill the rest in order.
// A column whose place lies past the end comes after all the others, in the order given.
QStringList finalOrder(const QStringList &existing, const QList<NewColumn> &columns,
                       QHash<QString, int> *newPositions)
{
    const int n = int(existing.size() + columns.size());
    QList<QString> places(n);
    QStringList last;
    for (const NewColumn &c : columns) {
        // A place past the final count goes to the end list; addTableColumns turns 0 into 1<<20,
        // so those columns land here in the order given.
        if (c.position > n) {
            last << c.name.toUpper();
            continue;
        }
        // A taken place moves the column to the next free slot, and with none left after it the
        // column goes last; two columns both at place 1 end up first and second.
        int index = std::max(c.position, 1) - 1;
        while (index < n && !places[index].isEmpty())
            ++index;
        if (index >= n) {
            last << c.name.toUpper();
            continue;
        }
        places[index] = c.name.toUpper();
    }
    // Free slots always equal the existing columns plus the end list, so the earlier free slots
    // take existing columns in order and the end list fills the tail. Example: existing A,B,C, X
    // at 2, Y at 1<<20: X takes slot 2, A,B,C fill 1,3,4, Y fills 5, giving A,X,B,C,Y with X=2 and
    // Y=5.
    int freeSlots = int(std::count(places.begin(), places.end(), QString()));
    int nextExisting = 0;
    int nextLast = 0;
    for (QString &place : places) {
        if (!place.isEmpty())
            continue;
        if (freeSlots-- > last.size())
            place = existing.at(nextExisting++);
        else
            place = last.at(nextLast++);
    }
    // Only new names get a 1-based position; the returned order holds all names in upper case.
    for (int i = 0; i < n; ++i) {
        if (existing.indexOf(places.at(i)) < 0)
            newPositions->insert(places.at(i), i + 1);
    }
    return places;
}

void addOnSqlite(const QSqlDatabase &db, const QString &table, const QList<NewColumn> &columns)
{
    // The CREATE text supplies the kept column definitions word for word; an empty result means
    // there is no such table.
    const QString createSql =
        scalar(
            db,
            QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
            table)
            .toString();
    if (createSql.isEmpty())
        fail(table, QStringLiteral("no such table"));

    QStringList columnItems;
    QStringList constraints;
    QStringList existing;
    for (const QString &item : tableItems(createSql)) {
        // Constraints are kept apart and written after all columns, as CREATE TABLE needs table
        // constraints after the column definitions.
        if (isTableConstraint(item)) {
            constraints << item;
        } else {
            columnItems << item;
            existing << itemName(item).toUpper();
        }
    }
    // Checked before anything is written, so a duplicate column changes nothing.
    for (const NewColumn &c : columns) {
        if (existing.contains(c.name.toUpper()))
            fail(table, QStringLiteral("column %1 exists").arg(c.name));
    }

    // Index texts are saved now because dropping the table drops its indexes; indexes with no text
    // are the automatic ones that the constraints recreate.
    QStringList indexSql;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? COLLATE NOCASE "
            "AND sql IS NOT NULL"));
        q.addBindValue(table);
        if (!q.exec())
            fail(table, q.lastError().text());
        while (q.next())
            indexSql << q.value(0).toString();
    }
    // sqlite_sequence exists only once some table uses AUTOINCREMENT, so its presence is checked
    // before the table's counter is read.
    const bool hasSequence = scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?"),
                                    QStringLiteral("sqlite_sequence"))
                                 .toInt() > 0;
    const QVariant sequence =
        hasSequence
            ? scalar(db, QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"),
                     table)
            : QVariant();

    QHash<QString, int> newPositions;
    const QStringList order = finalOrder(existing, columns, &newPositions);
    QStringList definitions;
    // Existing columns keep their original definition text; a new one is written as its name and
    // type, and because the copy lists only existing columns, it takes its default or NULL in
    // every copied row.
    for (const QString &name : order) {
        const qsizetype i = existing.indexOf(name);
        if (i >= 0) {
            definitions << columnItems.at(i);
        } else {
            for (const NewColumn &c : columns) {
                if (c.name.toUpper() == name)
                    definitions << c.name + QLatin1Char(' ') + c.type;
            }
        }
    }
    definitions << constraints;

    // The rebuild goes through a work table named after the table with _RESTR: create it in the
    // new order, copy the existing columns by name, drop the original, rename the work table, then
    // recreate the saved indexes. A work table left from an earlier attempt is dropped first.
    const QString work = table + QStringLiteral("_RESTR");
    const QString kept = existing.join(QStringLiteral(", "));
    QStringList steps;
    steps << QStringLiteral("DROP TABLE IF EXISTS %1").arg(work)
          << QStringLiteral("CREATE TABLE %1 (\n    %2\n)")
                 .arg(work, definitions.join(QStringLiteral(",\n    ")))
          << QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(work, kept, table)
          << QStringLiteral("DROP TABLE %1").arg(table)
          << QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(work, table);
    steps << indexSql;
    // The key goes on counting where it was, also past rows deleted before.
    if (sequence.isValid() && !sequence.isNull())
        steps << QStringLiteral("DELETE FROM sqlite_sequence WHERE name = '%1'").arg(table)
              << QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('%1', %2)")
                     .arg(table)
                     .arg(sequence.toLongLong());

    // A savepoint keeps the rebuild whole inside or outside a surrounding transaction.
    execSql(db, QStringLiteral("SAVEPOINT restructure"));
    // A failing statement rolls back to the savepoint and releases it, so the table, its indexes
    // and its counter are as before and any outer transaction stays open; the driver's text goes
    // into the thrown error.
    try {
        for (const QString &sql : std::as_const(steps))
            execSql(db, sql);
    } catch (const DatabaseError &e) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK TO restructure"));
        QSqlQuery(db).exec(QStringLiteral("RELEASE restructure"));
        fail(table, e.driverText());
    }
    execSql(db, QStringLiteral("RELEASE restructure"));
}

void addOnFirebird(const QSqlDatabase &db, const QString &table, const QList<NewColumn> &columns,
                   QStringList *undo)
{
    // Firebird alters the table in place, so no CREATE text is read; the column list alone gives
    // the existing order.
    const QStringList existing = tableColumns(db, table);
    if (existing.isEmpty())
        fail(table, QStringLiteral("no such table"));
    for (const NewColumn &c : columns) {
        if (existing.contains(c.name.toUpper()))
            fail(table, QStringLiteral("column %1 exists").arg(c.name));
    }
    QHash<QString, int> newPositions;
    // Only the positions are needed here; the returned order is not used.
    finalOrder(existing, columns, &newPositions);

    QStringList added;
    try {
        for (const NewColumn &c : columns) {
            execSql(db, QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(table, c.name, c.type));
            added << c.name;
            // Each undo statement goes in front, so running the list in order drops the latest
            // addition first.
            if (undo)
                undo->prepend(QStringLiteral("ALTER TABLE %1 DROP %2").arg(table, c.name));
        }
        // Moves run in ascending final position: a later move to a higher place shifts only
        // columns behind it, so earlier placements hold. Example: A,B,C,X,Y with X=2 and Y=5
        // becomes A,X,B,C,Y after the first move, and Y is already at 5.
        QList<NewColumn> byPosition = columns;
        std::sort(byPosition.begin(), byPosition.end(), [&](const NewColumn &a, const NewColumn &b) {
            return newPositions.value(a.name.toUpper()) < newPositions.value(b.name.toUpper());
        });
        for (const NewColumn &c : byPosition)
            execSql(db, QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 POSITION %3")
                            .arg(table, c.name)
                            .arg(newPositions.value(c.name.toUpper())));
    } catch (const DatabaseError &e) {
        // Nothing half-done stays: the columns added so far go again.
        for (const QString &name : std::as_const(added)) {
            // Each drop is tried without checking its result, and its undo entry is removed, so
            // the undo list no longer names these columns.
            QSqlQuery(db).exec(QStringLiteral("ALTER TABLE %1 DROP %2").arg(table, name));
            if (undo)
                undo->removeAll(QStringLiteral("ALTER TABLE %1 DROP %2").arg(table, name));
        }
        fail(table, e.driverText());
    }
}

} // namespace

QStringList tableColumns(const QSqlDatabase &db, const QString &table)
{
    QStringList names;
    // A name that fails isIdentifier gives an empty list, and so does a failing query, so callers
    // read either case as a missing table.
    if (!isIdentifier(table))
        return names;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (backend(db) == Backend::Sqlite) {
        if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
            return names;
        while (q.next())
            names << q.value(1).toString().toUpper();
    } else {
        // Firebird keeps unquoted names in upper case and pads them, hence the upper-cased
        // parameter and TRIM.
        q.prepare(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                 "WHERE RDB$RELATION_NAME = ? ORDER BY RDB$FIELD_POSITION"));
        q.addBindValue(table.toUpper());
        if (!q.exec())
            return names;
        while (q.next())
            names << q.value(0).toString().trimmed().toUpper();
    }
    return names;
}

QStringList indexColumns(const QSqlDatabase &db, const QString &index)
{
    QStringList names;
    if (!isIdentifier(index))
        return names;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (backend(db) == Backend::Sqlite) {
        // Column 2 of index_info holds the column name.
        if (!q.exec(QStringLiteral("PRAGMA index_info(%1)").arg(index)))
            return names;
        while (q.next())
            names << q.value(2).toString().toUpper();
    } else {
        q.prepare(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$INDEX_SEGMENTS "
                                 "WHERE RDB$INDEX_NAME = ? ORDER BY RDB$FIELD_POSITION"));
        q.addBindValue(index.toUpper());
        if (!q.exec())
            return names;
        while (q.next())
            names << q.value(0).toString().trimmed().toUpper();
    }
    return names;
}

void addTableColumns(const QSqlDatabase &db, const QString &table, QList<NewColumn> columns,
                     QStringList *undo)
{
    // Table and column names go straight into SQL text, so each must pass isIdentifier before
    // anything runs; after that, an empty column list does nothing.
    if (!isIdentifier(table))
        fail(table, QStringLiteral("bad table name"));
    for (const NewColumn &c : columns) {
        if (!isIdentifier(c.name))
            fail(table, QStringLiteral("bad column name"));
    }
    if (columns.isEmpty())
        return;
    // When every column goes last, SQLite can append them without a rebuild; the savepoint makes
    // the set of additions all or nothing.
    const bool appendOnly =
        std::all_of(columns.begin(), columns.end(), [](const NewColumn &c) { return c.position <= 0; });
    if (appendOnly && backend(db) == Backend::Sqlite) {
        // Columns at the end need no rebuild.
        const QStringList existing = tableColumns(db, table);
        if (existing.isEmpty())
            fail(table, QStringLiteral("no such table"));
        execSql(db, QStringLiteral("SAVEPOINT restructure"));
        try {
            for (const NewColumn &c : columns)
                execSql(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(table, c.name, c.type));
        } catch (const DatabaseError &e) {
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK TO restructure"));
            QSqlQuery(db).exec(QStringLiteral("RELEASE restructure"));
            fail(table, e.driverText());
        }
        execSql(db, QStringLiteral("RELEASE restructure"));
        return;
    }
    for (NewColumn &c : columns) {
        // A place of 0 or less becomes 1<<20, which is past any table's end, so finalOrder puts
        // the column last, in the order given.
        if (c.position <= 0)
            c.position = 1 << 20;
    }
    if (backend(db) == Backend::Sqlite)
        addOnSqlite(db, table, columns);
    else
        addOnFirebird(db, table, columns, undo);
}

} // namespace pellar
