// Balance sheets: the sender's positions mapped to ours (dictionary ones by their dictionary
// entry, the others by name under a mapped parent), new ones added parents first when a report
// is loaded, and the rows pointed at our positions. A position that cannot be added keeps the
// whole report out.

#include "exchange/dmUnArchZq.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/RecordStamp.h"
#include "registry/dmBilPozZq.h"
#include "platform/data/SqlQuery.h"
#include "shell/PeriodHelpers.h"
#include "shell/UserRights.h"

#include <QSet>
#include <QSqlRecord>

namespace pellar {

namespace {

// One ZqBILPOZ row, filled by positionsOf in field order. dictionary holds ID_S_BILPOZ and status
// holds the buffer's STATUS. A "B" position is matched by its dictionary entry; "I" and "N" are
// set below for positions that can and cannot be added.
struct Position
{
    int id = 0;
    int parent = 0;
    int idZq = 0;
    int dictionary = 0;
    int kolej = 0;
    QString nazwa, status, widoczne, moznaDodac;
};

// Executes the query itself and reads every row. The braced initializer follows Position's field
// order, so a new field must go into both at the same place.
QList<Position> positionsOf(SqlQuery &q)
{
    q.exec();
    QList<Position> list;
    while (q.next())
        list.append({q.integer(QStringLiteral("ID_BILPOZ")), q.integer(QStringLiteral("PARENT")),
                     q.integer(QStringLiteral("ID_Zq")), q.integer(QStringLiteral("ID_S_BILPOZ")),
                     q.integer(QStringLiteral("KOLEJ")), q.string(QStringLiteral("NAZWA")),
                     q.string(QStringLiteral("STATUS")), q.string(QStringLiteral("WIDOCZNE")),
                     q.string(QStringLiteral("MOZNADODAC"))});
    return list;
}

} // namespace

// Runs the position module's synchronisation once for each buffer unit and kind pair whose kind
// the dictionary S_BILANSPOZ has, comparing kinds after trimming. A failing pair is reported and
// the rest still run, and the result is false if any pair failed. With no pairs the module is
// never acquired and the result is true.
bool TdtmUnArchZq::SynchronizeBalancePositions()
{
    // Only kinds the dictionary has: a kind without dictionary rows has nothing to follow.
    QSet<QString> dictionaryKinds;
    QList<std::pair<int, QString>> pairs;
    try {
        SqlQuery kinds(m_main, QStringLiteral("SELECT DISTINCT TYPSPR FROM S_BILANSPOZ"));
        kinds.exec();
        while (kinds.next())
            dictionaryKinds.insert(kinds.string(QStringLiteral("TYPSPR")).trimmed());
        SqlQuery q(m_buffer, QStringLiteral("SELECT ID_Wom, TYPSPR FROM ZqSPRAWOZD GROUP BY ID_Wom, TYPSPR"));
        q.exec();
        while (q.next()) {
            const QString kind = q.string(QStringLiteral("TYPSPR")).trimmed();
            // Units with ID_Wom zero or below are left out.
            if (q.integer(QStringLiteral("ID_Wom")) > 0 && dictionaryKinds.contains(kind))
                pairs.append({q.integer(QStringLiteral("ID_Wom")), kind});
        }
    } catch (const DatabaseError &e) {
        showError(e.operatorMessage(), QStringLiteral("import.balance.sync"));
        return false;
    }
    if (pairs.isEmpty())
        return true;
    if (!AcquireBalancePositionModule())
        return false;
    // Releases the module on every return after a successful acquire, including when an exception
    // other than DatabaseError leaves the loop.
    struct Release
    {
        ~Release() { ReleaseBalancePositionModule(); }
    } release;
    TdtmBilPozZq *positions = BalancePositionModule();
    bool ok = true;
    for (const auto &[idWom, kind] : pairs) {
        // The module keeps these as its state, so each pair sets all of them before its call; only
        // Kind and IdWom differ between pairs.
        positions->Year = ImportYear;
        positions->Period = ImportPeriod;
        positions->PeriodFirst = PeriodFirstDay(ImportYear, ImportPeriod);
        positions->PeriodLast = PeriodLastDay(ImportYear, ImportPeriod);
        positions->Kind = kind;
        positions->IdWom = idWom;
        try {
            if (!positions->SynchronizeAndWrite())
                ok = false;
        } catch (const DatabaseError &e) {
            showError(e.operatorMessage(), QStringLiteral("import.balance.sync"));
            ok = false;
        }
    }
    return ok;
}

// Rebuilds m_positionMap, from buffer ID_BILPOZ to main ID_BILPOZ, against the main positions of
// the import's year and period. It also writes each unmapped buffer position's STATUS as "I" (can
// be added) or "N". The result is false only when some "B" position found no main position with
// its dictionary entry; the statuses and the rest of the map are written either way.
bool TdtmUnArchZq::PrepareBalancePositions()
{
    m_positionMap.clear();
    SqlQuery mainQuery(m_main, QStringLiteral("SELECT * FROM ZqBILPOZ WHERE ROK= :ROK AND OKRES= :OKRES ORDER BY "
                                              "ID_BILPOZ"));
    mainQuery.setParam(QStringLiteral("ROK"), ImportYear);
    mainQuery.setParam(QStringLiteral("OKRES"), ImportPeriod);
    const QList<Position> ours = positionsOf(mainQuery);
    SqlQuery bufferQuery(m_buffer, QStringLiteral("SELECT * FROM ZqBILPOZ ORDER BY ID_BILPOZ"));
    QList<Position> theirs = positionsOf(bufferQuery);
    SqlQuery mark(m_buffer, QStringLiteral("UPDATE ZqBILPOZ SET STATUS= :S WHERE ID_BILPOZ= :ID"));
    // Keeps the in-memory status and the buffer row in step, because later passes read p.status.
    auto setStatus = [&](Position &p, const QString &status) {
        p.status = status;
        mark.setParam(QStringLiteral("S"), status);
        mark.setParam(QStringLiteral("ID"), p.id);
        mark.exec();
    };
    // With no main positions for the period nothing is mapped: every position except the
    // dictionary ones is marked for adding, and the result is true.
    if (ours.isEmpty()) {
        for (Position &p : theirs)
            if (p.status != QLatin1String("B"))
                setStatus(p, QStringLiteral("I"));
        return true;
    }
    bool ok = true;
    QHash<int, const Position *> ourById;
    for (const Position &o : ours)
        ourById.insert(o.id, &o);
    // The first main position with the same ID_S_BILPOZ wins. An unmatched one makes the result
    // false, but the loop goes on.
    for (const Position &p : theirs) {
        if (p.status != QLatin1String("B"))
            continue;
        bool found = false;
        for (const Position &o : ours)
            if (o.dictionary == p.dictionary) {
                m_positionMap.insert(p.id, o.id);
                found = true;
                break;
            }
        ok = ok && found;
    }
    // Parents before children: repeat until nothing more can be mapped.
    for (bool progress = true; progress;) {
        progress = false;
        for (const Position &p : theirs) {
            // A position waits while its parent is unmapped; roots and dictionary positions are
            // never matched by name.
            if (p.status == QLatin1String("B") || m_positionMap.contains(p.id) || p.parent == 0 ||
                !m_positionMap.contains(p.parent))
                continue;
            // A match needs the same name and unit, a visible main position, and a main parent
            // equal to the parent's mapping. Example: buffer 7 sits under buffer 3, and 3 is
            // mapped to main 40; a visible main position of the same name and ID_Zq under 40 takes
            // 7. If 3 is mapped only during this pass, 7 is tried again in the next one.
            for (const Position &o : ours)
                if (o.nazwa == p.nazwa && o.parent != 0 && o.parent == m_positionMap.value(p.parent) &&
                    o.idZq == p.idZq && o.widoczne == QLatin1String("T")) {
                    m_positionMap.insert(p.id, o.id);
                    progress = true;
                    break;
                }
        }
    }
    // Pointers into theirs stay valid because the list is not resized from here on.
    QHash<int, Position *> theirById;
    for (Position &p : theirs)
        theirById.insert(p.id, &p);
    // A position is addable when its buffer parent is itself to be added or its mapped main parent
    // has MOZNADODAC "T"; otherwise it is marked "N" and tried again once a parent turns "I". Each
    // repeated pass turns at least one more position to "I", and "I" ones are skipped, so the loop
    // ends.
    for (bool progress = true; progress;) {
        progress = false;
        for (Position &p : theirs) {
            if (p.status == QLatin1String("B") || m_positionMap.contains(p.id) || p.status == QLatin1String("I"))
                continue;
            const Position *parent = theirById.value(p.parent);
            const Position *ourParent = ourById.value(m_positionMap.value(p.parent));
            const bool canAdd = (parent && parent->status == QLatin1String("I")) ||
                                (ourParent && ourParent->moznaDodac == QLatin1String("T"));
            if (canAdd) {
                setStatus(p, QStringLiteral("I"));
                progress = true;
            } else if (p.status != QLatin1String("N")) {
                setStatus(p, QStringLiteral("N"));
            }
        }
    }
    return ok;
}

// Lists the name and unit of every buffer position currently marked "I", so the list reflects the
// last PrepareBalancePositions.
QList<QVariantMap> TdtmUnArchZq::NewBalancePositions() const
{
    SqlQuery q(m_buffer, QStringLiteral("SELECT NAZWA, ID_Zq FROM ZqBILPOZ WHERE STATUS='I' ORDER BY TYP, KOLEJ"));
    q.exec();
    QList<QVariantMap> list;
    while (q.next())
        list.append({{QStringLiteral("NAZWA"), q.value(QStringLiteral("NAZWA"))},
                     {QStringLiteral("ID_Zq"), q.value(QStringLiteral("ID_Zq"))}});
    return list;
}

// Returns the KOLEJ a new child of parentId gets for the unit, or -1 when the parent is not in the
// main database. The parent and its children are copied into a fresh position module's in-memory
// table. The module's NextChildOrder picks the number and may renumber siblings there, and every
// row whose KOLEJ changed is written back and stamped.
int TdtmUnArchZq::nextChildOrder(int parentId, int unit)
{
    SqlQuery parent(m_main, QStringLiteral("SELECT KOLEJ FROM ZqBILPOZ WHERE ID_BILPOZ= :ID"));
    parent.setParam(QStringLiteral("ID"), parentId);
    parent.exec();
    if (!parent.next())
        return -1;
    const int parentOrder = parent.integer(QStringLiteral("KOLEJ"));
    // The position module's rule, as the editor adds a position: numbers count per unit and are
    // closed up when they run out. Its copy holds only the parent and its children.
    TdtmBilPozZq positions;
    MemTable &view = positions.Aktywa();
    SqlQuery children(m_main, QStringLiteral("SELECT ID_BILPOZ, PARENT, ID_Zq, KOLEJ, ID_S_BILPOZ FROM ZqBILPOZ WHERE "
                                             "PARENT= :ID OR ID_BILPOZ= :ID"));
    children.setParam(QStringLiteral("ID"), parentId);
    children.exec();
    QHash<int, int> stored; // key -> order as read
    view.setFiltered(false);
    while (children.next()) {
        view.append();
        for (const char *f : {"ID_BILPOZ", "PARENT", "ID_Zq", "KOLEJ", "ID_S_BILPOZ"})
            view.fieldByName(QLatin1String(f)).setValue(children.value(QLatin1String(f)));
        view.post();
        stored.insert(children.integer(QStringLiteral("ID_BILPOZ")), children.integer(QStringLiteral("KOLEJ")));
    }
    const int order = positions.NextChildOrder(view, parentId, parentOrder, unit);
    SqlQuery renumber(m_main, QStringLiteral("UPDATE ZqBILPOZ SET KOLEJ= :K WHERE ID_BILPOZ= :ID"));
    // Unfiltered, the walk below sees every row that was copied in.
    view.setFiltered(false);
    view.checkBrowseMode();
    for (view.first(); !view.eof(); view.next()) {
        const int id = view.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
        const int now = view.fieldByName(QStringLiteral("KOLEJ")).asInteger();
        // A row not read above defaults to its current order and is skipped, so only orders the
        // module changed are written. Example: a sibling read with KOLEJ 5 and left at 5 is
        // skipped; one moved to 4 is updated.
        if (stored.value(id, now) == now)
            continue;
        renumber.setParam(QStringLiteral("K"), now);
        renumber.setParam(QStringLiteral("ID"), id);
        renumber.exec();
        // An editor holding the position's older order is refused at its write.
        const StampedRow row{QStringLiteral("ZqBILPOZ"),
                             QStringLiteral("ID_BILPOZ=:ID_BILPOZ"),
                             {{QStringLiteral("ID_BILPOZ"), id}}};
        stampRow(m_main, row, readStamp(m_main, row).when, ActiveUserId());
    }
    return order;
}

// Adds to the main database the buffer positions marked "I" for this report's year, period,
// subperiod and kind, and for its unit or unit 0. It then copies the balance rows and remarks,
// turning their position references from the sender's numbers into ours. A position that cannot be
// placed, or a row pointing at an unknown position, throws ImportError, which ends the whole
// report's load.
void TdtmUnArchZq::copyBalance(const QSqlRecord &h, int targetId)
{
    const QString kind = h.value(QStringLiteral("TYPSPR")).toString();
    PrepareBalancePositions();
    SqlQuery fresh(m_buffer, QStringLiteral("SELECT * FROM ZqBILPOZ WHERE ROK= :ROK AND OKRES= :OKRES AND "
                                            "COALESCE(OKRES2, 0)= :OKRES2 AND TYPSPR= :TYPSPR AND (ID_Zq= :ID_Zq OR "
                                            "ID_Zq= 0) AND STATUS='I' ORDER BY TYP, KOLEJ"));
    fresh.setParam(QStringLiteral("ROK"), h.value(QStringLiteral("ROK")));
    fresh.setParam(QStringLiteral("OKRES"), h.value(QStringLiteral("OKRES")));
    fresh.setParam(QStringLiteral("OKRES2"), h.value(QStringLiteral("OKRES2")).toInt());
    fresh.setParam(QStringLiteral("TYPSPR"), kind);
    fresh.setParam(QStringLiteral("ID_Zq"), h.value(QStringLiteral("ID_Zq")));
    fresh.exec();
    QList<QSqlRecord> pending;
    while (fresh.next())
        pending << fresh.record();
    QHash<int, int> added;
    // A new position goes under its parent once the parent is ours, so chains come in whole.
    for (bool progress = true; progress && !pending.isEmpty();) {
        // A pass that adds nothing ends the loop, leaving the leftovers in pending.
        progress = false;
        for (int i = 0; i < pending.size(); ++i) {
            const QSqlRecord &p = pending[i];
            const int bufferParent = p.value(QStringLiteral("PARENT")).toInt();
            // A parent added earlier in this call wins over the map. 0 means neither knows it yet,
            // so the position waits for a later pass.
            const int parent = added.value(bufferParent, m_positionMap.value(bufferParent));
            if (parent == 0)
                continue;
            const int order = nextChildOrder(parent, p.value(QStringLiteral("ID_Zq")).toInt());
            if (order < 0)
                throw ImportError(QStringLiteral("Nie można dodać pozycji bilansu \"%1\": pod jej pozycją nadrzędną "
                                                 "nie ma już miejsca.")
                                      .arg(p.value(QStringLiteral("NAZWA")).toString()));
            QList<std::pair<QString, QVariant>> values;
            for (int c = 0; c < p.count(); ++c)
                if (p.fieldName(c).compare(QLatin1String("ID_BILPOZ"), Qt::CaseInsensitive) != 0)
                    values.append({p.fieldName(c).toUpper(), p.value(c)});
            // Every buffer column except the key is copied; the UPDATE below then replaces the
            // sender's dictionary entry, order, parent and status.
            const int id = int(insertReturningKey(m_main, QStringLiteral("ZqBILPOZ"), QStringLiteral("ID_BILPOZ"), values));
            SqlQuery set(m_main, QStringLiteral("UPDATE ZqBILPOZ SET ID_S_BILPOZ= :S, KOLEJ= :K, PARENT= :P, STATUS='U' "
                                                "WHERE ID_BILPOZ= :ID"));
            // Example: buffer position 55 sits under buffer 12, which maps to main 40.
            // nextChildOrder(40, unit) gives 7 and the insert returns 301, so the row gets
            // ID_S_BILPOZ 10301, KOLEJ 7, PARENT 40 and STATUS "U". A child of 55 then finds
            // parent 301 through added.
            set.setParam(QStringLiteral("S"), id + 10000);
            set.setParam(QStringLiteral("K"), order);
            set.setParam(QStringLiteral("P"), parent);
            set.setParam(QStringLiteral("ID"), id);
            set.exec();
            added.insert(p.value(QStringLiteral("ID_BILPOZ")).toInt(), id);
            // Steps back so the element that moves into slot i is not skipped.
            pending.removeAt(i--);
            progress = true;
        }
    }
    if (!pending.isEmpty())
        throw ImportError(QStringLiteral("Nie można dodać pozycji bilansu \"%1\": brak jej pozycji nadrzędnej.")
                              .arg(pending.first().value(QStringLiteral("NAZWA")).toString()));

    const int bufferId = h.value(QStringLiteral("IDSPRAW")).toInt();
    QList<QVariantMap> rows;
    // The copied rows still carry the sender's ID_BILPOZ, which the loop below reads.
    copyRows(QStringLiteral("ZqBILJ"), bufferId, targetId, false, &rows);
    SqlQuery point(m_main, QStringLiteral("UPDATE ZqBILJ SET ID_BILPOZ= :MOVED, ID_S_BILPOZ= (SELECT ID_S_BILPOZ FROM "
                                          "ZqBILPOZ WHERE ID_BILPOZ= :POS) WHERE IDSPRAW= :T AND ID_BILPOZ= :OLD"));
    QSet<int> done;
    for (const QVariantMap &r : rows) {
        const int old = r.value(QStringLiteral("ID_BILPOZ")).toInt();
        // One UPDATE moves all of a position's rows, so each sender number is handled once.
        if (done.contains(old))
            continue;
        const int ours = added.value(old, m_positionMap.value(old));
        if (ours == 0)
            throw ImportError(QStringLiteral("Wiersz bilansu odnosi się do pozycji, której nie ma w bazie (%1).").arg(old));
        done.insert(old);
        // our numbers may coincide with the sender's: move through a number no position has
        point.setParam(QStringLiteral("MOVED"), -ours);
        point.setParam(QStringLiteral("POS"), ours);
        point.setParam(QStringLiteral("T"), targetId);
        point.setParam(QStringLiteral("OLD"), old);
        point.exec();
    }
    // Example: sender 40 becomes our 41 and sender 41 becomes our 50. Rows moved to -41 are not
    // caught again by the update for sender 41, and this statement turns every negative number
    // back at the end.
    SqlQuery sign(m_main, QStringLiteral("UPDATE ZqBILJ SET ID_BILPOZ= -ID_BILPOZ WHERE IDSPRAW= :T AND ID_BILPOZ < 0"));
    sign.setParam(QStringLiteral("T"), targetId);
    sign.exec();
    // The remarks follow, with IDU reset to 0 for each remark of the report.
    copyRows(QStringLiteral("ZqUWAGI"), bufferId, targetId, false, nullptr);
    SqlQuery idu(m_main, QStringLiteral("UPDATE ZqUWAGI SET IDU= 0 WHERE IDSPRAW= :T"));
    idu.setParam(QStringLiteral("T"), targetId);
    idu.exec();
}

} // namespace pellar
