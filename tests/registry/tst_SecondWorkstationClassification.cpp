// The classification editor, its paragraph-group wizard and the balance positions met by a second
// workstation: a write names only what its window changed, on the row as the window read it; a
// set of paragraphs is saved as the change the wizard made; a position added on both is stored
// once.

#include "SecondWorkstation.h"

#include "platform/data/RowClaim.h"
#include "platform/data/RowLock.h"
#include "platform/data/Transaction.h"
#include "registry/NewPeriod.h"
#include "registry/dmBilPozZq.h"
#include "registry/dmKlasyFb.h"
#include "registry/ui/ClassificationEditor.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <memory>

namespace pellar::test {

namespace {

// Functions, not constants: the texts they are made of are constants of another file.
QString changedElsewhere()
{
    return concurrentChangeText(RecordStamp{}, false);
}

QString deletedElsewhere()
{
    return concurrentChangeText(RecordStamp{}, true);
}

QString stored(const QString &column, const QString &table, const QString &where)
{
    return text(QStringLiteral("select %1 from %2 where %3").arg(column, table, where));
}

// A dictionary row of the editor and where it is stored.
struct DictionaryRow
{
    KlasTable table;
    QString sqlTable;
    QString codeColumn;
    QString code;
};

const DictionaryRow kDictionaries[] = {
    {KlasTable::Chapters, QStringLiteral("S_ROZDZ"), QStringLiteral("ROZDZIAL"), QStringLiteral("80101")},
    {KlasTable::Income, QStringLiteral("S_PARD"), QStringLiteral("PAR"), QStringLiteral("001")},
    {KlasTable::Expenditure, QStringLiteral("S_PARW"), QStringLiteral("PAR"), QStringLiteral("401")},
};

QString whereOf(const DictionaryRow &d, int hist)
{
    return QStringLiteral("%1='%2' and HIST=%3").arg(d.codeColumn, d.code).arg(hist);
}

// The editor's module with the row current (chapters: of division 801).
std::unique_ptr<TdtmKlasyFb> editorAt(const DictionaryRow &d, int hist)
{
    auto m = std::make_unique<TdtmKlasyFb>();
    if (d.table == KlasTable::Chapters) {
        EXPECT_TRUE(m->TblDzialy().locate(QStringLiteral("DZIAL"), QStringLiteral("801")));
        m->RefreshChapters();
    }
    EXPECT_TRUE(m->table(d.table).locate(QStringLiteral("%1;HIST").arg(d.codeColumn), {d.code, hist}));
    return m;
}

} // namespace

// The fault as an operator met it: A writes a remark, B (its window read before) the name. B is
// told and writes nothing; its typing stays; read anew, B's name joins A's remark.
SECOND_WORKSTATION_ROW(ClassificationRemarkThenNameFromAStaleWindow)
{
    const QString where = QStringLiteral("PAR='001' and HIST=0");
    const QString name = stored(QStringLiteral("NAZWA"), QStringLiteral("S_PARD"), where);
    TdtmKlasyFb module;
    TFrmKlasyfB window(module);
    window.pgKlasyfikacja->setCurrentIndex(TFrmKlasyfB::PageIncome);
    TFrmKlasyfB::EditPage &p = window.page(KlasTable::Income);
    ASSERT_EQ(p.code->text(), QStringLiteral("001"));
    p.btnEdit->click();
    t.otherExec(QStringLiteral("update S_PARD set UWAGI='uwaga od A' where ") + where);
    p.name->setText(QStringLiteral("Wpływy z PIT"));
    p.btnAccept->click();
    EXPECT_EQ(t.said(), QStringList{changedElsewhere()});
    EXPECT_TRUE(window.operationInProgress());
    EXPECT_EQ(p.name->text(), QStringLiteral("Wpływy z PIT"));
    EXPECT_EQ(stored(QStringLiteral("UWAGI"), QStringLiteral("S_PARD"), where), QStringLiteral("uwaga od A"));
    EXPECT_EQ(stored(QStringLiteral("NAZWA"), QStringLiteral("S_PARD"), where), name);

    // "Anuluj zmiany" shows what is stored; the name typed again is written beside A's remark.
    p.btnCancel->click();
    EXPECT_EQ(p.remarks->toPlainText(), QStringLiteral("uwaga od A"));
    p.btnEdit->click();
    p.name->setText(QStringLiteral("Wpływy z PIT"));
    p.btnAccept->click();
    EXPECT_FALSE(window.operationInProgress());
    EXPECT_EQ(t.said().size(), 1);
    EXPECT_EQ(stored(QStringLiteral("NAZWA"), QStringLiteral("S_PARD"), where), QStringLiteral("Wpływy z PIT"));
    EXPECT_EQ(stored(QStringLiteral("UWAGI"), QStringLiteral("S_PARD"), where), QStringLiteral("uwaga od A"));
}

// Every dictionary the editor writes, by one path: an edit or a deletion of a row changed or
// deleted elsewhere since it was read is said and writes nothing; the edit stays open.
SECOND_WORKSTATION_ROW(ClassificationEditAndDeleteMeetAChangeOrDeletionElsewhere)
{
    struct Scene
    {
        bool deleteHere;
        bool deletedElsewhere;
    };
    const Scene scenes[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const DictionaryRow &d : kDictionaries) {
        int hist = 10;
        for (const Scene &s : scenes) {
            ++hist;
            const QString label = QStringLiteral("%1 %2 %3").arg(d.sqlTable).arg(s.deleteHere).arg(s.deletedElsewhere);
            const QString where = whereOf(d, hist);
            // A row of its own for each scene, valid long ago so it overlaps nothing.
            const QDate from(1900 + hist, 1, 1);
            SqlQuery insert(mainDatabase(),
                            d.table == KlasTable::Chapters
                                ? QStringLiteral("insert into S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) "
                                                 "values ('801', :C, :H, 'Stary', :A, :B)")
                                : QStringLiteral("insert into %1 (PAR, HIST, NAZWA, DPOCZ, DKON) values (:C, :H, "
                                                 "'Stary', :A, :B)")
                                      .arg(d.sqlTable));
            insert.setParam(QStringLiteral("C"), d.code);
            insert.setParam(QStringLiteral("H"), hist);
            insert.setParam(QStringLiteral("A"), from);
            insert.setParam(QStringLiteral("B"), from.addDays(30));
            insert.exec();
            std::unique_ptr<TdtmKlasyFb> m = editorAt(d, hist);
            if (!s.deleteHere)
                m->Edit(d.table);
            t.otherExec(s.deletedElsewhere
                            ? QStringLiteral("delete from %1 where %2").arg(d.sqlTable, where)
                            : QStringLiteral("update %1 set UWAGI='od A' where %2").arg(d.sqlTable, where));
            t.dialogs().clear();
            if (s.deleteHere) {
                t.dialogs().enqueue(Answer::Yes);
                EXPECT_FALSE(m->DeleteCurrent(d.table)) << label.toStdString();
            } else {
                m->table(d.table).fieldByName(QStringLiteral("NAZWA")).setValue(QStringLiteral("Nowy"));
                EXPECT_FALSE(m->Post(d.table)) << label.toStdString();
                EXPECT_TRUE(m->isEditing(d.table)) << label.toStdString();
            }
            EXPECT_EQ(t.said().value(t.said().size() - 1),
                      s.deletedElsewhere ? deletedElsewhere() : changedElsewhere())
                << label.toStdString();
            EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where %2").arg(d.sqlTable, where)),
                      s.deletedElsewhere ? 0 : 1)
                << label.toStdString();
            if (!s.deletedElsewhere) {
                EXPECT_EQ(stored(QStringLiteral("NAZWA"), d.sqlTable, where), QStringLiteral("Stary"))
                    << label.toStdString();
                EXPECT_EQ(stored(QStringLiteral("UWAGI"), d.sqlTable, where), QStringLiteral("od A"))
                    << label.toStdString();
            }
        }
    }
}

