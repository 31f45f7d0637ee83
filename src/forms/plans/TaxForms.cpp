/*
 * Describes two tax forms as plain data: which reporting periods they are due in, which of two
 * layouts a two-digit year selects, the rows and three amount columns of the tax-income report,
 * and the sheets of the lost-income application. TaxIncomeRows is the single source for the
 * tax-income grid. TaxIncomeFields flattens that grid into tab order, and TaxIncomeStep moves
 * through either the flat order or one column of the grid, rebuilding both lists on each call.
 * LostIncomeHiddenFrom2003 names the fields the earlier lost-income layout has and the later one
 * lacks.
 */
#include "forms/plans/TaxForms.h"

namespace pellar {

bool IsTaxFormPeriod(const QString &okres)
{
    // Exact text match, so "02" or an empty period gives false.
    return okres == u"2" || okres == u"4";
}

bool IsLayoutFrom2003(const QString &year2)
{
    // Lexical comparison of the text: "02" gives false, while "03" and "10" give true.
    return year2 >= QLatin1String("03");
}

QList<TaxIncomeRow> TaxIncomeRows(bool from2003)
{
    // Item and caption hold Polish letters and are read as UTF-8, while field names are ASCII and
    // read as Latin-1. Every row gets exactly three fields, one per heading of TaxIncomeHeadings,
    // so a column index found in one row is valid in every row.
    auto row = [](const char *item, const char *caption, const char *a, const char *u, const char *uu) {
        return TaxIncomeRow{QString::fromUtf8(item),
                            QString::fromUtf8(caption),
                            {QString::fromLatin1(a), QString::fromLatin1(u), QString::fromLatin1(uu)}};
    };
    // Twelve rows in report order, where an empty field means the row has no cell in that column.
    // U6 and U7 exist only from "03" on, so in the earlier layout the middle column holds only U1,
    // U4 and U5.
    return {
        row("A1.", "Ogółem podstawowe dochody podatkowe (A2+A3+A4+A5+A6+A7+A8+A9+A10+A11)\nz tego:", "A1WP",
            "U1", "UU1P"),
        row("A2.",
            "udziały we wpływach z pod. doch. od os. prawnych i jedn. org. nie posiadających osobowości "
            "prawnej",
            "A2W", "", ""),
        row("A3.", "udziały we wpływach z podatku dochodowego od osób fizycznych", "A3W", "", ""),
        row("A4.", "podatek rolny", "A4W", "U4", "UU4"),
        row("A5.", "podatek od nieruchomości", "A5W", "U5", "UU5"),
        row("A6.", "podatek leśny", "A6W", from2003 ? "U6" : "", "UU6"),
        row("A7.", "podatek od środków transportowych", "A7W", from2003 ? "U7" : "", "UU7"),
        row("A8.", "podatek od działalności gospodarczej osób fizycznych, opłacany w formie karty podatkowej",
            "A8W", "", "UU8"),
        row("A9.", "podatek od czynności cywilnoprawnych", "A9W", "", "UU9"),
        row("A10.", "wpływy z opłaty skarbowej", "A10W", "", "UU10"),
        row("A11.", "wpływy z opłaty eksploatacyjnej\nw tym", "A11W", "", "UU11"),
        row("A12.", "od przedsiębiorstwa górniczego", "A111W", "", "UU111"),
    };
}

const QStringList &TaxIncomeHeadings()
{
    // Built once and shared; the order matches the order of TaxIncomeRow::fields.
    static const QStringList headings{QStringLiteral("Wykonanie"),
                                      QStringLiteral("Skutki obniżenia górnych stawek podatków"),
                                      QStringLiteral("Skutki udzielonych ulg, odroczeń, umorzeń, itp")};
    return headings;
}

QStringList TaxIncomeFields(bool from2003)
{
    QStringList out;
    // Row by row, then column by column, skipping empty cells: the first row yields A1WP, U1 and
    // UU1P, the next two yield only A2W and A3W, and then come A4W, U4 and UU4.
    for (const TaxIncomeRow &r : TaxIncomeRows(from2003))
        for (const QString &f : r.fields)
            if (!f.isEmpty())
                out << f;
    return out;
}

QString TaxIncomeStep(const QString &field, TaxMove move, bool from2003)
{
    // Field names are unique across the grid, so indexOf finds the field's one position. An
    // unknown field gives an empty result.
    const QStringList order = TaxIncomeFields(from2003);
    const int i = int(order.indexOf(field));
    if (i < 0)
        return {};
    // value() returns an empty string past the end, so Next from the last field, UU111, goes
    // nowhere.
    if (move == TaxMove::Next)
        return order.value(i + 1);
    // Previous from the first field, A1WP, likewise gives an empty string.
    if (move == TaxMove::Previous)
        return i > 0 ? order.at(i - 1) : QString();
    // Up and Down stay in the field's column and skip rows that have no cell there.
    const QList<TaxIncomeRow> rows = TaxIncomeRows(from2003);
    for (int r = 0; r < rows.size(); ++r) {
        const int c = int(rows.at(r).fields.indexOf(field));
        if (c < 0)
            continue;
        const int step = move == TaxMove::Down ? 1 : -1;
        // Walks from the neighbouring row until it finds a non-empty cell or reaches the grid
        // edge. Example: Down from UU1P passes A2 and A3, which have no third-column cell, and
        // stops at UU4. Down from U5 gives U6 from "03" on, but nothing before that, because no
        // later row then has a middle cell.
        for (int n = r + step; n >= 0 && n < rows.size(); n += step)
            if (!rows.at(n).fields.at(c).isEmpty())
                return rows.at(n).fields.at(c);
        // The field was found, but no row beyond it has a cell in that column.
        return {};
    }
    return {};
}

namespace {

// Uses the same encoding split as the tax-income rows: UTF-8 for item and caption, Latin-1 for the
// field name.
LostIncomeLine line(const char *item, const char *field, const char *caption)
{
    return {QString::fromUtf8(item), QString::fromLatin1(field), QString::fromUtf8(caption)};
}

} // namespace

QList<LostIncomeSheet> LostIncomeSheets(bool from2003)
{
    // From "03" on there are two sheets: G to G9, then H with I, I1 to I3 and J.
    if (from2003) {
        return {
            {QStringLiteral("Część I (G)"),
             {line("G", "G",
                   "G. Skutki ustawowych ulg i zwolnień zgodnie z ustawą z dnia 15 listopada 1984 r. o "
                   "podatku rolnym\n"
                   "     G=G1+G2+G3+G4+G5+G6+G7+G8+G9"),
              line("G1", "G1",
                   "      z tego skutki z tytułu:\nG1. Gruntów przeznaczonych na utworzenie nowego "
                   "gospodarstwa rolnego "
                   "lub powiększenie już\n       istniejącego do powierzchni nieprzekraczającej 100 ha na "
                   "okres 5 lat\n"
                   "       - art. 12 ust. 1 pkt 4 (bez klasy V, VI, VIz)"),
              line("G2", "G2",
                   "G2. Gruntów gospodarstw rolnych powstałych z zagospodarowania nieużytków - na okres 5 "
                   "lat\n"
                   "       - art. 12 ust. 1 pkt 5 (bez klasy V, VI, VIz)"),
              line("G3", "G3",
                   "G3. Gruntów gospodarstw rolnych otrzymanych w drodze wymiany lub scalenia\n"
                   "       - art. 12 ust. 1 pkt 6 (bez klasy V, VI, VIz)"),
              line("G4", "G4", "G4. Zwolnienia jednostek badawczo-rozwojowych - art. 12 ust. 2 pkt 5"),
              line("G5", "G5",
                   "G5. Obniżenia podatku w pierwszym roku o 75% i w drugim roku o 50% po upływie okresu "
                   "zwolnienia,\n"
                   "       o którym mowa w poz. G1, G2 i G3  - art. 12 ust. 6"),
              line("G6", "G6", "G6. Ulg inwestycyjnych - art. 13 ust. 1"),
              line("G7", "G7",
                   "G7. Ulg przysługujących żołnierzom odbywającym zasadniczą służbę wojskową lub "
                   "długotrwałe\n"
                   "      przeszkolenie wojskowe oraz osobom spełniającym zastępczo obowiązek służby "
                   "wojskowej\n"
                   "      w formie skoszarowanej - art. 13a ust. 1 i 2"),
              line("G8", "G8", "G8. Gruntów położonych na terenach podgórskich i górskich - art. 13b ust. 1"),
              line("G9", "G9", "G9. Wystąpienia klęski żywiołowej - art. 13c")}},
            {QStringLiteral("Część II (H I J)"),
             {line("H", "H", "H. OGÓŁEM - Skutki ustawowych ulg i zwolnień H=I+J"),
              line("I", "I",
                   "I. Skutki ustawowych ulg i zwolnień zgodnie z ustawą\n   z dnia 30 października 2002 r. "
                   "o podatku "
                   "leśnym       I = I1 + I2 + I3\n   z tego skutki z tytułu"),
              line("I1", "I1",
                   "I1. Zwolnień z podatku leśnego lasów z drzewostanem w wieku do 40 lat - art. 7  ust. 1 "
                   "pkt 1\n"
                   "    (nie objęte ulgami z poz. I2 i I3)"),
              line("I2", "I2",
                   "I2. Zwolnień z podatku leśnego lasów wpisanych do rejestru zabytków - art. 7 ust. 1 pkt "
                   "2"),
              line("I3", "I3", "I3. Zwolnienia jednostek badawczo-rozwojowych - art. 7 ust. 2 pkt 5"),
              line("J", "J",
                   "J. Skutki ustawowych ulg i zwolnień zgodnie z art. 7 ust. 2 pkt 5 ustawy\n    z dnia 12 "
                   "stycznia "
                   "1991 r. o podatkach i opłatach lokalnych - zwolnienie\n    jednostek "
                   "badawczo-rozwojowych z "
                   "podatku od nieruchomości.")}},
        };
    }
    // Caption shared by both "b" lines. The item text "b" repeats under H1 and H2, while their
    // fields, H1B and H2B, differ, so the item alone does not identify these lines.
    const char *forestB = "b. dla których nie sporządzono planu urządzenia lasu (art 65a ustawy o lasach)\n"
                          "    oraz dla lasów ochronnych, lasów wchodzących w skład rezerwatów przyrody\n"
                          "    i parków narodowych.";
    // Before "03" there are three sheets: G to G8; H with H1A to H2B; and L with I, I1 to I4, J,
    // J1 to J4 and K.
    return {
        {QStringLiteral("Część I"),
         {line("G", "G",
               "G. Skutki ulg i zwolnień zgodnie z ustawą o podatku rolnym  (G1+G2+G3+G4+G5+G6+G7+G8)"),
          line("G1", "G1",
               "      z tego skutki z tytułu:\nG1. Gruntów nabytych w drodze kupna o pow. <100 ha - art. 12 "
               "ust.1 pkt.4"),
          line("G2", "G2", "G2. Gruntów powstałych z zagospodarowania nieużytków - art. 12 ust.1 pkt 5."),
          line("G3", "G3", "G3. Gruntów otrzymanych w drodze wymiany lub scalenia - art 12 ust.1 pkt 6"),
          line("G4", "G4",
               "G4. Obniżenia podatku w pierwszym roku podatkowym o 75% i w drugim roku o 50%\n      po "
               "upływie "
               "okresu zwolnienia o którym mowa w poz. G1, G2, G3 - art. 12 ust 3"),
          line("G5", "G5", "G5. Ulg inwestycyjnych - art.13 ust. 1"),
          line(
              "G6", "G6",
              "G6. Ulg przysługującym żołnierzom odbywającym zasadniczą służbę wojskową - art 13a ust.1 i 2"),
          line("G7", "G7", "G7. Gruntów położonych na terenach podgórskich i górskich - art. 13b ust.1"),
          line("G8", "G8", "G8. Wystąpienia klęski żywiołowej - art. 13c")}},
        {QStringLiteral("Część II"),
         {line("H", "H",
               "H. Skutki ustawowych ulg i zwolnień zgodnie z ustawą o lasach H=H1+H2\n"
               "z tego skutki z tytułu zwolnień z podatku leśnego lasów:"),
          line("H1 a", "H1A",
               "H1 Z drzewostanem w wieku do 40 lat - art 62 ust.1 pkt1 (nie objęte ulgami z poz. H2\n"
               "a. dla których sporządzono plan urządzenia lasu"),
          line("b", "H1B", forestB),
          line("H2 a", "H2A",
               "H2 Wpisanych do rejestru zabytków - art 62 ust. 1 pkt 4\na. dla których sporządzono plan "
               "urządzenia lasu"),
          line("b", "H2B", forestB)}},
        {QStringLiteral("Część III"),
         {line("L", "L", "L. Ogółem - skutki ustawowych ulg i zwolnień L=I+J+K\nz tego skutki z tytułu"),
          line("I", "I",
               "I. Ustawowych ulg i zwolnień określonych w art 18 ust.1 ustawy o jedn. bad.-rozw. "
               "I=I1+I2+I3+I4"),
          line("I1", "I1", "I1. Podatek od nieruchomości"), line("I2", "I2", "I2. Podatek rolny"),
          line("I3", "I3", "I3. Podatek leśny"), line("I4", "I4", "I4. Podatek od środków transportowych"),
          line("J", "J",
               "J. Ustawowych ulg i zwolnień określonych w art. 31 ust.1 pkt 1 ustawy o rehabilit. zaw. i "
               "społ\n"
               "    oraz zatrudnieniu os. niepełnosp. J=J1+J2+J3+J4"),
          line("J1", "J1", "J1. Podatek od nieruchomości"), line("J2", "J2", "J2. Podatek rolny"),
          line("J3", "J3", "J3. Podatek leśny"), line("J4", "J4", "J4. Podatek od środków transportowych"),
          line("K", "K",
               "K. Obniżenia opłaty eksploatac. na podst. art. 84 ust. 6 ustawy Prawo geologiczne i "
               "górnicze")}},
    };
}

const QStringList &LostIncomeHiddenFrom2003()
{
    // Exactly the fields of the earlier layout that the layout from "03" lacks. G9 goes the other
    // way, existing only from "03", and is not listed.
    static const QStringList fields{QStringLiteral("K"),   QStringLiteral("J1"),  QStringLiteral("J2"),
                                    QStringLiteral("J3"),  QStringLiteral("J4"),  QStringLiteral("I4"),
                                    QStringLiteral("L"),   QStringLiteral("H1A"), QStringLiteral("H1B"),
                                    QStringLiteral("H2A"), QStringLiteral("H2B")};
    return fields;
}

} // namespace pellar
