/*
 * Describes the four plan report kinds RB30 to RB33 as static data. Each member has sheets, made
 * of fixed rows, an optional detail code and amount captions, and formulas that sum weighted terms
 * into a row. The members are built once, as function-local statics on the first call of
 * RbPlanMemberOf, and are then shared by pointer. The lookup methods answer the form's questions:
 * where a sheet's control row is, how Enter moves between grids, and whether a KOD/PAR row is
 * generated or computed.
 */
#include "forms/plans/RbPlanMembers.h"

namespace pellar {

namespace {

using S = QString;

// The third column, R5, appears only for members with R5. It is captioned receivables on the
// revenue side and liabilities on the cost side.
QStringList ptsRevenue(bool r5)
{
    QStringList c{S("Plan (R1)"), S("Wykonanie (R4)")};
    if (r5)
        c << S("Należności (R5)");
    return c;
}

QStringList ptsCosts(bool r5)
{
    QStringList c{S("Plan (R1)"), S("Wykonanie (R4)")};
    if (r5)
        c << S("Zobowiązania (R5)");
    return c;
}

// The two amount columns of the state sheets: start and end of the period.
const QStringList kState{S("początek okresu"), S("koniec okresu")};
const QStringList kPlanExec{S("Plan (R1)"), S("Wykonanie (R4)")};

// Builds a sheet with a detail code. Only these sheets answer true to hasDetail in the lookups
// below.
RbSheet section(const QString &name, const QString &caption, const QString &hint, const QString &detail,
                bool expenditure, QList<RbFixedRow> rows, QStringList captions)
{
    RbSheet s;
    s.name = name;
    s.caption = caption;
    s.hint = hint;
    s.detailCode = detail;
    s.expenditure = expenditure;
    s.rows = std::move(rows);
    s.amountCaptions = std::move(captions);
    return s;
}

// Builds a plain sheet: no detail code, not expenditure.
RbSheet sheet(const QString &name, const QString &caption, const QString &hint, QList<RbFixedRow> rows,
              QStringList captions)
{
    return section(name, caption, hint, {}, false, std::move(rows), std::move(captions));
}

// An empty par makes the formula cover any PAR of the KOD (see isComputed).
RbFormula formula(const QString &sheetName, const QString &kod, const QString &par, QList<RbTerm> terms,
                  bool control = false)
{
    RbFormula f;
    f.sheet = sheetName;
    f.kod = kod;
    f.par = par;
    f.terms = std::move(terms);
    f.control = control;
    return f;
}

// A default-constructed term. The control formulas of sheets A and B start with it.
const RbTerm kDetail{};

RbPlanMember makeRb30()
{
    RbPlanMember m;
    m.kind = S("RB30");
    m.symbolLabel = S("Symbol zakładu budżetowego");
    m.templateFile = S("zq_frSprRB30.frf");
    m.remarksHint = S("Uwagi do aktualnych wierszy sprawozdania.");
    m.sheets
        << section(S("A"), S("A. Przychody"), S("A. Przychody"), S("G"), false,
                   {{S("K"), S("100"), {}}, {S("H"), {}, {}}, {S("K"), S("110"), {}}, {S("L"), S("190"), {}}},
                   ptsRevenue(true))
        << section(S("B"), S("B. Koszty"), S("B. Koszty"), S("M"), true,
                   {{S("P"), S("100"), {}},
                    {S("N"), {}, {}},
                    {S("P"), S("110"), {}},
                    {S("P"), S("120"), {}},
                    {S("P"), S("130"), {}},
                    {S("S"), S("190"), {}}},
                   ptsCosts(true))
        << sheet(S("C"), S("C. Stan"), S("C. Stan"),
                 {{S("W"), S("010"), S("Środki pieniężne (w tym środki w kasie)")},
                  {S("W"), S("020"), S("Należności")},
                  {S("W"), S("030"), S("Pozostałe środki obrotowe")},
                  {S("W"), S("050"), S("Zobowiązania i inne rozliczenia")},
                  {S("W"), S("051"), S("w tym: wobec inwest. finans. ze środków własnych")},
                  {S("W"), S("052"), S("    wobec inwestycji finansowanych z dotacji")},
                  {S("W"), S("053"), S("    wobec inwestycji finans. ze środków z innych źródeł")},
                  {S("W"), S("070"), S("Stan środków obrotowych netto(W010+W020+W030-W050)")}},
                 kState);
    RbSheet d1 =
        sheet(S("D1"), S("D.1. Finansowanie inwestycji"), S("D.1. Finansowanie inwestycji"),
              {{S("U"), S("100"), S("Wydatki inwestycyjne")},
               {S("U"), S("200"), S("Zródła sfinansowania wydatków inwestycyjnych:")},
               {S("U"), S("201"), S(" - środki z lat ubiegłych")},
               {S("U"), S("202"), S(" - dotacje celowe")},
               {S("U"), S("203"), S(" - środki własne")},
               {S("U"), S("204"), S(" - inne środki")},
               {S("U"), S("300"), S("Zobowiązania dotyczące inwestycji:")},
               {S("U"), S("301"), S(" - na początek okresu sprawozdawczego")},
               {S("U"), S("302"), S(" - na koniec okresu sprawozdawczego")},
               {S("U"), S("303"), S("Zobowiązania wobec budżetu z tytułu zwrotu dotacji na inwestycje")}},
              kPlanExec);
    // Set only on RB30 D1, whose liability rows U300 to U303 are the ones with a PAR starting with
    // "3".
    d1.r1ReadOnlyPrefix = S("3");
    m.sheets << d1
             << sheet(S("D2"), S("D.2. Rozliczenie kasowe z budżetem"),
                      S("D.2. Rozliczenie kasowe z budżetem"),
                      {{S("Z"), S("100"), S("Podatek dochodowy od osób prawnych")},
                       {S("Z"), S("101"), S("Wpłata nadwyżki środków obrotowych")}},
                      {S("za poprz. r. budż.(R1)"), S("za okr. sprawozd. (R4)")});
    // W070 = W010 + W020 + W030 - W050, with the -1 weight subtracting W050. The RB30 demo gives
    // 120000 + 30000 + 0 - 90000 = 60000 grosze.
    m.formulas << formula(S("A"), S("H"), {}, {kDetail, {S("K"), S("100")}}, true)
               << formula(S("A"), S("L"), {}, {{S("H"), {}}, {S("K"), S("110")}})
               << formula(S("B"), S("N"), {}, {kDetail, {S("P"), S("100")}}, true)
               << formula(S("B"), S("S"), {},
                          {{S("N"), {}}, {S("P"), S("110")}, {S("P"), S("120")}, {S("P"), S("130")}})
               << formula(
                      S("C"), S("W"), S("070"),
                      {{S("W"), S("010")}, {S("W"), S("020")}, {S("W"), S("030")}, {S("W"), S("050"), -1}});
    return m;
}

RbPlanMember makeRb31()
{
    RbPlanMember m;
    m.kind = S("RB31");
    m.symbolLabel = S("Symbol gosp. pom.");
    m.templateFile = S("zq_frSprRB31.frf");
    m.remarksHint = S("Uwagi do aktualnego wiersza sprawozdania.");
    m.sheets << section(S("A"), S("A. Przychody"), S("A. Przychody"), S("G"), false,
                        {{S("K"), S("100"), {}}, {S("H"), {}, {}}}, ptsRevenue(true));
    RbSheet b = section(S("B"), S("B. Koszty"), S("B. Koszty"), S("M"), true,
                        {{S("P"), S("100"), {}}, {S("N"), {}, {}}}, ptsCosts(true));
    // Only RB31 costs turn off detail sorting.
    b.sortedDetail = false;
    RbSheet c = sheet(S("C"), S("C. Rozliczenie  wyniku"), S("C. Rozliczenie wyniku"),
                      {{S("S"), S("100"), S("Wynik finansowy brutto  (H - N)")},
                       {S("Q"), S("110"), S("Podatek dochodowy od osób prawnych (ustalony)")},
                       {S("Q"), S("111"), S("  kwota zwolnienia od podatku dochodowego")},
                       {S("Q"), S("120"), S("Inne obciążenia wyniku finansowego")},
                       {S("R"), S("200"), S("Zysk do podziału  (S100-Q110-Q120)")},
                       {S("R"), S("210"), S("  wpłata  do budżetu")},
                       {S("R"), S("100"), S("zysk pozostający w gospodarstwie pomocniczym")},
                       {S("R"), S("110"), S("Strata  -  ze znakiem minus")}},
                      kPlanExec);
    // Sheet C is editable only in the fourth quarter and zeroed in the others. Sheet F is editable
    // only in the fourth quarter but is not zeroed.
    c.editableOnlyQ4 = true;
    c.zeroedOutsideQ4 = true;
    RbSheet f = sheet(S("F"), S("F. Dane uzupełniające"), S("F. Dane uzupełniające"),
                      {{S("Z"), S("100"), S("Podatek dochodowy od osób prawnych")},
                       {S("Z"), S("101"), S("Wpłata z zysku do budżetu")}},
                      {S("poprzedni rok"), S("okres sprawozd.")});
    f.editableOnlyQ4 = true;
    m.sheets << b << c
             << sheet(S("D"), S("D. Podział zysku"), S("D. Podział zysku"),
                      {{S("T"), S("100"), S(" - zysk")},
                       {S("T"), S("200"), S(" - strata")},
                       {S("T"), S("120"), S("Zwiększenie środków obrotowych")},
                       {S("T"), S("130"), S("Dofinansowanie inwestycji")},
                       {S("T"), S("140"), S("Inne cele")},
                       {S("T"), S("210"),
                        S("Zmniejszenie środków obrotowych na pokrycie ujemnego wyniku finansowego")}},
                      kPlanExec)
             << sheet(S("E"), S("E. Stan"), S("E. Stan"),
                      {{S("W"), S("010"), S("Środki pieniężne (w tym środki w kasie)")},
                       {S("W"), S("020"), S("Należności")},
                       {S("W"), S("030"), S("Pozostałe środki obrotowe")},
                       {S("W"), S("040"), S("Zobowiązania")},
                       {S("W"), S("070"), S("Stan środków obrotowych netto")}},
                      kState)
             << f;
    // S = H - N and R200 = S100 - Q110 - Q120. Both are marked q4Only, so isComputed reports them
    // only when okres is "4".
    RbFormula s100 = formula(S("C"), S("S"), {}, {{S("H"), {}}, {S("N"), {}, -1}});
    s100.q4Only = true;
    RbFormula r200 =
        formula(S("C"), S("R"), S("200"), {{S("S"), {}}, {S("Q"), S("110"), -1}, {S("Q"), S("120"), -1}});
    r200.q4Only = true;
    m.formulas << formula(S("A"), S("H"), {}, {kDetail, {S("K"), S("100")}}, true)
               << formula(S("B"), S("N"), {}, {kDetail, {S("P"), S("100")}}, true) << s100 << r200
               << formula(
                      S("E"), S("W"), S("070"),
                      {{S("W"), S("010")}, {S("W"), S("020")}, {S("W"), S("030")}, {S("W"), S("040"), -1}});
    return m;
}

RbPlanMember makeRb32()
{
    RbPlanMember m;
    m.kind = S("RB32");
    m.symbolLabel = S("Symbol środka");
    m.templateFile = S("zq_frSprRB32.frf");
    m.remarksHint = S("Uwagi do aktualnego wiersza sprawozdania.");
    // RB32 has no R5, so its sheets get two amount columns, and ptsRevenue(false) and
    // ptsCosts(false) match that.
    m.hasR5 = false;
    m.sheets << section(S("A"), S("A. Przychody"), S("A. Przychody"), S("G"), false,
                        {{S("H"), {}, {}}, {S("K"), S("110"), {}}, {S("L"), S("190"), {}}}, ptsRevenue(false))
             << section(S("B"), S("B. Koszty"), S("B. Koszty i inne obciążenia"), S("M"), true,
                        {{S("N"), {}, {}}, {S("P"), S("120"), {}}, {S("S"), S("190"), {}}}, ptsCosts(false))
             << sheet(S("C"), S("C. Stan"), S("C. Stan na początek i koniec\nokresu sprawozdawczego"),
                      {{S("W"), S("020"), S("Należności")}, {S("W"), S("040"), S("Zobowiązania")}}, kState);
    // RB32's A and B have no K100 or P100 row, so H and N are made from the default term alone.
    m.formulas << formula(S("A"), S("H"), {}, {kDetail}, true)
               << formula(S("A"), S("L"), {}, {{S("H"), {}}, {S("K"), S("110")}})
               << formula(S("B"), S("N"), {}, {kDetail}, true)
               << formula(S("B"), S("S"), {}, {{S("N"), {}}, {S("P"), S("120")}});
    return m;
}

RbPlanMember makeRb33()
{
    RbPlanMember m;
    m.kind = S("RB33");
    m.symbolLabel = S("Symbol funduszu celowego");
    m.templateFile = S("zq_frSprRB33.frf");
    m.remarksHint = S("Uwagi do aktualnego wiersza sprawozdania.");
    m.sheets
        << section(S("A"), S("A. Przychody"), S("A. Przychody"), S("G"), false,
                   {{S("K"), S("100"), {}}, {S("H"), {}, {}}, {S("K"), S("110"), {}}, {S("L"), S("190"), {}}},
                   ptsRevenue(true))
        << section(S("B"), S("B. Koszty"), S("B. Koszty i inne obciążenia"), S("M"), true,
                   {{S("P"), S("100"), {}}, {S("N"), {}, {}}, {S("P"), S("130"), {}}, {S("S"), S("190"), {}}},
                   ptsCosts(true))
        << sheet(S("C"), S("C. Stan"), S("C. Stan na początek i koniec\nokresu sprawozdawczego"),
                 {{S("W"), S("010"), S("Środki pieniężne (w tym środki w kasie)")},
                  {S("W"), S("020"), S("Należności")},
                  {S("W"), S("030"), S("Pozostałe środki obrotowe")},
                  {S("W"), S("040"), S("Zobowiązania")},
                  {S("W"), S("070"), S("Stan środków obrotowych netto(W010+W020+W030-W040)")}},
                 kState);
    m.formulas << formula(S("A"), S("H"), {}, {kDetail, {S("K"), S("100")}}, true)
               << formula(S("A"), S("L"), {}, {{S("H"), {}}, {S("K"), S("110")}})
               << formula(S("B"), S("N"), {}, {kDetail, {S("P"), S("100")}}, true)
               << formula(S("B"), S("S"), {}, {{S("N"), {}}, {S("P"), S("130")}})
               << formula(
                      S("C"), S("W"), S("070"),
                      {{S("W"), S("010")}, {S("W"), S("020")}, {S("W"), S("030")}, {S("W"), S("040"), -1}});
    return m;
}

} // namespace

// Returns a 1-based position, with 0 meaning no control row: a control row at index 1 gives 2.
// enterChain relies on this encoding.
int RbSheet::controlGridRow() const
{
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).isControl())
            return i + 1;
    }
    return 0;
}

