// Staging a received archive or dBASE file into the buffer. Columns are read by name, amounts as
// exact decimals; every value is checked against its column before it is bound.

#include "exchange/ExchangeLayouts.h"
#include "exchange/dmUnArchZq.h"
#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "platform/exchange/DbfReader.h"
#include "shell/PeriodHelpers.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <limits>
#include <map>

namespace pellar {

namespace {

// Opening of the message shown when staging finds rows of another period or unit; StageArchive
// appends the count.
const QString kRowMismatch = QStringLiteral("W zaczytywanym pliku wystąpiły rekordy niezgodne z nazwą zbioru.");

// Staging found rows the name contradicts: the whole file is refused.
struct ForeignRows
{
};

// One dBASE table read whole.
struct DbfTable
{
    // Set by Staging::read before the file is looked up, so it names the expected file even when
    // that file is absent.
    QString fileName;
    DbfReader reader;
    QList<DbfRecord> rows;

    // A column the file lacks reads as an invalid QVariant, which checkedValue turns into null.
    QVariant value(const DbfRecord &r, const QString &name) const
    {
        const int i = reader.fieldIndex(name);
        return i < 0 ? QVariant() : r.values.value(i);
    }
    // Decimals are rendered by DbfDecimal::toString; other types use QVariant's own conversion to
    // text.
    QString text(const DbfRecord &r, const QString &name) const
    {
        const QVariant v = value(r, name);
        if (v.userType() == qMetaTypeId<DbfDecimal>())
            return v.value<DbfDecimal>().toString();
        return v.toString();
    }
};

// Joins the parts with character 0x1F, so ("1","23") and ("12","3") give different keys, as long
// as no part contains that character.
QString key(std::initializer_list<QString> parts)
{
    return QStringList(parts).join(QChar(0x1f));
}

// Converts a file value to what the column takes and throws ImportError when it does not fit;
// invalid or null values become null. Character columns take decimals as text and dates as
// yyyyMMdd, and only type C is checked against its length. N columns with two decimals become
// Money (12.34 becomes 1234 grosze). With no decimals they become an int, and any other scale goes
// through text to double.
QVariant checkedValue(const ExchangeColumn &c, const QVariant &v, const QString &file)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    const bool decimal = v.userType() == qMetaTypeId<DbfDecimal>();
    auto bad = [&](const QString &what) {
        return ImportError(QStringLiteral("Plik %1: %2 w kolumnie %3.").arg(file, what, c.name));
    };
    switch (c.type) {
    case 'C':
    case 'M': {
        const QString t = decimal ? v.value<DbfDecimal>().toString()
                          : v.userType() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("yyyyMMdd"))
                                                             : v.toString();
        if (c.type == 'C' && t.size() > c.length)
            throw bad(QStringLiteral("wartość \"%1\" dłuższa niż %2 znaków").arg(t.left(40)).arg(c.length));
        return t;
    }
    case 'N': {
        std::optional<DbfDecimal> d;
        if (decimal)
            d = v.value<DbfDecimal>();
        else if (v.userType() == QMetaType::QString)
            d = DbfDecimal::parse(v.toString());
        if (!d)
            throw bad(QStringLiteral("niepoprawna liczba"));
        if (c.decimals == 2) {
            const auto grosze = d->unitsAtScale(2);
            // A missing result from unitsAtScale, and an amount beyond sixteen nines of grosze
            // either way, give the same refusal.
            if (!grosze || *grosze > qint64(9999999999999999) || *grosze < -qint64(9999999999999999))
                throw bad(QStringLiteral("kwota %1 nie mieści się w kolumnie lub ma więcej niż dwa miejsca po "
                                         "przecinku").arg(d->toString()));
            return QVariant::fromValue(Money::fromGrosze(*grosze));
        }
        if (c.decimals == 0) {
            const auto whole = d->unitsAtScale(0);
            if (!whole || *whole > std::numeric_limits<int>::max() || *whole < std::numeric_limits<int>::min())
                throw bad(QStringLiteral("liczba %1 nie jest liczbą całkowitą mieszczącą się w kolumnie").arg(d->toString()));
            return int(*whole);
        }
        return d->toString().toDouble();
    }
    // Dates and logicals must already arrive typed from the reader; logicals are stored as T or N.
    case 'D':
        if (v.userType() != QMetaType::QDate)
            throw bad(QStringLiteral("niepoprawna data"));
        return v.toDate();
    case 'L':
        if (v.userType() != QMetaType::Bool)
            throw bad(QStringLiteral("niepoprawna wartość logiczna"));
        return v.toBool() ? QStringLiteral("T") : QStringLiteral("N");
    // Column types not handled here are staged as null.
    default:
        return QVariant();
    }
}

// A unit's number as the operator reads it: REGON, and the local part after a slash.
QString regonText(const QString &regon, const QString &regon2)
{
    // With REGON 123 and REGON_2 45 this gives 123/45; a blank REGON_2 gives 123 alone. Both parts
    // are trimmed.
    return regon2.trimmed().isEmpty() ? regon.trimmed() : regon.trimmed() + QLatin1Char('/') + regon2.trimmed();
}

// Tells whether the column is the buffer table's generated key, which staging leaves to the
// database: IDSPRAW, PODTYP, IDBL or ID_BILPOZ for the four named tables, and IDD for every other
// table. Table and column names are compared without regard to case.
bool isKeyColumn(const QString &table, const QString &column)
{
    static const QHash<QString, QString> keys = {{"ZQSPRAWOZD", "IDSPRAW"}, {"ZQSPRAWPLAN", "PODTYP"},
                                                 {"ZQBLEDY", "IDBL"},       {"ZQBILPOZ", "ID_BILPOZ"}};
    return keys.value(table.toUpper(), QStringLiteral("IDD")).compare(column, Qt::CaseInsensitive) == 0;
}

} // namespace

// Holds everything one staging run shares: the lookups that map file rows to units, headers and
// plan entries, the cached insert statements, and the counts of rows left out or refused. It lives
// for a single StageArchive call.
struct TdtmUnArchZq::Staging
{
    explicit Staging(TdtmUnArchZq &module) : m(module) {}

    TdtmUnArchZq &m;
    QString folder;
    QString listName; // the file the stage was asked for; names the other tables
    // The current unit, set by positionUnit and read by header, planEntry, appendRow and spoil;
    // its OKRES2 is always 0.
    QString unitRok, unitOkres;
    int unitOkres2 = 0;
    int unitId = 0;
    int unitWom = 0;
    // Lowest ID_Zq seen, starting at 0, so provisional units are numbered below every existing
    // one.
    int minUnitId = 0;
    QHash<QString, std::pair<int, int>> unitsFull; // rok|okres|id|regon|regon2 -> id, wom
    QHash<QString, int> unitsProvisional;          // rok|okres|regon|regon2 -> id
    QSet<QString> unitKeys;                        // rok|okres|0|id
    QHash<QString, int> headers;                   // rok|okres|okres2|id|kind|podtyp -> IDSPRAW
    QHash<QString, int> planFull;                  // id|rok|kwartal|okres2|kind|val1|dzial|rozdzial -> PODTYP
    QHash<QString, int> planValue;                 // id|rok|kwartal|okres2|kind|val1 -> PODTYP
    // Prepared INSERT statements keyed by insert()'s signature; cleared before StageArchive
    // commits.
    std::map<QString, std::unique_ptr<SqlQuery>> inserts;
    QMap<QString, int> droppedNoPlan; // kind -> rows
    QSet<QString> noPlanUnits;        // kind|rok|okres|id of the rows dropped so
    // Any nonzero count makes StageArchive refuse the whole file.
    int foreignRows = 0; // rows of another period or unit than the name's
    // Rows of an archive whose report the list of reports does not hold (missing, or skipped):
    // they are never staged under a header made up for them.
    struct LeftOutReport
    {
        QString kind, unit, regon, rok, kwartal, file;
        bool listed = false; // the list holds its header: only its main row is missing
        int rows = 0;
    };
    // Keyed as in Staging::leaveOut: one entry per report, or per report and file for list rows.
    QMap<QString, LeftOutReport> leftOutRows;
    QString missingKind;     // the kind whose header the last header() did not find
    QSet<QString> kindsLeftOut; // kinds whose rows were all left out: their headers go too
    // The current row names a unit of the archive's list under another REGON: its report would
    // come in without it, so the whole report stays out.
    bool regonDiffers = false;
    // REGON text of the row that set regonDiffers, as regonText renders it, for the spoilt-report
    // message.
    QString rowRegon;
    QHash<QString, QString> unitRegons; // rok|okres|id -> REGON of the list of units
    struct SpoiltReport
    {
        QString kind, unit, unitRegon, rowRegon, rok, kwartal;
        QStringList files, listFiles;
        int rows = 0;
        int listRows = 0; // rows of its lists left out with it
    };
    QMap<int, SpoiltReport> spoilt; // IDSPRAW -> why
    QSet<QString> rowTables;        // the buffer tables rows were staged into

