#pragma once

// The key chains of the fixed-field forms, kept as data: which key in which field goes to which
// field, and on which page. One handler (TFrmDebtInpZq) runs the chain its form declares; keys a
// chain does not name go on to Enter-to-next-field and the field matrix.

#include <QList>
#include <QString>

namespace pellar {

struct FieldStep
{
    QString from;    ///< the field the key is pressed in (its field name, without "Ed_")
    int key = 0;     ///< Qt::Key_Return (stands for both Enter keys), Qt::Key_Down, ...
    bool ctrl = false;
    int page = -1;   ///< the page shown; -1 stays on the page
    /// The field that takes the focus; empty: the page's own first control (a list's grid), or,
    /// with no page either, nothing: the key is used up and the field keeps the focus.
    QString to;
};
using FieldChain = QList<FieldStep>;

/// The step of the chain for a key in a field; nullptr when the chain does not name it.
const FieldStep *FindFieldStep(const FieldChain &chain, const QString &from, int key, bool ctrl);

/// Rb-Z: Enter and Down from the last title field to the guarantees, from the last guarantee to
/// the securities. The public-debt form goes on with Enter only.
FieldChain LiabilitiesChain(bool publicDebt);
/// The lost-income application: Enter in a sheet's last field opens the next sheet.
FieldChain LostIncomeChain(bool from2003);
/// The tax-income report: Up and Down by column, Ctrl+Left and Ctrl+Right by tab order; a key that
/// leads nowhere keeps the field.
FieldChain TaxIncomeChain(bool from2003);

} // namespace pellar
