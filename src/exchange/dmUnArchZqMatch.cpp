// Matching the budget units of the buffer with the register and renumbering the buffer to the
// register's identifiers. Applying and undoing each run in one buffer transaction; every value
// goes in bound; the two passes through temporary numbers make swaps collision-free.

#include "exchange/dmUnArchZq.h"
#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"

#include <QSqlRecord>

namespace pellar {

namespace {

// Every buffer table that carries a unit identifier.
const QStringList &unitTables()
{
    // Each table listed here is renumbered by renumber(); a table carrying ID_Zq that is not
    // listed keeps the file's numbers.
    static const QStringList tables = {
        "ZqOBS",  "ZqSPRAWOZD", "ZqSPRAWPLAN", "ZqSPRAWAKT", "ZqDOP",   "ZqD2",    "ZqW2",    "ZqF2",
        "ZqN2",   "ZqP2",       "ZqU2",        "ZqZ2",       "ZqRB30",  "ZqRB31",  "ZqRB32",  "ZqRB33",
        "ZqRB50", "ZqZ2KZ",     "ZqRBZZ",      "ZqZ2PW",     "ZqPRBZK", "ZqPRBN",  "ZqPRBZE", "ZqPRBZF",
        "ZqPRBZP", "ZqBILJ",    "ZqBILPOZ",    "ZqUWAGI",    "ZqD2SUM", "ZqW2SUM"};
    return tables;
}

// Tables whose REGON numbers follow the register unless the operator keeps the file's.
bool takesRegon(const QString &table)
{
    // Four of the unit tables never get the register's REGON in renumber(). For the rest, REGON is
    // written only when the table has a REGON column and the target unit has an entry in the
    // regons map.
    return table != QLatin1String("ZqBILPOZ") && table != QLatin1String("ZqSPRAWOZD") &&
           table != QLatin1String("ZqDOP") && table != QLatin1String("ZqSPRAWAKT");
}

// Leaves the row unmatched (idZqNew 0) and flags it as changed, so MayChangePair lets the operator
// repick it without the confirmation question. The row's own idZq, REGON and name are kept, so
// UndoBudgetUnitMatch can still restore them.
void clearPair(UnitMatch &m)
{
    m.nazwaNew.clear();
    m.regonNew.clear();
    m.regon2New.clear();
    m.idZqNew = 0;
    m.zmiana = true;
}

// Keeps the first row of each register unit and unpairs every later row that points at the same
// unit. With rows A→12, B→12 and C→7, B is cleared while A and C stay. Unmatched rows (0 or
// negative) are never compared, so any number of them may share a value.
void removeDuplicatePairs(QList<UnitMatch> &rows)
{
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].idZqNew <= 0)
            continue;
        for (int j = i + 1; j < rows.size(); ++j)
            if (rows[j].idZqNew == rows[i].idZqNew)
                clearPair(rows[j]);
    }
}

} // namespace