    // Builds a table file's name from the stem of the requested file by replacing its leading part
    // with the content letter. The leading part is the first character, or four characters for
    // PRBN stems and five for other PRB stems. From XABC.DBF, content D gives DABC.DBF. From
    // PRBNABC.DBF, content Q gives PRB_QABC.DBF and content PRBZE gives PRBZEABC.DBF.
    QString fileNameOf(const QString &content) const
    {
        const QString stem = QFileInfo(listName).fileName().section(QLatin1Char('.'), 0, 0).toUpper();
        const bool prb = stem.startsWith(QLatin1String("PRB"));
        const QString base = prb ? (stem.startsWith(QLatin1String("PRBN")) ? stem.mid(4) : stem.mid(5)) : stem.mid(1);
        if (content.startsWith(QLatin1String("PRB")))
            return content + base + QStringLiteral(".DBF");
        if (prb)
            return QStringLiteral("PRB_") + content + base + QStringLiteral(".DBF");
        return content + base + QStringLiteral(".DBF");
    }

    // False when the table is not there; a damaged table throws.
    bool read(const QString &content, DbfTable &t) const
    {
        // The name is set first so that callers can name the file even when it is absent.
        t.fileName = fileNameOf(content);
        const QString path = FindFileNoCase(folder, t.fileName);
        if (path.isEmpty())
            return false;
        // The rows are read whole; a file that opens but cannot be read throws with the reader's
        // message.
        if (!t.reader.open(path) || !t.reader.readAll(t.rows))
            throw ImportError(t.reader.errorString());
        return true;
    }

    void insert(const QString &table, const QList<std::pair<QString, QVariant>> &values)
    {
        // One statement per table and column set; a table is always filled with the same set.
        const QString signature = table + QLatin1Char(':') + QString::number(values.size()) + values.first().first +
                                  values.last().first;
        auto &q = inserts[signature];
        if (!q) {
            QStringList columns;
            for (const auto &[c, v] : values)
                columns << c;
            QStringList params;
            for (const QString &c : columns)
                params << QLatin1Char(':') + c;
            q = std::make_unique<SqlQuery>(m.m_buffer, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                           .arg(table, columns.join(QLatin1Char(',')),
                                                                params.join(QLatin1Char(','))));
        }
        for (const auto &[c, v] : values)
            q->setParam(c, v);
        q->exec();
    }

    // The file row's values for every column of a whole-table layout but the generated key.
    QList<std::pair<QString, QVariant>> tableValues(const ExchangeLayout &layout, const DbfTable &t, const DbfRecord &r)
    {
        QList<std::pair<QString, QVariant>> values;
        for (const ExchangeColumn &c : layout.columns) {
            // The key column is skipped so the buffer numbers the row itself. The file's key stays
            // readable through DbfTable, as stageAll does for IDSPRAW and PODTYP.
            if (isKeyColumn(layout.sourceTable, c.source))
                continue;
            values.append({c.source, checkedValue(c, t.value(r, c.name), t.fileName)});
        }
        return values;
    }

    // Fills the unit lookups from the buffer's ZqOBS, which in an archive already holds the
    // archive's own list; it must run before any row is positioned. Each unit is keyed three ways:
    // with its REGON pair; with its OKRES2; and by year, period and number for the REGON shown in
    // messages.
    void loadUnits()
    {
        SqlQuery q(m.m_buffer, QStringLiteral("SELECT ROK, OKRES, OKRES2, ID_Zq, ID_Wom, REGON, REGON_2 FROM ZqOBS"));
        q.exec();
        while (q.next()) {
            const int id = q.integer(QStringLiteral("ID_Zq"));
            const QString rok = q.string(QStringLiteral("ROK")), okres = q.string(QStringLiteral("OKRES"));
            unitKeys.insert(key({rok, okres, QString::number(q.integer(QStringLiteral("OKRES2"))), QString::number(id)}));
            unitsFull.insert(key({rok, okres, QString::number(id), q.string(QStringLiteral("REGON")),
                                  q.string(QStringLiteral("REGON_2"))}),
                             {id, q.integer(QStringLiteral("ID_Wom"))});
            unitRegons.insert(key({rok, okres, QString::number(id)}),
                              regonText(q.string(QStringLiteral("REGON")), q.string(QStringLiteral("REGON_2"))));
            minUnitId = std::min(minUnitId, id);
        }
    }

    // Adds a buffer unit for a report row that names no known unit. OKRES2 is 0, ID_Wom comes from
    // the place, and the codes are checked against the J layout; a column J does not hold becomes
    // null. The unit is also recorded so later rows find it, and minUnitId is lowered.
    void addUnit(int id, const QString &rok, const DbfTable &t, const DbfRecord &r)
    {
        const ExchangeLayout &j = exchangeLayout(QStringLiteral("J"));
        auto col = [&](const char *name) {
            for (const ExchangeColumn &c : j.columns)
                if (c.source == QLatin1String(name))
                    return checkedValue(c, t.value(r, QLatin1String(name)), t.fileName);
            return QVariant();
        };
        insert(QStringLiteral("ZqOBS"), {{"ROK", rok},
                                         {"OKRES", t.text(r, QStringLiteral("KWARTAL"))},
                                         {"OKRES2", 0},
                                         {"ID_Zq", id},
                                         {"ID_Wom", m.m_place.idWom},
                                         {"REGON", col("REGON")},
                                         {"REGON_2", col("REGON_2")},
                                         {"WK", col("WK")},
                                         {"PK", col("PK")},
                                         {"GK", col("GK")},
                                         {"GT", col("GT")},
                                         {"PT", t.text(r, QStringLiteral("PT")).left(1)}});
        unitKeys.insert(key({rok, t.text(r, QStringLiteral("KWARTAL")), QStringLiteral("0"), QString::number(id)}));
        minUnitId = std::min(minUnitId, id);
    }

