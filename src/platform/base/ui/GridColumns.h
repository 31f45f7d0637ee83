#pragma once

class QTableView;

namespace pellar {

/// Widens every column of the grid that is narrower than its heading, so that no heading is
/// cut; wider columns keep their width. Call after the model and the widths are set.
void FitColumnsToHeadings(QTableView *grid);

} // namespace pellar
