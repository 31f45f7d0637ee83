/*
 * Builds a side-by-side comparison of a unit's income (D) or expenditure (W) report for two chosen
 * periods and hands it to a band report template. Open reads the opened periods and places the
 * left and right indexes. Compare checks those indexes, derives the mode and calls Prepare. It
 * then registers the data sets and the variable handler with a ReportEngine, passes the engine to
 * the show callback and frees the data. Prepare reads the distinct positions of both reports into
 * the Master set and, for each side, one position row and one chapter-sum row per position into
 * Follower sets. The Followers read whatever row index the Master currently stands on.
 */
#include "forms/budget/PorownajOkresyZq.h"

#include "core/DataModule1Zq.h"
#include "core/ReportContext.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"
#include "platform/report/ReportEngine.h"
#include "shell/PeriodHelpers.h"

#include <QRegularExpression>

namespace pellar {

// --- data sets -----------------------------------------------------------------------------------

// The positions of both reports; its current row is what the side queries follow.
class TPorownajOkresyZq::Master : public ReportDataSet
{
public:
    // One map per position, keyed by upper-case field name; value() upper-cases the requested name
    // to match.
    QVector<QVariantMap> rows;
    QStringList names;
    // Index of the current row. The Followers read this same int through a pointer, so moving the
    // Master moves them too.
    int pos = 0;

    void first() override { pos = 0; }
    void next() override
    {
        // Stops at rows.size(), the eof position, so further next() calls do nothing.
        if (pos < rows.size())
            ++pos;
    }
    bool eof() const override { return pos >= rows.size(); }
    QVariant value(const QString &field) const override
    {
        return eof() ? QVariant() : rows[pos].value(field.toUpper());
    }
    QStringList fieldNames() const override { return names; }
    int recordCount() const override { return int(rows.size()); }
};

namespace {

// A side query: one row for each position row, read at the master's current row.
class Follower : public ReportDataSet
{
public:
    // pos points at the Master's pos, so rows must follow the Master's row order, with entry i
    // belonging to position i.
    Follower(const int *pos, QStringList names) : m_pos(pos), m_names(std::move(names)) {}
    QVector<QVariantMap> rows;

    // Navigation does nothing here: the row shown is always the one at the Master's pos.
    void first() override {}
    void next() override {}
    // An empty map stands for a position the side's report has no row for, so that position's band
    // reads as empty.
    bool eof() const override { return *m_pos >= rows.size() || rows[*m_pos].isEmpty(); }
    QVariant value(const QString &field) const override
    {
        return *m_pos < rows.size() ? rows[*m_pos].value(field.toUpper()) : QVariant();
    }
    QStringList fieldNames() const override { return m_names; }
    // At most one record: the row at the Master's current position, or none.
    int recordCount() const override { return eof() ? 0 : 1; }

private:
    const int *m_pos;
    QStringList m_names;
};

bool isAmountColumn(const QString &name)
{
    // Matches amount columns such as R1, R4 or R12; names such as RAZEM or R1A do not match.
    static const QRegularExpression amount(QStringLiteral("^R\\d+$"));
    return amount.match(name).hasMatch();
}

// The current row of a query, amounts exact.
QVariantMap rowOf(SqlQuery &q)
{
    QVariantMap row;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = rec.fieldName(i).toUpper();
        // Non-null amount columns are read through money() so the exact amount is kept; nulls and
        // other columns go in as plain values.
        if (isAmountColumn(name) && !q.isNull(name))
            row.insert(name, QVariant::fromValue(q.money(name)));
        else
            row.insert(name, q.value(i));
    }
    return row;
}

QString lineBreak()
{
    return QStringLiteral("\n\r");
}

TPorownajOkresyZq::ReportVariables &reportVariables()
{
    // One handler shared by every instance, set through SetReportVariables.
    static TPorownajOkresyZq::ReportVariables variables;
    return variables;
}

} // namespace

// --- periods -------------------------------------------------------------------------------------

QString TPorownajOkresyZq::Period::MonthCode() const
{
    return SubPeriodToMonthCode(Okres, Okres2);
}

QString TPorownajOkresyZq::Period::OkresTekst() const
{
    return PeriodName(MonthCode());
}

