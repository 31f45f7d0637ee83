/*
 * Re-runs the checks of the reports in a report list and totals what they found. RecountErrors
 * walks the ticked kinds in the fixed order of RecountKindOrder and takes the rows of each kind
 * for the list's unit and period. It validates each report through the given callback, refreshes
 * the list and adds the error, critical and warning counts stored on the report's row. Counts are
 * added to what the caller passes in, never reset, and RecountMessage turns the totals into the
 * operator's text.
 */
#include "shell/ErrorRecount.h"

#include "platform/data/Database.h"
#include "platform/data/MemTable.h"
#include "shell/AppException.h"

#include <QList>

namespace pellar {

const QStringList &RecountKindOrder()
{
    // This is the fixed processing order; the ticked list only selects from it, so its own order
    // does not matter and a kind missing here is never recounted.
    static const QStringList order{
        QStringLiteral("D"),    QStringLiteral("W"),    QStringLiteral("Z"),    QStringLiteral("N"),
        QStringLiteral("P"),    QStringLiteral("RB30"), QStringLiteral("RB31"), QStringLiteral("RB32"),
        QStringLiteral("RB33"), QStringLiteral("RB50"), QStringLiteral("RBZZ"), QStringLiteral("PRBN"),
        QStringLiteral("PRBZ"),
    };
    return order;
}

QString RecountMessage(const RecountCounts &c)
{
    QString text;
    // With nothing recounted the error totals are left out; the count of missing reports closes
    // the text in both cases.
    if (c.recounted == 0)
        text = QStringLiteral("Nie przeliczono żadnego sprawozdania.");
    else
        text = QStringLiteral("Przeliczono ") + QString::number(c.recounted) + QStringLiteral(" sprawozdań i wykryto: ") +
               QStringLiteral("\r\n") + QString::number(c.errors) + QStringLiteral(" błędów, ") +
               QStringLiteral("\r\n") + QString::number(c.critical) + QStringLiteral(" błędów krytycznych") +
               QStringLiteral("\r\n") + QString::number(c.warnings) + QStringLiteral(" ostrzeżeń.");
    // A report whose rules could not be applied is neither clean nor faulty: the operator must know.
    if (!c.notChecked.isEmpty())
        text += QStringLiteral("\r\nNie sprawdzono ") + QString::number(c.notChecked.size()) +
                QStringLiteral(" sprawozdań (nie można było zastosować reguł kontroli):\r\n") +
                c.notChecked.join(QStringLiteral("\r\n"));
    return text + QStringLiteral("\r\nBrak ") + QString::number(c.missing) +
           QStringLiteral(" sprawozdań zaznaczonych typów.");
}

namespace {
struct Row
{
    int idSpraw;
    // -1 when WERSJA is null, which RecountErrors counts as a missing report rather than checking
    // it.
    int version;
    QString name;
};

// The rows of one kind for the list's unit and period, in list order.
QList<Row> rowsOfKind(ReportList &list, const QString &kind)
{
    QList<Row> rows;
    MemTable &t = list.table();
    // An inactive table gives no rows. The scan moves the cursor, so the bookmark taken first is
    // restored afterwards when it is set and still valid.
    if (!t.isActive())
        return rows;
    const ReportListKey &key = list.key();
    const MemTable::Bookmark mark = t.bookmark();
    t.first();
    while (!t.eof()) {
        if (t.fieldByName(QStringLiteral("TYPSPR")).asString() == kind &&
            t.fieldByName(QStringLiteral("ID_Zq")).value() == key.idZq &&
            t.fieldByName(QStringLiteral("ID_Wom")).value() == key.idWom &&
            t.fieldByName(QStringLiteral("ROK")).asString() == key.rok &&
            t.fieldByName(QStringLiteral("OKRES")).asString() == key.okres &&
            t.fieldByName(QStringLiteral("OKRES2")).asInteger() == key.okres2)
            rows.append({t.fieldByName(QStringLiteral("IDSPRAW")).asInteger(),
                         t.fieldByName(QStringLiteral("WERSJA")).isNull()
                             ? -1
                             : t.fieldByName(QStringLiteral("WERSJA")).asInteger(),
                         t.fieldByName(QStringLiteral("PelnaNazwa")).asString() + QStringLiteral(" (") +
                             t.fieldByName(QStringLiteral("WersjaSl")).asString() + QLatin1Char(')')});
        t.next();
    }
    if (mark != 0 && t.bookmarkValid(mark))
        t.gotoBookmark(mark);
    return rows;
}
} // namespace

void RecountErrors(const QStringList &tickedKinds, ReportList &list, const QSqlDatabase &db,
                   const ReportValidator &validate, ProgressSink &progress, RecountCounts &counts)
{
    for (const QString &kind : RecountKindOrder()) {
        if (!tickedKinds.contains(kind))
            continue;
        const QList<Row> rows = rowsOfKind(list, kind);
        for (const Row &row : rows) {
            // A row without a version has no report to check; it only adds to the missing count.
            if (row.version < 0) {
                ++counts.missing;
                continue;
            }
            progress.setText(kind);
            // A report that cannot be checked is named with its reason; the others still are checked.
            ValidationOutcome outcome = ValidationOutcome::NotChecked;
            QString reason;
            try {
                outcome = validate(row.idSpraw, kind);
            } catch (const DatabaseError &e) {
                LogFailureDetail(QStringLiteral("RecountErrors"), e.operatorMessage(), e.driverText());
                reason = e.operatorMessage();
            } catch (const std::runtime_error &e) {
                reason = QString::fromUtf8(e.what());
            }
            if (outcome == ValidationOutcome::NotChecked) {
                counts.notChecked.append(reason.isEmpty() ? row.name
                                                          : row.name + QStringLiteral(": ") + reason);
                continue;
            }
            // The list is read again so the counts written by the check are seen; the rows were
            // copied beforehand, so the refresh does not disturb this loop. A report not found
            // after the refresh adds no counts but still counts as recounted.
            list.refresh(db);
            MemTable &t = list.table();
            if (t.locate(QStringLiteral("IDSPRAW"), row.idSpraw)) {
                counts.errors += t.fieldByName(QStringLiteral("CountB")).asInteger();
                counts.critical += t.fieldByName(QStringLiteral("CountI")).asInteger();
                counts.warnings += t.fieldByName(QStringLiteral("CountO")).asInteger();
            }
            ++counts.recounted;
        }
    }
}

} // namespace pellar
