#include "common/ui/FieldExit.h"

#include "common/ui/DateEdit.h"

#include <QApplication>
#include <QWidget>

namespace pellar {

bool FieldLeftToGoOn(const QWidget *field)
{
    // A window going away (Esc, the close box, "Anuluj" by its mnemonic) is marked hidden before
    // its field loses the focus, though it still counts as visible then; a click on "Anuluj" has
    // moved the focus to it before.
    const QWidget *window = field ? field->window() : nullptr;
    if (!window || window->isHidden() || !window->isVisible())
        return false;
    return !IsCancelButton(QApplication::focusWidget());
}

} // namespace pellar
