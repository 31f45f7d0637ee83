/*
 * Builds a fresh installation for each test on the back end that a derived fixture names. SetUp
 * points the test computer at a temporary folder, creates the database (or gets none back and
 * stops), opens the main data module with a callback that writes the commune's PARAMS and WomDOP
 * rows, and makes "ADM" the active operator. m_ready is set only when every step passed, which is
 * why test bodies return early while it is false. TearDown undoes the steps from the operator back
 * to the configuration. The free helpers read single values from the main database, while grant
 * and addUnit insert the rows tests need.
 */
#pragma once

// A fresh installation's database on each back end with the main data module opened on it: the
// first-start wizard has written PARAMS for the commune Wieliczka, no period is open yet, and
// the operator "ADM" holds the rights the test grants.

#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "shell/AppConfig.h"
#include "shell/UserRights.h"
#include "shell/dmMainZq.h"
#include "support/TestComputer.h"
#include "support/TestDatabase.h"

#include "common/Profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pellar::test {

inline constexpr int kTestWom = 1219053; // Wieliczka, a commune ("G") of the shipped dictionary

// Binds each named parameter, runs the query and returns the first column of the first row as an
// int. It returns -1 when no row comes back, for example idOf on a name that was never stored, so
// a missing row is never mistaken for a count of 0.
inline int scalar(const QString &sql, const QList<std::pair<QString, QVariant>> &params = {})
{
    SqlQuery q(mainDatabase(), sql);
    for (const auto &[name, value] : params)
        q.setParam(name, value);
    q.exec();
    return q.next() ? q.value(0).toInt() : -1;
}

inline QString text(const QString &sql, const QList<std::pair<QString, QVariant>> &params = {})
{
    SqlQuery q(mainDatabase(), sql);
    for (const auto &[name, value] : params)
        q.setParam(name, value);
    q.exec();
    return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
}

// A consolidated position of the sibling program (TYPSPR "BILS") in IV kwartał 2003 of the test's
// commune: its key.
inline int addConsolidatedPosition(const QString &name, int order, int dictionaryId)
{
    // The key comes back from the insert and is narrowed to int. DPOCZ..DKON spans 2000 to 2080,
    // so the position is valid in the tested year whatever date a check uses.
    return static_cast<int>(insertReturningKey(mainDatabase(), QStringLiteral("BILPOZ"), QStringLiteral("ID_BILPOZ"),
                                               {{QStringLiteral("ID_Wom"), kTestWom},
                                                {QStringLiteral("ROK"), QStringLiteral("03")},
                                                {QStringLiteral("OKRES"), QStringLiteral("4")},
                                                {QStringLiteral("OKRES2"), 0},
                                                {QStringLiteral("TYP"), QStringLiteral("A")},
                                                {QStringLiteral("NAZWA"), name},
                                                {QStringLiteral("KOLEJ"), order},
                                                {QStringLiteral("PARENT"), 0},
                                                {QStringLiteral("TYPSPR"), QStringLiteral("BILS")},
                                                {QStringLiteral("DPOCZ"), QDate(2000, 1, 1)},
                                                {QStringLiteral("DKON"), QDate(2080, 12, 31)},
                                                {QStringLiteral("STATUS"), QStringLiteral("B")},
                                                {QStringLiteral("ID_S_BILPOZ"), dictionaryId}}));
}

// The installation, on the back end a derived fixture names.
class RegistryFixtureBase : public ::testing::Test
{
protected:
    // SetUp calls this several times, so it must give the same back end for the whole test.
    virtual Backend backend() const = 0;