// "Dopisz nową" on both with the same code and days: the other stores first, at one instant on the
// server (its row committed while this one's write is under way). One row of the code is stored,
// the other's; this one is told of the overlap, its typing kept.
SECOND_WORKSTATION_ROW(ClassificationCodeAddedOnBothIsOneRow)
{
    const QDate from(2000, 1, 1);
    const QDate to(2080, 12, 31);
    for (const DictionaryRow &d : kDictionaries) {
        const QString code = d.table == KlasTable::Chapters ? QStringLiteral("80190") : QStringLiteral("900");
        const QString label = d.sqlTable;
        auto m = std::make_unique<TdtmKlasyFb>();
        if (d.table == KlasTable::Chapters) {
            ASSERT_TRUE(m->TblDzialy().locate(QStringLiteral("DZIAL"), QStringLiteral("801")));
            m->RefreshChapters();
        }
        m->Append(d.table, from, to);
        MemTable &rows = m->table(d.table);
        rows.fieldByName(d.codeColumn).setValue(code);
        rows.fieldByName(QStringLiteral("NAZWA")).setValue(QStringLiteral("Nowy A"));
        const QString otherInsert =
            d.table == KlasTable::Chapters
                ? QStringLiteral("insert into S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) values "
                                 "('801', :C, 0, 'Nowy B', :A, :B)")
                : QStringLiteral("insert into %1 (PAR, HIST, NAZWA, DPOCZ, DKON) values (:C, 0, 'Nowy B', :A, :B)")
                      .arg(d.sqlTable);
        AtOneInstant atOnce(t.backend(), [&t, otherInsert, code, from, to] {
            t.otherExec(otherInsert, {{QStringLiteral("C"), code}, {QStringLiteral("A"), from}, {QStringLiteral("B"), to}});
        });
        t.dialogs().clear();
        EXPECT_FALSE(m->Post(d.table)) << label.toStdString();
        atOnce.done();
        EXPECT_EQ(t.said(), QStringList{d.table == KlasTable::Chapters ? kChapterOverlap : kParagraphOverlap})
            << label.toStdString();
        EXPECT_TRUE(m->isEditing(d.table)) << label.toStdString();
        EXPECT_EQ(rows.fieldByName(QStringLiteral("NAZWA")).asString(), QStringLiteral("Nowy A"));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where %2=:C").arg(d.sqlTable, d.codeColumn),
                         {{QStringLiteral("C"), code}}),
                  1)
            << label.toStdString();
        EXPECT_EQ(stored(QStringLiteral("NAZWA"), d.sqlTable, QStringLiteral("%1='%2'").arg(d.codeColumn, code)),
                  QStringLiteral("Nowy B"));
        m->Cancel(d.table);
    }
}

