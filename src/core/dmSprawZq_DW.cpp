/*
 * Keeps the store of the income (D) and expenditure (W) reports. Each kind pairs a position table
 * with a chapter-sum table that follows it by DZIAL;ROZDZIAL. Kind bundles the two tables, the
 * amount columns, the table names and the insert statements built once in the constructor. A load
 * fills the positions from the report table's STATUS "0" rows and the computed sums from the SUM
 * table, then merges the STATUS "1" rows in as entered sums. A save writes both statuses back to
 * the report table and the computed columns to the SUM table, adding amounts to the control sum
 * when the save is final. Duplicate paragraph codes met during the load are renamed through the
 * post-error hook.
 */
#include "core/dmSprawZq_DW.h"

#include "core/FamilyStoreSlot.h"
#include "core/ReportContext.h"
#include "core/uSQLdmSprawZq.h"
#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"

#include <QSqlRecord>

namespace pellar {

namespace {

const QString kSavingWait = QStringLiteral("Proszę czekać - zapisywanie sprawozdania do bazy");
const QString kLoadFailed = QStringLiteral("Nie udało się odczytać danych sprawozdania.");
const QString kReadOnlyAfterFailedLoad =
    QStringLiteral("Sprawozdanie można tylko przeglądać: nie zostało odczytane w całości.");

// The list order fixes the order of the amount fields in the layouts and of their columns in the
// sum insert. Income has ten amounts and expenditure six.
const QStringList kIncomeAmounts{QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3"),
                                 QStringLiteral("R4"), QStringLiteral("R9"), QStringLiteral("R10"),
                                 QStringLiteral("R5"), QStringLiteral("R6"), QStringLiteral("R7"),
                                 QStringLiteral("R8")};
const QStringList kExpenditureAmounts{QStringLiteral("R1"),  QStringLiteral("R10"), QStringLiteral("R4"),
                                      QStringLiteral("R11"), QStringLiteral("R12"), QStringLiteral("R9")};

// For example, {"R1","R2"} with prefix "A" gives "AR1:M AR2:M ". The trailing space lets the
// result be followed by more layout.
QString amountSpec(const QStringList &amounts, const QString &prefix = {})
{
    QString layout;
    for (const QString &a : amounts)
        layout += prefix + a + QStringLiteral(":M ");
    return layout;
}

sqlspraw::RowTableDef positionTable(const QString &table, const QStringList &amounts)
{
    return sqlspraw::RowTableDef{
        table,
        sqlspraw::fields(QStringLiteral("DZIAL:S3 ROZDZIAL:S5 STATUS:S1 PAR:S7 PAR4:S1 ") +
                         amountSpec(amounts)),
        false};
}

// The sum row holds the keys, PAR and the entered amounts, then APAR and the computed amounts
// prefixed "A". Only IDD is read-only.
void defineSumTable(MemTable &t, const QStringList &amounts)
{
    const QList<FieldDef> fields = sqlspraw::fields(
        QStringLiteral(
            "IDD:I IDSPRAW:I ID_Zq:I ID_Wom:I ROK:S2 KWARTAL:S1 DZIAL:S3 ROZDZIAL:S5 STATUS:S1 PAR:S7 ") +
        amountSpec(amounts) + QStringLiteral("APAR:S7 ") + amountSpec(amounts, QStringLiteral("A")));
    for (FieldDef f : fields) {
        f.readOnly = f.name == QLatin1String("IDD");
        t.addField(f);
    }
}

// For ZqW2SUM the columns are IDSPRAW, ID_Wom, ID_Zq, ROK, KWARTAL, DZIAL, ROZDZIAL, APAR, AR1,
// AR10, AR4, AR11, AR12, AR9 and STATUS, each bound as a parameter of the same name. PAR and the
// entered amounts are not part of this insert.
QString sumInsertSql(const QString &table, const QStringList &amounts)
{
    QStringList columns{QStringLiteral("IDSPRAW"),  QStringLiteral("ID_Wom"),  QStringLiteral("ID_Zq"),
                        QStringLiteral("ROK"),      QStringLiteral("KWARTAL"), QStringLiteral("DZIAL"),
                        QStringLiteral("ROZDZIAL"), QStringLiteral("APAR")};
    for (const QString &a : amounts)
        columns << QStringLiteral("A") + a;
    columns << QStringLiteral("STATUS");
    QStringList params;
    for (const QString &c : columns)
        params << QLatin1Char(':') + c;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
}

// The key fields are read-only in memory; a load alone fills them.
class KeysWritable
{
public:
    // IDD stays writable for the object's lifetime and becomes read-only again in the destructor,
    // including when an exception leaves the scope.
    explicit KeysWritable(std::initializer_list<MemTable *> tables) : m_tables(tables)
    {
        for (MemTable *t : m_tables)
            t->setFieldReadOnly(QStringLiteral("IDD"), false);
    }
    ~KeysWritable()
    {
        for (MemTable *t : m_tables)
            t->setFieldReadOnly(QStringLiteral("IDD"), true);
    }

private:
    std::vector<MemTable *> m_tables;
};

// Column i of the result goes into field map[i] (-1: not copied).
std::vector<int> columnMap(const QSqlRecord &rec, MemTable &table, bool all)
{
    // With all false, columns without a matching field keep -1. With all true, the first such
    // column throws and names itself in the error.
    std::vector<int> map(size_t(rec.count()), -1);
    for (int i = 0; i < rec.count(); ++i) {
        map[size_t(i)] = table.fieldIndex(rec.fieldName(i));
        if (all && map[size_t(i)] < 0) {
            throw MemTableError(
                MemTableError::Kind::Definition,
                QStringLiteral("Tabela %1 nie odpowiada tabeli bazy danych.").arg(table.name()),
                rec.fieldName(i));
        }
    }
    return map;
}

} // namespace

bool AcquireStoreDW()
{
    return acquireFamilyStore<TdtmSprawZq_DW>();
}

bool ReleaseStoreDW()
{
    return releaseFamilyStore<TdtmSprawZq_DW>();
}

TdtmSprawZq_DW *StoreDW()
{
    return familyStore<TdtmSprawZq_DW>();
}

TdtmSprawZq_DW::TdtmSprawZq_DW(QObject *parent)
    : TdtmSprawZq(parent), m_memD2(QStringLiteral("MemD2")), m_memD2Sum(QStringLiteral("MemD2Sum")),
      m_memW2(QStringLiteral("MemW2")), m_memW2Sum(QStringLiteral("MemW2Sum"))
{
    setObjectName(QStringLiteral("dtmSprawZq_DW"));
    // The same setup serves both kinds; only the tables, amounts, database table and source names
    // differ.
    auto define = [this](Kind &k, MemTable &positions, MemTable &sums, const QStringList &amounts,
                         const QString &table, const QString &source, const QString &sumSource) {
        const sqlspraw::RowTableDef def = positionTable(table, amounts);
        k = Kind{&positions,
                 &sums,
                 amounts,
                 table,
                 table + QStringLiteral("SUM"),
                 sqlspraw::insertSql(def),
                 sumInsertSql(table + QStringLiteral("SUM"), amounts)};
        sqlspraw::defineRowTable(positions, def);
        // Both unique indexes cover the same four fields in different orders, so a repeated DZIAL,
        // ROZDZIAL, PAR and PAR4 fails the post as a duplicate key.
        positions.addIndex(QStringLiteral("PrimIndex"), QStringLiteral("DZIAL;ROZDZIAL;PAR;PAR4"),
                           MemTable::Unique);
        positions.addIndex(QStringLiteral("ParIndex"), QStringLiteral("PAR;PAR4;DZIAL;ROZDZIAL"),
                           MemTable::Unique);
        // One chapter's rows found by key, so that a chapter's sums cost the chapter only.
        positions.addIndex(QStringLiteral("ChapterIndex"), QStringLiteral("DZIAL;ROZDZIAL"));
        // Post errors of both position tables, MemW2 included, go to MemD2PostError.
        positions.hooks().onPostError = [this](MemTable &t, const MemTableError &e) {
            return MemD2PostError(t, e);
        };
        defineSumTable(sums, amounts);
        sums.addIndex(QStringLiteral("PrimIndex"), QStringLiteral("DZIAL;ROZDZIAL"), MemTable::Unique);
        // Every new sum row starts with PAR "0" and default amounts.
        sums.hooks().afterInsert = [this](MemTable &t) { MemD2SumAfterInsert(t); };
        positions.open();
        sums.open();
        // The current index is chosen only after the tables are open.
        positions.setIndexName(QStringLiteral("PrimIndex"));
        sums.setIndexName(QStringLiteral("PrimIndex"));
        // The sum table shows the chapter of the current position row.
        sums.setMasterLink(&positions, QStringLiteral("DZIAL;ROZDZIAL"));
        registerSource(source, &positions);
        registerSource(sumSource, &sums);
    };
    define(m_income, m_memD2, m_memD2Sum, kIncomeAmounts, QStringLiteral("ZqD2"), QStringLiteral("SrcD2"),
           QStringLiteral("srcD2Sum"));
    define(m_expenditure, m_memW2, m_memW2Sum, kExpenditureAmounts, QStringLiteral("ZqW2"),
           QStringLiteral("SrcW2"), QStringLiteral("SrcW2Sum"));
}

TdtmSprawZq_DW::~TdtmSprawZq_DW()
{
    // The master links are cleared before the member tables are destroyed.
    m_memD2Sum.clearMasterLink();
    m_memW2Sum.clearMasterLink();
}

const TdtmSprawZq_DW::Kind *TdtmSprawZq_DW::kindOf(const QString &kind) const
{
    // Only "D" and "W" are matched, case-sensitively; any other kind is not handled by this store.
    if (kind == QLatin1String("D"))
        return &m_income;
    if (kind == QLatin1String("W"))
        return &m_expenditure;
    return nullptr;
}

bool TdtmSprawZq_DW::HandlesKind(const QString &kind) const
{
    return kindOf(kind) != nullptr;
}

void TdtmSprawZq_DW::DisableFamilyControls()
{
    // Unlike the row stores, no table here is exempt from disabling controls.
    for (MemTable *t : {&m_memD2, &m_memD2Sum, &m_memW2, &m_memW2Sum})
        t->disableControls();
}

void TdtmSprawZq_DW::EnableFamilyControls()
{
    for (MemTable *t : {&m_memD2, &m_memD2Sum, &m_memW2, &m_memW2Sum})
        t->enableControls();
}

// A code of three characters or fewer gets "_1" appended, for example "421" becomes "421_1".
// Longer codes keep their first three characters and take the number after the fourth, plus one.
// For example, "4210" gives "421_1", "421_1" gives "421_2" and "421_9" gives "421_10".
QString TdtmSprawZq_DW::RenamedParagraph(const QString &paragraph)
{
    if (paragraph.size() <= 3)
        return paragraph + QStringLiteral("_1");
    bool ok = false;
    const int number = paragraph.mid(4).toInt(&ok);
    return paragraph.left(3) + QLatin1Char('_') + QString::number((ok ? number : 0) + 1);
}

MemTable::PostErrorAction TdtmSprawZq_DW::MemD2PostError(MemTable &table, const MemTableError &error)
{
    // Only duplicate keys are handled; any other post error fails as it would without the hook.
    if (error.kind() != MemTableError::Kind::DuplicateKey)
        return MemTable::PostErrorAction::Fail;
    // Mode 0 drops the row silently, and mode 1 shows the message before dropping it. Any other
    // mode, including the 2 set by LoadReport, renames the paragraph and retries the post.
    switch (DuplicateMode()) {
    case 0:
        return MemTable::PostErrorAction::Abort;
    case 1:
        showError(kDuplicateClassification, QStringLiteral("dmSprawZq_DW.duplicate"));
        return MemTable::PostErrorAction::Abort;
    default: {
        MemField par = table.fieldByName(QStringLiteral("PAR"));
        const QString renamed = RenamedParagraph(par.asString());
        // For example, "421_999" would become "421_1000", which is eight characters, one over
        // PAR's seven.
        if (renamed.size() > 7)
            return MemTable::PostErrorAction::Abort; // no room for another suffix: the row is left out
        // The flag stops LoadReport from taking a snapshot, since the renamed row no longer
        // matches the database.
        setDuplicatesRenamed(true);
        par.setValue(renamed);
        return MemTable::PostErrorAction::Retry;
    }
    }
}

void TdtmSprawZq_DW::MemD2SumAfterInsert(MemTable &sums)
{
    sums.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("0"));
    // The kind is told by table identity: any table other than MemD2Sum takes the expenditure
    // amounts.
    const QStringList &amounts = &sums == &m_memD2Sum ? kIncomeAmounts : kExpenditureAmounts;
    for (const QString &a : amounts)
        sums.fieldByName(a).setValue(Money());
}

