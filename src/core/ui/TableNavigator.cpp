/*
 * Builds a strip of six tool buttons, named DBNavigator1, that act on whichever table the callback
 * returns at the moment of a click. Each click runs the before hook (not for cancel), then finds
 * the visible grid in the window whose model shows that table and settles its open cell. It then
 * runs the button's action and finally the after hook, or gives the keys back to the grid. Hooks
 * replace the default insert, delete and post; the rows hook gates only insert and delete.
 */
#include "core/ui/TableNavigator.h"

#include "core/ui/InpGrid.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace pellar {

QWidget *CreateTableNavigator(QWidget *parent, std::function<MemTable *()> table, const TableNavigatorHooks &hooks)
{
    auto *navigator = new QWidget(parent);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto *layout = new QHBoxLayout(navigator);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    struct Button
    {
        const char *name;
        QString text, hint;
        std::function<void(MemTable &)> action;
        // True only for insert and delete, the two buttons that consult the rows hook.
        bool changesRows = false;
    };
    const QList<Button> buttons{
        {"NavInsert", QStringLiteral("+"), QStringLiteral("Wstaw wiersz"),
         [insert = hooks.insert](MemTable &t) {
             if (insert)
                 insert(t);
             else
                 t.insert();
         },
         true},
        {"NavDelete", QStringLiteral("−"), QStringLiteral("Usuń wiersz"),
         [remove = hooks.remove](MemTable &t) {
             if (remove)
                 remove(t);
             else
                 DeleteTableRow(t);
         },
         true},
        {"NavEdit", QStringLiteral("▲"), QStringLiteral("Edytuj"),
         [](MemTable &t) {
             // An empty table has no row to edit: editing it would append one, which is Insert's.
             if (!t.isEditing() && !t.isEmpty())
                 t.edit();
         }},
        {"NavPost", QStringLiteral("✓"), QStringLiteral("Zapisz"),
         [post = hooks.post](MemTable &t) {
             if (post)
                 post();
             else
                 t.post();
         }},
        {"NavCancel", QStringLiteral("✗"), QStringLiteral("Anuluj"), [](MemTable &t) { t.cancel(); }},
        {"NavRefresh", QStringLiteral("↻"), QStringLiteral("Odśwież"),
         [refresh = hooks.refresh](MemTable &) {
             if (refresh)
                 refresh();
         }},
    };
    for (const Button &b : buttons) {
        auto *button = new QToolButton(navigator);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(b.text);
        button->setToolTip(b.hint);
        // The cancel button is matched by its name: it skips the before hook and drops the open
        // cell instead of taking it.
        const bool discards = QLatin1String(b.name) == QLatin1String("NavCancel");
        // Insert and post leave the row being entered: it goes through its grid's posting path.
        const bool posts = QLatin1String(b.name) == QLatin1String("NavInsert") ||
                           QLatin1String(b.name) == QLatin1String("NavPost");
        QObject::connect(button, &QToolButton::clicked, navigator,
                         [navigator, table, discards, posts, action = b.action, after = hooks.after,
                          before = hooks.before, rows = b.changesRows ? hooks.rows : nullptr] {
            if (!discards && before && !before())
                return;
            // The table is fetched on each click, so a form may change which table the navigator
            // drives.
            MemTable *t = table ? table() : nullptr;
            // The grid showing the table: its open cell is taken first (dropped by "Anuluj"), and
            // the keys go back to it afterwards.
            TInpGrid *grid = nullptr;
            // When several visible grids show the table, the last one found is used.
            for (TInpGrid *g : navigator->window()->findChildren<TInpGrid *>()) {
                auto *m = qobject_cast<MemTableModel *>(g->model());
                if (t && m && m->table() == t && g->isVisible())
                    grid = g;
            }
            // A list open over a cell closes choosing nothing: the button was pressed outside it.
            if (grid)
                grid->closeDropDowns();
            // Cancel drops the editor; insert and post take the row through postRow; the others
            // take only the open cell. A false result ends the click before the action and the
            // after hook run.
            if (grid && discards) {
                grid->dropEditor();
            } else if (grid && !(posts ? grid->postRow() : grid->takeEditor())) {
                return;
            }
            // On an inactive table, or when rows() says no, the action is skipped, but the after
            // hook or the refocus still runs.
            if (t && t->isActive() && (!rows || rows())) {
                try {
                    // OperationAborted ends the action silently, while a MemTableError is shown
                    // with its message.
                    action(*t);
                } catch (const OperationAborted &) {
                } catch (const MemTableError &e) {
                    showError(e.message(), QStringLiteral("grid.navigator"));
                }
            }
            // An after hook replaces giving the keys back to the grid.
            if (after)
                after();
            else if (grid)
                grid->setFocus(Qt::OtherFocusReason);
        });
        layout->addWidget(button);
    }
    return navigator;
}

} // namespace pellar