// A window that changed nothing writes nothing, so it neither undoes nor meets another's change.
SECOND_WORKSTATION_ROW(ClassificationConfirmedUntouchedWritesNothing)
{
    for (const DictionaryRow &d : kDictionaries) {
        std::unique_ptr<TdtmKlasyFb> m = editorAt(d, 0);
        m->Edit(d.table);
        t.otherExec(QStringLiteral("update %1 set UWAGI='od A' where %2").arg(d.sqlTable, whereOf(d, 0)));
        EXPECT_TRUE(m->Post(d.table)) << d.sqlTable.toStdString();
        EXPECT_EQ(stored(QStringLiteral("UWAGI"), d.sqlTable, whereOf(d, 0)), QStringLiteral("od A"));
    }
    EXPECT_EQ(t.said(), QStringList());
}

// The paragraph groups: each save writes the members its wizard added and removed; both kept
// where they touch different members, refused where the same member was changed, or the group
// is gone. A group renamed or deleted elsewhere is not written over.
SECOND_WORKSTATION_ROW(ParagraphGroupsChangedOnBoth)
{
    TdtmKlasyFb module;
    const int group = module.AddParagraphGroup(QStringLiteral("Płace"), QStringLiteral("W"), QString());
    const int other = module.AddParagraphGroup(QStringLiteral("Inne"), QStringLiteral("W"), QString());
    ASSERT_TRUE(module.TblGrpPar().locate(QStringLiteral("ID_GrpPar"), group));
    execSql(mainDatabase(), QStringLiteral("update S_PARW set ID_GrpPar=%1 where PAR='401'").arg(group));
    const auto groupOf = [](const char *par) {
        return scalar(QStringLiteral("select coalesce(ID_GrpPar, 0) from S_PARW where HIST=0 and PAR='%1'")
                          .arg(QLatin1String(par)));
    };
    const auto openWizard = [&] {
        module.LoadAllParagraphs();
        module.LoadGroupParagraphs();
    };
    const auto add = [&](const char *par) {
        ASSERT_TRUE(module.MemParAll().locate(QStringLiteral("PAR"), QLatin1String(par))) << par;
        module.AddParagraphToGroup();
    };
    const auto remove = [&](const char *par) {
        ASSERT_TRUE(module.MemPar().locate(QStringLiteral("PAR"), QLatin1String(par))) << par;
        module.RemoveParagraphFromGroup();
    };

    // Different members: A adds 404; B adds 411 and removes 401. Both kept.
    openWizard();
    t.otherExec(QStringLiteral("update S_PARW set ID_GrpPar=%1 where PAR='404'").arg(group));
    add("411");
    remove("401");
    EXPECT_TRUE(module.SaveGroupParagraphs());
    EXPECT_EQ(groupOf("404"), group);
    EXPECT_EQ(groupOf("411"), group);
    EXPECT_EQ(groupOf("401"), 0);
    EXPECT_EQ(t.said(), QStringList());

    // The same member: A puts 412 into another group; B adds it too and removes 404. Refused as a
    // whole, said, nothing of B's change stored.
    openWizard();
    t.otherExec(QStringLiteral("update S_PARW set ID_GrpPar=%1 where PAR='412'").arg(other));
    add("412");
    remove("404");
    EXPECT_FALSE(module.SaveGroupParagraphs());
    EXPECT_EQ(t.said(), QStringList{changedElsewhere()});
    EXPECT_EQ(groupOf("412"), other);
    EXPECT_EQ(groupOf("404"), group);

    // The group renamed elsewhere: B's change of its name is refused; the group's name stays A's.
    module.RefreshGroups();
    t.otherExec(QStringLiteral("update S_GRPPAR set NAZWA='Płace A' where ID_GrpPar=%1").arg(group));
    t.dialogs().clear();
    EXPECT_FALSE(module.UpdateParagraphGroup(QStringLiteral("Płace B"), QStringLiteral("W"), QString()));
    EXPECT_EQ(t.said(), QStringList{changedElsewhere()});
    EXPECT_EQ(stored(QStringLiteral("NAZWA"), QStringLiteral("S_GRPPAR"), QStringLiteral("ID_GrpPar=%1").arg(group)),
              QStringLiteral("Płace A"));

    // The group gone: B's members are refused, the paragraph stays in no group.
    module.RefreshGroups();
    ASSERT_TRUE(module.TblGrpPar().locate(QStringLiteral("ID_GrpPar"), group));
    openWizard();
    t.otherExec(QStringLiteral("update S_PARW set ID_GrpPar=null where ID_GrpPar=%1").arg(group));
    t.otherExec(QStringLiteral("delete from S_GRPPAR where ID_GrpPar=%1").arg(group));
    add("413");
    t.dialogs().clear();
    EXPECT_FALSE(module.SaveGroupParagraphs());
    EXPECT_EQ(t.said(), QStringList{deletedElsewhere()});
    EXPECT_EQ(groupOf("413"), 0);

    // A group renamed elsewhere is not deleted from a window that shows its old name.
    module.RefreshGroups();
    ASSERT_TRUE(module.TblGrpPar().locate(QStringLiteral("ID_GrpPar"), other));
    t.otherExec(QStringLiteral("update S_GRPPAR set UWAGI='od A' where ID_GrpPar=%1").arg(other));
    t.dialogs().clear();
    EXPECT_FALSE(module.DeleteParagraphGroup());
    EXPECT_EQ(t.said(), QStringList{changedElsewhere()});
    EXPECT_EQ(groupOf("412"), other);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from S_GRPPAR where ID_GrpPar=%1").arg(other)), 1);
}