bool TdtmSprawZq_DW::OpenChapters(const QString &kind)
{
    const Kind *k = kindOf(kind);
    if (!k)
        return false;
    // With no position row the division is an empty string; otherwise it is the DZIAL of the
    // current row.
    const QString division =
        k->positions->isEmpty() ? QString() : k->positions->fieldByName(QStringLiteral("DZIAL")).asString();
    return ReopenChaptersForDivision(division);
}

// --- loading -----------------------------------------------------------------------------------

bool TdtmSprawZq_DW::LoadReport(const QString &kind, int idSpraw)
{
    const Kind *k = kindOf(kind);
    if (!k)
        return false;
    // Unlike the row stores, this store always switches to mode 2 for the load.
    setDuplicatesRenamed(false);
    setDuplicateMode(2);
    forgetLoadedRows();
    bool ok = true;
    try {
        // A load that left out a duplicate returns false, which skips the snapshot but still
        // counts as read.
        if (load(*k, idSpraw) && !DuplicatesRenamed())
            rememberLoadedRows(idSpraw, {k->positions, k->sums});
    } catch (const std::exception &e) {
        // An exception marks the rows as not read. The detail is the operator message for database
        // errors, the table's message for memory-table errors, or what() otherwise.
        noteRowsRead(idSpraw, false);
        const auto *db = dynamic_cast<const DatabaseError *>(&e);
        const auto *mem = dynamic_cast<const MemTableError *>(&e);
        const QString detail = db    ? db->operatorMessage()
                               : mem ? mem->message()
                                     : QString::fromUtf8(e.what());
        setLastError(kLoadFailed + QStringLiteral("\r\n") + detail + QStringLiteral("\r\n") + kReadOnlyAfterFailedLoad);
        showError(lastErrorText(), QStringLiteral("dmSprawZq_DW.LoadReport"));
        ok = false;
    }
    if (ok)
        noteRowsRead(idSpraw, true);
    // The mode returns to 1 after both outcomes.
    setDuplicateMode(1);
    return ok;
}