    void SetUp() override
    {
        // Stops SetUp, with m_ready still false, if the folder could not be made, because
        // configureTestComputer points the configuration's paths into it.
        ASSERT_TRUE(m_dir.isValid());
        AppConfig &config = configureTestComputer(m_dir);
        config.PathFrm = QStringLiteral(PELLAR_DATA_DIR) + QStringLiteral("/templates");
        m_db = createOrSkip(backend(), QStringLiteral(PELLAR_DATA_DIR));
        // A null database means the back end is not available here: SetUp returns with m_ready
        // false and each test ends at its own guard.
        if (!m_db)
            return;
        // SQLite opens a file in the data folder, so the prepared file is copied there under the
        // local name. A server is reached through GDBPath plus the user and password written to
        // the configuration file, one entry per key, under the section of the adapter address.
        if (backend() == Backend::Sqlite) {
            QFile::copy(m_db->settings().sqlitePath, QDir(config.PathData).filePath(kLocalDatabaseFileName));
        } else {
            config.GDBPath = m_db->settings().gdbPath;
            for (const auto &[key, value] : {std::pair{kServerUserKey, m_db->settings().user},
                                             std::pair{kServerPasswordKey, m_db->settings().password}}) {
                TProfile p;
                p.setFileName(config.ConfigFileName);
                p.setSection(config.AdapterAddress);
                p.setEntry(key);
                p.setText(value);
            }
        }
        QString stop;
        // The callback inserts the commune's rows and returns true. If opening fails, `stop`
        // carries the reason and the assertion prints it.
        const bool opened = CreateMainDataModule(
            [] {
                execSql(mainDatabase(),
                        QStringLiteral("insert into PARAMS (IDWOM, TYPWOM, NAZWA, RIOW, REGON) values (%1, 'G', "
                                       "'Wieliczka', 'Krakowie', '351556080')")
                            .arg(kTestWom));
                execSql(mainDatabase(), QStringLiteral("insert into WomDOP (ID_Wom, URZAD, UWAGI) values (%1, "
                                                       "'Urząd Miasta i Gminy', 'Skarbnik Gminy')")
                                            .arg(kTestWom));
                return true;
            },
            &stop);
        ASSERT_TRUE(opened) << stop.toStdString();
        // The reloads run once the module exists, so it reads the rows the callback inserted.
        dtmMainZq().ReloadParams();
        dtmMainZq().ReloadWomDop();
        // The operator row has to exist before ScopedActiveUser makes "ADM" active. Its rights
        // come later, per test, through grant.
        execSql(mainDatabase(), QStringLiteral("insert into USER_ (USERID, USER_, RIGHTS) values ('ADM', 'Administrator', 'ADM')"));
        m_user = std::make_unique<ScopedActiveUser>(QStringLiteral("ADM"));
        m_ready = true;
    }

    void TearDown() override
    {
        // The operator is dropped first, while the module still exists. The module is freed only
        // if SetUp got as far as creating it. Then the database goes, and a default AppConfig
        // leaves no paths from this test's folder behind.
        m_user.reset();
        if (mainDataModuleExists())
            FreeMainDataModule();
        m_db.reset();
        appConfig() = AppConfig{};
    }

    // Adds one RIGHTS row in kRightsGroup with VAL1 'Tak' for the given user. Each call inserts
    // again; it never updates.
    void grant(const QString &option, const QString &user = QStringLiteral("ADM"))
    {
        SqlQuery q(mainDatabase(), QStringLiteral("insert into RIGHTS (USERID, GRUPA, OPCJA, VAL1) values "
                                                  "(:U, :G, :O, 'Tak')"));
        q.setParam(QStringLiteral("U"), user);
        q.setParam(QStringLiteral("G"), kRightsGroup);
        q.setParam(QStringLiteral("O"), option);
        q.exec();
    }

    // A completed register row of a unit.
    void addUnit(int id, const QString &name, const QString &regon, const QDate &from,
                 const QDate &to = QDate(2080, 12, 31), const QString &type = QStringLiteral("J"), int historia = 0,
                 const QString &edycja = QStringLiteral("T"))
    {
        // The WK, PK, GK, GT and RODZ_JEDN values are fixed for every unit, and only the listed
        // parameters vary. The defaults give a unit valid until 2080, of type "J", with no history
        // and marked "T" for editing.
        SqlQuery q(mainDatabase(), QStringLiteral(
                                       "insert into ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, REGON, WK, PK, GK, GT, "
                                       "TYP_Zq, EDYCJA, DPOCZ, DKON, RODZ_JEDN) values (:ID, :WOM, :H, :N, :R, '12', "
                                       "'19', '05', '3', :T, :E, :A, :B, 'ZQ')"));
        q.setParam(QStringLiteral("ID"), id);
        q.setParam(QStringLiteral("WOM"), kTestWom);
        q.setParam(QStringLiteral("H"), historia);
        q.setParam(QStringLiteral("N"), name);
        q.setParam(QStringLiteral("R"), regon);
        q.setParam(QStringLiteral("T"), type);
        // An empty edycja is bound as NULL rather than an empty string, so a test can store a unit
        // with no edit mark at all.
        q.setParam(QStringLiteral("E"), edycja.isEmpty() ? QVariant() : QVariant(edycja));
        q.setParam(QStringLiteral("A"), from);
        q.setParam(QStringLiteral("B"), to);
        q.exec();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScopedActiveUser> m_user;
    ScopedScriptedDialogs m_dialogs;
    bool m_ready = false;
};

class RegistryTest : public RegistryFixtureBase, public ::testing::WithParamInterface<Backend>
{
protected:
    // Takes the back end from the gtest parameter, so the same test body runs once for each back
    // end it is instantiated with.
    Backend backend() const override { return GetParam(); }
};

} // namespace pellar::test