// The group's paragraphs saved while another workstation's write holds the group's row (its
// transaction open): refused with the lock's sentence, nothing stored, the wizard's choice kept;
// once released the same save is stored.
SECOND_WORKSTATION_ROW(ParagraphGroupSavedWhileTheGroupIsHeldElsewhere)
{
    TdtmKlasyFb module;
    const int group = module.AddParagraphGroup(QStringLiteral("Płace"), QStringLiteral("W"), QString());
    ASSERT_TRUE(module.TblGrpPar().locate(QStringLiteral("ID_GrpPar"), group));
    module.LoadAllParagraphs();
    module.LoadGroupParagraphs();
    ASSERT_TRUE(module.MemParAll().locate(QStringLiteral("PAR"), QStringLiteral("411")));
    module.AddParagraphToGroup();
    const QString inGroup = QStringLiteral("select count(*) from S_PARW where PAR='411' and ID_GrpPar=%1").arg(group);
    const ShortLockWaits shortWaits({kMainConnection, t.other().connectionName()});
    {
        HeldWrite held(t.other().connectionName(),
                       QStringLiteral("update S_GRPPAR set NAZWA=NAZWA where ID_GrpPar=%1").arg(group));
        ASSERT_TRUE(held.isHeld()) << held.error().toStdString();
        t.dialogs().clear();
        EXPECT_FALSE(module.SaveGroupParagraphs());
        EXPECT_EQ(t.said(), QStringList{kRowLockedText});
        EXPECT_EQ(scalar(inGroup), 0);
        EXPECT_TRUE(module.MemPar().locate(QStringLiteral("PAR"), QStringLiteral("411")));
    }
    t.dialogs().clear();
    EXPECT_TRUE(module.SaveGroupParagraphs());
    EXPECT_EQ(t.said(), QStringList());
    EXPECT_EQ(scalar(inGroup), 1);
}

// --- balance positions -------------------------------------------------------------------

