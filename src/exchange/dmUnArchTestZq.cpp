// Buffer tests: classification lines the dictionaries do not know or do not allow, and lines or
// one-row reports that occur twice. One code path on both back ends: the buffer rows are read
// with plain queries and looked up in the main database's dictionaries as valid on the last day
// of the import period.

#include "exchange/dmUnArchZq.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "shell/PeriodHelpers.h"

namespace pellar {

namespace {

const QString kDictionary = QStringLiteral("Niezgodność ze słown. klas. budżetowej");
const QString kLoadedOpen = QStringLiteral("Sprawozdanie zostanie zaczytane jako otwarte");
const QString kDuplicateLines = QStringLiteral(" - podwójne rekordy z tej samej podziałki klas.");
const QString kStaysOpen = QStringLiteral("Sprawozdanie po zaczytaniu z bufora pozostanie otwarte do edycji.");

// One row of a dictionary's history: a null from or to date leaves that side open, and gpw stays
// empty for dictionaries without a GPW column.
struct Validity
{
    QDate from, to;
    QString gpw;
};

// Dictionary rows by code, each code's history in order.
class Dictionary
{
public:
    // Keys are the key columns joined by '|'; for example DZIAL "600" and ROZDZIAL "60016" give
    // "600|60016". The query's ORDER BY decides the order of each code's history.
    Dictionary(const QSqlDatabase &main, const QString &sql, const QStringList &keyColumns, bool hasGpw)
    {
        SqlQuery q(main, sql);
        q.exec();
        while (q.next()) {
            QStringList parts;
            for (const QString &c : keyColumns)
                parts << q.string(c);
            m_rows[parts.join(QLatin1Char('|'))].append(
                {q.date(QStringLiteral("DPOCZ")), q.date(QStringLiteral("DKON")),
                 hasGpw ? q.string(QStringLiteral("GPW")) : QString()});
        }
    }
    // The row valid on the day, or none.
    const Validity *valid(const QString &code, const QDate &day) const
    {
        // A code missing from the dictionary gives nullptr, and every test treats that row as
        // wrong.
        const auto it = m_rows.constFind(code);
        if (it == m_rows.constEnd())
            return nullptr;
        // The first history row in query order whose range covers the day wins, with null dates
        // open-ended.
        for (const Validity &v : *it)
            if ((v.from.isNull() || v.from <= day) && (v.to.isNull() || v.to >= day))
                return &v;
        return nullptr;
    }

private:
    QHash<QString, QList<Validity>> m_rows;
};

// Builds one event detail from whichever of the listed columns the query returned. IDSPRAW is
// stored as "idspraw", and when joinPar is set PAR4 is appended to PAR ("241" and "0" give
// "2410"). The unit's NazwaWom, REGON and ZWK are added last.
QVariantMap detailOf(SqlQuery &q, bool joinPar, const QHash<int, QVariantMap> &womNames)
{
    QVariantMap d;
    for (const char *f : {"ROK", "KWARTAL", "WK", "PK", "GK", "GT", "PT", "DZIAL", "ROZDZIAL", "KOD", "ILE", "ID_Wom"})
        if (q.hasField(QLatin1String(f)))
            d.insert(QString::fromLatin1(f), q.value(QLatin1String(f)));
    if (q.hasField(QStringLiteral("IDSPRAW")))
        d.insert(QStringLiteral("idspraw"), q.value(QStringLiteral("IDSPRAW")));
    if (q.hasField(QStringLiteral("PAR"))) {
        QString par = q.string(QStringLiteral("PAR"));
        if (joinPar && q.hasField(QStringLiteral("PAR4")))
            par += q.string(QStringLiteral("PAR4"));
        d.insert(QStringLiteral("PAR"), par);
    }
    // An ID_Wom without a name entry gives an empty map, so nothing is added.
    const QVariantMap wom = womNames.value(q.integer(QStringLiteral("ID_Wom")));
    for (auto it = wom.constBegin(); it != wom.constEnd(); ++it)
        d.insert(it.key(), it.value());
    return d;
}

} // namespace

void TdtmUnArchZq::RunBufferTests(const QString &kind)
{
    // The import's year and period are used when both are set; otherwise those of the buffer's
    // first report by IDSPRAW. An empty buffer ends the tests without touching anything.
    QString year = ImportYear, period = ImportPeriod;
    if (year.isEmpty() || period.isEmpty()) {
        SqlQuery h(m_buffer, QStringLiteral("SELECT ROK, OKRES FROM ZqSPRAWOZD ORDER BY IDSPRAW"));
        h.exec();
        if (!h.next())
            return;
        year = h.string(QStringLiteral("ROK"));
        period = h.string(QStringLiteral("OKRES"));
    }
    // Every dictionary lookup below is made for this single day.
    const QDate day = PeriodLastDay(year, period);
    // The first character of the unit's type is the letter a paragraph's GPW must contain.
    const QString letter = m_place.typWom.left(1);

    QHash<int, QVariantMap> womNames;
    {
        // Names are read only for units listed in ZqOBS and cut to 40 characters.
        SqlQuery w(m_main, QStringLiteral("SELECT ID_Wom, NAZWA, REGON, ZWK FROM S_WomWYK WHERE ID_Wom IN (SELECT "
                                          "ID_Wom FROM ZqOBS)"));
        w.exec();
        while (w.next())
            womNames.insert(w.integer(QStringLiteral("ID_Wom")),
                            {{QStringLiteral("NazwaWom"), w.string(QStringLiteral("NAZWA")).left(40)},
                             {QStringLiteral("REGON"), w.string(QStringLiteral("REGON"))},
                             {QStringLiteral("ZWK"), w.string(QStringLiteral("ZWK"))}});
    }
    // All three dictionaries are loaded in full on every call, whichever kind is tested.
    const Dictionary income(m_main, QStringLiteral("SELECT PAR, HIST, GPW, DPOCZ, DKON FROM S_PARD ORDER BY PAR, HIST"),
                            {QStringLiteral("PAR")}, true);
    const Dictionary expenditure(m_main, QStringLiteral("SELECT PAR, HIST, GPW, DPOCZ, DKON FROM S_PARW ORDER BY PAR, HIST"),
                                 {QStringLiteral("PAR")}, true);
    const Dictionary chapters(m_main, QStringLiteral("SELECT DZIAL, ROZDZIAL, HIST, DPOCZ, DKON FROM S_ROZDZ ORDER BY "
                                                     "DZIAL, ROZDZIAL, HIST"),
                              {QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL")}, false);

    // All marks and deletions run in one buffer transaction, committed only after every chosen
    // test has run.
    Transaction t(m_buffer);
    SqlQuery mark(m_buffer, QStringLiteral("UPDATE ZqSPRAWOZD SET ZDARZIMP= :ZDARZIMP WHERE IDSPRAW= :IDSPRAW"));
    // One prepared update is reused for each report and sets ZDARZIMP to 1.
    auto markAll = [&](const QSet<int> &reports) {
        for (int id : reports) {
            mark.setParam(QStringLiteral("ZDARZIMP"), 1);
            mark.setParam(QStringLiteral("IDSPRAW"), id);
            mark.exec();
        }
    };

    // Records one event with the rows the test finds wrong and marks their reports.
    auto record = [&](SqlQuery &q, const QString &typSpr, const QString &text, bool joinPar,
                      const std::function<bool(SqlQuery &)> &wrong) {
        // Each test produces at most one event holding all of its wrong rows; the set keeps each
        // report once. When no row is wrong there is no event and nothing is marked.
        q.exec();
        QList<QVariantMap> details;
        QSet<int> reports;
        while (q.next()) {
            if (!wrong(q))
                continue;
            details << detailOf(q, joinPar, womNames);
            reports << q.integer(QStringLiteral("IDSPRAW"));
        }
        if (details.isEmpty())
            return;
        addEvent(typSpr, text, details);
        markAll(reports);
    };
    // Rows of a table whose code the dictionary lacks or does not allow for the letter.
    auto lookupTest = [&](const QString &table, const QString &where, const QString &typSpr, const QString &text,
                          bool joinPar, const std::function<bool(SqlQuery &)> &wrong) {
        // The table and the condition are spliced into the statement text, so both come from the
        // literal arguments below.
        SqlQuery q(m_buffer, QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY IDD").arg(table, where));
        record(q, typSpr, text, joinPar, wrong);
    };
    auto paragraphWrong = [](const Dictionary &dict, const QDate &d, const QString &need) {
        return [&dict, d, need](SqlQuery &q) {
            // Only the first three characters of PAR are looked up. A row is wrong when that code
            // has no valid entry on the day, or its GPW lacks the required letter.
            const Validity *v = dict.valid(q.string(QStringLiteral("PAR")).left(3), d);
            return !v || !v->gpw.contains(need);
        };
    };
    auto chapterWrong = [&](SqlQuery &q) {
        // The key is built in the same "DZIAL|ROZDZIAL" form the chapters dictionary stores.
        return !chapters.valid(q.string(QStringLiteral("DZIAL")) + QLatin1Char('|') + q.string(QStringLiteral("ROZDZIAL")), day);
    };
    // Lines that occur twice; the report marked is the highest of each group.
    auto duplicateTest = [&](const QString &sql, const QString &typSpr, const QString &text, bool joinPar) {
        SqlQuery q(m_buffer, sql);
        // The grouping query returns only duplicate groups, so every row it gives is recorded.
        record(q, typSpr, text, joinPar, [](SqlQuery &) { return true; });
    };
    // Groups span the unit and every classification column; ILE counts the copies, and
    // MAX(IDSPRAW) picks the report that gets marked.
    const QString lineDuplicates = QStringLiteral(
        "SELECT ID_Zq, ROK, KWARTAL, WK, PK, GK, GT, DZIAL, ROZDZIAL, PAR, PAR4, COUNT(*) AS ILE, MAX(IDSPRAW) AS IDSPRAW, "
        "MAX(ID_Wom) AS ID_Wom FROM %1 GROUP BY ID_Zq, ROK, KWARTAL, WK, PK, GK, GT, DZIAL, ROZDZIAL, PAR, PAR4 "
        "HAVING COUNT(*) > 1 ORDER BY ID_Zq, ROK, KWARTAL, WK, PK, GK, GT, DZIAL, ROZDZIAL, PAR, PAR4");

    // Paragraphs are checked only on rows with STATUS '0'; duplicates are reported with PAR alone.
    auto incomeTest = [&] {
        lookupTest(QStringLiteral("ZqD2"), QStringLiteral("STATUS='0'"), QStringLiteral("D"),
                   kDictionary + QStringLiteral("\r\nSprawozdanie o dochodach - błędne paragrafy.\r\n") + kLoadedOpen, false,
                   paragraphWrong(income, day, letter));
        // chapters on every row, whatever its status
        lookupTest(QStringLiteral("ZqD2"), QStringLiteral("1=1"), QStringLiteral("D"),
                   kDictionary + QStringLiteral("\r\nSprawozdanie o dochodach - błędne rozdziały.\r\n") + kLoadedOpen, false,
                   chapterWrong);
        duplicateTest(lineDuplicates.arg(QStringLiteral("ZqD2")), QStringLiteral("D"),
                      QStringLiteral("BŁĄD! Spr. o doch. ") + kDuplicateLines + QStringLiteral("\r\n") + kStaysOpen, false);
    };
    auto expenditureTest = [&] {
        // For expenditure the paragraph and duplicate details show PAR with PAR4 appended.
        lookupTest(QStringLiteral("ZqW2"), QStringLiteral("STATUS='0'"), QStringLiteral("W"),
                   kDictionary + QStringLiteral("\r\nSprawozdanie o wydatkach - błędne paragrafy."), true,
                   paragraphWrong(expenditure, day, letter));
        lookupTest(QStringLiteral("ZqW2"), QStringLiteral("1=1"), QStringLiteral("W"),
                   kDictionary + QStringLiteral("\r\nSprawozdanie o wydatkach - błędne rozdziały."), false, chapterWrong);
        duplicateTest(lineDuplicates.arg(QStringLiteral("ZqW2")), QStringLiteral("W"),
                      QStringLiteral("BŁĄD! Spr. o wyd. ") + kDuplicateLines + QStringLiteral("\r\n") + kStaysOpen, true);
    };
    // In RB3x reports, KOD 'G' lines are checked against the income paragraphs and KOD 'M' lines
    // against the expenditure paragraphs, both needing "S" in GPW whatever the unit's letter.
    // Grouping by IDSPRAW reports doubles only inside one report.
    auto planTest = [&](const QString &k) {
        const QString table = ReportKindToTable(k);
        lookupTest(table, QStringLiteral("KOD='G'"), k,
                   kDictionary + QStringLiteral("\r\nSprawozdanie ") + k +
                       QStringLiteral(" - błędne paragrafy dochodowe.\r\n") + kLoadedOpen,
                   false, paragraphWrong(income, day, QStringLiteral("S")));
        lookupTest(table, QStringLiteral("KOD='M'"), k,
                   kDictionary + QStringLiteral("\r\nSprawozdanie ") + k +
                       QStringLiteral(" - błędne paragrafy wydatkowe.\r\n") + kLoadedOpen,
                   false, paragraphWrong(expenditure, day, QStringLiteral("S")));
        duplicateTest(QStringLiteral("SELECT ROK, KWARTAL, WK, PK, GK, GT, DZIAL, ROZDZIAL, PAR, PAR4, KOD, COUNT(*) AS "
                                     "ILE, IDSPRAW, MAX(ID_Wom) AS ID_Wom FROM %1 GROUP BY ROK, KWARTAL, WK, PK, GK, GT, "
                                     "DZIAL, ROZDZIAL, PAR, PAR4, KOD, IDSPRAW HAVING COUNT(*) > 1 ORDER BY ROK, "
                                     "KWARTAL, WK, PK, GK, GT, DZIAL, ROZDZIAL, PAR, PAR4, KOD")
                          .arg(table),
                      k, QStringLiteral("BŁĄD! Spr. ") + k + kDuplicateLines + QStringLiteral("\r\n") + kStaysOpen, true);
    };
    // These reports keep one row each, so any report with more than one row in its table is
    // reported and then removed from the buffer.
    auto oneRowTest = [&](const QString &k) {
        static const QHash<QString, QString> titles = {{"Z", "BŁĄD! Spr. o zobowiąz."},
                                                       {"N", "BŁĄD! Spr. o stanie należności"},
                                                       {"P", "BŁĄD! Spr. o doch. podatk."},
                                                       {"U", "BŁĄD! Spr. o doch. utr."}};
        const QString table = ReportKindToTable(k);
        SqlQuery q(m_buffer, QStringLiteral("SELECT ROK, KWARTAL, WK, PK, GK, GT, IDSPRAW, COUNT(*) AS ILE, MAX(ID_Wom) "
                                            "AS ID_Wom FROM %1 GROUP BY ROK, KWARTAL, WK, PK, GK, GT, IDSPRAW HAVING "
                                            "COUNT(*) > 1 ORDER BY ROK, KWARTAL, WK, PK, GK, GT, IDSPRAW")
                                 .arg(table));
        q.exec();
        QList<QVariantMap> details;
        QList<int> reports;
        while (q.next()) {
            details << detailOf(q, false, womNames);
            reports << q.integer(QStringLiteral("IDSPRAW"));
        }
        if (details.isEmpty())
            return;
        addEvent(k, titles.value(k) + QStringLiteral(" - podwójne rekordy dla tego samego spraw."), details);
        // The report cannot be told from its double: it leaves the buffer.
        QStringList tables = {table, QStringLiteral("ZqBLEDY"), QStringLiteral("ZqSPRAWOZD")};
        if (k == QLatin1String("Z"))
            tables << QStringLiteral("ZqZ2KZ") << QStringLiteral("ZqZ2PW");
        for (int id : reports) {
            // The unit is read before the deletions below remove its ZqSPRAWOZD row; a missing row
            // logs unit 0.
            SqlQuery unit(m_buffer, QStringLiteral("SELECT ID_Zq FROM ZqSPRAWOZD WHERE IDSPRAW= :IDSPRAW"));
            unit.setParam(QStringLiteral("IDSPRAW"), id);
            unit.exec();
            StagingLeftOut << QStringLiteral("Pominięto sprawozdanie \"%1\" jednostki %2: podwójne rekordy dla tego "
                                             "samego sprawozdania.")
                                  .arg(k)
                                  .arg(unit.next() ? unit.integer(QStringLiteral("ID_Zq")) : 0);
            for (const QString &tbl : tables) {
                SqlQuery d(m_buffer, QStringLiteral("DELETE FROM %1 WHERE IDSPRAW= :IDSPRAW").arg(tbl));
                d.setParam(QStringLiteral("IDSPRAW"), id);
                d.exec();
            }
        }
    };

    // An empty kind runs every test: income, expenditure, the four one-row kinds and the four RB3x
    // kinds. A kind none of the branches know runs nothing, and only the empty transaction is
    // committed.
    if (kind.isEmpty()) {
        incomeTest();
        expenditureTest();
        for (const char *k : {"Z", "N", "P", "U"})
            oneRowTest(QLatin1String(k));
        for (const char *k : {"RB30", "RB31", "RB32", "RB33"})
            planTest(QLatin1String(k));
    } else if (kind == QLatin1String("D")) {
        incomeTest();
    } else if (kind == QLatin1String("W")) {
        expenditureTest();
    } else if (QStringList{"Z", "P", "U", "N"}.contains(kind)) {
        oneRowTest(kind);
    } else if (IsRb3xKind(kind)) {
        planTest(kind);
    }
    t.commit();
}

} // namespace pellar
