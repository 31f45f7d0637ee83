#include "registry/dmBilMapZq.h"

#include "shell/AppException.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "platform/data/WriteOutcome.h"
#include "platform/report/MemTableDataSet.h"
#include "shell/AppConfig.h"

#include <QDir>

namespace pellar {

namespace {

TdtmBilMapZq *g_module = nullptr;

const QStringList kMapColumns = {QStringLiteral("ID_Wom"), QStringLiteral("ID_Zq"),  QStringLiteral("ROK"),
                                 QStringLiteral("OKRES"),  QStringLiteral("OKRES2"), QStringLiteral("POLE1"),
                                 QStringLiteral("POLE2"),  QStringLiteral("CZESC")};

void definePositions(MemTable &t, bool withUnit)
{
    t.addField(QStringLiteral("ID_BILPOZ"), FieldType::Integer);
    t.addField(QStringLiteral("ID_Wom"), FieldType::Integer);
    if (withUnit)
        t.addField(QStringLiteral("ID_Zq"), FieldType::Integer);
    t.addField(QStringLiteral("ROK"), FieldType::String, 2);
    t.addField(QStringLiteral("OKRES"), FieldType::String, 1);
    t.addField(QStringLiteral("OKRES2"), FieldType::Integer);
    t.addField(QStringLiteral("TYP"), FieldType::String, 1);
    t.addField(QStringLiteral("NAZWA"), FieldType::String, 252);
    t.addField(QStringLiteral("MOZNADODAC"), FieldType::String, 1);
    t.addField(QStringLiteral("WIDOCZNE"), FieldType::String, 1);
    t.addField(QStringLiteral("KOLEJ"), FieldType::Integer);
    t.addField(QStringLiteral("PARENT"), FieldType::Integer);
    t.addField(QStringLiteral("TYPSPR"), FieldType::String, 4);
    t.addField(QStringLiteral("DPOCZ"), FieldType::Date);
    t.addField(QStringLiteral("DKON"), FieldType::Date);
    t.addField(QStringLiteral("STATUS"), FieldType::String, 1);
    t.addField(QStringLiteral("MAP"), FieldType::String, 1);
    t.addField(QStringLiteral("ID_S_BILPOZ"), FieldType::Integer);
    t.addIndex(QStringLiteral("RokFormTypKolej"), QStringLiteral("ROK;OKRES;OKRES2;TYPSPR;TYP;KOLEJ"));
    t.setIndexName(QStringLiteral("RokFormTypKolej"));
    t.open();
}

// The key of the position whose ID_S_BILPOZ is the dictionary identifier (a common one first).
QHash<int, int> byDictionaryId(MemTable &t)
{
    QHash<int, int> keys;
    const bool hasUnit = t.hasField(QStringLiteral("ID_Zq"));
    for (t.first(); !t.eof(); t.next()) {
        const int idS = t.fieldByName(QStringLiteral("ID_S_BILPOZ")).asInteger();
        if (hasUnit && t.fieldByName(QStringLiteral("ID_Zq")).asInteger() != 0)
            continue;
        if (!keys.contains(idS))
            keys.insert(idS, t.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger());
    }
    t.first();
    return keys;
}

} // namespace

bool CreateBalanceMappingModule()
{
    if (!g_module)
        g_module = new TdtmBilMapZq();
    return true;
}

void FreeBalanceMappingModule()
{
    delete g_module;
    g_module = nullptr;
}

TdtmBilMapZq *BalanceMappingModule()
{
    return g_module;
}

TdtmBilMapZq::TdtmBilMapZq(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dtmBilMapZq"));
    definePositions(m_unit, true);
    definePositions(m_consolidated, false);
    for (const QString &c : kMapColumns)
        m_map.addField(c, c == QLatin1String("CZESC")   ? FieldType::Float
                          : c == QLatin1String("ROK")   ? FieldType::String
                          : c == QLatin1String("OKRES") ? FieldType::String
                                                        : FieldType::Integer);
    m_map.addField(QStringLiteral("Nazwa1"), FieldType::String, 252);
    m_map.addField(QStringLiteral("Nazwa2"), FieldType::String, 252);
    m_map.addIndex(QStringLiteral("RokOkresPole12"), QStringLiteral("ROK;OKRES;OKRES2;POLE1;POLE2"));
    m_map.addIndex(QStringLiteral("RokOkresPole21"), QStringLiteral("ROK;OKRES;OKRES2;POLE2;POLE1"));
    m_map.setIndexName(QStringLiteral("RokOkresPole12"));
    m_map.open();
    const QString folder = appConfig().PathFrm;
    m_templatePath = QDir(folder).filePath(kMappingTemplate);
    m_templateReady = m_report.loadTemplate(folder, kMappingTemplate);
    if (!m_templateReady)
        showError(m_report.errorString());
    m_report.registerDataSet(QStringLiteral("memBilMap"), std::make_unique<MemTableDataSet>(m_map));
    m_report.setVariableHandler([this](const QString &name, QVariant &value) {
        if (name.compare(QLatin1String("rok1"), Qt::CaseInsensitive) == 0)
            value = QStringLiteral("20") + Year;
        else if (name.compare(QLatin1String("data1"), Qt::CaseInsensitive) == 0)
            value = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (name.compare(QLatin1String("NazwaZq"), Qt::CaseInsensitive) == 0)
            value = unitName(m_map.fieldByName(QStringLiteral("ID_Zq")).asInteger());
    });
}

void TdtmBilMapZq::LoadPositions()
{
    CursorGuard wait;
    SqlQuery unit(mainDatabase(),
                  QStringLiteral("select ID_BILPOZ, ID_Wom, ID_Zq, ROK, OKRES, OKRES2, TYP, NAZWA, "
                                 "MOZNADODAC, WIDOCZNE, KOLEJ, PARENT, TYPSPR, DPOCZ, DKON, STATUS, "
                                 "MAP, ID_S_BILPOZ from Zqbilpoz where TYPSPR='BILJ'  AND ROK=:Rok AND "
                                 "OKRES=:Okres AND OKRES2=:Okres2 AND ID_Wom=:idwom"));
    CopyValidRows(unit, m_unit, Year, true, IdWom, Period, PeriodFirst, PeriodLast);
    SqlQuery consolidated(
        mainDatabase(),
        QStringLiteral("select ID_BILPOZ, ID_Wom, ROK, OKRES, OKRES2, TYP, NAZWA, MOZNADODAC, "
                       "WIDOCZNE, KOLEJ, PARENT, TYPSPR, DPOCZ, DKON, STATUS, MAP, ID_S_BILPOZ from "
                       "bilpoz where TYPSPR='BILS'  AND ROK=:Rok AND OKRES=:Okres AND "
                       "OKRES2=:Okres2 AND ID_Wom=:idwom"));
    CopyValidRows(consolidated, m_consolidated, Year, true, IdWom, Period, PeriodFirst, PeriodLast);
    m_unit.first();
    m_consolidated.first();
    // The window opens on what was saved; the default serves a year without a mapping.
    m_stored.clear();
    if (HasSavedMapping()) {
        LoadSavedMapping();
        m_stored = mappingPairs();
    } else {
        wait.restore();
        const int unresolved = LoadDefaultMapping();
        if (unresolved > 0)
            showInformation(kMappingUnresolved.arg(unresolved));
    }
}

bool TdtmBilMapZq::HasSavedMapping()
{
    SqlQuery q(mainDatabase(),
               QStringLiteral("Select COUNT(*) From BilMap Where ROK=:Rok AND OKRES=:Okres AND "
                              "OKRES2=0 AND ID_Wom=:idwom"));
    q.setParam(QStringLiteral("Rok"), Year);
    q.setParam(QStringLiteral("Okres"), Period);
    q.setParam(QStringLiteral("idwom"), IdWom);
    q.exec();
    return q.next() && q.value(0).toInt() > 0;
}

int TdtmBilMapZq::LoadDefaultMapping()
{
    const QHash<int, int> unitKeys = byDictionaryId(m_unit);
    const QHash<int, int> consolidatedKeys = byDictionaryId(m_consolidated);
    m_map.disableControls();
    m_map.emptyTable();
    SqlQuery q(mainDatabase(), QStringLiteral("Select POLE1, POLE2, CZESC From S_BilansMap"));
    q.exec();
    int unresolved = 0;
    while (q.next()) {
        const int pole1 = unitKeys.value(q.integer(QStringLiteral("POLE1")), 0);
        const int pole2 = consolidatedKeys.value(q.integer(QStringLiteral("POLE2")), 0);
        if (pole1 == 0 || pole2 == 0) {
            ++unresolved;
            continue;
        }
        if (m_map.findKey({Year, Period, 0, pole1, pole2}))
            continue;
        m_map.append();
        m_map.fieldByName(QStringLiteral("ID_Wom")).setValue(IdWom);
        m_map.fieldByName(QStringLiteral("ID_Zq")).setValue(QVariant(0));
        m_map.fieldByName(QStringLiteral("ROK")).setValue(Year);
        m_map.fieldByName(QStringLiteral("OKRES")).setValue(Period);
        m_map.fieldByName(QStringLiteral("OKRES2")).setValue(QVariant(0));
        m_map.fieldByName(QStringLiteral("POLE1")).setValue(pole1);
        m_map.fieldByName(QStringLiteral("POLE2")).setValue(pole2);
        m_map.fieldByName(QStringLiteral("CZESC")).setValue(q.value(QStringLiteral("CZESC")));
        m_map.post();
    }
    m_map.enableControls();
    refreshNames();
    return unresolved;
}

void TdtmBilMapZq::LoadSavedMapping()
{
    SqlQuery q(mainDatabase(),
               QStringLiteral("Select ID_Wom, ID_Zq, ROK, OKRES, OKRES2, POLE1, POLE2, CZESC From "
                              "BilMap Where ROK=:Rok AND OKRES=:Okres AND OKRES2=:Okres2 AND "
                              "ID_Wom=:idwom "));
    CopyValidRows(q, m_map, Year, false, IdWom, Period, PeriodFirst, PeriodLast);
    refreshNames();
}

void TdtmBilMapZq::refreshNames()
{
    QHash<int, QString> names1, names2;
    for (auto [table, names] : {std::pair{&m_unit, &names1}, std::pair{&m_consolidated, &names2}}) {
        const MemTable::Bookmark mark = table->isEmpty() ? 0 : table->bookmark();
        for (table->first(); !table->eof(); table->next())
            names->insert(table->fieldByName(QStringLiteral("ID_BILPOZ")).asInteger(),
                          table->fieldByName(QStringLiteral("NAZWA")).asString());
        if (mark)
            table->gotoBookmark(mark);
    }
    m_map.checkBrowseMode();
    const MemTable::Bookmark mark = m_map.isEmpty() ? 0 : m_map.bookmark();
    m_map.disableControls();
    for (m_map.first(); !m_map.eof(); m_map.next()) {
        m_map.edit();
        m_map.fieldByName(QStringLiteral("Nazwa1"))
            .setValue(names1.value(m_map.fieldByName(QStringLiteral("POLE1")).asInteger()));
        m_map.fieldByName(QStringLiteral("Nazwa2"))
            .setValue(names2.value(m_map.fieldByName(QStringLiteral("POLE2")).asInteger()));
        m_map.post();
    }
    if (mark && m_map.bookmarkValid(mark))
        m_map.gotoBookmark(mark);
    else
        m_map.first();
    m_map.enableControls();
}

bool TdtmBilMapZq::refuseWithEmptyList()
{
    const QString year = QStringLiteral("20") + Year;
    if (m_consolidated.isEmpty()) {
        showInformation(kMappingNoConsolidated.arg(year), QStringLiteral("balanceMapping.noConsolidated"));
        return true;
    }
    if (m_unit.isEmpty()) {
        showInformation(kMappingNoUnitPositions.arg(year), QStringLiteral("balanceMapping.noUnitPositions"));
        return true;
    }
    return false;
}

namespace {
// One pair of positions and its share, alike whether read from the window or from the database.
QString pairKey(int pole1, int pole2, double share)
{
    return QStringLiteral("%1|%2|%3").arg(pole1).arg(pole2).arg(share);
}
} // namespace

QSet<QString> TdtmBilMapZq::mappingPairs()
{
    m_map.checkBrowseMode();
    QSet<QString> pairs;
    const MemTable::Bookmark mark = m_map.isEmpty() ? 0 : m_map.bookmark();
    m_map.disableControls();
    for (m_map.first(); !m_map.eof(); m_map.next())
        pairs.insert(pairKey(m_map.fieldByName(QStringLiteral("POLE1")).asInteger(),
                             m_map.fieldByName(QStringLiteral("POLE2")).asInteger(),
                             m_map.fieldByName(QStringLiteral("CZESC")).asFloat()));
    if (mark)
        m_map.gotoBookmark(mark);
    m_map.enableControls();
    return pairs;
}

QSet<QString> TdtmBilMapZq::storedPairs()
{
    SqlQuery q(mainDatabase(), QStringLiteral("SELECT POLE1, POLE2, CZESC FROM BilMap WHERE ROK=:Rok AND OKRES=:Okres "
                                              "AND OKRES2=0 AND ID_Wom=:idwom"));
    q.setParam(QStringLiteral("Rok"), Year);
    q.setParam(QStringLiteral("Okres"), Period);
    q.setParam(QStringLiteral("idwom"), IdWom);
    q.exec();
    QSet<QString> pairs;
    while (q.next())
        pairs.insert(pairKey(q.integer(QStringLiteral("POLE1")), q.integer(QStringLiteral("POLE2")),
                             q.real(QStringLiteral("CZESC"))));
    return pairs;
}

bool TdtmBilMapZq::isModified()
{
    return mappingPairs() != m_stored;
}

void TdtmBilMapZq::AssignPosition()
{
    if (refuseWithEmptyList())
        return;
    const int p = m_unit.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
    const int q = m_consolidated.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
    m_map.checkBrowseMode();
    if (m_map.findKey({Year, Period, 0, p, q}))
        return;
    m_map.append();
    m_map.fieldByName(QStringLiteral("ID_Wom")).setValue(IdWom);
    m_map.fieldByName(QStringLiteral("ID_Zq")).setValue(m_unit.fieldByName(QStringLiteral("ID_Zq")).value());
    m_map.fieldByName(QStringLiteral("ROK")).setValue(Year);
    m_map.fieldByName(QStringLiteral("OKRES")).setValue(Period);
    m_map.fieldByName(QStringLiteral("OKRES2")).setValue(QVariant(0));
    m_map.fieldByName(QStringLiteral("POLE1")).setValue(p);
    m_map.fieldByName(QStringLiteral("POLE2")).setValue(q);
    m_map.fieldByName(QStringLiteral("CZESC")).setValue(100.0);
    m_map.fieldByName(QStringLiteral("Nazwa1")).setValue(m_unit.fieldByName(QStringLiteral("NAZWA")).value());
    m_map.fieldByName(QStringLiteral("Nazwa2"))
        .setValue(m_consolidated.fieldByName(QStringLiteral("NAZWA")).value());
    m_map.post();
}

void TdtmBilMapZq::RemoveAssignment()
{
    if (refuseWithEmptyList())
        return;
    const int p = m_unit.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
    const int q = m_consolidated.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
    m_map.checkBrowseMode();
    if (!m_map.findKey({Year, Period, 0, p, q})) {
        showInformation(kMappingNotAssigned, QStringLiteral("balanceMapping.notAssigned"));
        return;
    }
    if (askYesNo(kMappingRemoveQuestion))
        m_map.deleteRecord();
}

void TdtmBilMapZq::RemoveCurrentRow()
{
    if (m_map.isEmpty()) {
        showInformation(kMappingNothingToRemove, QStringLiteral("balanceMapping.nothingToRemove"));
        return;
    }
    if (askYesNo(kMappingRemoveQuestion))
        m_map.deleteRecord();
}

bool TdtmBilMapZq::SaveMapping()
{
    m_map.checkBrowseMode();
    if (!MayModifyBalance())
        return false;
    const QSqlDatabase db = mainDatabase();
    try {
        CursorGuard wait;
        Transaction tx(db);
        SqlQuery del(db, QStringLiteral("DELETE FROM BilMap WHERE ROK=:Rok AND OKRES=:Okres AND OKRES2=0 AND "
                                        "ID_Wom=:idwom"));
        del.setParam(QStringLiteral("Rok"), Year);
        del.setParam(QStringLiteral("Okres"), Period);
        del.setParam(QStringLiteral("idwom"), IdWom);
        del.exec();
        const MemTable::Bookmark mark = m_map.isEmpty() ? 0 : m_map.bookmark();
        CopyMemoryTableToTable(m_map, db, QStringLiteral("BILMAP"), kMapColumns);
        if (mark)
            m_map.gotoBookmark(mark);
        const QSet<QString> saved = mappingPairs();
        QString reason;
        const WriteOutcome outcome = commitAndReadBack(tx, [&] { return storedPairs() == saved; }, &reason);
        wait.restore();
        switch (outcome) {
        case WriteOutcome::Done:
            m_stored = saved;
            return true;
        case WriteOutcome::NotDone:
            LogFailureDetail(QStringLiteral("TdtmBilMapZq.Save"), kMappingSaveFailed, reason);
            showError(kMappingSaveFailed);
            return false;
        case WriteOutcome::Unknown:
            showError(unknownWriteText(QStringLiteral("mapowanie zostało zapisane")) + QStringLiteral("\r\n") + reason);
            return false;
        }
    } catch (const DatabaseError &e) {
        LogFailureDetail(QStringLiteral("TdtmBilMapZq.Save"), kMappingSaveFailed, e.logText());
        showError(kMappingSaveFailed);
    } catch (const std::exception &e) {
        LogFailureDetail(QStringLiteral("TdtmBilMapZq.Save"), kMappingSaveFailed, QString::fromUtf8(e.what()));
        showError(kMappingSaveFailed);
    }
    return false;
}

QSet<int> TdtmBilMapZq::ConsolidatedOf(int unitPosition)
{
    QSet<int> out;
    const MemTable::Bookmark mark = m_map.isEmpty() ? 0 : m_map.bookmark();
    m_map.disableControls();
    for (m_map.first(); !m_map.eof(); m_map.next())
        if (m_map.fieldByName(QStringLiteral("POLE1")).asInteger() == unitPosition)
            out.insert(m_map.fieldByName(QStringLiteral("POLE2")).asInteger());
    if (mark)
        m_map.gotoBookmark(mark);
    m_map.enableControls();
    return out;
}

QSet<int> TdtmBilMapZq::UnitsOf(int consolidatedPosition)
{
    QSet<int> out;
    const MemTable::Bookmark mark = m_map.isEmpty() ? 0 : m_map.bookmark();
    m_map.disableControls();
    for (m_map.first(); !m_map.eof(); m_map.next())
        if (m_map.fieldByName(QStringLiteral("POLE2")).asInteger() == consolidatedPosition)
            out.insert(m_map.fieldByName(QStringLiteral("POLE1")).asInteger());
    if (mark)
        m_map.gotoBookmark(mark);
    m_map.enableControls();
    return out;
}

QString TdtmBilMapZq::unitName(int idZq)
{
    if (idZq == 0)
        return QStringLiteral("Wszystkie");
    SqlQuery q(mainDatabase(), QStringLiteral("select URZAD from ZqDOP where ID_Zq = :IDZq"));
    q.setParam(QStringLiteral("IDZq"), idZq);
    q.exec();
    return q.next() ? q.string(QStringLiteral("URZAD")) : QString();
}

bool TdtmBilMapZq::PreparePrint()
{
    if (!m_templateReady)
        return false;
    m_map.checkBrowseMode();
    return m_report.prepare();
}

} // namespace pellar