    // Makes the unit of a report row current; a row that names no unit gets a provisional one.
    void positionUnit(const DbfTable &t, const DbfRecord &r, bool debt)
    {
        // Debt files carry a four-digit year; it is cut to its last two digits to match the unit
        // keys.
        QString rok = t.text(r, QStringLiteral("ROK"));
        if (debt && rok.size() == 4)
            rok = rok.right(2);
        const QString okres = t.text(r, QStringLiteral("KWARTAL"));
        const QString regon = t.text(r, QStringLiteral("REGON")), regon2 = t.text(r, QStringLiteral("REGON_2"));
        // Only a two-character year and a one-character period are accepted; anything else refuses
        // the file.
        if (rok.size() != 2 || okres.size() != 1)
            throw ImportError(QStringLiteral("Plik %1: niepoprawny rok lub okres sprawozdania.").arg(t.fileName));
        unitRok = rok;
        unitOkres = okres;
        unitOkres2 = 0;
        // regonDiffers is cleared for every row; only the archive branch below sets it again.
        regonDiffers = false;
        const QVariant idValue = t.value(r, QStringLiteral("ID_Zq"));
        if (idValue.isValid() && !idValue.isNull()) {
            // The ID is checked as an 11-wide integer column, so a fractional or out-of-range
            // number throws.
            ExchangeColumn idColumn{QStringLiteral("ID_ZQ"), QStringLiteral("ID_Zq"), 'N', 11, 0};
            const int id = checkedValue(idColumn, idValue, t.fileName).toInt();
            // The same number and REGON pair in this period mean that unit.
            const auto found = unitsFull.constFind(key({rok, okres, QString::number(id), regon, regon2}));
            if (found != unitsFull.constEnd()) {
                unitId = found->first;
                unitWom = found->second;
                return;
            }
            // A number not yet used in this period (with OKRES2 0) becomes a new unit under the
            // file's number.
            if (!unitKeys.contains(key({rok, okres, QStringLiteral("0"), QString::number(id)}))) {
                addUnit(id, rok, t, r);
                unitsFull.insert(key({rok, okres, QString::number(id), regon, regon2}), {id, m.m_place.idWom});
                unitId = id;
                unitWom = m.m_place.idWom;
                return;
            }
            // An archive's headers are its listed units': a provisional unit would have none.
            if (m.ArchiveMode) {
                unitId = id;
                unitWom = m.m_place.idWom;
                // appendRow will then spoil the report instead of staging the row.
                regonDiffers = true;
                rowRegon = regonText(regon, regon2);
                return;
            }
        }
        // Reached for rows without an ID and for a single file's row whose number is taken under
        // another REGON. Units are then told apart by year, period and REGON pair only.
        const QString pkey = key({rok, okres, regon, regon2});
        const auto found = unitsProvisional.constFind(pkey);
        if (found != unitsProvisional.constEnd()) {
            unitId = *found;
            unitWom = m.m_place.idWom;
            return;
        }
        // New provisional numbers go below every known one: with minUnitId -3 the next is -4, and
        // with 0 it is -1.
        const int id = minUnitId >= 0 ? -1 : minUnitId - 1;
        addUnit(id, rok, t, r);
        unitsProvisional.insert(pkey, id);
        unitId = id;
        unitWom = m.m_place.idWom;
    }

    // The header of the current unit's report; in an archive only the one its list holds (-1
    // when there is none), for a single file one made for it.
    int header(const QString &kind, int podtyp)
    {
        // Headers are keyed by period, unit, kind and plan subtype, so all rows of one report
        // share a header.
        const QString k = key({unitRok, unitOkres, QString::number(unitOkres2), QString::number(unitId), kind,
                               QString::number(podtyp)});
        const auto found = headers.constFind(k);
        if (found != headers.constEnd())
            return *found;
        // An archive's headers all come from its list file. A missing one returns -1 and records
        // the kind for the left-out message.
        if (m.ArchiveMode) {
            missingKind = kind;
            return -1;
        }
        // A single file's header is created on its first row, without automatic sums and at
        // version 0, then cached.
        const int id = int(insertReturningKey(m.m_buffer, QStringLiteral("ZqSPRAWOZD"), QStringLiteral("IDSPRAW"),
                                              {{"ROK", unitRok},
                                               {"OKRES", unitOkres},
                                               {"OKRES2", unitOkres2},
                                               {"ID_Wom", unitWom},
                                               {"ID_Zq", unitId},
                                               {"TYPSPR", kind},
                                               {"PODTYP", podtyp},
                                               {"AUTOSUM", QStringLiteral("N")},
                                               {"WERSJA", 0}}));
        headers.insert(k, id);
        return id;
    }

    // The plan entry of a row; -1 when the archive lacks it (the row is then left out).
    int planEntry(const QString &kind, const QString &val1, const QString &dzial, const QString &rozdzial, bool full)
    {
        // Entries are found by unit, period, kind and val1, and with full also by DZIAL and
        // ROZDZIAL; RB3x rows use the full key.
        const QString base = key({QString::number(unitId), unitRok, unitOkres, QString::number(unitOkres2), kind, val1});
        const QString k = full ? key({base, dzial, rozdzial}) : base;
        const auto &map = full ? planFull : planValue;
        const auto found = map.constFind(k);
        if (found != map.constEnd())
            return *found;
        // In an archive, plan entries come only from its Q file.
        if (m.ArchiveMode)
            return -1;
        QList<std::pair<QString, QVariant>> values = {{"ROK", unitRok},       {"KWARTAL", unitOkres},
                                                      {"OKRES2", unitOkres2}, {"ID_Wom", unitWom},
                                                      {"ID_Zq", unitId},      {"TYPSPR", kind},
                                                      {"VAL1", val1}};
        if (full)
            values << std::pair<QString, QVariant>{"DZIAL", dzial} << std::pair<QString, QVariant>{"ROZDZIAL", rozdzial};
        const int podtyp =
            int(insertReturningKey(m.m_buffer, QStringLiteral("ZqSPRAWPLAN"), QStringLiteral("PODTYP"), values));
        if (full)
            planFull.insert(k, podtyp);
        // planValue keeps the first entry made for a base key, so a later short lookup finds that
        // one.
        if (!planValue.contains(base))
            planValue.insert(base, podtyp);
        return podtyp;
    }

    // A report row of the layout under the header, the paragraph's fourth digit split off when asked.
    void appendRow(const QString &content, const QString &table, const DbfTable &t, const DbfRecord &r, int idSpraw,
                   bool splitPar)
    {
        const ExchangeLayout &layout = exchangeLayout(content);
        QList<std::pair<QString, QVariant>> values;
        // Column 0 of the layout is not copied from the file; IDSPRAW, ID_Zq and ID_Wom are
        // appended below from staging.
        for (int i = 1; i < layout.columns.size(); ++i) {
            const ExchangeColumn &c = layout.columns[i];
            // The combined paragraph column is checked as 7 characters. Split, 4210 gives PAR 421
            // and PAR4 0. Unsplit, the whole text stays in PAR (or null when the file's value is
            // null) and PAR4 is null.
            if (c.source == QLatin1String("PAR+PAR4")) {
                ExchangeColumn par{c.name, QStringLiteral("PAR"), 'C', 7, 0};
                const QString text = checkedValue(par, t.value(r, c.name), t.fileName).toString();
                if (splitPar) {
                    values.append({QStringLiteral("PAR"), text.left(3)});
                    values.append({QStringLiteral("PAR4"), text.mid(3, 1)});
                } else {
                    values.append({QStringLiteral("PAR"), t.value(r, c.name).isNull() ? QVariant() : QVariant(text)});
                    values.append({QStringLiteral("PAR4"), QVariant()});
                }
                continue;
            }
            values.append({c.source, checkedValue(c, t.value(r, c.name), t.fileName)});
        }
        // Checked all the same: a damaged value refuses the whole file wherever it stands.
        if (idSpraw < 0) {
            leaveOut(missingKind, t, r);
            return;
        }
        // A row of a unit whose REGON differs is never inserted; its report is recorded so
        // sayLeftOutRows can delete it.
        if (regonDiffers) {
            spoil(idSpraw, t);
            return;
        }
        values.append({QStringLiteral("IDSPRAW"), idSpraw});
        values.append({QStringLiteral("ID_Zq"), unitId});
        values.append({QStringLiteral("ID_Wom"), unitWom});
        insert(table, values);
        // The table is recorded so that a spoilt report's rows can later be deleted from it.
        rowTables.insert(table);
    }

