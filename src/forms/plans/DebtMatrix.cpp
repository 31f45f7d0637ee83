/*
 * Defines the fixed debt matrices of the debt reports (liabilities E, receivables N, and two
 * guarantee variants F sharing one set of row texts) as function-local statics built once on first
 * call, each a list of rows crossed with a list of columns whose cell field names come from
 * field(row, column). Alongside them are helpers that work on the current row of a MemTable:
 * filling nulls with zero, copying the report header's IDSPRAW, year and period into a row, and
 * renumbering LP. The interest-type and currency menus, with their lookups, are also here.
 */
#include "forms/plans/DebtMatrix.h"

#include "core/ReportServices.h"

namespace pellar {

// Tab order walks down each column before moving right, so the row is the remainder and the column
// the quotient. With 8 rows, tab order 10 gives row 2 of column 1. An empty matrix, a negative
// index or one at or beyond cellCount() gives an empty name.
QString DebtMatrix::fieldAtTabOrder(int tabOrder) const
{
    const int n = int(rows.size());
    if (n == 0 || tabOrder < 0 || tabOrder >= cellCount())
        return {};
    return field(tabOrder % n, tabOrder / n);
}

// Row by row, each row's columns in turn: the order differs from fieldAtTabOrder, which goes
// column by column.
QStringList DebtMatrix::fields() const
{
    QStringList out;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c)
            out << field(r, c);
    return out;
}

namespace {

// The middle member stays empty for these rows; only guarantees() fills it, with a numbered label.
QList<DebtMatrixRow> rowsOf(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QList<DebtMatrixRow> out;
    for (const auto &[code, caption] : list)
        out.append({QString::fromUtf8(code), QString(), QString::fromUtf8(caption)});
    return out;
}

// Adjacent columns share the same group and subgroup strings, and the first column, the overall
// amount, has an empty code.
QList<DebtMatrixColumn> liabilityColumns()
{
    const QString home = QStringLiteral("z tego wobec wierzycieli krajowych");
    const QString units = QStringLiteral("z tego wobec jednostek należących do :");
    const QString abroad = QStringLiteral("wobec wierzycieli  zagranicznych");
    const QString among = QStringLiteral("w tym wobec:");
    return {
        {QString(), QString(), QString(), QStringLiteral("Kwota\nzadłużenia\nogółem")},
        {QStringLiteral("KO"), home, QString(), QStringLiteral("ogółem")},
        {QStringLiteral("KF"), home, QString(),
         QStringLiteral("w tym wobec\nsektora\nfinansów\npublicznych")},
        {QStringLiteral("KR"), home, units, QStringLiteral("grupy I")},
        {QStringLiteral("KP"), home, units, QStringLiteral("w tym wobec\nSkarbu\nPaństwa")},
        {QStringLiteral("KS"), home, units, QStringLiteral("grupy II")},
        {QStringLiteral("KU"), home, units, QStringLiteral("grupy III")},
        {QStringLiteral("KC"), home, QString(), QStringLiteral("w tym wobec\nbanku\ncentralnego")},
        {QStringLiteral("KK"), home, QString(), QStringLiteral("w tym wobec\nbanków\nkomercyjnych")},
        {QStringLiteral("ZO"), abroad, QString(), QStringLiteral("ogółem")},
        {QStringLiteral("ZZ"), abroad, among, QStringLiteral("rządów\ni agend\nrządowych")},
        {QStringLiteral("ZF"), abroad, among, QStringLiteral("międzynar.\ninstytucji\nfinansowych")},
    };
}

// Same codes and order as the liability columns, so both matrices give the same field names per
// column; only the headings differ.
QList<DebtMatrixColumn> receivableColumns()
{
    const QString home = QStringLiteral("z tego od dłużników krajowych");
    const QString among = QStringLiteral("w tym od:");
    const QString units = QStringLiteral("z tego od jednostek należących do:");
    const QString abroad = QStringLiteral("od dłużników zagranicznych");
    return {
        {QString(), QString(), QString(), QStringLiteral("Kwota\nnależności\nogółem")},
        {QStringLiteral("KO"), home, QString(), QStringLiteral("ogółem")},
        {QStringLiteral("KF"), home, among, QStringLiteral("sektora\nfinansów\npublicznych")},
        {QStringLiteral("KR"), home, units, QStringLiteral("grupy I")},
        {QStringLiteral("KP"), home, units, QStringLiteral("w tym od:\nSkarbu\nPaństwa")},
        {QStringLiteral("KS"), home, units, QStringLiteral("grupy II")},
        {QStringLiteral("KU"), home, units, QStringLiteral("grupy III")},
        {QStringLiteral("KC"), home, among, QStringLiteral("banku\ncentralnego")},
        {QStringLiteral("KK"), home, among, QStringLiteral("banków\nkomercyjnych")},
        {QStringLiteral("ZO"), abroad, QString(), QStringLiteral("ogółem")},
        {QStringLiteral("ZZ"), abroad, among, QStringLiteral("rządów\ni agend\nrządowych")},
        {QStringLiteral("ZF"), abroad, among, QStringLiteral("międzynarod.\ninstytucji\nfinansowych")},
    };
}

// Single-letter codes here, unlike the two-letter codes of the E and N columns.
QList<DebtMatrixColumn> guaranteeColumns()
{
    return {
        {QString(), QString(), QString(), QStringLiteral("Ogółem")},
        {QStringLiteral("F"), QString(), QString(), QStringLiteral("w tym wob.\nsektora\nfin. pub.")},
        {QStringLiteral("R"), QString(), QString(), QStringLiteral("z tego\njednostki\ngrupy I")},
        {QStringLiteral("P"), QString(), QString(), QStringLiteral("w tym od\nSkarbu\nPaństwa")},
        {QStringLiteral("S"), QString(), QString(), QStringLiteral("jednostki\ngrupy II")},
        {QStringLiteral("U"), QString(), QString(), QStringLiteral("jednostki\ngrupy III")},
    };
}

// Indexed by position in guarantees(), so the order of these texts fixes which text each stored
// code gets.
const char *const kGuaranteeTexts[] = {
    "wartość nominalna niewymagalnych zobowiązań z tyt. udzielonych poręczeń i gwarancji na koniec okresu "
    "sprawozdawczego",
    "wartość nominalna niewymagalnych zobowiązań z tyt. poręczeń i gwarancji przypadających do spłaty w "
    "danym "
    "roku budżetowym",
    "wartość nominalna wymagalnych zobow. z tyt. udziel. poręczeń i gwarancji na koniec okr. sprawozd.",
    "wartość wierzytelności z tyt. udzielonych poręczeń i gwarancji na koniec okresu sprawozdawczego",
    "wartość spłat dokonanych w okresie sprawozdawczym za dłużników z tyt. udzielonych poręczeń lub "
    "gwarancji "
    "(wydatki)",
    "kwota odzyskanych wierzytelności w okresie sprawozd. od dłużników z tyt. poręczeń lub gwarancji "
    "(dochody)",
    "wartość poręczeń i gwarancji udzielonych w okresie sprawozdawczym",
};

// stored may hold at most as many codes as kGuaranteeTexts has texts (seven), since the index is
// not checked. The label numbers from 1 whatever the stored code: in the Z variant the code F2 is
// labelled "F1.".
DebtMatrix guarantees(const QString &name, const QStringList &stored)
{
    DebtMatrix m;
    m.name = name;
    for (int i = 0; i < stored.size(); ++i)
        m.rows.append(
            {stored.at(i), QStringLiteral("F%1.").arg(i + 1), QString::fromUtf8(kGuaranteeTexts[i])});
    m.columns = guaranteeColumns();
    return m;
}

} // namespace

