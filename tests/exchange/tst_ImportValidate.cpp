// "Przelicz błędy w buforze": the shipped rules run over the staged reports, reading and writing
// the buffer only.

#include "exchange/ImportFixture.h"

#include "core/DataModule1Zq.h"

namespace pellar::test {

namespace {

const QString kRules = QStringLiteral(PELLAR_DATA_DIR "/rules/definicjaZq.pas");

class StagedValidation : public ImportTest
{
protected:
    QStringList bufferErrors(int idZq, const QString &kind) const
    {
        SqlQuery q(m_buffer, QStringLiteral("select b.FUNKCJA from ZqBLEDY b join ZqSPRAWOZD s on s.IDSPRAW = b.IDSPRAW "
                                            "where s.ID_Zq = :ID and s.TYPSPR = :K order by 1"));
        q.setParam(QStringLiteral("ID"), idZq);
        q.setParam(QStringLiteral("K"), kind);
        q.exec();
        QStringList out;
        while (q.next())
            out << q.value(0).toString().trimmed();
        return out;
    }
};

TEST_P(StagedValidation, ReportsWithoutReceivedErrorsAreCheckedInTheBuffer)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Basic);
    ASSERT_TRUE(stageArchive(name)) << dialogs->texts().join('|').toStdString();
    dialogs->clear();
    // the school's report as if received without its errors; the nursery's keeps the one it brought
    execSql(m_buffer, "delete from ZqBLEDY where IDSPRAW in (select IDSPRAW from ZqSPRAWOZD where ID_Zq = 1)");
    exec("update ZqD2 set R1 = 0 where R1 < 0"); // only the buffer's rows are faulty now
    const int mainErrors = sqlInt("select count(*) from ZqBLEDY");
    const int mainCounters = sqlInt("select sum(COUNTB + COUNTO + COUNTI) from ZqSPRAWOZD");

    EXPECT_EQ(module().ValidateStagedReports(kRules), 1);
    // the plan of -0,01 is found; the counters follow
    EXPECT_TRUE(bufferErrors(1, "D").contains(QStringLiteral("D_PLAN_UJEMNY"))) << bufferErrors(1, "D").join(',').toStdString();
    EXPECT_GE(bufferInt("select COUNTO from ZqSPRAWOZD where ID_Zq = 1 and TYPSPR = 'D'"), 1);
    EXPECT_EQ(bufferErrors(2, "D"), QStringList{QString()});
    EXPECT_EQ(sqlInt("select count(*) from ZqBLEDY"), mainErrors);
    EXPECT_EQ(sqlInt("select sum(COUNTB + COUNTO + COUNTI) from ZqSPRAWOZD"), mainCounters);
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->texts().join('|').toStdString();
    // the module is left as the report forms use it
    EXPECT_EQ(ValidationModuleHolders(), 0);
}

// The rules judge the staged reports by the main data's classification, not by the copy the
// buffer was given when it was made: a chapter closed there is found, one the buffer lacks is known.
TEST_P(StagedValidation, StagedReportsAreJudgedByTheMainClassification)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    const QString name = exportArchive(ArchiveKind::Basic);
    ASSERT_TRUE(stageArchive(name)) << dialogs->texts().join('|').toStdString();
    dialogs->clear();
    const char *const forgetErrors = "delete from ZqBLEDY where IDSPRAW in (select IDSPRAW from ZqSPRAWOZD where ID_Zq = 1)";
    execSql(m_buffer, forgetErrors);
    // the school's chapter 801/80101 ended before the period in the main data
    exec("update S_ROZDZ set DKON = '2003-12-31' where DZIAL = '801' and ROZDZIAL = '80101'");
    EXPECT_EQ(module().ValidateStagedReports(kRules), 1);
    EXPECT_TRUE(bufferErrors(1, "D").contains(QStringLiteral("D_ROZDZIAL"))) << bufferErrors(1, "D").join(',').toStdString();

    // valid again in the main data, missing from the buffer's own copy
    exec("update S_ROZDZ set DKON = '2080-12-31' where DZIAL = '801' and ROZDZIAL = '80101'");
    execSql(m_buffer, "delete from S_ROZDZ where DZIAL = '801' and ROZDZIAL = '80101'");
    execSql(m_buffer, forgetErrors);
    EXPECT_EQ(module().ValidateStagedReports(kRules), 1);
    EXPECT_FALSE(bufferErrors(1, "D").contains(QStringLiteral("D_ROZDZIAL"))) << bufferErrors(1, "D").join(',').toStdString();
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->texts().join('|').toStdString();
}

TEST_P(StagedValidation, LiabilitiesAreCheckedOnTheBuffersJoinedParts)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    exec("insert into ZqSPRAWPLAN (ID_Zq, ID_Wom, ROK, KWARTAL, OKRES2, TYPSPR, VAL1) values (2, " +
         QString::number(kWom) + ", '04', 'A', 0, 'PRBZ', '1')");
    exec("update ZqSPRAWOZD set PODTYP = (select max(PODTYP) from ZqSPRAWPLAN where TYPSPR='PRBZ') where IDSPRAW=106");
    exec("update ZqPRBZE set PT='1', E = 10, E1 = 3, E11 = 5, E2 = 7 where IDSPRAW=106");
    exec("insert into ZqPRBZF (IDSPRAW, ID_Zq, ID_Wom, REGON, REGON_2, ROK, KWARTAL, PT) values (106, 2, " +
         QString::number(kWom) + ", '987654321', '00001', '2004', 'A', '1')");
    exec("delete from ZqBLEDY");
    const QString prb = exportArchive(ArchiveKind::DebtZip);
    dialogs->clear();
    ASSERT_TRUE(stageArchive(prb)) << dialogs->texts().join('|').toStdString();
    ASSERT_EQ(bufferInt("select count(*) from ZqPRBZE"), 1) << dialogs->texts().join('|').toStdString();
    ASSERT_EQ(bufferInt("select count(*) from ZqPRBZF"), 1);
    exec("update ZqPRBZE set E11 = 0"); // only the buffer's rows are faulty now

    module().ValidateStagedReports(kRules);
    // E11 above E1 in the buffer's E part
    EXPECT_TRUE(bufferErrors(2, "PRBZ").contains(QStringLiteral("Z_WTYM_E"))) << bufferErrors(2, "PRBZ").join(',').toStdString();
    EXPECT_EQ(sqlInt("select count(*) from ZqBLEDY"), 0);
}

PELLAR_ON_BOTH_BACKENDS(StagedValidation);

} // namespace

} // namespace pellar::test
