// Two workstations saving the same report version: the second save, made over a version the first
// one changed after it was loaded, writes nothing and names who changed it and when.

#include "StoreFixture.h"

#include "core/dmSprawZq_DW.h"
#include "platform/data/RecordStamp.h"
#include "platform/data/Transaction.h"
#include "shell/UserRights.h"

#include <memory>

using namespace pellar;
using namespace pellar::test;

namespace {

const QString kSecondConnection = QStringLiteral("WORKSTATION_B");

class ConcurrentSaveTest : public IncomeStoreTest
{
protected:
    void SetUp() override
    {
        IncomeStoreTest::SetUp();
        if (!m_database)
            return;
        // The other workstation: its own store on its own connection to the same database.
        database().open(kSecondConnection);
        other = std::make_unique<TdtmSprawZq_DW>();
        other->setReportConnection(kSecondConnection);
        makeReport();
    }
    // Version 0 of the income report of the context's period, with one row.
    void makeReport()
    {
        ScopedActiveUser first(QStringLiteral("ADM"));
        ASSERT_EQ(store->LoadReportHeaders(QStringLiteral("D")), 1);
        MemTable &h = store->MemSprawozd();
        h.edit();
        h.fieldByName(QStringLiteral("WERSJA")).setValue(0);
        h.post();
        ASSERT_TRUE(store->SaveReportHeaders());
        id = h.fieldByName(QStringLiteral("IDSPRAW")).asInteger();
        ASSERT_TRUE(store->LoadCurrentReport(QStringLiteral("D")));
        MemTable &rows = store->MemD2();
        rows.append();
        rows.fieldByName(QStringLiteral("DZIAL")).setValue(QStringLiteral("010"));
        rows.fieldByName(QStringLiteral("ROZDZIAL")).setValue(QStringLiteral("01010"));
        rows.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("097"));
        rows.fieldByName(QStringLiteral("R4")).setValue(Money::fromGrosze(50000));
        rows.post();
        ASSERT_TRUE(store->SaveCurrentReportWithHeaders(QStringLiteral("D"), false));
    }
    void TearDown() override
    {
        other.reset();
        IncomeStoreTest::TearDown();
    }

    // Both windows open the report as it is stored now.
    static void open(TdtmSprawZq_DW &s)
    {
        ASSERT_EQ(s.LoadReportHeaders(QStringLiteral("D")), 1);
        ASSERT_TRUE(s.LoadCurrentReport(QStringLiteral("D")));
        ASSERT_EQ(s.MemD2().recordCount(), 1);
    }
    static void setAmount(TdtmSprawZq_DW &s, const char *field, qint64 grosze)
    {
        MemTable &rows = s.MemD2();
        rows.first();
        rows.edit();
        rows.fieldByName(QString::fromLatin1(field)).setValue(Money::fromGrosze(grosze));
        rows.post();
    }
    static bool save(TdtmSprawZq_DW &s, const QString &user)
    {
        ScopedActiveUser as(user);
        return s.SaveCurrentReportWithHeaders(QStringLiteral("D"), false).stored();
    }
    static void approve(TdtmSprawZq_DW &s, const QString &user)
    {
        ScopedActiveUser as(user);
        ASSERT_TRUE(s.SaveCurrentReportWithHeaders(QStringLiteral("D"), true));
        ASSERT_TRUE(s.CloseCurrentReport());
    }
    // The stored amount of the report's row, 0 when empty.
    qint64 stored(const char *field, int version = 0)
    {
        const QString name = QString::fromLatin1(field);
        SqlQuery q(db(), QStringLiteral("SELECT %1 FROM ZqD2 WHERE IDSPRAW=:ID").arg(name));
        q.setParam(QStringLiteral("ID"), version ? version : id);
        q.exec();
        if (!q.next() || q.isNull(name))
            return 0;
        return q.grosze(name);
    }

    std::unique_ptr<TdtmSprawZq_DW> other;
    int id = 0;
};

} // namespace