namespace {

const QString kLand = QStringLiteral("1.1. Grunty");
const QString kOtherFixed = QStringLiteral("1.5. Inne środki trwałe");

// IV kwartał 2003 opened with three units; this workstation's positions module set to it.
struct BalanceYear
{
    explicit BalanceYear(SecondWorkstationTest &t)
    {
        t.grant(kRightModifyReports);
        t.addUnit(1, QStringLiteral("Szkoła Podstawowa nr 1"), QStringLiteral("351556080"), QDate(2002, 1, 1));
        t.addUnit(2, QStringLiteral("Przedszkole nr 2"), QStringLiteral("351556097"), QDate(2002, 1, 1));
        OpenChosenPeriod(PeriodChoice{2003, 3}, false, false, false);
        acquired = AcquireBalancePositionModule();
        if (acquired)
            here().setFromCurrentPeriod();
    }
    ~BalanceYear()
    {
        if (acquired)
            ReleaseBalancePositionModule();
    }
    TdtmBilPozZq &here() { return *BalancePositionModule(); }
    // The year's dictionary positions written by this workstation (its module acquired).
    bool synchronised()
    {
        if (!acquired)
            return false;
        here().SynchronizeWithDictionary();
        return here().WriteChanges();
    }
    bool acquired = false;
};

// The other workstation's positions module, on its connection, read now.
std::unique_ptr<TdtmBilPozZq> otherModule(SecondWorkstationTest &t)
{
    auto m = std::make_unique<TdtmBilPozZq>();
    m->setConnection(t.other().connectionName());
    m->setFromCurrentPeriod();
    m->Load();
    m->setSelection(true, false, 0);
    return m;
}

int positionId(const QString &name, int unit = 0)
{
    return scalar(QStringLiteral("select ID_BILPOZ from ZqBILPOZ where NAZWA=:N and ID_Zq=:U"),
                  {{QStringLiteral("N"), name}, {QStringLiteral("U"), unit}});
}

QString positionColumn(const char *column, int id)
{
    return text(QStringLiteral("select %1 from ZqBILPOZ where ID_BILPOZ=%2").arg(QLatin1String(column)).arg(id));
}

void setColumn(MemTable &view, int id, const char *column, const QVariant &value)
{
    ASSERT_TRUE(view.locate(QStringLiteral("ID_BILPOZ"), id)) << id;
    view.edit();
    view.fieldByName(QLatin1String(column)).setValue(value);
    view.post();
}

} // namespace

// Edited on both: the second is refused with who and when; a column changed elsewhere without a
// stamp is not written over either, since only the changed columns are written on the row as read.
SECOND_WORKSTATION_ROW(BalancePositionEditedOnBoth)
{
    BalanceYear year(t);
    ASSERT_TRUE(year.synchronised());
    TdtmBilPozZq &b = year.here();
    b.setSelection(true, false, 0);
    const int land = positionId(kLand);
    std::unique_ptr<TdtmBilPozZq> a = otherModule(t);

    setColumn(a->Aktywa(), land, "NAZWA", QStringLiteral("Grunty A"));
    ASSERT_TRUE(a->WriteChanges());
    setColumn(b.Aktywa(), land, "DKON", QDate(2050, 12, 31));
    t.dialogs().enqueue(Answer::No); // keep the window
    EXPECT_FALSE(b.WriteChanges());
    ASSERT_EQ(t.said().size(), 1);
    EXPECT_TRUE(t.said().at(0).startsWith(QStringLiteral("Dane zostały w międzyczasie zmienione przez "
                                                         "użytkownika ADM")))
        << t.said().at(0).toStdString();
    EXPECT_TRUE(b.isModified());
    EXPECT_EQ(positionColumn("NAZWA", land), QStringLiteral("Grunty A"));
    EXPECT_TRUE(positionColumn("DKON", land).startsWith(QStringLiteral("2080")));

    // Read anew; then the other workstation's program (no stamp) clears the mapping mark.
    b.Load();
    b.setSelection(true, false, 0);
    t.otherExec(QStringLiteral("update ZqBILPOZ set MAP='N' where ID_BILPOZ=%1").arg(land));
    setColumn(b.Aktywa(), land, "NAZWA", QStringLiteral("Grunty B"));
    t.dialogs().clear();
    t.dialogs().enqueue(Answer::No);
    EXPECT_FALSE(b.WriteChanges());
    // Refused although the stamp is as read; the stamp still names who wrote the row last.
    EXPECT_TRUE(t.said().value(0).startsWith(QStringLiteral("Dane zostały w międzyczasie zmienione")))
        << t.said().value(0).toStdString();
    EXPECT_EQ(positionColumn("MAP", land), QStringLiteral("N"));
    EXPECT_EQ(positionColumn("NAZWA", land), QStringLiteral("Grunty A"));
}

