// Control data of a control-data file into ZqKONTR. The file's columns are read by name (the
// period code travels as KWARTAL); everything runs in one transaction of the main database.

#include "exchange/ExchangeLayouts.h"
#include "exchange/dmUnArchZq.h"
#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "platform/exchange/DbfReader.h"

#include <QFileInfo>
#include <QSet>

namespace pellar {

namespace {

// ZqKONTR's columns filled from the file: name in the table, name in the file, type and width.
const QList<std::pair<QString, ExchangeColumn>> &controlColumns()
{
    // Built once on first use; the order here is also the order of the insert's columns.
    static const QList<std::pair<QString, ExchangeColumn>> columns = [] {
        QList<std::pair<QString, ExchangeColumn>> list;
        // The file column defaults to the table column's name; only OKRES is read from another
        // file column, KWARTAL.
        auto text = [&](const char *name, int width, const char *file = nullptr) {
            list.append({QLatin1String(name), {QLatin1String(file ? file : name), QLatin1String(name), 'C', width, 0}});
        };
        // Numbers use width 20. The four amounts keep 2 decimals and ID_Zq none.
        auto number = [&](const char *name, int decimals) {
            list.append({QLatin1String(name), {QLatin1String(name), QLatin1String(name), 'N', 20, decimals}});
        };
        text("WK", 2);
        text("PK", 2);
        text("GK", 2);
        text("GT", 1);
        text("PT", 1);
        number("ID_Zq", 0);
        text("ROK", 2);
        text("OKRES", 1, "KWARTAL");
        text("REGON", 9);
        text("REGON_2", 5);
        text("DZIAL", 3);
        text("ROZDZIAL", 5);
        text("PAR", 7);
        text("TYPSPR", 4);
        for (const char *amount : {"KWOTA1", "KWOTA2", "KWOTA3", "KWOTA4"})
            number(amount, 2);
        text("ZRODLO", 20);
        return list;
    }();
    return columns;
}

} // namespace

// Reads the whole file and gathers every row's values before the transaction starts. Each row
// whose unit codes, year and period match a unit in ZqOBS then replaces that unit's earlier
// control data and is inserted with OKRES2 0. Rows of units not found are skipped silently. Any
// error is shown once and returns false without a commit.
bool TdtmUnArchZq::ImportControlData(const QString &filePath)
{
    DbfReader reader;
    QList<DbfRecord> records;
    const QString file = QFileInfo(filePath).fileName();
    try {
        if (!reader.open(filePath) || !reader.readAll(records))
            throw ImportError(reader.errorString());
        // Every value checked before anything is written.
        QList<QHash<QString, QVariant>> rows;
        for (const DbfRecord &r : records) {
            QHash<QString, QVariant> row;
            for (const auto &[column, c] : controlColumns()) {
                const int at = reader.fieldIndex(c.name);
                // A column the file lacks gives null for every row.
                QVariant v = at < 0 ? QVariant() : r.values.value(at);
                // A decimal read into a text column is kept as its text.
                if (v.userType() == qMetaTypeId<DbfDecimal>() && c.type == 'C')
                    v = v.value<DbfDecimal>().toString();
                row.insert(column, v);
            }
            rows << row;
        }
        // The transaction opens only after the file is read; an error thrown inside it leaves it
        // uncommitted.
        Transaction t(m_main);
        SqlQuery served(m_main, QStringLiteral("SELECT ID_Wom FROM ZqOBS WHERE ROK= :ROK AND OKRES= :OKRES AND WK= :WK "
                                               "AND PK= :PK AND GK= :GK AND GT= :GT AND PT= :PT"));
        SqlQuery clear(m_main, QStringLiteral("DELETE FROM ZqKONTR WHERE ID_Wom= :ID_Wom AND ZRODLO= :ZRODLO AND ROK= "
                                              ":ROK AND OKRES= :OKRES"));
        // OKRES2 is always written as 0, as a literal rather than a parameter.
        QStringList names = {QStringLiteral("ID_Wom"), QStringLiteral("OKRES2")};
        QStringList params = {QStringLiteral(":ID_Wom"), QStringLiteral("0")};
        for (const auto &[column, c] : controlColumns()) {
            names << column;
            params << QLatin1Char(':') + column;
        }
        SqlQuery insert(m_main, QStringLiteral("INSERT INTO ZqKONTR (%1) VALUES (%2)")
                                    .arg(names.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
        // These keys pick the unit in ZqOBS and group the file's rows when earlier data are
        // cleared.
        const QStringList keys = {"WK", "PK", "GK", "GT", "PT", "ROK", "OKRES"};
        int previousWom = 0;
        for (const QHash<QString, QVariant> &raw : rows) {
            QHash<QString, QVariant> row;
            for (const auto &[column, c] : controlColumns()) {
                // checked against the column it goes into
                const QVariant v = raw.value(column);
                if (v.isNull()) {
                    row.insert(column, QVariant());
                } else if (c.type == 'C') {
                    const QString text = v.toString();
                    // Example: REGON has width 9, so a 10-character value stops the whole import;
                    // the message shows at most its first 40 characters.
                    if (text.size() > c.length)
                        throw ImportError(QStringLiteral("Plik %1: wartość \"%2\" dłuższa niż %3 znaków w kolumnie %4.")
                                              .arg(file, text.left(40))
                                              .arg(c.length)
                                              .arg(c.name));
                    row.insert(column, text);
                } else {
                    // A value that is neither read as a decimal nor parseable, or that cannot be
                    // given at the column's scale, stops the import. Example: "12.34" in KWOTA1
                    // gives 1234 units at scale 2, stored as Money of 1234 grosze; ID_Zq takes its
                    // units at scale 0 as a plain integer.
                    const auto d = v.userType() == qMetaTypeId<DbfDecimal>() ? std::optional(v.value<DbfDecimal>())
                                                                             : DbfDecimal::parse(v.toString());
                    const auto units = d ? d->unitsAtScale(c.decimals) : std::nullopt;
                    if (!units)
                        throw ImportError(QStringLiteral("Plik %1: niepoprawna liczba w kolumnie %2.").arg(file, c.name));
                    row.insert(column, c.decimals == 2 ? QVariant::fromValue(Money::fromGrosze(*units)) : QVariant(*units));
                }
            }
            for (const QString &k : keys)
                served.setParam(k, row.value(k));
            served.exec();
            if (!served.next())
                continue; // not a unit served here
            const int wom = served.integer(QStringLiteral("ID_Wom"));
            // Clearing runs only when the matched unit differs from the previous matched row's.
            if (wom != previousWom) {
                QSet<QString> sources;
                // Each ZRODLO carried by file rows with the same unit codes, year and period is
                // cleared, so control data of sources the file lacks stay.
                for (const QHash<QString, QVariant> &other : rows) {
                    bool same = true;
                    for (const QString &k : keys)
                        same = same && other.value(k).toString() == row.value(k).toString();
                    if (same)
                        sources.insert(other.value(QStringLiteral("ZRODLO")).toString());
                }
                for (const QString &source : sources) {
                    clear.setParam(QStringLiteral("ID_Wom"), wom);
                    clear.setParam(QStringLiteral("ZRODLO"), source);
                    clear.setParam(QStringLiteral("ROK"), row.value(QStringLiteral("ROK")));
                    clear.setParam(QStringLiteral("OKRES"), row.value(QStringLiteral("OKRES")));
                    clear.exec();
                }
                previousWom = wom;
            }
            insert.setParam(QStringLiteral("ID_Wom"), wom);
            for (const auto &[column, c] : controlColumns())
                insert.setParam(column, row.value(column));
            insert.exec();
        }
        t.commit();
    } catch (const ImportError &e) {
        showError(QStringLiteral("Nie wczytano danych kontrolnych.\r\n") + e.message(), QStringLiteral("import.control"));
        return false;
    } catch (const DatabaseError &e) {
        showError(QStringLiteral("Nie wczytano danych kontrolnych.\r\n") + e.operatorMessage(),
                  QStringLiteral("import.control"));
        return false;
    }
    return true;
}

} // namespace pellar