TEST_P(ConcurrentSaveTest, TheLaterSaveOverAChangedVersionWritesNothingAndSaysWhoChangedIt)
{
    if (!m_database)
        return;
    open(*store);
    open(*other);

    setAmount(*store, "R4", 11100);
    ASSERT_TRUE(save(*store, QStringLiteral("ADM")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT OPERATOR FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).toString(),
              QStringLiteral("ADM"));

    // B still shows R4 = 500; it sets R9 and keeps the window open ("No").
    setAmount(*other, "R9", 22200);
    clearMessages();
    (*m_dialogs)->enqueue(Answer::No);
    EXPECT_FALSE(save(*other, QStringLiteral("KOWA")));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().value(0).contains(QStringLiteral("zmienione przez użytkownika ADM"))) << messages().value(0).toStdString();
    EXPECT_EQ(stored("R4"), 11100);
    EXPECT_EQ(stored("R9"), 0);
    // The window still holds what B typed, to be copied.
    EXPECT_EQ(other->MemD2().fieldByName(QStringLiteral("R9")).asMoney(), Money::fromGrosze(22200));
    EXPECT_EQ(other->MemD2().fieldByName(QStringLiteral("R4")).asMoney(), Money::fromGrosze(50000));

    // Saving again without reloading is refused again; "Yes" reloads what A stored.
    clearMessages();
    (*m_dialogs)->enqueue(Answer::Yes);
    EXPECT_FALSE(save(*other, QStringLiteral("KOWA")));
    EXPECT_EQ(messages().size(), 1);
    ASSERT_EQ(other->MemD2().recordCount(), 1);
    EXPECT_EQ(other->MemD2().fieldByName(QStringLiteral("R4")).asMoney(), Money::fromGrosze(11100));

    // Over the reloaded version B's change is saved, and both values stay.
    setAmount(*other, "R9", 22200);
    clearMessages();
    ASSERT_TRUE(save(*other, QStringLiteral("KOWA")));
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(stored("R4"), 11100);
    EXPECT_EQ(stored("R9"), 22200);
    EXPECT_EQ(scalar(QStringLiteral("SELECT OPERATOR FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).toString(),
              QStringLiteral("KOWA"));
}

TEST_P(ConcurrentSaveTest, SavesInQuickSuccessionAreToldApartAndAWindowMaySaveAgain)
{
    if (!m_database)
        return;
    open(*store);
    open(*other);
    // A saves twice at once (within the same millisecond, as like as not): its own second save is
    // over its own first; B, who loaded before both, is still refused.
    setAmount(*store, "R4", 100);
    ASSERT_TRUE(save(*store, QStringLiteral("ADM")));
    setAmount(*store, "R4", 200);
    ASSERT_TRUE(save(*store, QStringLiteral("ADM")));
    open(*other);
    setAmount(*store, "R4", 300);
    ASSERT_TRUE(save(*store, QStringLiteral("ADM")));
    setAmount(*other, "R9", 1);
    (*m_dialogs)->enqueue(Answer::No);
    clearMessages();
    EXPECT_FALSE(save(*other, QStringLiteral("KOWA")));
    EXPECT_EQ(messages().size(), 1);
    EXPECT_EQ(stored("R4"), 300);
    EXPECT_EQ(stored("R9"), 0);
}

// B approves the version while A still has it open: A's save writes nothing and says that the
// report was approved and when (the approval's date: it keeps no operator, and the last writer's
// stamp is not the approval's), once for the headers and rows; A's answer is kept for its window
// (read anew, or close).
TEST_P(ConcurrentSaveTest, ASaveOverAVersionApprovedElsewhereSaysWhoApprovedIt)
{
    if (!m_database)
        return;
    const std::pair<Answer, AfterRefusal> answers[]{{Answer::Yes, AfterRefusal::ReadAnew},
                                                    {Answer::No, AfterRefusal::Close}};
    for (const auto &[answer, choice] : answers) {
        exec(QStringLiteral("UPDATE ZqSPRAWOZD SET DATAZAK=NULL WHERE IDSPRAW=%1").arg(id));
        open(*store);
        open(*other);
        {
            ScopedActiveUser as(QStringLiteral("KOWA"));
            ASSERT_TRUE(other->SaveCurrentReportWithHeaders(QStringLiteral("D"), true));
            ASSERT_TRUE(other->CloseCurrentReport());
        }
        setAmount(*store, "R4", 77700);
        // The rows alone, and headers and rows in one: the same one message.
        for (const bool headers : {false, true}) {
            SCOPED_TRACE(headers ? "headers and rows" : "rows");
            clearMessages();
            (*m_dialogs)->enqueue(answer);
            ScopedActiveUser as(QStringLiteral("ADM"));
            const WriteWatch watch(store);
            EXPECT_FALSE(headers ? store->SaveCurrentReportWithHeaders(QStringLiteral("D"), false).stored()
                                 : store->SaveCurrentReport(QStringLiteral("D"), false).stored());
            ASSERT_EQ(messages().size(), 1);
            EXPECT_TRUE(messages().value(0).contains(
                QStringLiteral("zatwierdzone dnia %1").arg(QDate::currentDate().toString(Qt::ISODate))))
                << messages().value(0).toStdString();
            EXPECT_FALSE(messages().value(0).contains(QStringLiteral("KOWA"))) << messages().value(0).toStdString();
            EXPECT_FALSE(messages().value(0).contains(QStringLiteral("ADM"))) << messages().value(0).toStdString();
            EXPECT_TRUE(messages().value(0).contains(kReloadAfterApproval));
            EXPECT_EQ(watch.outcome().state, SaveOutcome::State::Refused);
            EXPECT_EQ(watch.outcome().by, SaveOutcome::By::Approved);
            EXPECT_EQ(watch.outcome().answer, choice);
            EXPECT_EQ(stored("R4"), 50000);
        }
    }
}

// A window that only looks writes nothing: no stamp, no rows deleted and inserted anew. A save
// writes the version in work only: an approved version keeps its stamp through a correction's
// saves.
TEST_P(ConcurrentSaveTest, ASaveWritesOnlyWhatChangedOfTheVersionInWork)
{
    if (!m_database)
        return;
    auto stamp = [this](int version) {
        return scalar(QStringLiteral("SELECT LASTMODIFY FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), version).toString() +
               u'/' + scalar(QStringLiteral("SELECT OPERATOR FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), version).toString();
    };
    auto rowKey = [this] { return scalar(QStringLiteral("SELECT IDD FROM ZqD2 WHERE IDSPRAW=:ID"), id).toInt(); };
    const QString stored = stamp(id);
    const int row = rowKey();

    open(*store);
    EXPECT_TRUE(save(*store, QStringLiteral("KOWA")));
    EXPECT_TRUE(save(*store, QStringLiteral("KOWA")));
    {
        ScopedActiveUser as(QStringLiteral("KOWA"));
        EXPECT_TRUE(store->SaveReportHeaders());
    }
    EXPECT_EQ(stamp(id), stored) << "a view stamps nothing";
    EXPECT_EQ(rowKey(), row) << "nor writes its rows anew";

    // Approved, then corrected: the correction's saves leave the approved version alone.
    ASSERT_TRUE(store->SaveCurrentReportWithHeaders(QStringLiteral("D"), true));
    ASSERT_TRUE(store->CloseCurrentReport());
    ASSERT_EQ(store->LoadReportHeaders(QStringLiteral("D")), 1);
    ASSERT_TRUE(store->LoadCurrentReport(QStringLiteral("D")));
    const QString approved = stamp(id);
    const int correction = store->CreateCorrectionVersion(QStringLiteral("D"));
    ASSERT_GT(correction, 0);
    ASSERT_EQ(store->LoadReportHeaders(QStringLiteral("D")), 2);
    ASSERT_TRUE(store->LoadCurrentReport(QStringLiteral("D")));
    EXPECT_EQ(stamp(id), approved);
    MemTable &h = store->MemSprawozd();
    h.edit();
    h.fieldByName(QStringLiteral("Uwagi")).setValue(QStringLiteral("korekta"));
    h.post();
    setAmount(*store, "R4", 60000);
    EXPECT_TRUE(save(*store, QStringLiteral("KOWA")));
    EXPECT_EQ(stamp(id), approved) << "the approved version is not written";
    EXPECT_TRUE(stamp(correction).endsWith(QStringLiteral("/KOWA"))) << stamp(correction).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT UWAGI FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), correction).toString(),
              QStringLiteral("korekta"));
}

// NODATA stored "T" beside rows (older data): reading the report and recomputing the flag writes
// nothing; the next save that writes anyway (a changed row, a verification, an approval) stores
// it mended.
TEST_P(ConcurrentSaveTest, AFlagDisagreeingWithTheRowsIsMendedOnlyByASaveThatWritesAnyway)
{
    if (!m_database)
        return;
    exec(QStringLiteral("UPDATE ZqSPRAWOZD SET NODATA='T' WHERE IDSPRAW=%1").arg(id));
    auto header = [this] {
        return scalar(QStringLiteral("SELECT NODATA FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).toString() + u'/' +
               scalar(QStringLiteral("SELECT LASTMODIFY FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).toString();
    };
    auto flagRecomputed = [this] {
        MemTable &h = store->MemSprawozd();
        h.edit();
        h.fieldByName(QStringLiteral("NoData")).setValue(QStringLiteral("N"));
        h.post();
    };
    const QString before = header();
    open(*store);
    flagRecomputed();
    EXPECT_TRUE(save(*store, QStringLiteral("KOWA")));
    EXPECT_TRUE(store->SaveReportHeaders(false)); // the window's own header save as it closes
    EXPECT_EQ(header(), before) << "a look writes nothing";

    setAmount(*store, "R4", 70000);
    EXPECT_TRUE(save(*store, QStringLiteral("KOWA")));
    EXPECT_TRUE(header().startsWith(QStringLiteral("N/"))) << header().toStdString();
    EXPECT_NE(header(), before);

    // A verification's header save mends it.
    exec(QStringLiteral("UPDATE ZqSPRAWOZD SET NODATA='T' WHERE IDSPRAW=%1").arg(id));
    open(*store);
    flagRecomputed();
    EXPECT_TRUE(store->SaveReportHeaders());
    EXPECT_TRUE(header().startsWith(QStringLiteral("N/"))) << header().toStdString();

    // An approval's save writes whatever the rows hold, the flag with them.
    exec(QStringLiteral("UPDATE ZqSPRAWOZD SET NODATA='T' WHERE IDSPRAW=%1").arg(id));
    open(*store);
    flagRecomputed();
    EXPECT_TRUE(store->SaveCurrentReportWithHeaders(QStringLiteral("D"), true));
    EXPECT_TRUE(header().startsWith(QStringLiteral("N/"))) << header().toStdString();

    // Its correction carries the rows over and the flag with them.
    ASSERT_TRUE(store->CloseCurrentReport());
    open(*store);
    const int correction = store->CreateCorrectionVersion(QStringLiteral("D"));
    ASSERT_GT(correction, 0);
    EXPECT_EQ(count(QStringLiteral("ZqD2"), correction), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT NODATA FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), correction).toString(),
              QStringLiteral("N"));
}

// Two workstations, A (this store, operator ADM) and B (the other, KOWA), on one report each
// case of its own (a period of its own).
TEST_P(ConcurrentSaveTest, TwoWorkstationCases)
{
    if (!m_database)
        return;
    const QString d = QStringLiteral("D");
    auto versions = [this](TdtmSprawZq_DW &s, int count) {
        ASSERT_EQ(s.LoadReportHeaders(QStringLiteral("D")), count);
        ASSERT_TRUE(s.LoadCurrentReport(QStringLiteral("D")));
    };
    // Korekta by one of the operators: the new version's id, 0 when refused.
    auto correct = [&d](TdtmSprawZq_DW &s, const char *user) {
        ScopedActiveUser as(QString::fromLatin1(user));
        return s.CreateCorrectionVersion(d);
    };
    auto storedVersions = [this] {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD S, ZqSPRAWOZD R WHERE R.IDSPRAW=:ID AND "
                                     "S.ID_Zq=R.ID_Zq AND S.ROK=R.ROK AND S.OKRES=R.OKRES AND S.TYPSPR=R.TYPSPR"),
                      id)
            .toInt();
    };
    auto header = [this](const char *column) {
        return scalar(QStringLiteral("SELECT %1 FROM ZqSPRAWOZD WHERE IDSPRAW=:ID").arg(QLatin1String(column)), id);
    };
    auto setLabel = [](TdtmSprawZq_DW &s, const char *toCorrect, const char *who, const QDate &until) {
        MemTable &h = s.MemSprawozd();
        h.edit();
        h.fieldByName(QStringLiteral("DOPOPR")).setValue(QString::fromLatin1(toCorrect));
        h.fieldByName(QStringLiteral("KTOPOPR")).setValue(QString::fromLatin1(who));
        h.fieldByName(QStringLiteral("DOKIEDY")).setValue(until);
        h.post();
    };
    // An expectation that fails goes on to the next one: nothing here may end the test program.
    auto only = [this](const char *contains, const char *lacks) {
        EXPECT_EQ(messages().size(), 1) << messages().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(messages().value(0).contains(QString::fromUtf8(contains))) << messages().value(0).toStdString();
        if (lacks) {
            EXPECT_FALSE(messages().value(0).contains(QString::fromUtf8(lacks))) << messages().value(0).toStdString();
        }
    };

    const std::pair<const char *, std::function<void()>> cases[]{
        {"Korekta in a window showing an older version is refused and reads the report anew",
         [&] {
             open(*store);
             approve(*store, QStringLiteral("ADM"));
             versions(*store, 1); // A shows version 0 approved
             versions(*other, 1);
             const int first = correct(*other, "KOWA");
             ASSERT_GT(first, 0);
             versions(*other, 2);
             setAmount(*other, "R4", 55500);
             approve(*other, QStringLiteral("KOWA"));

             clearMessages();
             (*m_dialogs)->enqueue(Answer::Yes);
             EXPECT_EQ(correct(*store, "ADM"), 0);
             only("Dane zostały w międzyczasie zmienione przez użytkownika KOWA", "utracone");
             EXPECT_EQ(storedVersions(), 2);
             // Read anew: the newest version, B's amount; corrected from it, the amount stays.
             EXPECT_EQ(store->MemSprawozd().fieldByName(QStringLiteral("IDSPRAW")).asInteger(), first);
             EXPECT_EQ(store->MemD2().fieldByName(QStringLiteral("R4")).asMoney(), Money::fromGrosze(55500));
             const int second = correct(*store, "ADM");
             ASSERT_GT(second, 0);
             EXPECT_EQ(stored("R4", second), 55500);
             // An older version chosen from an up-to-date list is corrected from its own rows.
             versions(*store, 3);
             approve(*store, QStringLiteral("ADM"));
             versions(*store, 3);
             ASSERT_TRUE(store->MemSprawozd().locate(QStringLiteral("IDSPRAW"), id));
             ASSERT_TRUE(store->LoadCurrentReport(d));
             const int third = correct(*store, "ADM");
             ASSERT_GT(third, 0);
             EXPECT_EQ(stored("R4", third), 50000);
         }},
        {"the label of an approved version is written, and a stale window writes nothing over it",
         [&] {
             open(*store);
             approve(*store, QStringLiteral("ADM"));
             versions(*store, 1);
             versions(*other, 1);
             setLabel(*store, "T", "Kowalska", QDate(2024, 5, 31));
             {
                 ScopedActiveUser as(QStringLiteral("ADM"));
                 EXPECT_TRUE(store->SaveReportHeaders(false));
             }
             EXPECT_EQ(header("DOPOPR").toString(), QStringLiteral("T"));
             EXPECT_EQ(header("KTOPOPR").toString(), QStringLiteral("Kowalska"));
             EXPECT_EQ(header("DOKIEDY").toDate(), QDate(2024, 5, 31));
             EXPECT_FALSE(header("DATAZAK").isNull()) << "still approved";

             setLabel(*other, "N", "Nowak", QDate(2024, 6, 30));
             clearMessages();
             {
                 ScopedActiveUser as(QStringLiteral("KOWA"));
                 EXPECT_FALSE(other->SaveReportHeaders(false));
             }
             only("zmienione przez użytkownika ADM", nullptr);
             EXPECT_EQ(header("KTOPOPR").toString(), QStringLiteral("Kowalska"));
         }},
        {"a refusal where nothing was typed names who changed the report and loses nothing",
         [&] {
             open(*store);
             open(*other);
             setAmount(*other, "R4", 100);
             ASSERT_TRUE(save(*other, QStringLiteral("KOWA")));
             // A's verification of a window where nothing was typed.
             clearMessages();
             (*m_dialogs)->enqueue(Answer::No);
             {
                 ScopedActiveUser as(QStringLiteral("ADM"));
                 EXPECT_FALSE(store->SaveHeadersBeforeCheck(d));
             }
             only("Dane zostały w międzyczasie zmienione przez użytkownika KOWA", "utracone");
             EXPECT_FALSE(messages().value(0).contains(QStringLiteral("Nie udało się zapisać")));
             EXPECT_TRUE(messages().value(0).contains(kReadAnewQuestion));
             // Something typed: the question says it will be lost.
             setAmount(*store, "R9", 1);
             clearMessages();
             (*m_dialogs)->enqueue(Answer::No);
             EXPECT_FALSE(save(*store, QStringLiteral("ADM")));
             only("utracone", nullptr);
             EXPECT_EQ(stored("R4"), 100);
         }},
        {"Usuń from a stale window is refused, of version 0 and of a correction, and reads anew on Tak",
         [&] {
             const auto refusedDeletion = [&](int version, Answer answer) {
                 clearMessages();
                 (*m_dialogs)->enqueue(answer);
                 ScopedActiveUser as(QStringLiteral("ADM"));
                 EXPECT_FALSE(store->DeleteReportVersion(version));
                 only("Dane zostały w międzyczasie zmienione przez użytkownika KOWA", "utracone");
                 EXPECT_TRUE(messages().value(0).startsWith(QStringLiteral("Nie udało się usunąć")));
             };
             open(*store);
             open(*other);
             setAmount(*other, "R4", 88800);
             ASSERT_TRUE(save(*other, QStringLiteral("KOWA")));
             refusedDeletion(id, Answer::No);
             EXPECT_EQ(stored("R4"), 88800);
             EXPECT_EQ(storedVersions(), 1);

             approve(*other, QStringLiteral("KOWA"));
             versions(*other, 1);
             const int correction = correct(*other, "KOWA");
             ASSERT_GT(correction, 0);
             versions(*store, 2);
             versions(*other, 2);
             setAmount(*other, "R4", 99900);
             ASSERT_TRUE(save(*other, QStringLiteral("KOWA")));
             refusedDeletion(correction, Answer::Yes);
             EXPECT_EQ(storedVersions(), 2);
             EXPECT_EQ(stored("R4", correction), 99900);
             EXPECT_EQ(store->MemD2().fieldByName(QStringLiteral("R4")).asMoney(), Money::fromGrosze(99900))
                 << "read anew";

             // A version listed without the one made since elsewhere is not deleted either.
             approve(*other, QStringLiteral("KOWA"));
             versions(*store, 2);
             versions(*other, 2);
             ASSERT_GT(correct(*other, "KOWA"), 0);
             refusedDeletion(correction, Answer::No);
             EXPECT_EQ(storedVersions(), 3);
         }},
        {"a window where nothing was typed is told of an approval elsewhere, not of a failed save",
         [&] {
             open(*store);
             open(*other);
             approve(*other, QStringLiteral("KOWA"));
             const auto told = [&](Answer answer, const SaveOutcome &outcome) {
                 only("Sprawozdanie zostało w międzyczasie zatwierdzone dnia", "utracone");
                 EXPECT_FALSE(messages().value(0).contains(QStringLiteral("Nie udało się")));
                 EXPECT_TRUE(messages().value(0).endsWith(kReadAnewQuestion));
                 EXPECT_EQ(outcome.by, SaveOutcome::By::Approved);
                 EXPECT_EQ(outcome.answer, answer == Answer::Yes ? AfterRefusal::ReadAnew : AfterRefusal::Stay);
             };
             ScopedActiveUser as(QStringLiteral("ADM"));
             clearMessages();
             (*m_dialogs)->enqueue(Answer::No);
             {
                 const WriteWatch watch(store);
                 EXPECT_FALSE(store->SaveHeadersBeforeCheck(d)); // Weryfikacja
                 told(Answer::No, watch.outcome());
             }
             clearMessages();
             (*m_dialogs)->enqueue(Answer::Yes);
             const SaveOutcome approval = store->SaveCurrentReportWithHeaders(d, true); // Zatwierdź
             EXPECT_FALSE(approval.stored());
             told(Answer::Yes, approval);
             // Something typed: what failed, and that it will be lost.
             setAmount(*store, "R9", 1);
             clearMessages();
             (*m_dialogs)->enqueue(Answer::No);
             const SaveOutcome typed = store->SaveCurrentReportWithHeaders(d, true);
             EXPECT_FALSE(typed.stored());
             only("utracone", nullptr);
             EXPECT_EQ(typed.answer, AfterRefusal::Close);
         }},
        {"a version deleted elsewhere is said deleted: picked from the list, corrected or approved",
         [&] {
             open(*store);
             approve(*store, QStringLiteral("ADM"));
             versions(*store, 1);
             auto correctShown = [&] {
                 const int made = correct(*store, "ADM");
                 EXPECT_GT(made, 0);
                 versions(*store, 2);
                 versions(*other, 2);
                 return made;
             };
             auto deleteElsewhere = [&](int version) {
                 ScopedActiveUser as(QStringLiteral("KOWA"));
                 ASSERT_TRUE(other->DeleteReportVersion(version));
             };
             const auto shown = [&] { return store->MemSprawozd().fieldByName(QStringLiteral("IDSPRAW")).asInteger(); };
             // Picked from the list: said, the list read anew on the version shown.
             int correction = correctShown();
             deleteElsewhere(correction);
             ASSERT_TRUE(store->MemSprawozd().locate(QStringLiteral("IDSPRAW"), id));
             clearMessages();
             EXPECT_FALSE(store->ConfirmPickedVersion(d, correction, id));
             only("usunięte", nullptr);
             EXPECT_EQ(store->MemSprawozd().recordCount(), 1);
             EXPECT_EQ(shown(), id);

             // Approved, then deleted elsewhere: Korekta says it was deleted.
             correction = correctShown();
             approve(*store, QStringLiteral("ADM"));
             versions(*other, 2);
             deleteElsewhere(correction);
             clearMessages();
             (*m_dialogs)->enqueue(Answer::Yes);
             EXPECT_EQ(correct(*store, "ADM"), 0);
             only("usunięte", "czas nieznany");
             EXPECT_EQ(shown(), id) << "read anew";

             // Open, nothing typed, deleted elsewhere: Zatwierdź says it was deleted, and loses nothing.
             correction = correctShown();
             deleteElsewhere(correction);
             clearMessages();
             (*m_dialogs)->enqueue(Answer::No);
             {
                 ScopedActiveUser as(QStringLiteral("ADM"));
                 EXPECT_FALSE(store->SaveCurrentReportWithHeaders(d, true));
             }
             only("usunięte", "utracone");
         }},
        {"Korekta refused in a window showing an approved version read-only reads the report anew",
         [&] {
             open(*store);
             approve(*store, QStringLiteral("ADM"));
             versions(*store, 1);
             versions(*other, 1);
             ASSERT_GT(correct(*other, "KOWA"), 0);
             versions(*other, 2);
             setAmount(*other, "R4", 44400);
             approve(*other, QStringLiteral("KOWA"));
             // The form holds an approved version's rows read-only.
             store->MemD2().setReadOnly(true);
             clearMessages();
             (*m_dialogs)->enqueue(Answer::Yes);
             EXPECT_EQ(correct(*store, "ADM"), 0);
             only("Dane zostały w międzyczasie zmienione przez użytkownika KOWA", nullptr);
             EXPECT_TRUE(store->RowsReadWhole());
             EXPECT_EQ(store->MemD2().fieldByName(QStringLiteral("R4")).asMoney(), Money::fromGrosze(44400));
             EXPECT_TRUE(store->MemD2().isReadOnly()) << "as the form keeps it";
         }},
    };
    int report = 0;
    for (const auto &[name, run] : cases) {
        SCOPED_TRACE(name);
        // Each case on a report of its own: a quarter of its own, of another unit after the fourth.
        if (report > 0) {
            const QString quarter = QString::number(report % 4 + 1);
            const int unit = kUnit + report / 4;
            if (unit != kUnit)
                addUnit(quarter, unit);
            setPeriod(quarter, unit);
            makeReport();
        }
        ++report;
        run();
    }
}

// Zatwierdź and Korekta clicked on two workstations at one instant, on the server: B commits
// just after A's transaction began, and A's write meets B's. A is refused as after any change made
// elsewhere: what the other did (the approval, or who changed the report) and the offer to read it
// anew; B's work is stored once.
TEST_P(ConcurrentSaveTest, WritesAtOneInstantOnTheServerRefuseTheLaterOneByName)
{
    if (!m_database || backend() != Backend::Firebird)
        return;
    const QString d = QStringLiteral("D");
    auto storedVersions = [this] {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD S, ZqSPRAWOZD R WHERE R.IDSPRAW=:ID AND "
                                     "S.ID_Zq=R.ID_Zq AND S.ROK=R.ROK AND S.OKRES=R.OKRES AND S.TYPSPR=R.TYPSPR"),
                      id)
            .toInt();
    };
    struct Hook
    {
        ~Hook() { Transaction::setAfterBegin({}); }
    } unhook;
    // B's command, run once as A's next transaction begins.
    auto meanwhile = [](std::function<void()> command) {
        auto pending = std::make_shared<std::function<void()>>(std::move(command));
        Transaction::setAfterBegin([pending] {
            if (const std::function<void()> run = std::exchange(*pending, {}))
                run();
        });
    };
    struct Case
    {
        const char *command;
        const char *period; // each on a report of its own
        QString said;
        std::function<void()> run;
    };
    const Case cases[]{
        {"Zatwierdź", "2", QStringLiteral("Sprawozdanie zostało w międzyczasie zatwierdzone dnia"),
         [&] {
             open(*store);
             open(*other);
             meanwhile([&] { approve(*other, QStringLiteral("KOWA")); });
             (*m_dialogs)->enqueue(Answer::No);
             ScopedActiveUser as(QStringLiteral("ADM"));
             EXPECT_FALSE(store->CloseCurrentReport());
             EXPECT_EQ(scalar(QStringLiteral("SELECT OPERATOR FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).toString(),
                       QStringLiteral("KOWA"));
             EXPECT_FALSE(scalar(QStringLiteral("SELECT DATAZAK FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).isNull());
             EXPECT_EQ(storedVersions(), 1);
         }},
        {"Korekta", "3", QStringLiteral("w międzyczasie zmienione przez użytkownika KOWA"),
         [&] {
             open(*store);
             approve(*store, QStringLiteral("ADM"));
             open(*store);
             open(*other);
             meanwhile([&] {
                 ScopedActiveUser as(QStringLiteral("KOWA"));
                 EXPECT_GT(other->CreateCorrectionVersion(d), 0);
             });
             (*m_dialogs)->enqueue(Answer::No);
             ScopedActiveUser as(QStringLiteral("ADM"));
             EXPECT_EQ(store->CreateCorrectionVersion(d), 0);
             EXPECT_EQ(storedVersions(), 2);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        setPeriod(QString::fromLatin1(c.period));
        makeReport();
        clearMessages();
        c.run();
        ASSERT_EQ(messages().size(), 1) << messages().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(messages().value(0).contains(c.said)) << messages().value(0).toStdString();
        EXPECT_TRUE(messages().value(0).contains(kReadAnewQuestion)) << messages().value(0).toStdString();
    }
}

// A report date typed into the header reaches the rows, by a save that changed no row and by the
// header's own save as the window closes.
TEST_P(ConcurrentSaveTest, ATypedReportDateIsWrittenIntoTheRows)
{
    if (!m_database)
        return;
    auto rowDate = [this] {
        return scalar(QStringLiteral("SELECT DAT_SKW FROM ZqD2 WHERE IDSPRAW=:ID"), id).toDateTime().date();
    };
    auto typeDate = [this](const QDate &date) {
        MemTable &h = store->MemSprawozd();
        h.edit();
        h.fieldByName(QStringLiteral("DAT_SKW")).setValue(QDateTime(date, QTime()));
        h.post();
    };
    open(*store);
    typeDate(QDate(2024, 4, 10));
    EXPECT_TRUE(save(*store, QStringLiteral("ADM")));
    EXPECT_EQ(rowDate(), QDate(2024, 4, 10));
    typeDate(QDate(2024, 4, 12));
    {
        ScopedActiveUser as(QStringLiteral("ADM"));
        EXPECT_TRUE(store->SaveReportHeaders(false));
    }
    EXPECT_EQ(rowDate(), QDate(2024, 4, 12));
    EXPECT_EQ(store->MemD2().fieldByName(QStringLiteral("R4")).asMoney(), Money::fromGrosze(50000));
}

TEST(RecordStamp, ANewStampIsAlwaysLaterThanTheOneItReplaces)
{
    const QDateTime ahead = QDateTime::currentDateTime().addSecs(3600);
    EXPECT_GT(nextStamp(ahead), ahead);
    EXPECT_FALSE(sameStamp(nextStamp(ahead), ahead));
    const QDateTime now = nextStamp(QDateTime());
    EXPECT_TRUE(sameStamp(now, now.addMSecs(0)));
    EXPECT_FALSE(sameStamp(now, QDateTime()));
    EXPECT_TRUE(sameStamp(QDateTime(), QDateTime()));
}

PELLAR_ON_BOTH_BACKENDS(ConcurrentSaveTest);
