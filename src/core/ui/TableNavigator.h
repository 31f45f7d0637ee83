#pragma once

// The navigator buttons under a report grid.

#include <functional>

class QWidget;

namespace pellar {
class MemTable;
}

namespace pellar {

/// What a table navigator does besides the table's own operations.
struct TableNavigatorHooks
{
    std::function<void()> post;    ///< "Zapisz" (default: the table's post)
    std::function<void()> refresh; ///< "Odśwież"
    std::function<void()> after;   ///< after every button (the grid takes the focus, for instance)
    std::function<bool()> rows;    ///< whether rows may be inserted and deleted now (default: yes)
    std::function<void(MemTable &)> remove; ///< deletes the current row (default: DeleteTableRow)
    std::function<void(MemTable &)> insert; ///< "Wstaw wiersz" (default: the table's insert)
    std::function<bool()> before;  ///< before every button but "Anuluj" (the form's open edit taken); false stops it
};
/// The navigator of a grid: insert, delete, edit, post, cancel and refresh ("NavInsert" ...
/// "NavRefresh") on the table the function gives when clicked (nothing when it gives none).
QWidget *CreateTableNavigator(QWidget *parent, std::function<MemTable *()> table,
                              const TableNavigatorHooks &hooks = {});

} // namespace pellar
