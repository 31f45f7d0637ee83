// Test entry point: an application object for Qt, a scripted dialog service so that no test can
// ever block on a real message box, and Qt's model tester (which only warns) failing the test that
// runs when it finds a model's signals at odds with its rows.
#include "platform/base/Dialogs.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {
QtMessageHandler previousHandler = nullptr;

void failOnModelTesterFailure(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (qstrcmp(context.category, "qt.modeltest") == 0 && message.contains(QLatin1String("FAIL!")))
        ADD_FAILURE() << "model tester: " << message.toStdString();
    if (previousHandler)
        previousHandler(type, context, message);
}
} // namespace

int main(int argc, char **argv)
{
    previousHandler = qInstallMessageHandler(failOnModelTesterFailure);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pellar"));
    pellar::setDialogService(std::make_unique<pellar::ScriptedDialogService>());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
