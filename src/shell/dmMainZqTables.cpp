/*
 * Turns layout texts into the fields of in-memory tables, copies executed query rows into those
 * tables, and holds the layouts of the main data module's tables. A table gets its fields from
 * defineFields while it is closed and its rows from fillFromQuery once it is open. Each layout
 * item is "NAME:TYPE" with an optional third part used as the field's caption. fillFromQuery lifts
 * the table's read-only state and its per-field protection only while rows are being appended, and
 * puts both back afterwards, even when the append throws.
 */
#include "shell/dmMainZqTables.h"

#include <stdexcept>

namespace pellar {

void defineFields(MemTable &table, const QString &layout)
{
    // Empty items are skipped, so a trailing ";" or ";;" adds no field; each remaining item is
    // trimmed before it is split.
    const QStringList items = layout.split(u';', Qt::SkipEmptyParts);
    for (const QString &item : items) {
        const QStringList parts = item.trimmed().split(u':');
        // A name with no type (for example "ROK") cannot be turned into a field, so the whole
        // layout is rejected here, before any later item is read.
        if (parts.size() < 2)
            throw std::invalid_argument("bad field layout: " + item.toStdString());
        FieldDef def;
        def.name = parts.at(0);
        QString type = parts.at(1);
        // The "*" comes off before the type is read, so "OkresNazwa:C40*" gives a calculated text
        // field of size 40.
        if (type.endsWith(u'*')) {
            def.calculated = true;
            type.chop(1);
        }
        // Parts after the third are ignored; "RokFull:I:Rok" gives an integer field with the
        // caption "Rok".
        if (parts.size() > 2)
            def.caption = parts.at(2);
        // Only the first character picks the type, and the match is case-sensitive. For every type
        // but C the rest of the text is ignored, so "Int" is read as an integer, while a
        // lower-case "c20" is rejected.
        switch (type.at(0).unicode()) {
        case 'C':
            def.type = FieldType::String;
            // The size comes from the digits after "C": "C252" gives 252, and "C" alone gives 0
            // because toInt fails.
            def.size = type.mid(1).toInt();
            break;
        case 'I':
            def.type = FieldType::Integer;
            break;
        case 'D':
            def.type = FieldType::Date;
            break;
        case 'T':
            def.type = FieldType::DateTime;
            break;
        case 'F':
            def.type = FieldType::Float;
            break;
        case 'M':
            def.type = FieldType::Memo;
            break;
        default:
            throw std::invalid_argument("bad field type: " + item.toStdString());
        }
        table.addField(def);
    }
}

int fillFromQuery(MemTable &table, SqlQuery &query)
{
    // The table and its protected key columns take the rows; the protection comes back after.
    const bool readOnly = table.isReadOnly();
    QStringList protectedFields;
    for (int i = 0; i < table.fieldCount(); ++i) {
        if (table.fieldDef(i).readOnly)
            protectedFields << table.fieldDef(i).name;
    }
    auto restore = [&] {
        for (const QString &name : std::as_const(protectedFields))
            table.setFieldReadOnly(name, true);
        table.setReadOnly(readOnly);
    };
    table.setReadOnly(false);
    for (const QString &name : std::as_const(protectedFields))
        table.setFieldReadOnly(name, false);
    // quiet stays in scope until the function returns, so it spans the emptying, the append and
    // the restore.
    ControlsDisabler quiet(table);
    int count = 0;
    try {
        // The old rows go before the new ones are appended; columns are matched to fields by name.
        table.emptyTable();
        count = table.appendFromQuery(query.query(), MemTable::MatchBy::Name);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    // The cursor is set only after the protection is back, so the caller always starts on the
    // first record.
    table.first();
    return count;
}

namespace layouts {

const QString MemMain = QStringLiteral(
    "ROK:C2;OKRES:C1;Okres2:I;DPOCZ:D;DKON:D;ID_Wom:I;ID_Zq:I;TYPWom:C1;WK:C2;PK:C2;GK:C2;GT:C1;PT:C1;"
    "REGON:C9;ZWK:C4;NAZWA:C252;Gmina:C40;Powiat:C40;Wojewodztwo:C40;TblTypNgmL:C10;RioW:C40;"
    "OkresOkres2:C4;OkresNazwa:C40*;REGON_2:C5");

const QString MemTemp = QStringLiteral("NazwaJedn:C250;ID_Zq:I");

const QString Params =
    QStringLiteral("TYPUZYTK:C1;IDWOM:I;TYPWOM:C1;JEDB:C1;REGON:C14;WK:C2;PK:C2;GK:C2;GT:C1;PT:C1;NAZWA:C252;"
                   "WOJEWODZTWO:C40;POWIAT:C40;GMINA:C40;TYPGMINY:C40;ZWK:C4;RIOW:C40;ISPOST:C1;MAILADR:C128;"
                   "USERID:C128;POSTPASS:C40;SMTP:C128;SMTPPORT:C10;POP3:C128;POP3PORT:C10;SERWTIME:I");

const QString WomDop = QStringLiteral(
    "ID_Wom:I;REGON:C14;URZAD:C252;MIEJSC:C40;ULICA:C40;KODPOCZ:C6;POCZTA:C40;TELEFON:C20;FAKS:C20;"
    "TELFAX:C20;KONTAKT:C80;EMAIL:C128;OPERATOR:C4;TSTAMP:T;UWAGI:M;OBSLUG:C1");

// The third part of RokFull and of OkresTekst below becomes the caption of that field.
const QString Rok = QStringLiteral("ROK:C2;RokFull:I:Rok");

const QString Okres = QStringLiteral(
    "ROK:C2;OKRES:C1;OKRES2:I;TYPOKRESU:C1;OPERATOR:C4;TSTAMP:T;ZAMKNIECIE:T;OTWARCIE:T;OPZAM:C4;"
    "OPOTW:C4;DPOCZ:D;DKON:D;OkresTekst:C40:Okres spraw.");

const QString WomObs = QStringLiteral(
    "ROK:C2;OKRES:C1;OKRES2:I;ID_Wom:I;NAZWA:C252;REGON:C14;WK:C2;PK:C2;GK:C2;GT:C1;PT:C1;ZWK:C4;"
    "TYPWom:C1;GMINAG:C40;GMINA:C40;POWIAT:C40;WOJEWODZTWO:C40;OPERATOR:C4;TSTAMP:T;TblTypNgmL:C10");

const QString ZqObs = QStringLiteral(
    "ROK:C2;OKRES:C1;OKRES2:I;ID_Zq:I;ID_Wom:I;IDWYK:I;NAZWA:C252;REGON:C9;REGON_2:C5;WK:C2;PK:C2;"
    "GK:C2;GT:C1;PT:C1;ZWK:C4;KODGUS:C10;TYP_Zq:C1;TYPWom:C1;OPERATOR:C4;TSTAMP:T;PARENT:I;"
    "WOJEWODZTWO:C40;KODWOJ:C2;POWIAT:C40;IDPOW:I;GMINA:C40;GMINAG:C40;WYKTMP:C1;LICZBAB:I;LICZBAO:I;"
    "LICZBAI:I;NIEZAMK:I;LICZBABRAK:I;TYPINIT:C1;REGONPelny:C14");

const QString S_WomWyk =
    QStringLiteral("ID_Wom:I;REGON:C14;WK:C2;PK:C2;GK:C2;GT:C1;PT:C1;NAZWA:C252;TYPWom:C1;ZWK:C4;PARENT:I;"
                   "GMINAG:C40;DATA_ROZ:D;DATA_ZAK:D");

const QString ZqDop = QStringLiteral(
    "ID_Zq:I;ID_Wom:I;HISTORIA:I;URZAD:C252;MIEJSC:C40;ULICA:C40;KODPOCZ:C6;POCZTA:C40;TELEFON:C20;"
    "FAKS:C20;TELFAX:C20;KONTAKT:C80;EMAIL:C128;OPERATOR:C4;TSTAMP:T;UWAGI:M;OBSLUG:C1;WYK:C2;"
    "STATUS:C1;DSTATUS:D;REGON:C9;WK:C2;PK:C2;GK:C2;GT:C1;PT:C1;PRZEWRADY:C40;PRZEWZARZ:C40;"
    "SKARNIK:C40;REGON_2:C5;TYP_Zq:C1;EDYCJA:C1;DPOCZ:D;DKON:D;RODZ_JEDN:C2;STOP_PRZYN:F");

const QString ZqDopAkt = QStringLiteral(
    "AdresatZq:M;EDYCJA:C1;URZAD:C252;MIEJSC:C40;ULICA:C40;KODPOCZ:C6;POCZTA:C40;TELEFON:C20;FAKS:C20;"
    "TELFAX:C20;KONTAKT:C80;EMAIL:C128;REGON:C9;REGON_2:C5;WK:C2;PK:C2;GK:C2;GT:C1;PRZEWRADY:C40;"
    "PRZEWZARZ:C40;SKARNIK:C40");

// The captioned fields are the ones given a heading text; fields without a third part keep only
// their name.
const QString ReportList = QStringLiteral(
    "ID_Zq:I;ID_Wom:I;ROK:C2;OKRES:C1;OKRES2:I;TYPSPR:C4;PODTYP:I;WERSJA:I;IDSPRAW:I;DAT_SKW:T:Data;"
    "PRZEKAZ:C1;OBOW:C1;PRZEKPUSTE:C1;RODZSPR:C1;KONS:C1;LTypSpraw:C40;"
    "PelnaNazwa:C60:Wykaz aktualnych sprawozdań;StatusSpraw:C20:Stan;WersjaSl:C20:Wersja;"
    "DataWysl:T:Data wysł;CountB:I:Błędy;CountO:I:Ostrz.;CountI:I:Kryt.;Uwagi:C2048;bUwaga:C1:U.;"
    "bDoPopr:C3:Do popr.;Wysylka:C32:Wysyłka");

} // namespace layouts

} // namespace pellar