    // A row of the report under a REGON other than its unit's: the report is not staged.
    void spoil(int idSpraw, const DbfTable &t)
    {
        // The first row of a report fills its description from the staged header's kind and the
        // current unit; later rows only add their file and count.
        SpoiltReport &report = spoilt[idSpraw];
        if (report.rows == 0) {
            SqlQuery q(m.m_buffer, QStringLiteral("SELECT TYPSPR FROM ZqSPRAWOZD WHERE IDSPRAW= :ID"));
            q.setParam(QStringLiteral("ID"), idSpraw);
            q.exec();
            report.kind = q.next() ? q.string(QStringLiteral("TYPSPR")) : QString();
            report.unit = QString::number(unitId);
            report.unitRegon = unitRegons.value(key({unitRok, unitOkres, report.unit}));
            report.rowRegon = rowRegon;
            report.rok = unitRok;
            report.kwartal = unitOkres;
        }
        if (!report.files.contains(t.fileName))
            report.files << t.fileName;
        ++report.rows;
    }

    // A row not staged for want of its report's header (or, for a list row, of its main row):
    // counted per report, to be said.
    void leaveOut(const QString &kind, const DbfTable &t, const DbfRecord &r, bool listed = false)
    {
        // The key includes the REGON pair and, for list rows, the file. List rows of different
        // files are therefore told apart, while the main rows of one report add up in one entry.
        // Unit, REGON and year are the file's text, not the positioned unit's.
        const QString unit = t.text(r, QStringLiteral("ID_Zq")), regon = t.text(r, QStringLiteral("REGON"));
        const QString rok = t.text(r, QStringLiteral("ROK")), kwartal = t.text(r, QStringLiteral("KWARTAL"));
        LeftOutReport &report = leftOutRows[key({kind, rok, kwartal, unit, regon, t.text(r, QStringLiteral("REGON_2")),
                                                 listed ? t.fileName : QString()})];
        report.kind = kind;
        report.unit = unit;
        report.regon = regon;
        report.rok = rok;
        report.kwartal = kwartal;
        report.listed = listed;
        report.file = t.fileName;
        ++report.rows;
    }

    // A row whose plan entry the archive lacks: counted, and its unit's report of the kind noted.
    void dropForWantOfPlan(const QString &kind)
    {
        // The per-kind count goes into StageArchive's message, and the unit is kept for
        // dropEmptiedReports.
        ++droppedNoPlan[kind];
        noPlanUnits.insert(key({kind, unitRok, unitOkres, QString::number(unitId)}));
    }

    // Whether the archive's list holds a header of the kind not marked as holding no data.
    bool listsKindWithData(const QString &kind) const
    {
        // Counts headers in the buffer, which in an archive come from the list file; a null NODATA
        // counts as holding data.
        SqlQuery q(m.m_buffer, QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD WHERE TYPSPR= :K AND (NODATA IS NULL "
                                              "OR NODATA <> 'T')"));
        q.setParam(QStringLiteral("K"), kind);
        q.exec();
        return q.next() && q.value(0).toInt() > 0;
    }

    // Whether the file's name gives a period to hold the rows to; a name that says none lets all in.
    bool periodKnown() const { return !m.wczytPlik.Year.isEmpty(); }

    bool inFilePeriod(const QString &rok, const QString &okres) const
    {
        const TWczytywanyPlik &p = m.wczytPlik;
        // A year matches in its two-digit form or as FullYear renders it.
        return !periodKnown() || ((rok == p.Year || rok == FullYear(p.Year)) && okres == p.Period);
    }

    // A report row of the file's year and period whose territorial codes, where it states them,
    // are those of the name (a unit without codes in its register writes its rows without them).
    bool rowBelongs(const DbfTable &t, const DbfRecord &r, bool debt) const
    {
        const TWczytywanyPlik &p = m.wczytPlik;
        if (!periodKnown())
            return true;
        const QString rok = t.text(r, QStringLiteral("ROK"));
        // Debt files are compared by the full year, others by the two-digit one.
        if ((debt ? rok != FullYear(p.Year) : rok != p.Year) || t.text(r, QStringLiteral("KWARTAL")) != p.Period)
            return false;
        // Debt rows, and names without a WK code, are not checked against territorial codes.
        if (debt || p.WK.isEmpty())
            return true;
        // A code blank in the row or in the name passes; only two stated codes that differ reject
        // the row.
        for (const auto &[column, code] : {std::pair{"WK", &p.WK}, {"PK", &p.PK}, {"GK", &p.GK}, {"GT", &p.GT}}) {
            const QString stated = t.text(r, QLatin1String(column));
            if (!stated.isEmpty() && !code->isEmpty() && stated != *code)
                return false;
        }
        return true;
    }

    // A row of another period or unit than the name's is counted and not staged: such a file is
    // refused whole (its reports would land in a period nobody opened, or lack rows).
    bool keep(const DbfTable &t, const DbfRecord &r, bool debt)
    {
        if (rowBelongs(t, r, debt))
            return true;
        // The row is only counted here; the caller skips it, and StageArchive refuses the file
        // once staging ends.
        ++foreignRows;
        return false;
    }

    // The list rows of a main row counted as another period's or unit's are that too, and are
    // counted with it rather than said again as rows without their main row.
    void countListRowsWith(const DbfTable &main, const DbfRecord &r, std::initializer_list<const DbfTable *> lists,
                           QSet<const DbfRecord *> &placed);
};

namespace {

// The exchange content and buffer table of each kind staged by the generic copy.
const QHash<QString, std::pair<QString, QString>> &plainKinds()
{
    // Kinds staged without a plan entry; for each of them the content letter is the kind itself.
    static const QHash<QString, std::pair<QString, QString>> kinds = {
        {"D", {"D", "ZqD2"}}, {"W", {"W", "ZqW2"}}, {"F", {"F", "ZqF2"}},
        {"N", {"N", "ZqN2"}}, {"P", {"P", "ZqP2"}}, {"U", {"U", "ZqU2"}},
    };
    return kinds;
}

const QHash<QString, std::pair<QString, QString>> &planKinds()
{
    // Kinds whose rows hang on a plan entry, with the content letter of each kind's file.
    static const QHash<QString, std::pair<QString, QString>> kinds = {
        {"RB30", {"B", "ZqRB30"}}, {"RB31", {"G", "ZqRB31"}}, {"RB32", {"S", "ZqRB32"}},
        {"RB33", {"C", "ZqRB33"}}, {"RB50", {"E", "ZqRB50"}}, {"RBZZ", {"L", "ZqRBZZ"}},
    };
    return kinds;
}

bool sameUnitRow(const DbfTable &a, const DbfRecord &ra, const DbfTable &b, const DbfRecord &rb)
{
    // Rows belong together when ROK, KWARTAL, the REGON pair and ID_Zq read the same as text.
    for (const char *f : {"ROK", "KWARTAL", "REGON", "REGON_2", "ID_Zq"})
        if (a.text(ra, QLatin1String(f)) != b.text(rb, QLatin1String(f)))
            return false;
    return true;
}

} // namespace

void TdtmUnArchZq::Staging::countListRowsWith(const DbfTable &main, const DbfRecord &r,
                                              std::initializer_list<const DbfTable *> lists,
                                              QSet<const DbfRecord *> &placed)
{
    // placed keeps a list row from being counted twice when several refused main rows share it.
    for (const DbfTable *list : lists)
        for (const DbfRecord &l : list->rows)
            if (!placed.contains(&l) && sameUnitRow(main, r, *list, l)) {
                placed.insert(&l);
                ++foreignRows;
            }
}

