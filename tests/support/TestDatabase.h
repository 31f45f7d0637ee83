#pragma once

// Temporary databases for tests, on both back ends, and a fixture that runs a test on each.

#include "platform/data/Database.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <optional>

namespace pellar {
// Test names and messages show the back end by name.
inline void PrintTo(Backend backend, std::ostream *os)
{
    *os << (backend == Backend::Sqlite ? "Sqlite" : "Firebird");
}
} // namespace pellar

namespace pellar::test {

// The local Firebird server the tests use, from PELLAR_TEST_FB_HOST/DIR/USER/PASSWORD
// (scripts/start-firebird.sh exports them).
struct FirebirdTestServer
{
    QString host;
    QString dir; // database folder on the server, owned by the server's user
    QString user;
    QString password;

    // Empty (with the reason) when the variables are missing or no server answers.
    static std::optional<FirebirdTestServer> fromEnvironment(QString *whyNot);
    // PELLAR_REQUIRE_FIREBIRD=1: a missing server fails the test instead of skipping it.
    static bool required();
};

// A fresh database that is removed again when the object goes. Either empty, or with the schema
// and seeds of a data folder. A database with a given content is built once into a template
// (shared by all test processes, keyed by the content) and copied for each test.
class TestDatabase
{
public:
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    // dataDir: the folder with schema/pellar.sql and seed/*.csv; empty for an empty database.
    // Returns nullptr with the reason when the back end is not available.
    static std::unique_ptr<TestDatabase> create(Backend backend, const QString &dataDir, QString *whyNot);
    // The same from the texts of a schema and of seed files (table name -> CSV text).
    static std::unique_ptr<TestDatabase> createFromText(Backend backend, const QString &schemaText,
                                                        const QList<std::pair<QString, QString>> &seeds,
                                                        QString *whyNot);

    // An empty server database made by a plain CREATE DATABASE, without a character set.
    static std::unique_ptr<TestDatabase> createPlainServerDatabase(QString *whyNot);

    Backend backend() const { return m_settings.backend; }
    const ConnectionSettings &settings() const { return m_settings; }

    // Opens a connection of the given name on this database (closed again at the end).
    QSqlDatabase open(const QString &connectionName);
    // Opens DB_Zq and DBi_Zq on this database.
    void openAsMain();
    // Closes every connection this object opened (needed before copying or removing the file).
    void closeAll();

private:
    TestDatabase() = default;
    static std::unique_ptr<TestDatabase> createCopy(Backend backend, const QString &key,
                                                    const std::function<void(const QSqlDatabase &)> &fill,
                                                    QString *whyNot);

    ConnectionSettings m_settings;
    QString m_file; // the database file on this machine
    QStringList m_connections;
    bool m_main = false;
};

// The base of a test that runs on each back end: INSTANTIATE with PELLAR_ON_BOTH_BACKENDS(Suite).
// SetUp gives a fresh database opened as DB_Zq and DBi_Zq; a missing Firebird server skips the
// test, or fails it under PELLAR_REQUIRE_FIREBIRD=1.
class BothBackendsTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder with schema/ and seed/ to install; empty gives an empty database.
    virtual QString dataDir() const { return QString(); }

    Backend backend() const { return GetParam(); }
    QSqlDatabase db() const;
    TestDatabase &database() { return *m_database; }

    std::unique_ptr<TestDatabase> m_database;
};

std::string backendName(const ::testing::TestParamInfo<Backend> &info);

// A fresh database for a test; when the back end is missing it skips the test (or fails it under
// PELLAR_REQUIRE_FIREBIRD=1) and returns nullptr, and the caller returns.
std::unique_ptr<TestDatabase> createOrSkip(Backend backend, const QString &dataDir);

} // namespace pellar::test

#define PELLAR_ON_BOTH_BACKENDS(Suite)                                                                       \
    INSTANTIATE_TEST_SUITE_P(Backends, Suite,                                                                \
                             ::testing::Values(::pellar::Backend::Sqlite, ::pellar::Backend::Firebird),     \
                             ::pellar::test::backendName)