QString TPorownajOkresyZq::Period::RokFull() const
{
    // Widens the two-digit year to the century: "04" gives "2004".
    return QStringLiteral("20") + Rok.trimmed();
}

QString TPorownajOkresyZq::Period::Text() const
{
    const QString text = OkresTekst() + QLatin1Char(' ') + RokFull();
    return TypOkresu == QLatin1String("M") ? text.toLower() : text;
}

// An invalid (default) connection falls back to the main database.
TPorownajOkresyZq::TPorownajOkresyZq(QSqlDatabase db) : m_db(db.isValid() ? db : mainDatabase()) {}

TPorownajOkresyZq::~TPorownajOkresyZq() = default;

bool TPorownajOkresyZq::Open()
{
    m_periods.clear();
    try {
        // Lists only periods whose OPOTW contains B, ordered by year, quarter and sub-period, so
        // an index stays stable until the next Open.
        SqlQuery q(m_db, QStringLiteral("select * from okresd where (OPOTW like '%B%') order by ROK, OKRES, OKRES2"));
        q.exec();
        while (q.next())
            m_periods << Period{q.string(QStringLiteral("ROK")), q.string(QStringLiteral("OKRES")),
                                q.integer(QStringLiteral("OKRES2")), q.string(QStringLiteral("TYPOKRESU"))};
    } catch (const std::exception &) {
        showError(kDataOpenFailed, QStringLiteral("comparisonPeriods"));
        return false;
    }
    const ReportContext ctx = currentReportContext();
    QString code;
    int sub = 0;
    // Splits the context's month code into quarter and sub-period. A code that cannot be split
    // leaves an empty quarter and 0, which matches no period with a non-empty Okres.
    if (!MonthCodeToSubPeriod(ctx.OKRES, code, sub)) {
        code.clear();
        sub = 0;
    }
    int current = -1;
    // If several periods share the same key, the last match wins.
    for (int i = 0; i < m_periods.size(); ++i)
        if (m_periods[i].Rok == ctx.ROK && m_periods[i].Okres == code && m_periods[i].Okres2 == sub)
            current = i;
    // No periods sets both sides to -1, which Compare refuses. A period not found puts both sides
    // on the first entry. Found at index 0, left is clamped to 0 and equals right, so Compare
    // warns until one side is moved. Example: current at 5 gives left 4, right 5.
    if (m_periods.isEmpty()) {
        m_left = m_right = -1;
    } else if (current < 0) {
        m_left = m_right = 0;
    } else {
        m_right = current;
        m_left = std::max(0, current - 1);
    }
    return true;
}

void TPorownajOkresyZq::Close()
{
    CloseData();
    m_periods.clear();
}

void TPorownajOkresyZq::CloseData()
{
    // Followers are cleared first because they point into the Master's pos.
    m_followers.clear();
    m_positions.reset();
}

int TPorownajOkresyZq::ModeOf(const QString &kind, const QString &leftYear, const QString &rightYear)
{
    if (kind == QLatin1String("W"))
        return 3;
    // Plain string comparison of the two-digit years: "03" counts as old, "04" and "12" do not.
    // Example: D with "03" and "05" gives mode 1.
    const bool leftOld = leftYear < QLatin1String("04");
    const bool rightOld = rightYear < QLatin1String("04");
    if (leftOld && rightOld)
        return 0;
    if (!leftOld && !rightOld)
        return 2;
    return 1;
}

QString TPorownajOkresyZq::UnitName() const
{
    const ReportContext ctx = currentReportContext();
    try {
        SqlQuery q(m_db, QStringLiteral("select NAZWA from ZqOBS where ROK = :ROK and OKRES = :OKRES and "
                                        "OKRES2 = :OKRES2 and ID_Zq = :ID_Zq and ID_Wom = :ID_Wom"));
        q.setParam(QStringLiteral("ROK"), ctx.ROK);
        q.setParam(QStringLiteral("OKRES"), ctx.OKRES);
        q.setParam(QStringLiteral("OKRES2"), ctx.OKRES2);
        q.setParam(QStringLiteral("ID_Zq"), ctx.ID_Zq);
        q.setParam(QStringLiteral("ID_Wom"), ctx.ID_Wom);
        q.exec();
        // Returns the first matching row's NAZWA. No row, or any exception from the query, gives
        // an empty name.
        return q.next() ? q.string(QStringLiteral("NAZWA")) : QString();
    } catch (const std::exception &) {
        return {};
    }
}

