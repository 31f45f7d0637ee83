#pragma once

// Where the keys of a report form may be: only in what takes typing.

class QDialog;

namespace pellar {

/// Nothing in the form that takes no typing takes the keys: scroll areas (their bars too), labels
/// and read-only displays (a read-only edit bound to no field: the error line, a counter, the
/// codes of the current row) never hold the focus, so a click on one leaves the keys, and the
/// cell or field being typed in, where they were. A display made writable takes the focus again.
/// Every report form, grid or fixed-field, installs it.
void InstallKeysStayInFields(QDialog *form);

} // namespace pellar
