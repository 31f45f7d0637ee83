// A program that opens "Dodaj jednostkę" and a new group's wizard (its identifier typed anew) on
// the installation a test has prepared, says the identifiers of its two drafts on its output and
// waits with both wizards open until the test kills it: what a program killed (or a computer
// switched off) mid-wizard leaves.
// Usage: wizard_draft_child FOLDER SERVER_DATABASE|""

#include "ChildProgram.h"
#include "registry/GroupWizard.h"
#include "registry/UnitWizard.h"
#include "registry/dmZarzGrpZq.h"
#include "registry/dmZarzadzZq.h"

#include <QCoreApplication>

#include <cstdio>

using namespace pellar;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const test::ChildProgram program(app.arguments(), 3);
    if (program.exitCode() != 0)
        return program.exitCode();
    if (!AcquireRegisterModule() || !AcquireGroupModule())
        return 4;
    UnitWizard unit(*RegisterModule(), UnitWizard::AddUnit);
    GroupWizard group(*GroupModule(), GroupWizard::NewGroup);
    if (!unit.Prepare() || !group.Prepare())
        return 5;
    // The group's identifier typed anew: its draft moves to the new key.
    if (!group.ChangeIdentifier(QString::number(group.row().value(QStringLiteral("ID_Zq")).toInt() + 1)))
        return 6;
    std::printf("%d %d\n", unit.row().value(QStringLiteral("ID_Zq")).toInt(),
                group.row().value(QStringLiteral("ID_Zq")).toInt());
    std::fflush(stdout);
    // The wizards stay open until the program is killed.
    std::getchar();
    return 0;
}