const DebtMatrix &LiabilitiesMatrix()
{
    // Built on the first call and shared by every later call.
    static const DebtMatrix m{
        QStringLiteral("E"), QStringLiteral("Wyszczególnienie"),
        rowsOf({{"E", "E. ZOBOWIĄZANIA WG  TYTUŁÓW \n    DŁUŻNYCH (E1+E2+E3+E4)\n    z tego:"},
                {"E1", "E1.papiery wartościowe\n     w tym:"},
                {"E11", "E11. długoterminowe"},
                {"E2", "E2. kredyty i pożyczki\n      w tym:"},
                {"E21", "E21. długoterminowe"},
                {"E3", "E3. przyjęte depozyty"},
                {"E4", "E4. wymagalne zobowiązania\n       w tym z tytułu:"},
                {"E41", "E41. dostaw towarów i usług"}}),
        liabilityColumns()};
    return m;
}

const DebtMatrix &ReceivablesMatrix()
{
    static const DebtMatrix m{QStringLiteral("N"), QStringLiteral("Wyszczególnienie"),
                              rowsOf({{"N", "N. NALEŻNOŚCI  WG TYTUŁÓW \n    (N1+N2+N3+N4)  \n    z tego:"},
                                      {"N1", "N1. papiery wartościowe\n      w tym:"},
                                      {"N11", "N11.   długoterminowe"},
                                      {"N2", "N2.  kredyty i pożyczki\n       w tym:"},
                                      {"N21", "N21.    długoterminowe"},
                                      {"N3", "N3.  depozyty"},
                                      {"N4", "N4.  wymagalne należności \n       w tym z tytułu:"},
                                      {"N41", "N41.   dostaw towarów i usług"}}),
                              receivableColumns()};
    return m;
}