// Deleted on one, edited on the other, both ways round.
SECOND_WORKSTATION_ROW(BalancePositionDeletedAndEditedOnBoth)
{
    BalanceYear year(t);
    ASSERT_TRUE(year.acquired);
    TdtmBilPozZq &b = year.here();
    b.SynchronizeWithDictionary();
    b.setSelection(false, false, 1);
    ASSERT_TRUE(b.Aktywa().locate(QStringLiteral("NAZWA"), kOtherFixed));
    ASSERT_EQ(b.AddPosition(b.Aktywa(), QStringLiteral("Własna 1")), 1);
    ASSERT_EQ(b.AddPosition(b.Aktywa(), QStringLiteral("Własna 2")), 1);
    ASSERT_TRUE(b.WriteChanges());
    b.setSelection(true, false, 0);
    const int first = positionId(QStringLiteral("Własna 1"), 1);
    const int second = positionId(QStringLiteral("Własna 2"), 1);
    std::unique_ptr<TdtmBilPozZq> a = otherModule(t);

    // A deletes the first; B renames it: said deleted, nothing stored.
    ASSERT_TRUE(a->Aktywa().locate(QStringLiteral("ID_BILPOZ"), first));
    a->DeletePosition(a->Aktywa());
    ASSERT_TRUE(a->WriteChanges());
    setColumn(b.Aktywa(), first, "NAZWA", QStringLiteral("Własna B"));
    t.dialogs().enqueue(Answer::Yes); // read anew
    EXPECT_FALSE(b.WriteChanges());
    EXPECT_TRUE(t.said().value(0).startsWith(deletedElsewhere())) << t.said().value(0).toStdString();
    EXPECT_EQ(positionId(QStringLiteral("Własna B"), 1), -1);

    // A renames the second; B deletes it: said changed, the position and A's name stay.
    a->Load();
    a->setSelection(true, false, 0);
    b.setSelection(true, false, 0);
    setColumn(a->Aktywa(), second, "NAZWA", QStringLiteral("Własna A"));
    ASSERT_TRUE(a->WriteChanges());
    ASSERT_TRUE(b.Aktywa().locate(QStringLiteral("ID_BILPOZ"), second));
    b.DeletePosition(b.Aktywa());
    t.dialogs().clear();
    t.dialogs().enqueue(Answer::No);
    EXPECT_FALSE(b.WriteChanges());
    EXPECT_TRUE(t.said().value(0).contains(QStringLiteral("zmienione przez użytkownika ADM")))
        << t.said().value(0).toStdString();
    EXPECT_EQ(positionColumn("NAZWA", second), QStringLiteral("Własna A"));
}

// Added on both: the dictionary's positions of a new year, and an operator's position of the same
// name under the same position, are stored once and the second workstation is told; positions of
// different names are both kept.
SECOND_WORKSTATION_ROW(BalancePositionAddedOnBoth)
{
    BalanceYear year(t);
    ASSERT_TRUE(year.acquired);
    TdtmBilPozZq &b = year.here();
    const int dictionary = scalar(QStringLiteral("select count(*) from S_BILANSPOZ where TYPSPR='BILJ'"));
    // Both open the editor on a year with no positions yet; A writes first.
    b.SynchronizeWithDictionary();
    std::unique_ptr<TdtmBilPozZq> a = otherModule(t);
    a->SynchronizeWithDictionary();
    AtOneInstant atOnce(t.backend(), [&] { EXPECT_TRUE(a->WriteChanges()); });
    t.dialogs().enqueue(Answer::Yes); // read anew
    EXPECT_FALSE(b.WriteChanges());
    atOnce.done();
    ASSERT_EQ(t.said().size(), 1);
    EXPECT_TRUE(t.said().at(0).startsWith(changedElsewhere()) ||
                t.said().at(0).startsWith(QStringLiteral("Pozycja „")))
        << t.said().at(0).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqBILPOZ")), dictionary);
    EXPECT_FALSE(b.isModified()); // read anew: A's positions

    // Different names under one position: both kept. The same name: stored once, B told.
    const int parent = positionId(kOtherFixed);
    a->Load();
    for (TdtmBilPozZq *m : {a.get(), &b})
        m->setSelection(false, false, 1);
    ASSERT_TRUE(a->Aktywa().locate(QStringLiteral("ID_BILPOZ"), parent));
    ASSERT_TRUE(b.Aktywa().locate(QStringLiteral("ID_BILPOZ"), parent));
    a->AddPosition(a->Aktywa(), QStringLiteral("Zbiory A"));
    b.AddPosition(b.Aktywa(), QStringLiteral("Zbiory B"));
    ASSERT_TRUE(a->WriteChanges());
    t.dialogs().clear();
    ASSERT_TRUE(b.WriteChanges());
    EXPECT_GT(positionId(QStringLiteral("Zbiory A"), 1), 0);
    EXPECT_GT(positionId(QStringLiteral("Zbiory B"), 1), 0);
    a->Load();
    for (TdtmBilPozZq *m : {a.get(), &b}) {
        m->setSelection(false, false, 1);
        ASSERT_TRUE(m->Aktywa().locate(QStringLiteral("ID_BILPOZ"), parent));
        m->AddPosition(m->Aktywa(), QStringLiteral("Zbiory wspólne"));
    }
    ASSERT_TRUE(a->WriteChanges());
    t.dialogs().enqueue(Answer::No);
    EXPECT_FALSE(b.WriteChanges());
    EXPECT_EQ(t.said(), QStringList{kBalanceAddedElsewhere.arg(QStringLiteral("Zbiory wspólne")) +
                                    QStringLiteral("\r\n") + kReloadAfterConcurrentChange});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqBILPOZ where NAZWA='Zbiory wspólne'")), 1);
    EXPECT_TRUE(b.isModified()); // "Nie": the window keeps its addition
}

