/*
 * Checks one grid's headings: each shown column must be at least as wide as its header section's
 * size hint, the width its heading text needs, or the failure names the grid and the heading.
 */
#pragma once

// Every grid of the program shows its column headings whole.

#include <QHeaderView>
#include <QTableView>
#include <gtest/gtest.h>

namespace pellar::test {

inline void ExpectHeadingsWhole(const QTableView *grid)
{
    ASSERT_TRUE(grid && grid->model());
    const QHeaderView *header = grid->horizontalHeader();
    for (int column = 0; column < header->count(); ++column) {
        // Hidden columns are skipped, since none of their heading is shown.
        if (header->isSectionHidden(column))
            continue;
        EXPECT_GE(grid->columnWidth(column), header->sectionSizeHint(column))
            << grid->objectName().toStdString() << ": "
            << grid->model()->headerData(column, Qt::Horizontal).toString().toStdString();
    }
}

} // namespace pellar::test
