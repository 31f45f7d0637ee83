#pragma once

// A field's own check when the operator leaves it (its editingFinished: Enter, or the focus going
// elsewhere). Leaving it to cancel is no leaving: "Anuluj" (a button marked by MarkCancelButton),
// Esc and the close box take the window away whatever the field holds, so the check is not run
// then, and a refusal said once is never said again on the way out.

#include <QObject>

#include <functional>
#include <utility>

class QWidget;

namespace pellar {

/// False while the field's window goes away or when the focus has gone to a button that only
/// cancels: then what the field holds is not judged.
bool FieldLeftToGoOn(const QWidget *field);

/// Runs `check` on the field's editingFinished unless the field was left to cancel.
template <class Field> void OnFieldExit(Field *field, QObject *context, std::function<void()> check)
{
    QObject::connect(field, &Field::editingFinished, context, [field, check = std::move(check)] {
        if (FieldLeftToGoOn(field))
            check();
    });
}

} // namespace pellar