void TdtmUnArchZq::stageAll(Staging &s, const QString &fileName, const QString &kind)
{
    // Stages one kind from its table files. In an archive it runs for each kind after the plan,
    // headers and units are in the buffer; for a single file it runs once.
    auto stageKind = [&](const QString &k) {
        if (plainKinds().contains(k)) {
            const auto &[content, table] = plainKinds()[k];
            DbfTable t;
            const bool read = s.read(content, t);
            // Archives of earlier versions list the "F" reports but send their table empty: loaded,
            // they would replace the stored rows by none.
            if (k == QLatin1String("F") && t.rows.isEmpty() && s.listsKindWithData(k)) {
                // Marking the kind makes sayLeftOutRows delete its listed headers too.
                s.kindsLeftOut.insert(k);
                leaveOut(k, QStringLiteral("Pominięto sprawozdania \"F\": w archiwum brak ich wierszy (plik %1).")
                                .arg(t.fileName));
                return;
            }
            if (!read)
                return;
            for (const DbfRecord &r : t.rows) {
                if (!s.keep(t, r, false))
                    continue;
                s.positionUnit(t, r, false);
                const int h = s.header(k, 0);
                // D and W rows with STATUS 0 get their paragraph split.
                const bool split = (k == QLatin1String("D") || k == QLatin1String("W")) &&
                                   t.text(r, QStringLiteral("STATUS")) == QLatin1String("0");
                s.appendRow(content, table, t, r, h, split);
            }
            return;
        }
        if (k == QLatin1String("Z")) {
            DbfTable z, kz, pw;
            // Without the Z file the kind is skipped silently.
            if (!s.read(QStringLiteral("Z"), z))
                return;
            // Both lists, K and A, are needed. When one is missing, an empty Z file is skipped
            // silently and otherwise the kind is left out with a message.
            if (!s.read(QStringLiteral("K"), kz) || !s.read(QStringLiteral("A"), pw)) {
                if (z.rows.isEmpty())
                    return;
                s.kindsLeftOut.insert(k);
                leaveOut(k, QStringLiteral("Pominięto sprawozdania Rb-Z: w pliku brak tabel ich list (K, A)."));
                return;
            }
            // placed collects the list rows given to a main row, so the rest can be reported
            // afterwards as rows without one.
            QSet<const DbfRecord *> placed;
            for (const DbfRecord &r : z.rows) {
                if (!s.keep(z, r, false)) {
                    s.countListRowsWith(z, r, {&kz, &pw}, placed);
                    continue;
                }
                s.positionUnit(z, r, false);
                const int h = s.header(k, 0);
                s.appendRow(QStringLiteral("Z"), QStringLiteral("ZqZ2"), z, r, h, false);
                // Every list row of the same unit and period goes under the main row's header;
                // with header -1, appendRow leaves those rows out as well.
                for (const auto &[list, content, table] : {std::tuple{&kz, "K", "ZqZ2KZ"}, {&pw, "A", "ZqZ2PW"}})
                    for (const DbfRecord &l : list->rows)
                        if (sameUnitRow(z, r, *list, l)) {
                            s.appendRow(QLatin1String(content), QLatin1String(table), *list, l, h, false);
                            placed.insert(&l);
                        }
            }
            // List rows that no main row took are counted as listed left-out rows.
            for (const DbfTable *list : {&kz, &pw})
                for (const DbfRecord &l : list->rows)
                    if (!placed.contains(&l))
                        s.leaveOut(k, *list, l, true);
            return;
        }
        if (planKinds().contains(k)) {
            const auto &[content, table] = planKinds()[k];
            DbfTable t;
            if (!s.read(content, t))
                return;
            // RB3x rows are processed in RODZ, DZIAL, ROZDZIAL order, keeping file order among
            // ties, so a single file's plan entries are created in that order.
            const bool rb3 = IsRb3xKind(k);
            QList<int> order;
            for (int i = 0; i < t.rows.size(); ++i)
                order << i;
            if (rb3) {
                auto sortKey = [&](int i) {
                    const DbfRecord &r = t.rows[i];
                    return t.text(r, QStringLiteral("RODZ")) + t.text(r, QStringLiteral("DZIAL")) +
                           t.text(r, QStringLiteral("ROZDZIAL"));
                };
                std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return sortKey(a) < sortKey(b); });
            }
            for (int i : order) {
                const DbfRecord &r = t.rows[i];
                if (!s.keep(t, r, false))
                    continue;
                s.positionUnit(t, r, false);
                // val1 is RODZ for RB3x and CZESC for the other plan kinds; only RB3x uses the
                // full plan key.
                const QString val1 = t.text(r, rb3 ? QStringLiteral("RODZ") : QStringLiteral("CZESC"));
                const int podtyp = s.planEntry(k, val1, t.text(r, QStringLiteral("DZIAL")),
                                               t.text(r, QStringLiteral("ROZDZIAL")), rb3);
                if (podtyp < 0) {
                    s.dropForWantOfPlan(k);
                    continue;
                }
                const int h = s.header(k, podtyp);
                // RB3x splits the paragraph for KOD M or G, the other kinds for STATUS 0.
                const bool split = rb3 ? QStringList{"M", "G"}.contains(t.text(r, QStringLiteral("KOD")))
                                       : t.text(r, QStringLiteral("STATUS")) == QLatin1String("0");
                s.appendRow(content, table, t, r, h, split);
            }
            return;
        }
        if (k == QLatin1String("PRBN")) {
            DbfTable t;
            if (!s.read(QStringLiteral("PRBN"), t))
                return;
            for (const DbfRecord &r : t.rows) {
                // Debt rows: the year is checked in full form and then shortened when the unit is
                // positioned.
                if (!s.keep(t, r, true))
                    continue;
                s.positionUnit(t, r, true);
                // PT serves as val1, and only the short plan key is used.
                const int podtyp = s.planEntry(k, t.text(r, QStringLiteral("PT")), QString(), QString(), false);
                if (podtyp < 0) {
                    s.dropForWantOfPlan(k);
                    continue;
                }
                s.appendRow(QStringLiteral("PRBN"), QStringLiteral("ZqPRBN"), t, r, s.header(k, podtyp), false);
            }
            return;
        }
        if (k == QLatin1String("PRBZ")) {
            DbfTable e, f, kk, p;
            // PRBZE is the main table, and its three parts F, K and P must all be present.
            if (!s.read(QStringLiteral("PRBZE"), e))
                return;
            QStringList missing;
            if (!s.read(QStringLiteral("PRBZF"), f))
                missing << QStringLiteral("F");
            if (!s.read(QStringLiteral("PRBZK"), kk))
                missing << QStringLiteral("K");
            if (!s.read(QStringLiteral("PRBZP"), p))
                missing << QStringLiteral("P");
            if (!missing.isEmpty()) {
                if (e.rows.isEmpty())
                    return;
                s.kindsLeftOut.insert(k);
                leaveOut(k, QStringLiteral("Pominięto sprawozdania PRBZ: w pliku brak części %1.")
                                .arg(missing.join(QStringLiteral(", "))));
                return;
            }
            QSet<const DbfRecord *> placed;
            for (const DbfRecord &r : e.rows) {
                if (!s.keep(e, r, true)) {
                    s.countListRowsWith(e, r, {&f, &kk, &p}, placed);
                    continue;
                }
                s.positionUnit(e, r, true);
                const int podtyp = s.planEntry(k, e.text(r, QStringLiteral("PT")), QString(), QString(), false);
                if (podtyp < 0)
                    s.dropForWantOfPlan(k); // its parts go with it, said in that count
                const int h = podtyp < 0 ? -1 : s.header(k, podtyp);
                if (podtyp >= 0)
                    s.appendRow(QStringLiteral("PRBZE"), QStringLiteral("ZqPRBZE"), e, r, h, false);
                // Parts are marked placed even when the main row is dropped, so they are not
                // reported again as rows without it.
                for (const auto &[part, table] : {std::pair{&f, "PRBZF"}, {&kk, "PRBZK"}, {&p, "PRBZP"}})
                    for (const DbfRecord &l : part->rows)
                        if (sameUnitRow(e, r, *part, l)) {
                            if (podtyp >= 0)
                                s.appendRow(QLatin1String(table), QStringLiteral("Zq") + QLatin1String(table), *part,
                                            l, h, false);
                            placed.insert(&l);
                        }
            }
            for (const DbfTable *part : {&f, &kk, &p})
                for (const DbfRecord &l : part->rows)
                    if (!placed.contains(&l))
                        s.leaveOut(k, *part, l, true);
        }
    };

    // A kind taken from the file's letter means a single file, whose headers and plan entries are
    // made from its rows.
    if (!kind.isEmpty()) {
        ArchiveMode = false;
        // Balance sheets, F, and the list and part tables are staged only with a whole archive.
        if (IsBalanceKind(kind) || kind == QLatin1String("F") || kind == QLatin1String("ZKZ") ||
            kind == QLatin1String("ZPW") || kind == QLatin1String("PRBZF") || kind == QLatin1String("PRBZK") ||
            kind == QLatin1String("PRBZP"))
            throw ImportError(QStringLiteral("Ten plik wczytuje się tylko razem z całym archiwum."));
        s.loadUnits();
        stageKind(kind);
        return;
    }

    // No kind means a whole archive: its own plan, headers and units are staged before the rows
    // that point at them.
    ArchiveMode = true;
    // Plan: the buffer gives its own PODTYP; the file's one is kept to point headers at it.
    QHash<int, int> planMap;
    DbfTable q;
    if (s.read(QStringLiteral("Q"), q)) {
        const ExchangeLayout &layout = exchangeLayout(QStringLiteral("Q"));
        for (const DbfRecord &r : q.rows) {
            // Plan rows of another period are counted as foreign.
            if (!s.inFilePeriod(q.text(r, QStringLiteral("ROK")), q.text(r, QStringLiteral("KWARTAL")))) {
                ++s.foreignRows;
                continue;
            }
            const auto values = s.tableValues(layout, q, r);
            const int podtyp = int(insertReturningKey(m_buffer, QStringLiteral("ZqSPRAWPLAN"), QStringLiteral("PODTYP"), values));
            QHash<QString, QString> v;
            for (const auto &[c, val] : values)
                v.insert(c.toUpper(), val.toString());
            // The lookup keys are rebuilt from the bound values, with an empty OKRES2 taken as 0,
            // so that planEntry finds these entries.
            const QString base = key({v.value("ID_ZQ"), v.value("ROK"), v.value("KWARTAL"),
                                      v.value("OKRES2").isEmpty() ? QStringLiteral("0") : v.value("OKRES2"),
                                      v.value("TYPSPR"), v.value("VAL1")});
            s.planFull.insert(key({base, v.value("DZIAL"), v.value("ROZDZIAL")}), podtyp);
            if (!s.planValue.contains(base))
                s.planValue.insert(base, podtyp);
            // Only a numeric file PODTYP is recorded; a value unitsAtScale cannot give is mapped
            // from 0.
            const QVariant filePodtyp = q.value(r, QStringLiteral("PODTYP"));
            if (filePodtyp.userType() == qMetaTypeId<DbfDecimal>())
                planMap.insert(int(filePodtyp.value<DbfDecimal>().unitsAtScale(0).value_or(0)), podtyp);
        }
    }
    // Headers in the order of their numbers, each with the errors that travel with it.
    DbfTable x, y;
    const bool hasErrors = s.read(QStringLiteral("Y"), y);
    if (s.read(QStringLiteral("X"), x)) {
        const ExchangeLayout &layout = exchangeLayout(QStringLiteral("X"));
        const ExchangeLayout &errors = exchangeLayout(QStringLiteral("Y"));
        auto number = [&](const DbfTable &t, const DbfRecord &r) {
            const QVariant v = t.value(r, QStringLiteral("IDSPRAW"));
            // A missing or non-numeric IDSPRAW counts as 0.
            return v.userType() == qMetaTypeId<DbfDecimal>() ? v.value<DbfDecimal>().unitsAtScale(0).value_or(0) : 0;
        };
        QList<int> order;
        for (int i = 0; i < x.rows.size(); ++i)
            order << i;
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return number(x, x.rows[a]) < number(x, x.rows[b]); });
        for (int i : order) {
            const DbfRecord &r = x.rows[i];
            auto values = s.tableValues(layout, x, r);
            QHash<QString, QVariant> v;
            for (auto &[c, val] : values) {
                // A header's PODTYP is switched to the buffer's number for the same plan entry; 0
                // and unknown numbers stay as they are.
                if (c.compare(QLatin1String("PODTYP"), Qt::CaseInsensitive) == 0 && val.toInt() != 0 &&
                    planMap.contains(val.toInt()))
                    val = planMap.value(val.toInt());
                v.insert(c.toUpper(), val);
            }
            const QString kindOf = v.value("TYPSPR").toString();
            if (!s.inFilePeriod(v.value("ROK").toString(), v.value("OKRES").toString())) {
                ++s.foreignRows;
                continue;
            }
            // Kinds without a row table are left out with a message and get no header.
            if (ReportKindToTable(kindOf).isEmpty()) {
                leaveOut(kindOf, QStringLiteral("Pominięto sprawozdanie rodzaju \"%1\" jednostki %2: tego rodzaju "
                                                "sprawozdań program nie wczytuje z archiwum.")
                                     .arg(kindOf)
                                     .arg(v.value("ID_ZQ").toInt()));
                continue;
            }
            const int id = int(insertReturningKey(m_buffer, QStringLiteral("ZqSPRAWOZD"), QStringLiteral("IDSPRAW"), values));
            // The key is built the same way as in header(), so report rows find this header; an
            // absent OKRES2 gives 0.
            s.headers.insert(key({v.value("ROK").toString(), v.value("OKRES").toString(),
                                  QString::number(v.value("OKRES2").toInt()), QString::number(v.value("ID_ZQ").toInt()),
                                  kindOf, QString::number(v.value("PODTYP").toInt())}),
                             id);
            if (!hasErrors)
                continue;
            // Error rows are matched by the file's IDSPRAW and rebound to the header's new buffer
            // number.
            const qint64 fileId = number(x, r);
            for (const DbfRecord &e : y.rows) {
                if (number(y, e) != fileId)
                    continue;
                auto errorValues = s.tableValues(errors, y, e);
                for (auto &[c, val] : errorValues)
                    if (c.compare(QLatin1String("IDSPRAW"), Qt::CaseInsensitive) == 0)
                        val = id;
                s.insert(QStringLiteral("ZqBLEDY"), errorValues);
            }
        }
    }
    for (const auto &[content, table] : {std::pair{"I", "ZqDOP"}, {"J", "ZqOBS"}}) {
        DbfTable t;
        if (!s.read(QLatin1String(content), t))
            continue;
        const ExchangeLayout &layout = exchangeLayout(QLatin1String(content));
        const bool units = QLatin1String(content) == QLatin1String("J");
        // The tables' own keys: a row given twice is named here rather than by the database.
        const QStringList keyColumns = units ? QStringList{"ROK", "OKRES", "OKRES2", "ID_Zq"}
                                             : QStringList{"ID_Zq", "HISTORIA"};
        QSet<QString> seen;
        for (const DbfRecord &r : t.rows) {
            if (units && !s.inFilePeriod(t.text(r, QStringLiteral("ROK")), t.text(r, QStringLiteral("OKRES")))) {
                ++s.foreignRows;
                continue;
            }
            const auto values = s.tableValues(layout, t, r);
            // The key lists the bound values of the key columns in their declared order, for J
            // ROK, OKRES, OKRES2 then ID_Zq.
            QStringList rowKey;
            for (const QString &column : keyColumns)
                for (const auto &[c, v] : values)
                    if (c.compare(column, Qt::CaseInsensitive) == 0)
                        rowKey << column + QLatin1Char('=') + v.toString();
            const QString joined = rowKey.join(QStringLiteral(", "));
            if (seen.contains(joined))
                throw ImportError(QStringLiteral("Plik %1: wiersz o kluczu %2 występuje w nim więcej niż raz.")
                                      .arg(t.fileName, joined));
            seen.insert(joined);
            s.insert(QLatin1String(table), values);
        }
    }
    // Units are loaded only now, after J, so the row kinds below find the archive's own units.
    s.loadUnits();
    for (const char *k : {"D", "W", "F", "Z", "N", "P", "U", "RB30", "RB31", "RB32", "RB33", "RB50", "RBZZ", "PRBN", "PRBZ"})
        stageKind(QLatin1String(k));
    // Balance sheets come last, and their headers are already in from X.
    stageBalance(s);
    Q_UNUSED(fileName);
}