void TdtmUnArchZq::BuildUnitMatchTable()
{
    // Rebuilding discards every earlier pairing and marks the buffer as not renumbered, so an undo
    // issued afterwards does nothing.
    MemZq.clear();
    m_matchApplied = false;
    // Ordered by period, so a unit listed in several periods is matched once, using the year and
    // period of its earliest row; the seen set skips its later rows.
    SqlQuery units(m_buffer, QStringLiteral("SELECT ROK, OKRES, ID_Zq, REGON, REGON_2, NAZWA FROM ZqOBS ORDER BY ROK, "
                                            "OKRES, ID_Zq"));
    units.exec();
    QSet<int> seen;
    while (units.next()) {
        UnitMatch m;
        m.idZq = units.integer(QStringLiteral("ID_Zq"));
        if (seen.contains(m.idZq))
            continue;
        seen.insert(m.idZq);
        m.regon = units.string(QStringLiteral("REGON"));
        m.regon2 = units.string(QStringLiteral("REGON_2"));
        m.nazwa = units.string(QStringLiteral("NAZWA"));
        const QString rok = units.string(QStringLiteral("ROK")), okres = units.string(QStringLiteral("OKRES"));
        // Runs the register query with the extra condition and returns the unit's fields only when
        // exactly one row matches. The loop stops after a second row, so two or more matches count
        // as none.
        auto only = [&](const QString &where, bool withRegon, bool withName, bool withId) -> QVariantMap {
            SqlQuery q(m_main, QStringLiteral("SELECT ID_Zq, NAZWA, REGON, REGON_2 FROM ZqOBS WHERE ROK= :ROK AND "
                                              "OKRES= :OKRES") + where);
            q.setParam(QStringLiteral("ROK"), rok);
            q.setParam(QStringLiteral("OKRES"), okres);
            if (withRegon) {
                q.setParam(QStringLiteral("REGON"), m.regon);
                q.setParam(QStringLiteral("REGON_2"), m.regon2);
            }
            if (withName)
                q.setParam(QStringLiteral("NAZWA"), m.nazwa);
            if (withId)
                q.setParam(QStringLiteral("ID_Zq"), m.idZq);
            q.exec();
            QVariantMap found;
            int rows = 0;
            while (q.next() && ++rows == 1)
                for (const char *f : {"ID_Zq", "NAZWA", "REGON", "REGON_2"})
                    found.insert(QLatin1String(f), q.value(QLatin1String(f)));
            return rows == 1 ? found : QVariantMap();
        };
        // COALESCE makes a register row whose REGON_2 is null compare as an empty string.
        const QString regon = QStringLiteral(" AND REGON= :REGON AND COALESCE(REGON_2, '')= :REGON_2");
        // The lookups run in order. First REGON alone. Then REGON together with the name, for a
        // REGON shared by several units. Last, and only when the name alone is unique in the
        // register, the same ID_Zq with that name. For example, two register units with REGON 123
        // and different names fall through to the second query, which picks the one with the same
        // name.
        QVariantMap pair = only(regon, true, false, false);
        if (pair.isEmpty())
            pair = only(regon + QStringLiteral(" AND NAZWA= :NAZWA"), true, true, false);
        if (pair.isEmpty() && !only(QStringLiteral(" AND NAZWA= :NAZWA"), false, true, false).isEmpty())
            pair = only(QStringLiteral(" AND ID_Zq= :ID_Zq AND NAZWA= :NAZWA"), false, true, true);
        // An unmatched row is flagged as changed. A found one is flagged unchanged, so repicking
        // it needs the operator's confirmation.
        if (pair.isEmpty()) {
            clearPair(m);
        } else {
            m.idZqNew = pair.value(QStringLiteral("ID_Zq")).toInt();
            m.nazwaNew = pair.value(QStringLiteral("NAZWA")).toString();
            m.regonNew = pair.value(QStringLiteral("REGON")).toString();
            m.regon2New = pair.value(QStringLiteral("REGON_2")).toString();
            m.zmiana = false;
        }
        MemZq.append(m);
    }
    // Two buffer units may have found the same register unit; only the first keeps it.
    removeDuplicatePairs(MemZq);
}

// Rows the operator removed need no partner. Any other row with idZqNew 0, or with a negative
// temporary left by MatchBudgetUnits, makes this false.
bool TdtmUnArchZq::AllUnitsMatched() const
{
    for (const UnitMatch &m : MemZq)
        if (!m.removed && m.idZqNew <= 0)
            return false;
    return true;
}

// Returns the register's units for the import period or, when none is set, for the buffer's
// earliest year and period. Each map holds the five selected fields keyed by column name.
QList<QVariantMap> TdtmUnArchZq::RegisterUnits() const
{
    QString rok = ImportYear, okres = ImportPeriod;
    if (rok.isEmpty()) {
        SqlQuery u(m_buffer, QStringLiteral("SELECT ROK, OKRES FROM ZqOBS ORDER BY ROK, OKRES"));
        u.exec();
        if (u.next()) {
            rok = u.string(QStringLiteral("ROK"));
            okres = u.string(QStringLiteral("OKRES"));
        }
    }
    SqlQuery q(m_main, QStringLiteral("SELECT ID_Zq, ID_Wom, NAZWA, REGON, REGON_2 FROM ZqOBS WHERE ROK= :ROK AND "
                                      "OKRES= :OKRES ORDER BY ID_Zq"));
    q.setParam(QStringLiteral("ROK"), rok);
    q.setParam(QStringLiteral("OKRES"), okres);
    q.exec();
    QList<QVariantMap> list;
    while (q.next()) {
        QVariantMap row;
        for (const char *f : {"ID_Zq", "ID_Wom", "NAZWA", "REGON", "REGON_2"})
            row.insert(QLatin1String(f), q.value(QLatin1String(f)));
        list.append(row);
    }
    return list;
}