bool TPorownajOkresyZq::Variable(const QString &name, QVariant &value) const
{
    // An index outside the list, such as -1 after an empty Open, gives an empty text.
    const auto periodText = [this](int index) {
        return index >= 0 && index < m_periods.size() ? m_periods[index].Text() : QString();
    };
    // Names are compared without regard to case. Any other name goes to the shared handler; with
    // no handler set, the lookup returns false.
    if (name.compare(QLatin1String("LOkres"), Qt::CaseInsensitive) == 0)
        value = periodText(m_left);
    else if (name.compare(QLatin1String("ROkres"), Qt::CaseInsensitive) == 0)
        value = periodText(m_right);
    else if (name.compare(QLatin1String("LAutoSum"), Qt::CaseInsensitive) == 0)
        value = m_leftAutoSum;
    else if (name.compare(QLatin1String("RAutoSum"), Qt::CaseInsensitive) == 0)
        value = m_rightAutoSum;
    else if (name.compare(QLatin1String("symbol_spraw"), Qt::CaseInsensitive) == 0)
        value = m_kind == QLatin1String("W") ? QStringLiteral("Rb-28S") : QStringLiteral("Rb-27S");
    else if (name.compare(QLatin1String("nazwa_zq"), Qt::CaseInsensitive) == 0)
        value = UnitName();
    else
        return reportVariables() && reportVariables()(m_kind, name, value);
    return true;
}

void TPorownajOkresyZq::SetReportVariables(ReportVariables variables)
{
    reportVariables() = std::move(variables);
}

// --- the comparison ------------------------------------------------------------------------------

bool TPorownajOkresyZq::Compare(const QString &kind, const QString &templatesFolder, const ShowReport &show)
{
    // The kind names the report table: only the two of the buttons.
    if (kind != QLatin1String("D") && kind != QLatin1String("W"))
        return false;
    // The indexes can be set from outside through SetLeftIndex and SetRightIndex, so they are
    // range-checked here.
    if (m_left < 0 || m_right < 0 || m_left >= m_periods.size() || m_right >= m_periods.size())
        return false;
    const Period &l = m_periods[m_left];
    const Period &r = m_periods[m_right];
    // Two entries with the same year, quarter and sub-period count as the same period even at
    // different indexes.
    if (l.Rok == r.Rok && l.Okres == r.Okres && l.Okres2 == r.Okres2) {
        showWarning(kEqualPeriods, QStringLiteral("comparisonEqualPeriods"));
        return false;
    }
    // kind and mode are stored before Prepare because LookUpReport and Prepare read m_kind and
    // m_mode.
    m_kind = kind;
    m_mode = ModeOf(kind, l.Rok, r.Rok);
    bool shown = false;
    if (Prepare(kind)) {
        ReportEngine engine;
        // The template name follows the kind: D gives zq_PorownanieD.frf.
        const QString file = QStringLiteral("zq_Porownanie") + kind + QStringLiteral(".frf");
        if (engine.loadTemplate(templatesFolder, file)) {
            engine.registerDataSet(QStringLiteral("frdsParagrafy"), m_positions.get());
            // Prepare pushes the rows set and then the chapter set, first for the left id and then
            // for the right. This order pairs each set with its name: qryRxLeft holds the left
            // rows, qryRxLeft_1 the left chapter sums, and so on.
            const char *names[] = {"qryRxLeft", "qryRxLeft_1", "qryRxRight", "qryRxRight_1"};
            for (size_t i = 0; i < m_followers.size(); ++i)
                engine.registerDataSet(QString::fromLatin1(names[i]), m_followers[i].get());
            // The boolean result of Variable is dropped here.
            engine.setVariableHandler([this](const QString &name, QVariant &value) { Variable(name, value); });
            // show receives the installed copy's path when one is found, otherwise folder/file.
            QString path = findInstallationFile(templatesFolder, file);
            if (path.isEmpty())
                path = templatesFolder + QLatin1Char('/') + file;
            shown = show(engine, path);
        } else {
            showError(engine.errorString(), QStringLiteral("comparisonTemplate"));
        }
    }
    // The data sets are freed on every path, so they exist only while show runs.
    CloseData();
    return shown;
}

