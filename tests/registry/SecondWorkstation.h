#pragma once

// One table of every write beside the report figures met by a second workstation. Each row is a
// scene: the other workstation (its own connection, or the program's code run on it) changes a
// row while this workstation's window still shows what it read; then this window writes, and the
// row checks what each was told and what is stored: the first change kept and the second told,
// or both kept. Rows live in the files of their windows (tst_SecondWorkstation*.cpp) and add
// themselves with SECOND_WORKSTATION_ROW; every row runs on both back ends.

#include "RegistryFixture.h"
#include "platform/data/Transaction.h"
#include "support/OtherWorkstation.h"

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace pellar::test {

class SecondWorkstationTest;

struct SecondWorkstationRow
{
    std::string name; // a test name: letters, digits and '_'
    std::function<void(SecondWorkstationTest &)> run;
};

std::vector<SecondWorkstationRow> &secondWorkstationRows();

struct AddSecondWorkstationRow
{
    AddSecondWorkstationRow(std::string name, std::function<void(SecondWorkstationTest &)> run)
    {
        secondWorkstationRows().push_back({std::move(name), std::move(run)});
    }
};

#define PELLAR_SW_CAT2(a, b) a##b
#define PELLAR_SW_CAT(a, b) PELLAR_SW_CAT2(a, b)
/// SECOND_WORKSTATION_ROW(Name) { ... t is the SecondWorkstationTest ... }
#define SECOND_WORKSTATION_ROW(name)                                                                  \
    static void PELLAR_SW_CAT(secondWorkstationRow_, name)(::pellar::test::SecondWorkstationTest & t); \
    static const ::pellar::test::AddSecondWorkstationRow PELLAR_SW_CAT(secondWorkstationAdd_, name)(  \
        #name, &PELLAR_SW_CAT(secondWorkstationRow_, name));                                           \
    static void PELLAR_SW_CAT(secondWorkstationRow_, name)(::pellar::test::SecondWorkstationTest & t)

/// The other workstation's write at one instant with this one's next: on the server it runs just
/// after this workstation's next transaction begins (so that transaction's reads cannot see it);
/// a local file takes one writer at a time, so there it runs at once, just before.
class AtOneInstant
{
public:
    AtOneInstant(Backend backend, std::function<void()> otherWrite)
    {
        if (backend != Backend::Firebird) {
            otherWrite();
            return;
        }
        auto pending = std::make_shared<std::function<void()>>(std::move(otherWrite));
        Transaction::setAfterBegin([pending] {
            if (const std::function<void()> run = std::exchange(*pending, {}))
                run();
        });
    }
    ~AtOneInstant() { done(); }
    AtOneInstant(const AtOneInstant &) = delete;
    AtOneInstant &operator=(const AtOneInstant &) = delete;
    /// This workstation's write is over: later transactions begin untouched.
    void done() { Transaction::setAfterBegin({}); }
};

class SecondWorkstationTest : public RegistryFixtureBase,
                              public ::testing::WithParamInterface<std::tuple<Backend, std::string>>
{
public:
    Backend backend() const override { return std::get<0>(GetParam()); }

    /// The other workstation's connection to the same database (opened on first use).
    QSqlDatabase other()
    {
        if (!m_other)
            m_other = std::make_unique<OtherConnection>(QStringLiteral("WORKSTATION_B"));
        return QSqlDatabase::database(m_other->name());
    }
    /// A statement of the other workstation, committed at once.
    void otherExec(const QString &sql, const QList<std::pair<QString, QVariant>> &params = {})
    {
        SqlQuery q(other(), sql);
        for (const auto &[name, value] : params)
            q.setParam(name, value);
        q.exec();
    }
    /// What this workstation was told, in order.
    QStringList said() { return m_dialogs->texts(); }
    ScriptedDialogService &dialogs() { return *m_dialogs; }
    bool ready() const { return m_ready; }
    using RegistryFixtureBase::addUnit;
    using RegistryFixtureBase::grant;

protected:
    void TearDown() override
    {
        m_other.reset();
        RegistryFixtureBase::TearDown();
    }

private:
    std::unique_ptr<OtherConnection> m_other;
};

} // namespace pellar::test