// Rows already flagged as changed (unmatched, repicked, or cleared as duplicates) may be changed
// at once; an automatic match needs the operator's yes. Out-of-range rows are refused.
bool TdtmUnArchZq::MayChangePair(int row)
{
    if (row < 0 || row >= MemZq.size())
        return false;
    if (MemZq[row].zmiana)
        return true;
    return askYesNo(QStringLiteral("Przypisanie poprawne. Czy chcesz je zmienić ?"), QStringLiteral("import.match.change"));
}

// The picked unit must be one of RegisterUnits(). A unit already paired with another row is
// refused with a message, and the pairing is written only after confirmation. Picking also brings
// back a row that was marked removed.
void TdtmUnArchZq::PickUnit(int row, int pickedIdZq)
{
    if (row < 0 || row >= MemZq.size())
        return;
    QVariantMap picked;
    for (const QVariantMap &u : RegisterUnits())
        if (u.value(QStringLiteral("ID_Zq")).toInt() == pickedIdZq)
            picked = u;
    if (picked.isEmpty())
        return;
    const QString name = picked.value(QStringLiteral("NAZWA")).toString().trimmed();
    for (int i = 0; i < MemZq.size(); ++i) {
        if (i != row && MemZq[i].idZqNew == pickedIdZq) {
            showError(QStringLiteral("Dopasowanie nie jest możliwe!\r\nIstnieją już dopasowania z %1 %2!")
                          .arg(pickedIdZq)
                          .arg(name),
                      QStringLiteral("import.match.taken"));
            return;
        }
    }
    UnitMatch &m = MemZq[row];
    if (!askYesNo(QStringLiteral("Czy na pewno przypisać do jednostki %1 %2\r\njednostkę %3 %4?")
                      .arg(m.idZq)
                      .arg(m.nazwa.trimmed())
                      .arg(pickedIdZq)
                      .arg(name),
                  QStringLiteral("import.match.confirm")))
        return;
    m.idZqNew = pickedIdZq;
    m.nazwaNew = picked.value(QStringLiteral("NAZWA")).toString();
    m.regonNew = picked.value(QStringLiteral("REGON")).toString();
    m.regon2New = picked.value(QStringLiteral("REGON_2")).toString();
    m.zmiana = true;
    m.removed = false;
}

// A paired row is only unpaired. A row without a partner is marked removed: AllUnitsMatched then
// ignores it and its reports are not imported. The test is idZqNew != 0, so a negative temporary
// counts as paired.
void TdtmUnArchZq::RemoveMatch(int row)
{
    if (row < 0 || row >= MemZq.size())
        return;
    UnitMatch &m = MemZq[row];
    if (m.idZqNew != 0) {
        if (askYesNo(QStringLiteral("Czy usunąć dopasowanie jednostki ?"), QStringLiteral("import.match.remove")))
            clearPair(m);
    } else if (askYesNo(QStringLiteral("Czy usunąć dopasowanie jednostki z tabeli dopasowań ?\r\nSprawozdania nie "
                                       "będą zaimportowane!"),
                        QStringLiteral("import.match.removeRow"))) {
        m.removed = true;
    }
}

// The answer is stored per row. In MatchBudgetUnits, a row answered yes adds no REGON to the
// values written into the buffer, so its rows keep their own REGON.
void TdtmUnArchZq::AskRegonChange(int row)
{
    if (row < 0 || row >= MemZq.size())
        return;
    MemZq[row].zmianaRegonu = askYesNo(
        QStringLiteral("Czy zamienić REGON w bazie?\r\nOdpowiedź NIE oznacza zmiany tylko w sprawozdaniu"),
        QStringLiteral("import.match.regon"));
}

