#pragma once

// A database with the shipped schema on each back end, the administrator "ADM" (password "a"),
// the operator "JAN" and the mailbox password file in a temporary folder.

#include "platform/data/SqlQuery.h"
#include "shell/MailPasswordStore.h"
#include "shell/UserRights.h"
#include "support/TestDatabase.h"

#include <QTemporaryDir>

namespace pellar::test {

class OperatorsTest : public BothBackendsTest
{
protected:
    QString dataDir() const override { return QStringLiteral(PELLAR_DATA_DIR); }

    /// Where in the temporary folder the mailbox passwords are kept.
    virtual QString mailPasswordPath() const { return QStringLiteral("mailbox-passwords"); }

    void SetUp() override
    {
        BothBackendsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_dir.isValid());
        setMailPasswordFile(m_dir.filePath(mailPasswordPath()));
        TdtmUser::createAdministrator(db(), QStringLiteral("ADM"), QStringLiteral("a"));
        ScopedActiveUser admin(QStringLiteral("ADM"));
        UserRow jan;
        jan.UserID = QStringLiteral("JAN");
        TdtmUser(db()).insertUser(jan);
    }

    void TearDown() override
    {
        setMailPasswordFile(QString());
        UserSession::logOut();
        BothBackendsTest::TearDown();
    }

    QTemporaryDir m_dir;
};

} // namespace pellar::test
