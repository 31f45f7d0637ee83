#include "platform/base/ui/FileDialogs.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace pellar;

// The column of modification dates holds a Polish date and time whole ("28.12.2028 20:58").
TEST(FileDialogs, DatesShowWhole)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    {
        QFileDialog dialog(nullptr, QStringLiteral("Skompresowany plik z danymi"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        ASSERT_NE(tree, nullptr);
        // As narrow as the dialog's own sizing for an American date, or a state it saved, may leave it.
        tree->header()->resizeSection(3, 100);
        ShowFileDatesWhole(dialog);
        const QString date = QLocale().toString(QDateTime(QDate(2028, 12, 28), QTime(20, 58)), QLocale::ShortFormat);
        EXPECT_EQ(date, QStringLiteral("28.12.2028 20:58"));
        const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
        EXPECT_GE(tree->header()->sectionSize(3), QFontMetrics(tree->font()).horizontalAdvance(date) + 2 * margin);
    }
    QLocale::setDefault(before);
}
