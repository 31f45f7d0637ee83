// Whose a wizard's draft is, on a local database: a run is gone only when this computer can tell
// (another boot, no such process, the number taken by a process started later); another computer's
// run, or a note this program cannot read, is never taken for gone.

#include "shell/WizardDrafts.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QStringList>
#include <QSysInfo>
#include <QUuid>

#include <gtest/gtest.h>

using namespace pellar;

namespace {

TEST(WizardDrafts, TheStateOfALocalRunByItsNote)
{
    const QSqlDatabase local; // no driver: the local back end
    const QString own = processRunMark(QCoreApplication::applicationPid());
    if (own.isEmpty())
        GTEST_SKIP() << "no process list to read";
    const QStringList parts = own.split(u';');
    ASSERT_EQ(parts.size(), 5);
    const auto with = [&](int index, const QString &value) {
        QStringList changed = parts;
        changed[index] = value;
        return changed.join(u';');
    };
    struct Case
    {
        const char *name;
        QString mark;
        RunState state;
    };
    const Case cases[] = {
        {"this process", own, RunState::Alive},
        {"the number taken by a later process", with(4, parts.at(4) + QStringLiteral("1")), RunState::Gone},
        {"no such process", with(3, QStringLiteral("2147483646")), RunState::Gone},
        {"an earlier boot", with(2, QUuid::createUuid().toString(QUuid::WithoutBraces)), RunState::Gone},
        {"another computer", with(1, QSysInfo::machineHostName() + QStringLiteral("-other")), RunState::Unknown},
        {"a server attachment", QStringLiteral("F;12;SYSDBA"), RunState::Unknown},
        {"unreadable", QStringLiteral("L;;"), RunState::Unknown},
        {"empty", QString(), RunState::Unknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runStateOf(local, c.mark), c.state) << c.mark.toStdString();
    }
}

} // namespace