// Builds one step per sheet from its fixed grid, named "Grid" plus the sheet name, with "1" added
// when the sheet has detail. That step goes to the next sheet's "Grid" plus name, and the last
// sheet wraps to the first, so RB31 F leads back to GridA.
QList<GridEnterStep> RbPlanMember::enterChain() const
{
    QList<GridEnterStep> chain;
    for (int i = 0; i < sheets.size(); ++i) {
        const RbSheet &s = sheets.at(i);
        const QString fixed = QStringLiteral("Grid") + s.name + (s.hasDetail() ? QStringLiteral("1") : QString());
        // The control number of the income (A) and expenditure (B) sections has a field of its own.
        if (s.hasDetail() && s.controlGridRow() > 1)
            chain.append({fixed, s.controlGridRow() - 2, s.name,
                          s.name == QLatin1String("A") ? QStringLiteral("editH") : QStringLiteral("editN")});
        const RbSheet &next = sheets.at((i + 1) % sheets.size());
        chain.append({fixed, -1, next.name, QStringLiteral("Grid") + next.name});
    }
    return chain;
}

const RbSheet *RbPlanMember::sheet(const QString &name) const
{
    for (const RbSheet &s : sheets) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

// A detail sheet's code matches any PAR. A fixed row matches on KOD when its PAR is equal or it is
// a control row. In RB30, ("G", "083") is true through sheet A's detail, and ("W", "060") is
// false.
bool RbPlanMember::generates(const QString &kod, const QString &par) const
{
    for (const RbSheet &s : sheets) {
        if (s.hasDetail() && s.detailCode == kod)
            return true;
        for (const RbFixedRow &r : s.rows) {
            if (r.kod == kod && (r.isControl() || r.par == par))
                return true;
        }
    }
    return false;
}

QList<RbFormula> RbPlanMember::formulasOf(const QString &sheetName) const
{
    QList<RbFormula> out;
    for (const RbFormula &f : formulas) {
        if (f.sheet == sheetName)
            out << f;
    }
    return out;
}

// In RB31, ("R", "200", "3") is false and ("R", "200", "4") is true. In RB30, ("L", "190", any
// okres) is true because that formula's par is empty.
bool RbPlanMember::isComputed(const QString &kod, const QString &par, const QString &okres) const
{
    for (const RbFormula &f : formulas) {
        if (f.kod == kod && (f.par.isEmpty() || f.par == par) && (!f.q4Only || okres == QLatin1String("4")))
            return true;
    }
    return false;
}

// Each member is built on the first call only. The pointers stay valid for the rest of the
// program, and any other kind gives nullptr.
const RbPlanMember *RbPlanMemberOf(const QString &kind)
{
    static const RbPlanMember rb30 = makeRb30();
    static const RbPlanMember rb31 = makeRb31();
    static const RbPlanMember rb32 = makeRb32();
    static const RbPlanMember rb33 = makeRb33();
    if (kind == QLatin1String("RB30"))
        return &rb30;
    if (kind == QLatin1String("RB31"))
        return &rb31;
    if (kind == QLatin1String("RB32"))
        return &rb32;
    if (kind == QLatin1String("RB33"))
        return &rb33;
    return nullptr;
}

bool IsPlanKind(const QString &kind)
{
    return RbPlanMemberOf(kind) != nullptr;
}

} // namespace pellar