// Renumbers ID_Zq in every unit table in two passes inside one buffer transaction. The first pass
// moves each old number to its own temporary, -1000000 - i; the second moves each temporary to its
// target. With mapping {(5,7),(7,5)}, the first pass gives -1000000 and -1000001 and the second
// gives 7 and 5. A single pass would turn 5 into 7 and then both sevens into 5.
void TdtmUnArchZq::renumber(const QList<std::pair<int, int>> &mapping,
                            const QHash<int, std::pair<QString, QString>> &regons)
{
    Transaction t(m_buffer);
    for (const QString &table : unitTables()) {
        const QSqlRecord columns = m_buffer.record(table);
        // REGON is written only where takesRegon allows it and the column exists; REGON_2
        // additionally needs its own column.
        const bool regon = takesRegon(table) && columns.contains(QStringLiteral("REGON"));
        const bool regon2 = regon && columns.contains(QStringLiteral("REGON_2"));
        SqlQuery first(m_buffer, QStringLiteral("UPDATE %1 SET ID_Zq= :TMP WHERE ID_Zq= :OLD").arg(table));
        for (int i = 0; i < mapping.size(); ++i) {
            first.setParam(QStringLiteral("TMP"), -1000000 - i);
            first.setParam(QStringLiteral("OLD"), mapping[i].first);
            first.exec();
        }
        SqlQuery plain(m_buffer, QStringLiteral("UPDATE %1 SET ID_Zq= :NEW WHERE ID_Zq= :TMP").arg(table));
        QString withRegonSql = QStringLiteral("UPDATE %1 SET ID_Zq= :NEW, REGON= :REGON").arg(table);
        if (regon2)
            withRegonSql += QStringLiteral(", REGON_2= :REGON_2");
        // The REGON statement is prepared only for tables that take REGON. setRegon implies regon,
        // so withRegon is dereferenced only when it exists.
        std::unique_ptr<SqlQuery> withRegon;
        if (regon)
            withRegon = std::make_unique<SqlQuery>(m_buffer, withRegonSql + QStringLiteral(" WHERE ID_Zq= :TMP"));
        for (int i = 0; i < mapping.size(); ++i) {
            const int target = mapping[i].second;
            // A target with no entry in regons, such as a negative temporary, gets only its
            // number.
            const bool setRegon = regon && regons.contains(target);
            SqlQuery &q = setRegon ? *withRegon : plain;
            q.setParam(QStringLiteral("NEW"), target);
            q.setParam(QStringLiteral("TMP"), -1000000 - i);
            if (setRegon) {
                q.setParam(QStringLiteral("REGON"), regons[target].first);
                if (regon2)
                    q.setParam(QStringLiteral("REGON_2"), regons[target].second);
            }
            q.exec();
        }
    }
    // The commit is reached only when every update has succeeded; a DatabaseError thrown earlier
    // leaves this method without committing.
    t.commit();
}

bool TdtmUnArchZq::MatchBudgetUnits()
{
    // MatchedOnly is cleared for the run and restored afterwards, whether renumber succeeds or
    // throws a DatabaseError.
    const bool matchedOnly = MatchedOnly;
    MatchedOnly = false;
    // Negative leftovers from an earlier run, and removed rows, are reset to 0 so they get fresh
    // temporaries below.
    for (UnitMatch &m : MemZq)
        if (m.idZqNew < 0 || m.removed)
            m.idZqNew = 0;
    removeDuplicatePairs(MemZq);
    int temporary = 0;
    QList<std::pair<int, int>> mapping;
    QHash<int, std::pair<QString, QString>> regons;
    // Each unmatched row gets its own negative number (-1, -2 and so on), kept in MemZq so
    // UndoBudgetUnitMatch can map it back. Matched rows carry the register's REGON unless
    // zmianaRegonu is set.
    for (UnitMatch &m : MemZq) {
        if (m.idZqNew == 0)
            m.idZqNew = --temporary;
        mapping.append({m.idZq, m.idZqNew});
        if (m.idZqNew > 0 && !m.zmianaRegonu)
            regons.insert(m.idZqNew, {m.regonNew, m.regon2New});
    }
    bool ok = true;
    try {
        renumber(mapping, regons);
        // Set only after a successful renumber, so an undo after a failed run does nothing.
        m_matchApplied = true;
    } catch (const DatabaseError &) {
        ok = false;
        showError(QStringLiteral("Operacja dopasowania nie powiodła się !"), QStringLiteral("import.match.failed"));
    }
    MatchedOnly = matchedOnly;
    return ok;
}

// Reverses the last applied run: each row maps from its idZqNew (a register number or its
// temporary) back to its idZq, and its original REGON is written back in the tables that take
// REGON. When no run is applied, it returns true without touching the buffer.
bool TdtmUnArchZq::UndoBudgetUnitMatch()
{
    if (!m_matchApplied)
        return true;
    QList<std::pair<int, int>> mapping;
    QHash<int, std::pair<QString, QString>> regons;
    for (const UnitMatch &m : MemZq) {
        mapping.append({m.idZqNew, m.idZq});
        regons.insert(m.idZq, {m.regon, m.regon2});
    }
    try {
        renumber(mapping, regons);
        m_matchApplied = false;
    } catch (const DatabaseError &) {
        showError(QStringLiteral("Operacja wycofania nie powiodła się !"), QStringLiteral("import.match.undoFailed"));
        return false;
    }
    return true;
}

} // namespace pellar