void TdtmUnArchZq::stageBalance(Staging &s)
{
    // Positions of the import period first: the rows refer to them by the sender's numbers.
    DbfTable m, o, t;
    // Without the O rows there is nothing to stage.
    if (!s.read(QStringLiteral("O"), o))
        return;
    if (!s.read(QStringLiteral("M"), m)) {
        // The rows name their positions by the sender's numbers: without the positions file they
        // cannot be placed, so the balance sheets come without their amounts, and that is said.
        if (!o.rows.isEmpty())
            leaveOut(QStringLiteral("BILJ"), kBalanceWithoutPositions.arg(m.fileName).arg(o.rows.size()));
        return;
    }
    // Remarks are optional; without T, the sheets come in without them.
    const bool hasRemarks = s.read(QStringLiteral("T"), t);
    const ExchangeLayout &positions = exchangeLayout(QStringLiteral("M"));
    QHash<int, int> map; // sender's position -> buffer position
    // Missing or non-numeric values read as 0.
    auto number = [](const DbfTable &table, const DbfRecord &r, const char *name) {
        const QVariant v = table.value(r, QLatin1String(name));
        return v.userType() == qMetaTypeId<DbfDecimal>() ? int(v.value<DbfDecimal>().unitsAtScale(0).value_or(0)) : 0;
    };
    for (const DbfRecord &r : m.rows) {
        // With an import period set, positions of other periods are skipped, and their sender
        // numbers stay unmapped.
        if (!ImportYear.isEmpty() && (m.text(r, QStringLiteral("ROK")) != ImportYear ||
                                      m.text(r, QStringLiteral("OKRES")) != ImportPeriod))
            continue;
        const int id = int(insertReturningKey(m_buffer, QStringLiteral("ZqBILPOZ"), QStringLiteral("ID_BILPOZ"),
                                              s.tableValues(positions, m, r)));
        map.insert(number(m, r, "ID_BILPOZ"), id);
    }
    // Parents are translated in a second pass because a position may name one inserted after it. A
    // position whose parent or own number is outside the map keeps its stored PARENT.
    SqlQuery parent(m_buffer, QStringLiteral("UPDATE ZqBILPOZ SET PARENT= :P WHERE ID_BILPOZ= :ID"));
    for (const DbfRecord &r : m.rows) {
        const int old = number(m, r, "PARENT");
        if (old != 0 && map.contains(old) && map.contains(number(m, r, "ID_BILPOZ"))) {
            parent.setParam(QStringLiteral("P"), map.value(old));
            parent.setParam(QStringLiteral("ID"), map.value(number(m, r, "ID_BILPOZ")));
            parent.exec();
        }
    }
    // Unit balance sheets below the group numbers, combined ones from them on.
    QSet<int> withRemarks;
    for (const char *kind : {"BILJ", "BILL"}) {
        const bool groups = QLatin1String(kind) == QLatin1String("BILL");
        for (const DbfRecord &r : o.rows) {
            // BILJ takes ID_Zq below 90000 and BILL the rest. keep() runs only in the pass that
            // takes the row, so a foreign row is counted once.
            if ((number(o, r, "ID_Zq") >= 90000) != groups || !s.keep(o, r, false))
                continue;
            s.positionUnit(o, r, false);
            const int h = s.header(QLatin1String(kind), 0);
            s.appendRow(QStringLiteral("O"), QStringLiteral("ZqBILJ"), o, r, h, false);
            // Remarks are copied once per header, for the first row that reaches it, and never
            // when the header is missing.
            if (h < 0 || !hasRemarks || withRemarks.contains(h))
                continue;
            withRemarks.insert(h);
            for (const DbfRecord &u : t.rows)
                if (t.text(u, QStringLiteral("ROK")) == o.text(r, QStringLiteral("ROK")) &&
                    t.text(u, QStringLiteral("KWARTAL")) == o.text(r, QStringLiteral("KWARTAL")) &&
                    t.text(u, QStringLiteral("ID_Zq")) == o.text(r, QStringLiteral("ID_Zq")) &&
                    t.text(u, QStringLiteral("TYPSPR")) == QLatin1String(kind))
                    s.appendRow(QStringLiteral("T"), QStringLiteral("ZqUWAGI"), t, u, h, false);
        }
    }
    // ZqBILJ rows still carry sender position numbers. They are collected first and then updated
    // by IDD, so each row is translated exactly once, even when a buffer number equals another
    // sender number.
    SqlQuery rows(m_buffer, QStringLiteral("SELECT IDD, ID_BILPOZ FROM ZqBILJ ORDER BY IDD"));
    rows.exec();
    QList<std::pair<int, int>> translate;
    while (rows.next())
        if (map.contains(rows.integer(QStringLiteral("ID_BILPOZ"))))
            translate.append({rows.integer(QStringLiteral("IDD")), map.value(rows.integer(QStringLiteral("ID_BILPOZ")))});
    SqlQuery set(m_buffer, QStringLiteral("UPDATE ZqBILJ SET ID_BILPOZ= :P WHERE IDD= :IDD"));
    for (const auto &[idd, position] : translate) {
        set.setParam(QStringLiteral("P"), position);
        set.setParam(QStringLiteral("IDD"), idd);
        set.exec();
    }
}

