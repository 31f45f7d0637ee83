// A program that opens III kwartał 2004 with both copies ticked on the installation a test has
// prepared, and kills itself (SIGKILL) just before its n-th commit is sent: what a program killed
// at that moment leaves. tst_PeriodInit starts it and opens the period again afterwards.
// Usage: period_opening_child FOLDER SERVER_DATABASE|"" N

#include "ChildProgram.h"
#include "platform/data/Transaction.h"
#include "registry/NewPeriod.h"

#include <QCoreApplication>

#include <csignal>

using namespace pellar;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const test::ChildProgram program(app.arguments(), 4);
    if (program.exitCode() != 0)
        return program.exitCode();
    const int killAt = app.arguments().at(3).toInt();
    int commits = 0;
    Transaction::setBeforeCommit([&] {
        if (++commits == killAt)
            ::raise(SIGKILL);
    });
    OpenChosenPeriod(PeriodChoice{2004, 2}, false, true, true);
    return 0;
}