bool TPorownajOkresyZq::LookUpReport(const Period &period, bool left, Side &side)
{
    const ReportContext ctx = currentReportContext();
    // Resets to id "0" and AutoSum "T", the values a side keeps when the user continues without a
    // report.
    side = Side{};
    SqlQuery akt(m_db, QStringLiteral("select * from ZqSPRAWAKT where ID_Wom = :ID_Wom and ID_Zq = :ID_Zq and "
                                      "ROK = :ROK and OKRES = :OKRES and TYPSPR = :TYPSPR"));
    akt.setParam(QStringLiteral("ID_Wom"), ctx.ID_Wom);
    akt.setParam(QStringLiteral("ID_Zq"), ctx.ID_Zq);
    akt.setParam(QStringLiteral("ROK"), period.Rok);
    akt.setParam(QStringLiteral("OKRES"), period.MonthCode());
    akt.setParam(QStringLiteral("TYPSPR"), m_kind);
    akt.exec();
    // A report counts as entered only with a non-null, non-negative WERSJA; the first matching row
    // is used.
    if (akt.next() && !akt.isNull(QStringLiteral("WERSJA")) && akt.integer(QStringLiteral("WERSJA")) >= 0) {
        side.id = QString::number(akt.integer(QStringLiteral("IDSPRAW")));
        SqlQuery header(m_db, QStringLiteral("select * from ZqSPRAWOZD where IDSPRAW = :IDSPRAW"));
        header.setParam(QStringLiteral("IDSPRAW"), akt.integer(QStringLiteral("IDSPRAW")));
        header.exec();
        // Without a header row, the side keeps AutoSum "T".
        if (header.next())
            side.autoSum = header.string(QStringLiteral("AUTOSUM"));
        return true;
    }
    QVariant symbol;
    Variable(QStringLiteral("symbol_spraw"), symbol);
    const QString question = QStringLiteral("W okresie sprawozdawczym ") + period.Text() +
                             QStringLiteral(", wybranym w ") + (left ? QStringLiteral("lewym") : QStringLiteral("prawym")) +
                             QStringLiteral(" oknie,") + lineBreak() + QStringLiteral("akutalnie wybrana Zq: ") +
                             UnitName() + lineBreak() + QStringLiteral("nie ma wprowadzonego sprawozdania typu ") +
                             symbol.toString() + QStringLiteral(".") + lineBreak() + QStringLiteral("Kontynuować?");
    // Yes continues with this side's defaults, so its queries run with IDSPRAW 0; No makes Prepare
    // stop.
    return askYesNo(question, QStringLiteral("comparisonNoReport"));
}