// Both open the editor on a year with no positions yet, with or without the unit's parameters row,
// and the other writes at one instant (on the server while this one's write is under way). The
// year's positions are stored once, and this one is told they were added, not that anything of
// its own changed.
SECOND_WORKSTATION_ROW(BalancePositionsOfANewYearWrittenOnBothAreStoredOnce)
{
    BalanceYear year(t);
    ASSERT_TRUE(year.acquired);
    TdtmBilPozZq &b = year.here();
    const int dictionary = scalar(QStringLiteral("select count(*) from S_BILANSPOZ where TYPSPR='BILJ'"));
    for (const bool unitRow : {true, false}) {
        SCOPED_TRACE(unitRow ? "with the unit's parameters row" : "without it");
        execSql(mainDatabase(), QStringLiteral("delete from ZqBILPOZ"));
        if (!unitRow)
            execSql(mainDatabase(), QStringLiteral("delete from WomDOP"));
        b.SynchronizeWithDictionary();
        std::unique_ptr<TdtmBilPozZq> a = otherModule(t);
        a->SynchronizeWithDictionary();
        AtOneInstant atOnce(t.backend(), [&] { EXPECT_TRUE(a->WriteChanges()); });
        t.dialogs().clear();
        t.dialogs().enqueue(Answer::Yes); // read anew
        EXPECT_FALSE(b.WriteChanges());
        atOnce.done();
        ASSERT_EQ(t.said().size(), 1);
        EXPECT_TRUE(t.said().at(0).startsWith(QStringLiteral("Pozycja „"))) << t.said().at(0).toStdString();
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqBILPOZ")), dictionary);
    }
}