bool TdtmSprawZq_DW::load(const Kind &k, int idSpraw)
{
    // This becomes false when a duplicate row is left out.
    bool whole = true;
    MemTable &pos = *k.positions;
    MemTable &sums = *k.sums;
    // Quiet tables and every sum row visible while loading; the link comes back once at the end.
    ControlsDisabler quietPositions(pos);
    ControlsDisabler quietSums(sums);
    // Restore is declared before KeysWritable and so is destroyed after it. When the load ends,
    // including by exception, a pending edit is cancelled, the link is restored and both tables
    // move to their first row.
    struct Restore
    {
        MemTable &pos;
        MemTable &sums;
        ~Restore()
        {
            for (MemTable *t : {&pos, &sums}) {
                if (t->isEditing())
                    t->cancel();
            }
            sums.setMasterLinkActive(true);
            pos.first();
            sums.first();
        }
    } restore{pos, sums};
    // Without the link, the sum table accepts and shows rows of every chapter while it is being
    // filled.
    sums.setMasterLinkActive(false);
    KeysWritable keys{&pos, &sums};
    for (MemTable *t : {&pos, &sums}) {
        if (t->isEditing())
            t->cancel();
        t->emptyTable();
    }
    const QSqlDatabase db = reportDatabase();
    const int jestu = pos.fieldIndex(QStringLiteral("JESTU"));
    // JESTU is computed in memory: any row whose UWAGI is not empty is marked "U" before it is
    // posted.
    const int uwagi = pos.fieldIndex(QStringLiteral("UWAGI"));

    // Position rows.
    SqlQuery rows(db, sqlspraw::selectD2W2Rows(k.table));
    rows.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    rows.setParam(QStringLiteral("STATUS"), QStringLiteral("0"));
    rows.exec();
    // With all set to true, a result column that has no field in the position table throws, and
    // LoadReport catches it.
    std::vector<int> map = columnMap(rows.record(), pos, true);
    while (rows.next()) {
        pos.append();
        for (size_t i = 0; i < map.size(); ++i)
            pos.field(map[i]).setValue(rows.value(int(i)));
        if (!pos.field(uwagi).asString().isEmpty())
            pos.field(jestu).setValue(QStringLiteral("U"));
        try {
            // A duplicate key here goes to MemD2PostError, which renames PAR and retries. When the
            // name would not fit, the hook aborts and the row is cancelled.
            pos.post();
        } catch (const OperationAborted &) {
            pos.cancel(); // a duplicate without room for a new paragraph code is left out
            whole = false;
        }
    }

    // Computed sums.
    SqlQuery computed(db, sqlspraw::selectSumRows(k.sumTable));
    computed.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    computed.exec();
    // The computed sums come in first and fill the A columns, and the entered rows below are
    // merged into them.
    map = columnMap(computed.record(), sums, true);
    while (computed.next()) {
        sums.append();
        for (size_t i = 0; i < map.size(); ++i)
            sums.field(map[i]).setValue(computed.value(int(i)));
        sums.post();
    }

    // Entered sums: the STATUS "1" rows of the report table.
    SqlQuery entered(db, sqlspraw::selectD2W2Rows(k.table));
    entered.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    entered.setParam(QStringLiteral("STATUS"), QStringLiteral("1"));
    entered.exec();
    // The key columns are copied only when an entered chapter has no computed row yet.
    static const QStringList kKeyColumns{
        QStringLiteral("IDD"),    QStringLiteral("IDSPRAW"),  QStringLiteral("ID_Zq"),
        QStringLiteral("ID_Wom"), QStringLiteral("ROK"),      QStringLiteral("KWARTAL"),
        QStringLiteral("DZIAL"),  QStringLiteral("ROZDZIAL"), QStringLiteral("STATUS")};
    while (entered.next()) {
        const QVariantList key{entered.value(QStringLiteral("DZIAL")),
                               entered.value(QStringLiteral("ROZDZIAL"))};
        // For example, when chapter 600/60014 already has a computed row, that row is edited. PAR
        // and the R amounts come from the entered row, and the A columns stay as computed.
        if (sums.locate(QStringLiteral("DZIAL;ROZDZIAL"), key)) {
            sums.edit();
        } else {
            sums.append();
            for (const QString &c : kKeyColumns)
                sums.fieldByName(c).setValue(entered.value(c));
        }
        sums.fieldByName(QStringLiteral("PAR")).setValue(entered.value(QStringLiteral("PAR")));
        for (const QString &a : k.amounts)
            sums.fieldByName(a).setValue(entered.value(a));
        sums.post();
    }
    // The position table ends on PrimIndex, the index set in the constructor.
    pos.setIndexName(QStringLiteral("PrimIndex"));
    return whole;
}