QString TdtmUnArchZq::dropEmptiedReports(Staging &s, const QString &kind)
{
    // A listed report of a unit whose rows went for want of their plan entry and that holds no
    // row would replace a stored one by none: it stays out.
    QStringList named;
    for (const QString &unit : std::as_const(s.noPlanUnits)) {
        // Entries are kind, year, period and unit, joined by key().
        const QStringList part = unit.split(QChar(0x1f));
        if (part.value(0) != kind)
            continue;
        // Finds this unit's headers of the kind that hold no row in the kind's table.
        SqlQuery q(m_buffer, QStringLiteral("SELECT h.IDSPRAW FROM ZqSPRAWOZD h WHERE h.TYPSPR= :K AND h.ROK= :R AND "
                                            "h.OKRES= :O AND h.ID_Zq= :ID AND NOT EXISTS (SELECT 1 FROM %1 r WHERE "
                                            "r.IDSPRAW = h.IDSPRAW)")
                                 .arg(ReportKindToTable(kind)));
        q.setParam(QStringLiteral("K"), kind);
        q.setParam(QStringLiteral("R"), part.value(1));
        q.setParam(QStringLiteral("O"), part.value(2));
        q.setParam(QStringLiteral("ID"), part.value(3).toInt());
        q.exec();
        QList<int> ids;
        while (q.next())
            ids << q.integer(QStringLiteral("IDSPRAW"));
        for (int id : std::as_const(ids)) {
            // Errors are deleted before the header they refer to.
            for (const char *table : {"ZqBLEDY", "ZqSPRAWOZD"}) {
                SqlQuery drop(m_buffer, QStringLiteral("DELETE FROM %1 WHERE IDSPRAW= :ID").arg(QLatin1String(table)));
                drop.setParam(QStringLiteral("ID"), id);
                drop.exec();
            }
            named << QStringLiteral("\"%1\" jednostki %2 za okres %3/%4").arg(kind, part.value(3), part.value(1),
                                                                            part.value(2));
        }
    }
    if (named.isEmpty())
        return QString();
    // Sorted so the message lists the reports in a stable order.
    named.sort();
    return QStringLiteral(" Pominięto też sprawozdania, które zostałyby bez wierszy: %1.")
        .arg(named.join(QStringLiteral(", ")));
}