bool TPorownajOkresyZq::Prepare(const QString &kind)
{
    CloseData();
    // D gives table ZqD2, W gives ZqW2.
    const QString table = QStringLiteral("Zq") + kind + QStringLiteral("2");
    // Modes 2 and 3 (D from "04" on, and every W) use the PAR4 column; modes 0 and 1 select '' in
    // its place.
    const bool fourDigit = m_mode >= 2;
    try {
        Side left, right;
        // The left side is looked up first; if the user declines it, the right side is never asked
        // about.
        if (!LookUpReport(m_periods[m_left], true, left) || !LookUpReport(m_periods[m_right], false, right)) {
            CloseData();
            return false;
        }
        m_leftId = left.id;
        m_rightId = right.id;
        // An empty AUTOSUM reads as "T".
        m_leftAutoSum = left.autoSum.isEmpty() ? QStringLiteral("T") : left.autoSum;
        m_rightAutoSum = right.autoSum.isEmpty() ? QStringLiteral("T") : right.autoSum;

        // Every position of either report, in classification order; ids go in as parameters.
        SqlQuery positions(m_db, QStringLiteral("select distinct DZIAL, ROZDZIAL, PAR") +
                                     (fourDigit ? QStringLiteral(", PAR4") : QStringLiteral(", '' as PAR4")) +
                                     QStringLiteral(" from ") + table +
                                     QStringLiteral(" where (STATUS = '0') and (IDSPRAW = :LEWY or IDSPRAW = :PRAWY)"
                                                    " order by DZIAL, ROZDZIAL, PAR") +
                                     (fourDigit ? QStringLiteral(", PAR4") : QString()));
        // The ids are kept as text and go into the query as integers.
        positions.setParam(QStringLiteral("LEWY"), m_leftId.toInt());
        positions.setParam(QStringLiteral("PRAWY"), m_rightId.toInt());
        positions.exec();
        // Every column is read as text, so the constant '' of modes 0 and 1 gives an empty PAR4 in
        // each row.
        m_positions = std::make_unique<Master>();
        m_positions->names = {QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"), QStringLiteral("PAR"),
                              QStringLiteral("PAR4")};
        while (positions.next()) {
            QVariantMap row;
            for (const QString &n : m_positions->names)
                row.insert(n, positions.string(n));
            m_positions->rows << row;
        }

        // Mode 1 compares a pre-"04" report with a later one. Rows sharing dział, rozdział and
        // paragraph are therefore summed over PAR4, for R1, R4 and R9 only. The other modes take
        // the whole row.
        const QString rowsSql =
            (m_mode == 1 ? QStringLiteral("select DZIAL, ROZDZIAL, PAR, Sum(R1) as R1, Sum(R4) as R4, Sum(R9) as R9")
                         : QStringLiteral("select *")) +
            QStringLiteral(" from ") + table +
            QStringLiteral(" where (STATUS = '0') and (IDSPRAW = :IDSPRAW)"
                           " and (DZIAL = :DZIAL) and (ROZDZIAL = :ROZDZIAL) and (PAR = :PAR)") +
            (fourDigit ? QStringLiteral(" and (COALESCE(PAR4, '') = :PAR4)") : QString()) +
            (m_mode == 1 ? QStringLiteral(" group by DZIAL, ROZDZIAL, PAR order by DZIAL, ROZDZIAL, PAR") : QString());
        // Chapter sum rows have STATUS '1' and are matched on dział and rozdział only.
        const QString chapterSql = QStringLiteral("select * from ") + table +
                                   QStringLiteral(" where (STATUS = '1') and (IDSPRAW = :IDSPRAW)"
                                                  " and (DZIAL = :DZIAL) and (ROZDZIAL = :ROZDZIAL)");
        // Left id first, then right: Compare names the four sets in this order.
        for (const QString &id : {m_leftId, m_rightId}) {
            SqlQuery rows(m_db, rowsSql);
            SqlQuery chapter(m_db, chapterSql);
            auto rowSet = std::make_unique<Follower>(&m_positions->pos, QStringList());
            auto chapterSet = std::make_unique<Follower>(&m_positions->pos, QStringList());
            // One entry per position, in the Master's order, with an empty map when the side has
            // no row. Follower entry i therefore always lines up with Master row i.
            for (const QVariantMap &p : std::as_const(m_positions->rows)) {
                rows.setParam(QStringLiteral("IDSPRAW"), id.toInt());
                chapter.setParam(QStringLiteral("IDSPRAW"), id.toInt());
                for (const char *key : {"DZIAL", "ROZDZIAL"}) {
                    rows.setParam(QLatin1String(key), p.value(QLatin1String(key)));
                    chapter.setParam(QLatin1String(key), p.value(QLatin1String(key)));
                }
                rows.setParam(QStringLiteral("PAR"), p.value(QStringLiteral("PAR")));
                if (fourDigit)
                    rows.setParam(QStringLiteral("PAR4"), p.value(QStringLiteral("PAR4")).toString());
                rows.exec();
                // Only the first row of each result is kept.
                rowSet->rows << (rows.next() ? rowOf(rows) : QVariantMap());
                chapter.exec();
                chapterSet->rows << (chapter.next() ? rowOf(chapter) : QVariantMap());
            }
            m_followers.push_back(std::move(rowSet));
            m_followers.push_back(std::move(chapterSet));
        }
    } catch (const std::exception &) {
        // Partly built sets are dropped before the message is shown.
        CloseData();
        showError(kDataOpenFailed, QStringLiteral("comparisonData"));
        return false;
    }
    return true;
}

} // namespace pellar