// Same texts and labels as the PRBZ variant; only the stored codes differ (F2 and F7 to F12 here,
// F1 to F7 there).
const DebtMatrix &GuaranteesMatrixZ()
{
    static const DebtMatrix m =
        guarantees(QStringLiteral("F"),
                   {QStringLiteral("F2"), QStringLiteral("F7"), QStringLiteral("F8"), QStringLiteral("F9"),
                    QStringLiteral("F10"), QStringLiteral("F11"), QStringLiteral("F12")});
    return m;
}

const DebtMatrix &GuaranteesMatrixPRBZ()
{
    static const DebtMatrix m =
        guarantees(QStringLiteral("F"),
                   {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4"),
                    QStringLiteral("F5"), QStringLiteral("F6"), QStringLiteral("F7")});
    return m;
}

// An inactive or read-only table is left untouched. An empty table gets a new row, so after this
// call there is always a posted current row whose nulls NullsToZero has handled.
void ZeroEmptyFields(MemTable &table)
{
    if (!table.isActive() || table.isReadOnly())
        return;
    if (table.isEmpty())
        table.append();
    else if (!table.isEditing())
        table.edit();
    NullsToZero(table);
    table.post();
}

// Nothing happens without an active header that has a row. The target row is appended or put into
// edit but not posted here; posting is left to the caller.
void StampReportRow(MemTable &table, MemTable &header)
{
    if (!table.isActive() || table.isReadOnly() || !header.isActive() || header.isEmpty())
        return;
    if (table.isEmpty())
        table.append();
    else if (!table.isEditing())
        table.edit();
    const QString rok = header.fieldByName(QStringLiteral("ROK")).asString();
    table.fieldByName(QStringLiteral("IDSPRAW"))
        .setValue(header.fieldByName(QStringLiteral("IDSPRAW")).value());
    MemField year = table.fieldByName(QStringLiteral("ROK"));
    // A two-character header year goes into a field whose size() is at least 4 with "20" in front:
    // "03" becomes "2003". Otherwise the year is copied as it stands.
    year.setValue(year.size() >= 4 && rok.size() == 2 ? QStringLiteral("20") + rok : rok);
    // The report's OKRES is stored in the row's KWARTAL field.
    table.fieldByName(QStringLiteral("KWARTAL"))
        .setValue(header.fieldByName(QStringLiteral("OKRES")).asString());
}

// Public debt offers only fixed and variable rate; the indexed type "i" is added only otherwise.
QList<InterestType> InterestTypes(bool publicDebt)
{
    QList<InterestType> out{{QStringLiteral("s"), QStringLiteral("o stałej stopie procentowej")},
                            {QStringLiteral("z"), QStringLiteral("o zmiennej stopie procentowej")}};
    if (!publicDebt)
        out.append({QStringLiteral("i"), QStringLiteral("indeksowane")});
    return out;
}

// Rebuilds the list on each call and compares codes exactly, so "I" does not match "i".
bool IsInterestType(const QString &code, bool publicDebt)
{
    for (const InterestType &t : InterestTypes(publicDebt))
        if (t.code == code)
            return true;
    return false;
}

const QStringList &CurrencyMenuItems()
{
    static const QStringList items{
        QStringLiteral("PLN"),           QStringLiteral("EUR - Euro"),        QStringLiteral("USD - USA"),
        QStringLiteral("DEM - RFN"),     QStringLiteral("GBP - W. Brytania"), QStringLiteral("FRF - Francja"),
        QStringLiteral("ITL - Włochy"),  QStringLiteral("CHF - Szwajcaria"),  QStringLiteral("CAD - Kanada"),
        QStringLiteral("JPY - Japonia"), QStringLiteral("ATS - Austria")};
    return items;
}

// Every menu item starts with its three-letter code: "EUR - Euro" gives "EUR", and "PLN" gives
// itself.
QString CurrencyCodeOf(const QString &menuItem)
{
    return menuItem.left(3);
}

bool IsFixedDebtKind(const QString &kind)
{
    return kind == u"Z" || kind == u"N" || kind == u"PRBZ" || kind == u"PRBN";
}

// Numbers the rows 1, 2, 3 and so on in table order, editing only those whose LP differs: LP
// values 1, 3, 4 become 1, 2, 3 with two writes. The table keeps its current row when the bookmark
// taken before the walk is valid; otherwise the cursor is left at the end.
void RenumberRows(MemTable &table)
{
    if (!table.isActive() || table.isEmpty())
        return;
    const MemTable::Bookmark here = table.bookmark();
    int lp = 0;
    table.first();
    while (!table.eof()) {
        ++lp;
        if (table.fieldByName(QStringLiteral("LP")).asInteger() != lp) {
            table.edit();
            table.fieldByName(QStringLiteral("LP")).setValue(lp);
            table.post();
        }
        table.next();
    }
    if (here)
        table.gotoBookmark(here);
}

} // namespace pellar
