#include "platform/base/ui/FileDialogs.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace pellar {

void ShowFileDatesWhole(QFileDialog &dialog)
{
    auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!tree || tree->header()->count() < 4)
        return;
    constexpr int kDateColumn = 3;
    // Wide digits in every place; the file list writes its dates in the system's short format.
    const QDateTime sample(QDate(2028, 12, 28), QTime(20, 58));
    const QFontMetrics metrics(tree->font());
    int text = 0;
    for (const QLocale &locale : {QLocale(), QLocale::system()})
        text = std::max(text, metrics.horizontalAdvance(locale.toString(sample, QLocale::ShortFormat)));
    // The item's text margins on either side, as the view draws them, and a little air.
    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    QHeaderView *header = tree->header();
    const int wanted = std::max(text + 2 * margin + 6, header->sectionSizeHint(kDateColumn));
    if (header->sectionSize(kDateColumn) < wanted)
        header->resizeSection(kDateColumn, wanted);
}

} // namespace pellar
