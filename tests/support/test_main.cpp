// Test entry point: an application object for Qt, and a scripted dialog service so that
// no test can ever block on a real message box.
#include "platform/base/Dialogs.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellar"));
    pellar::setDialogService(std::make_unique<pellar::ScriptedDialogService>());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