void TdtmUnArchZq::sayLeftOutRows(Staging &s)
{
    // A list row whose main row went with a report set aside goes with that report, said once.
    for (auto it = s.leftOutRows.begin(); it != s.leftOutRows.end();) {
        // Only list rows fold. Their year is the file's text and may have four digits, so its last
        // two are compared with the report's year.
        bool folded = false;
        for (Staging::SpoiltReport &report : s.spoilt)
            if (it->listed && it->kind == report.kind && it->unit == report.unit && it->rok.right(2) == report.rok &&
                it->kwartal == report.kwartal) {
                report.listRows += it->rows;
                if (!report.listFiles.contains(it->file))
                    report.listFiles << it->file;
                folded = true;
                break;
            }
        // erase returns the next entry, so the loop neither skips nor revisits one.
        it = folded ? s.leftOutRows.erase(it) : std::next(it);
    }
    for (auto it = s.spoilt.constBegin(); it != s.spoilt.constEnd(); ++it) {
        const Staging::SpoiltReport &r = it.value();
        // A spoilt report's rows are deleted from every table rows were staged into, then its
        // errors and finally its header.
        QStringList tables = s.rowTables.values();
        tables.sort();
        tables << QStringLiteral("ZqBLEDY") << QStringLiteral("ZqSPRAWOZD");
        for (const QString &table : std::as_const(tables)) {
            SqlQuery drop(m_buffer, QStringLiteral("DELETE FROM %1 WHERE IDSPRAW= :ID").arg(table));
            drop.setParam(QStringLiteral("ID"), it.key());
            drop.exec();
        }
        QString text = QStringLiteral("Pominięto sprawozdanie \"%1\" jednostki %2 (REGON %3) za okres %4/%5: wiersze "
                                      "z pliku %6 (wierszy: %7) mają numer REGON %8, inny niż numer tej jednostki w "
                                      "wykazie jednostek archiwum (plik %9)")
                           .arg(r.kind, r.unit, r.unitRegon, r.rok, r.kwartal, r.files.join(QStringLiteral(", ")),
                                QString::number(r.rows), r.rowRegon, s.fileNameOf(QStringLiteral("J")));
        if (r.listRows > 0)
            text += QStringLiteral("; z nimi pominięto wiersze ich list z pliku %1 (wierszy: %2)")
                        .arg(r.listFiles.join(QStringLiteral(", ")), QString::number(r.listRows));
        text += QStringLiteral(". Bez tych wierszy sprawozdanie byłoby niepełne.");
        leaveOut(r.kind, text,
                 {QVariantMap{{QStringLiteral("REGON"), r.rowRegon},
                              {QStringLiteral("ROK"), r.rok},
                              {QStringLiteral("KWARTAL"), r.kwartal},
                              {QStringLiteral("ILE"), r.rows}}});
    }
    // The remaining entries are reported one per report, naming either the missing header or, for
    // list rows, the missing main row.
    for (const Staging::LeftOutReport &r : std::as_const(s.leftOutRows)) {
        QString unit = r.unit.isEmpty() ? QStringLiteral("bez numeru") : r.unit;
        if (!r.regon.isEmpty())
            unit += QStringLiteral(" (REGON %1)").arg(r.regon);
        // Only an archive's rows lack a header: a single file's reports get theirs from their rows.
        const QString why = r.listed
            ? QStringLiteral("w pliku brak głównego wiersza tego sprawozdania, do którego należą (wiersze z pliku %1)")
                  .arg(r.file)
            : QStringLiteral("w liście sprawozdań archiwum (plik %1) brak nagłówka tego sprawozdania")
                  .arg(s.fileNameOf(QStringLiteral("X")));
        leaveOut(r.kind, QStringLiteral("Pominięto wiersze sprawozdania \"%1\" jednostki %2 za okres %3/%4 (wierszy: "
                                        "%5): %6.")
                             .arg(r.kind, unit, r.rok, r.kwartal)
                             .arg(r.rows)
                             .arg(why),
                 {QVariantMap{{QStringLiteral("REGON"), r.regon},
                              {QStringLiteral("ROK"), r.rok},
                              {QStringLiteral("KWARTAL"), r.kwartal},
                              {QStringLiteral("ILE"), r.rows}}});
    }
    // A kind whose rows could not be staged at all: its listed headers would come in empty.
    for (const QString &kind : std::as_const(s.kindsLeftOut)) {
        // Errors are deleted before the headers they point to.
        SqlQuery errors(m_buffer, QStringLiteral("DELETE FROM ZqBLEDY WHERE IDSPRAW IN (SELECT IDSPRAW FROM ZqSPRAWOZD "
                                                 "WHERE TYPSPR= :K)"));
        errors.setParam(QStringLiteral("K"), kind);
        errors.exec();
        SqlQuery headers(m_buffer, QStringLiteral("DELETE FROM ZqSPRAWOZD WHERE TYPSPR= :K"));
        headers.setParam(QStringLiteral("K"), kind);
        headers.exec();
    }
}

void TdtmUnArchZq::leaveOut(const QString &kind, const QString &text, const QList<QVariantMap> &details)
{
    // Records the event and keeps the text in StagingLeftOut for the caller; both are cleared at
    // the start of StageArchive.
    addEvent(kind, text, details);
    StagingLeftOut << text;
}

bool TdtmUnArchZq::StageArchive(const QString &fileName)
{
    RowMismatch = false;
    events.clear();
    StagingLeftOut.clear();
    // Refused before the buffer is touched.
    if (RefuseMainAsBuffer())
        return false;
    // An empty kind means the file is a whole archive.
    const QString kind = ReportKindFromFileLetter(fileName);
    int foreignRows = 0;
    try {
        // The buffer is emptied before the transaction opens, and again in every catch below, so a
        // refused file leaves the buffer empty.
        EmptyBufferTables();
        Transaction t(m_buffer);
        Staging s{*this};
        s.folder = m_dbfFolder;
        s.listName = QFileInfo(fileName).fileName();
        stageAll(s, fileName, kind);
        // Copied out of s before throwing, because s is gone by the time the catch reports the
        // count.
        foreignRows = s.foreignRows;
        if (foreignRows > 0)
            throw ForeignRows();
        // Left-out messages are added only when the file was not refused.
        for (auto it = s.droppedNoPlan.constBegin(); it != s.droppedNoPlan.constEnd(); ++it)
            leaveOut(it.key(), QStringLiteral("Pominięto %1 wierszy sprawozdań %2: w archiwum brak ich pozycji planu "
                                              "sprawozdań.").arg(it.value()).arg(it.key()) +
                                   dropEmptiedReports(s, it.key()));
        sayLeftOutRows(s);
        s.inserts.clear();
        writeBufferChapterSums();
        t.commit();
    } catch (const ForeignRows &) {
        RowMismatch = true;
        StagingLeftOut.clear();
        EmptyBufferTables();
        showError(kRowMismatch + QStringLiteral("\r\nNiezgodnych rekordów: %1. Plik nie został wczytany do bufora.")
                                     .arg(foreignRows),
                  QStringLiteral("import.stage.mismatch"));
        return false;
    } catch (const ImportError &e) {
        StagingLeftOut.clear();
        EmptyBufferTables();
        showError(QStringLiteral("Nie można wczytać pliku do bufora.\r\n") + e.message(), QStringLiteral("import.stage.failed"));
        return false;
    } catch (const DatabaseError &e) {
        StagingLeftOut.clear();
        EmptyBufferTables();
        showError(QStringLiteral("Nie można wczytać pliku do bufora.\r\n") + e.operatorMessage(),
                  QStringLiteral("import.stage.failed"));
        return false;
    } catch (const std::runtime_error &e) {
        StagingLeftOut.clear();
        EmptyBufferTables();
        showError(QStringLiteral("Nie można wczytać pliku do bufora.\r\n") + QString::fromStdString(e.what()),
                  QStringLiteral("import.stage.failed"));
        return false;
    }
    // Only a whole archive is classified; every staged file then gets the buffer tests for its
    // kind.
    if (kind.isEmpty())
        DetermineArchiveClass();
    RunBufferTests(kind);
    return true;
}

} // namespace pellar