// --- saving ------------------------------------------------------------------------------------

bool TdtmSprawZq_DW::SaveReportRows(const SaveTarget &target)
{
    const Kind *k = kindOf(target.kind);
    if (!k)
        return false;
    // The wait message is shown for the duration of the save.
    ScopedStoreWaitMessage wait(kSavingWait);
    // save reports failure only by throwing, so true means it finished without an exception.
    save(*k, target);
    return true;
}

void TdtmSprawZq_DW::save(const Kind &k, const SaveTarget &target)
{
    MemTable &pos = *k.positions;
    MemTable &sums = *k.sums;
    // Pending edits of both tables are settled before their rows are read.
    pos.checkBrowseMode();
    sums.checkBrowseMode();
    ControlsDisabler quietPositions(pos);
    ControlsDisabler quietSums(sums);
    // The current position row is restored afterwards, and when its bookmark is gone the table
    // moves to the first row.
    const MemTable::Bookmark place = pos.bookmark();
    struct Restore
    {
        MemTable &pos;
        MemTable &sums;
        MemTable::Bookmark place;
        ~Restore()
        {
            sums.setMasterLinkActive(true);
            if (!pos.gotoBookmark(place))
                pos.first();
        }
    } restore{pos, sums, place};
    // The link is off so that iterating the sums covers every chapter, not only the current one.
    sums.setMasterLinkActive(false);

    const QSqlDatabase db = reportDatabase();
    const QDate reportDate = readHeaderReportDate(target.IDSPRAW);
    const UnitIdentity unit = readUnitIdentity(target);
    auto text = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };

    // All rows of the report in this table, of both statuses, are deleted before the inserts.
    SqlQuery del(db, sqlspraw::deleteSql(k.table));
    del.setParam(QStringLiteral("IDSPRAW"), target.IDSPRAW);
    del.exec();

    // One insert serves both statuses: the header and unit values are bound once, and the per-row
    // values are rebound for each row.
    SqlQuery ins(db, k.insertSql);
    ins.setParam(QStringLiteral("IDSPRAW"), target.IDSPRAW);
    ins.setParam(QStringLiteral("ID_Wom"), target.ID_Wom);
    ins.setParam(QStringLiteral("ID_Zq"), target.ID_Zq);
    ins.setParam(QStringLiteral("REGON"), text(unit.REGON));
    ins.setParam(QStringLiteral("REGON_2"), text(unit.REGON_2));
    ins.setParam(QStringLiteral("WK"), text(unit.WK));
    ins.setParam(QStringLiteral("PK"), text(unit.PK));
    ins.setParam(QStringLiteral("GK"), text(unit.GK));
    ins.setParam(QStringLiteral("GT"), text(unit.GT));
    ins.setParam(QStringLiteral("PT"), text(unit.PT));
    ins.setParam(QStringLiteral("ROK"), target.ROK);
    ins.setParam(QStringLiteral("KWARTAL"), target.OKRES);
    ins.setParam(QStringLiteral("DAT_SKW"), reportDate.isValid() ? QVariant(reportDate) : QVariant());

    // Field indexes resolved once; the rows are many.
    QStringList rowColumns{QStringLiteral("UWAGI"), QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"),
                           QStringLiteral("PAR"), QStringLiteral("PAR4")};
    rowColumns << k.amounts;
    std::vector<int> rowFields;
    for (const QString &c : rowColumns)
        rowFields.push_back(pos.fieldIndex(c));
    // The first five entries of rowColumns are the non-amount columns, so an index of 5 or more is
    // an amount. Only non-null amounts of a final save go into the control sum.
    const int firstAmount = 5;

    ins.setParam(QStringLiteral("STATUS"), QStringLiteral("0"));
    for (pos.first(); !pos.eof(); pos.next()) {
        for (size_t i = 0; i < rowFields.size(); ++i) {
            const MemField f = pos.field(rowFields[i]);
            ins.setParam(rowColumns.at(int(i)), f.value());
            if (target.final && int(i) >= firstAmount && !f.isNull())
                addToControlSum(f.asMoney());
        }
        ins.exec();
    }

    // The entered side of each chapter sum: a STATUS "1" row of the report table.
    std::vector<int> enteredFields;
    for (const QString &a : k.amounts)
        enteredFields.push_back(sums.fieldIndex(a));
    // Entered rows have no remarks and no PAR4, and their amounts come from the sum row's R
    // fields. These also count into the control sum on a final save.
    ins.setParam(QStringLiteral("STATUS"), QStringLiteral("1"));
    ins.setParam(QStringLiteral("UWAGI"), QVariant());
    ins.setParam(QStringLiteral("PAR4"), QVariant());
    for (sums.first(); !sums.eof(); sums.next()) {
        ins.setParam(QStringLiteral("DZIAL"), sums.fieldByName(QStringLiteral("DZIAL")).value());
        ins.setParam(QStringLiteral("ROZDZIAL"), sums.fieldByName(QStringLiteral("ROZDZIAL")).value());
        ins.setParam(QStringLiteral("PAR"), sums.fieldByName(QStringLiteral("PAR")).value());
        for (size_t i = 0; i < enteredFields.size(); ++i) {
            const MemField f = sums.field(enteredFields[i]);
            ins.setParam(k.amounts.at(int(i)), f.value());
            if (target.final && !f.isNull())
                addToControlSum(f.asMoney());
        }
        ins.exec();
    }

    // The computed side: the sum table.
    SqlQuery delSums(db, sqlspraw::deleteSql(k.sumTable));
    delSums.setParam(QStringLiteral("IDSPRAW"), target.IDSPRAW);
    delSums.exec();
    SqlQuery insSum(db, k.sumInsertSql);
    insSum.setParam(QStringLiteral("IDSPRAW"), target.IDSPRAW);
    insSum.setParam(QStringLiteral("ID_Wom"), target.ID_Wom);
    insSum.setParam(QStringLiteral("ID_Zq"), target.ID_Zq);
    insSum.setParam(QStringLiteral("ROK"), target.ROK);
    insSum.setParam(QStringLiteral("KWARTAL"), target.OKRES);
    insSum.setParam(QStringLiteral("STATUS"), QStringLiteral("1"));
    for (sums.first(); !sums.eof(); sums.next()) {
        insSum.setParam(QStringLiteral("DZIAL"), sums.fieldByName(QStringLiteral("DZIAL")).value());
        insSum.setParam(QStringLiteral("ROZDZIAL"), sums.fieldByName(QStringLiteral("ROZDZIAL")).value());
        insSum.setParam(QStringLiteral("APAR"), sums.fieldByName(QStringLiteral("APAR")).value());
        for (const QString &a : k.amounts)
            insSum.setParam(QStringLiteral("A") + a, sums.fieldByName(QStringLiteral("A") + a).value());
        insSum.exec();
    }
}

} // namespace pellar
