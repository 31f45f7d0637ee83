/*
 * Each visible column narrower than its header's size hint is widened to it; columns are never
 * narrowed, and hidden ones are skipped.
 */
#include "platform/base/ui/GridColumns.h"

#include <QHeaderView>
#include <QTableView>

namespace pellar {

void FitColumnsToHeadings(QTableView *grid)
{
    // Without a model there are no columns to fit.
    if (!grid || !grid->model())
        return;
    QHeaderView *header = grid->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        const int wanted = header->sectionSizeHint(column);
        if (grid->columnWidth(column) < wanted)
            grid->setColumnWidth(column, wanted);
    }
}

} // namespace pellar
