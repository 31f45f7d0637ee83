#pragma once

// Esc in a report form: it cancels what is being typed and never closes the form.

class QDialog;

namespace pellar {

/// Esc in the form cancels the open edit: a grid drops its open cell or a new row nothing was typed
/// into (the grid's own Esc), a field bound to a record shows the record's value again (a date or
/// an amount typed and refused too), an open list closes choosing nothing. It never closes or saves
/// the form: closing stays with "Zamknij" and "Zamknij bez zapisywania zmian". Every report form,
/// grid or fixed-field, installs it.
void InstallEscapeCancels(QDialog *form);

} // namespace pellar
