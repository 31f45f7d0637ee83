/*
 * Defines the columns and SQL text of the report row tables. Each Zq… function builds its
 * RowTableDef once, as a function-local static, and returns it by reference. Columns come from a
 * compact "NAME:Type" layout string or from amount blocks of base names times suffixes.
 * defineRowTable puts the shared leading columns, the definition's own columns and a trailing
 * JESTU into a MemTable, while insertSql lists only the columns an INSERT supplies.
 */
#include "core/uSQLdmSprawZq.h"

#include <QRegularExpression>

namespace pellar::sqlspraw {

namespace {

// size stays 0 for types that take no length.
FieldDef field(const QString &name, FieldType type, int size = 0)
{
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
}

// Eleven debt suffixes: each base in a debt block yields 12 Money columns, the base itself plus
// one per suffix. For ZqN2, 8 bases × 12 = 96 columns.
const QStringList kDebtSuffixes{QStringLiteral("KO"), QStringLiteral("KF"), QStringLiteral("KR"),
                                QStringLiteral("KP"), QStringLiteral("KS"), QStringLiteral("KU"),
                                QStringLiteral("KC"), QStringLiteral("KK"), QStringLiteral("ZO"),
                                QStringLiteral("ZZ"), QStringLiteral("ZF")};
// Five finance suffixes, so each finance base yields 6 columns.
const QStringList kFinanceSuffixes{QStringLiteral("F"), QStringLiteral("R"), QStringLiteral("P"),
                                   QStringLiteral("S"), QStringLiteral("U")};

// Empty pieces are skipped, so repeated spaces in a list do not create blank column names.
QStringList words(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// debt selects the wider PT and ROK columns in leadingColumns and the shorter column list in
// insertSql.
RowTableDef def(const char *table, QList<FieldDef> columns, bool debt = false)
{
    return RowTableDef{QString::fromLatin1(table), std::move(columns), debt};
}

} // namespace

// Fifteen columns shared by every row table, with IDD as the read-only key. For debt tables PT
// widens from 1 to 2 characters and ROK from 2 to 4. Positions 2 and 3 (ID_Zq, ID_Wom) are what
// defineRowTable may swap, so their place in this list matters.
QList<FieldDef> leadingColumns(bool debt)
{
    FieldDef key = field(QStringLiteral("IDD"), FieldType::Integer);
    key.readOnly = true;
    return {key,
            field(QStringLiteral("IDSPRAW"), FieldType::Integer),
            field(QStringLiteral("ID_Zq"), FieldType::Integer),
            field(QStringLiteral("ID_Wom"), FieldType::Integer),
            field(QStringLiteral("REGON"), FieldType::String, 9),
            field(QStringLiteral("REGON_2"), FieldType::String, 5),
            field(QStringLiteral("WK"), FieldType::String, 2),
            field(QStringLiteral("PK"), FieldType::String, 2),
            field(QStringLiteral("GK"), FieldType::String, 2),
            field(QStringLiteral("GT"), FieldType::String, 1),
            field(QStringLiteral("PT"), FieldType::String, debt ? 2 : 1),
            field(QStringLiteral("ROK"), FieldType::String, debt ? 4 : 2),
            field(QStringLiteral("KWARTAL"), FieldType::String, 1),
            field(QStringLiteral("DAT_SKW"), FieldType::Date),
            field(QStringLiteral("UWAGI"), FieldType::Memo)};
}

QList<FieldDef> fields(const QString &layout)
{
    QList<FieldDef> out;
    for (const QString &item : layout.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString name = item.section(QLatin1Char(':'), 0, 0);
        const QString type = item.section(QLatin1Char(':'), 1, 1);
        switch (type.isEmpty() ? 'M' : type.at(0).toLatin1()) {
        case 'S':
            out << field(name, FieldType::String, type.mid(1).toInt());
            break;
        case 'I':
            out << field(name, FieldType::Integer);
            break;
        case 'F':
            out << field(name, FieldType::Float);
            break;
        case 'D':
            out << field(name, FieldType::Date);
            break;
        case 'T':
            out << field(name, FieldType::Memo);
            break;
        default:
            out << field(name, FieldType::Money);
            break;
        }
    }
    return out;
}

// Order is base, then base+suffix in suffix order. For example, F2 with the finance suffixes gives
// F2, F2F, F2R, F2P, F2S, F2U.
QList<FieldDef> amountBlocks(const QStringList &bases, const QStringList &suffixes)
{
    QList<FieldDef> out;
    for (const QString &base : bases) {
        out << field(base, FieldType::Money);
        for (const QString &suffix : suffixes)
            out << field(base + suffix, FieldType::Money);
    }
    return out;
}

// Column order is the leading columns, then the definition's columns, then JESTU. With
// swapUnitKeys set, ID_Wom comes before ID_Zq.
void defineRowTable(MemTable &table, const RowTableDef &def, bool swapUnitKeys)
{
    QList<FieldDef> all = leadingColumns(def.debt);
    if (swapUnitKeys)
        all.swapItemsAt(2, 3);
    // JESTU exists only in memory here: insertSql never lists it.
    all << def.columns << field(QStringLiteral("JESTU"), FieldType::String, 1);
    for (const FieldDef &f : all)
        table.addField(f);
}

// Rows of one report, in key order.
QString selectSql(const QString &table)
{
    return QStringLiteral("SELECT * FROM %1 WHERE IDSPRAW= :IDSPRAW ORDER BY IDD").arg(table);
}

QString deleteSql(const QString &table)
{
    return QStringLiteral("DELETE FROM %1 WHERE IDSPRAW=:IDSPRAW").arg(table);
}

// IDD and JESTU are left out, and debt tables also drop WK, PK, GK and GT. Each column gets a
// named parameter of the same name, for example :IDSPRAW, so the order of ID_Wom and ID_Zq in the
// list does not affect binding.
QString insertSql(const RowTableDef &def)
{
    QStringList columns =
        def.debt ? words("IDSPRAW ID_Wom ID_Zq REGON REGON_2 PT ROK KWARTAL DAT_SKW UWAGI")
                 : words("IDSPRAW ID_Wom ID_Zq REGON REGON_2 WK PK GK GT PT ROK KWARTAL DAT_SKW UWAGI");
    for (const FieldDef &f : def.columns)
        columns << f.name;
    QStringList params;
    for (const QString &c : columns)
        params << QLatin1Char(':') + c;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(def.table, columns.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
}

const RowTableDef &ZqZ2()
{
    // 8 debt bases × 12 plus 7 finance bases × 6 gives 138 amount columns.
    static const RowTableDef d =
        def("ZqZ2", amountBlocks(words("E E1 E11 E2 E21 E3 E4 E41"), kDebtSuffixes) +
                        amountBlocks(words("F2 F7 F8 F9 F10 F11 F12"), kFinanceSuffixes));
    return d;
}

const RowTableDef &ZqZ2KZ()
{
    // KZO is a Float here, while ZqPRBZK stores it as a one-character string and adds KZP.
    static const RowTableDef d = def("ZqZ2KZ", fields(QStringLiteral("LP:I KZN:M KZW:S3 KZO:F KDZ:D KDS:D")));
    return d;
}

const RowTableDef &ZqZ2PW()
{
    static const RowTableDef d = def("ZqZ2PW", fields(QStringLiteral("LP:I PI:S1 PWN:M PWE:S3 PDE:D PDW:D")));
    return d;
}

const RowTableDef &ZqN2()
{
    static const RowTableDef d = def("ZqN2", amountBlocks(words("N N1 N11 N2 N21 N3 N4 N41"), kDebtSuffixes));
    return d;
}

namespace {
// Shared by RB30, RB31 and RB33. RB32 repeats the list without R5.
const QString kRb3xColumns =
    QStringLiteral("RODZ:S3 DZIAL:S3 ROZDZIAL:S5 KOD:S1 PAR:S7 R1:M R4:M R5:M PAR4:S1");
}

const RowTableDef &ZqRB30()
{
    static const RowTableDef d = def("ZqRB30", fields(kRb3xColumns));
    return d;
}

const RowTableDef &ZqRB31()
{
    static const RowTableDef d = def("ZqRB31", fields(kRb3xColumns));
    return d;
}

const RowTableDef &ZqRB32()
{
    static const RowTableDef d =
        def("ZqRB32", fields(QStringLiteral("RODZ:S3 DZIAL:S3 ROZDZIAL:S5 KOD:S1 PAR:S7 R1:M R4:M PAR4:S1")));
    return d;
}

const RowTableDef &ZqRB33()
{
    static const RowTableDef d = def("ZqRB33", fields(kRb3xColumns));
    return d;
}

const RowTableDef &ZqRB50()
{
    static const RowTableDef d = def(
        "ZqRB50",
        fields(QStringLiteral(
            "CZESC:S5 SYMBOL:S1 KODN:S1 KOD:S1 DZIAL:S3 ROZDZIAL:S5 STATUS:S1 PAR:S7 KW1:M KW2:M PAR4:S1")));
    return d;
}

const RowTableDef &ZqRBZZ()
{
    static const RowTableDef d =
        def("ZqRBZZ", fields(QStringLiteral("CZESC:S5 DZIAL:S3 ROZDZIAL:S5 STATUS:S1 PAR:S7 PAR4:S1 R1:M "
                                            "R2:M R4:M R11:M R12:M R10:M R5:M R6:M")));
    return d;
}

const RowTableDef &ZqPRBN()
{
    // The same amount columns as ZqN2, but flagged as debt, so the leading columns and the INSERT
    // list differ.
    static const RowTableDef d = def("ZqPRBN", ZqN2().columns, true);
    return d;
}

const RowTableDef &ZqPRBZE()
{
    static const RowTableDef d =
        def("ZqPRBZE", amountBlocks(words("E E1 E11 E2 E21 E3 E4 E41"), kDebtSuffixes), true);
    return d;
}

const RowTableDef &ZqPRBZF()
{
    // 7 bases × 6 gives 42 Money columns.
    static const RowTableDef d =
        def("ZqPRBZF", amountBlocks(words("F1 F2 F3 F4 F5 F6 F7"), kFinanceSuffixes), true);
    return d;
}

const RowTableDef &ZqPRBZK()
{
    static const RowTableDef d =
        def("ZqPRBZK", fields(QStringLiteral("LP:I KZN:M KZW:S3 KZO:S1 KZP:M KDZ:D KDS:D")), true);
    return d;
}

const RowTableDef &ZqPRBZP()
{
    static const RowTableDef d =
        def("ZqPRBZP", fields(QStringLiteral("LP:I PRI:S1 PWN:M PWE:S3 PDE:D PDW:D")), true);
    return d;
}

const RowTableDef &ZqP2()
{
    // No item has a type, so every column of this table is Money.
    static const RowTableDef d =
        def("ZqP2",
            fields(QStringLiteral("A1WP U1 UU1P A2W A3W A4W U4 UU4 A5W U5 UU5 A6W U6 UU6 A7W U7 UU7 A8W UU8 "
                                  "A9W UU9 A10W UU10 A11W UU11 A111W UU111")));
    return d;
}

const RowTableDef &ZqU2()
{
    // Likewise untyped, so every column is Money.
    static const RowTableDef d =
        def("ZqU2", fields(QStringLiteral(
                        "G G1 G2 G3 G4 G5 G6 G7 G8 G9 H H1A H1B H2A H2B L I I1 I2 I3 I4 J J1 J2 J3 J4 K")));
    return d;
}

const RowTableDef &ZqBILJ()
{
    // Mixes date, integer, string and money columns, unlike the amount-only report tables.
    static const RowTableDef d = def(
        "ZqBILJ", fields(QStringLiteral(
                      "DAT_SPR:D IDKLASYF:I ID_BILPOZ:I ZESTAW:S1 SPOCZ:M SKON:M FLAG:S8 ID_S_BILPOZ:I")));
    return d;
}

// Only rows of the given STATUS, ordered by division, chapter and paragraph.
QString selectD2W2Rows(const QString &table)
{
    return QStringLiteral(
               "SELECT * FROM %1 WHERE IDSPRAW= :IDSPRAW AND STATUS=:STATUS  ORDER BY DZIAL,ROZDZIAL,PAR ")
        .arg(table);
}

// Every sum row of the report, in no set order.
QString selectSumRows(const QString &table)
{
    return QStringLiteral("SELECT * FROM %1 WHERE IDSPRAW= :IDSPRAW ").arg(table);
}

} // namespace pellar::sqlspraw
