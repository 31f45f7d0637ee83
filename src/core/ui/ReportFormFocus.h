#pragma once

// Where the keys of a report form may be: only in what takes typing.

class QDialog;

namespace pellar {

/// Nothing in the form that takes no typing takes the keys: its scroll areas, their bars and its
/// labels never hold the focus, so a click on one leaves the keys, and the cell or field being
/// typed in, where they were. Every report form, grid or fixed-field, installs it.
void InstallKeysStayInFields(QDialog *form);

} // namespace pellar