// A position added under one the other workstation deletes (on the server at one instant): refused
// as deleted, nothing stored under it.
SECOND_WORKSTATION_ROW(BalancePositionAddedUnderAParentDeletedElsewhere)
{
    BalanceYear year(t);
    ASSERT_TRUE(year.synchronised());
    TdtmBilPozZq &b = year.here();
    const int parent = positionId(kOtherFixed);
    std::unique_ptr<TdtmBilPozZq> a = otherModule(t);
    b.setSelection(false, false, 1);
    ASSERT_TRUE(b.Aktywa().locate(QStringLiteral("ID_BILPOZ"), parent));
    ASSERT_EQ(b.AddPosition(b.Aktywa(), QStringLiteral("Własna")), 1);
    ASSERT_TRUE(a->Aktywa().locate(QStringLiteral("ID_BILPOZ"), parent));
    a->DeletePosition(a->Aktywa());
    AtOneInstant atOnce(t.backend(), [&] { EXPECT_TRUE(a->WriteChanges()); });
    t.dialogs().clear();
    t.dialogs().enqueue(Answer::No); // keep the window
    EXPECT_FALSE(b.WriteChanges());
    atOnce.done();
    ASSERT_EQ(t.said().size(), 1);
    EXPECT_TRUE(t.said().at(0).startsWith(deletedElsewhere())) << t.said().at(0).toStdString();
    EXPECT_EQ(positionId(kOtherFixed), -1);
    EXPECT_EQ(positionId(QStringLiteral("Własna"), 1), -1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqBILPOZ where PARENT=%1").arg(parent)), 0);
    EXPECT_TRUE(b.isModified());
}

// A write of positions in progress holds nothing of the unit's parameters: the other workstation
// saves its fax meanwhile without waiting (the server only: a local file has one writer at a time).
SECOND_WORKSTATION_ROW(BalancePositionsWrittenWhileTheUnitsParametersAreSaved)
{
    if (t.backend() != Backend::Firebird)
        GTEST_SKIP() << "a local file is written by one workstation at a time";
    BalanceYear year(t);
    ASSERT_TRUE(year.synchronised());
    TdtmBilPozZq &b = year.here();
    const ShortLockWaits shortWaits({kMainConnection, t.other().connectionName()});
    b.setSelection(false, false, 1);
    ASSERT_TRUE(b.Aktywa().locate(QStringLiteral("ID_BILPOZ"), positionId(kOtherFixed)));
    ASSERT_EQ(b.AddPosition(b.Aktywa(), QStringLiteral("Własna")), 1);
    bool asked = false;
    bool faxSaved = false;
    Transaction::setBeforeCommit([&] {
        if (std::exchange(asked, true))
            return;
        try {
            t.otherExec(QStringLiteral("update WomDOP set FAKS='12 345 67 89' where ID_Wom=%1").arg(kTestWom));
            faxSaved = true;
        } catch (const DatabaseError &) {
            // held by the write of positions: the fault
        }
    });
    const bool written = b.WriteChanges();
    Transaction::setBeforeCommit({});
    EXPECT_TRUE(written);
    EXPECT_EQ(t.said(), QStringList());
    EXPECT_TRUE(faxSaved);
    EXPECT_EQ(text(QStringLiteral("select FAKS from WomDOP where ID_Wom=%1").arg(kTestWom)),
              QStringLiteral("12 345 67 89"));
    EXPECT_GT(positionId(QStringLiteral("Własna"), 1), 0);
}

// Another workstation's write holds a position this window writes (its transaction open): the
// write is refused with the lock's sentence, nothing stored, the window's changes kept; once the
// hold is released the same write is stored.
SECOND_WORKSTATION_ROW(BalancePositionWrittenWhileHeldElsewhere)
{
    BalanceYear year(t);
    ASSERT_TRUE(year.synchronised());
    TdtmBilPozZq &b = year.here();
    b.setSelection(true, false, 0);
    const int land = positionId(kLand);
    const ShortLockWaits shortWaits({kMainConnection, t.other().connectionName()});
    setColumn(b.Aktywa(), land, "NAZWA", QStringLiteral("Grunty B"));
    {
        HeldWrite held(t.other().connectionName(),
                       QStringLiteral("update ZqBILPOZ set NAZWA=NAZWA where ID_BILPOZ=%1").arg(land));
        ASSERT_TRUE(held.isHeld()) << held.error().toStdString();
        t.dialogs().clear();
        EXPECT_FALSE(b.WriteChanges());
        EXPECT_EQ(t.said(), QStringList{kBalanceWriteFailed + QStringLiteral("\r\n") + kRowLockedText});
        EXPECT_TRUE(b.isModified());
    }
    EXPECT_EQ(positionColumn("NAZWA", land), kLand);
    t.dialogs().clear();
    EXPECT_TRUE(b.WriteChanges());
    EXPECT_EQ(t.said(), QStringList());
    EXPECT_EQ(positionColumn("NAZWA", land), QStringLiteral("Grunty B"));
}

// The editor closed untouched writes nothing, and so undoes nothing the other workstation wrote.
SECOND_WORKSTATION_ROW(BalancePositionsUntouchedWriteNothing)
{
    BalanceYear year(t);
    ASSERT_TRUE(year.synchronised());
    TdtmBilPozZq &b = year.here();
    b.SynchronizeWithDictionary(); // as the editor opens
    const int land = positionId(kLand);
    const QString stamp = positionColumn("TSTAMP", land);
    t.otherExec(QStringLiteral("update ZqBILPOZ set NAZWA='Grunty A' where ID_BILPOZ=%1").arg(land));
    EXPECT_FALSE(b.isModified());
    EXPECT_TRUE(b.WriteChanges());
    EXPECT_EQ(t.said(), QStringList());
    EXPECT_EQ(positionColumn("NAZWA", land), QStringLiteral("Grunty A"));
    EXPECT_EQ(positionColumn("TSTAMP", land), stamp);
}

} // namespace pellar::test
