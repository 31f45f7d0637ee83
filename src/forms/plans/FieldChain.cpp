/*
 * Builds the key chains of the fixed-field forms as flat lists of FieldStep, and finds the step
 * for a key pressed in a field. Each builder returns a new list, and lookup is a linear scan.
 */
#include "forms/plans/FieldChain.h"

#include "forms/plans/TaxForms.h"

#include <Qt>

namespace pellar {

const FieldStep *FindFieldStep(const FieldChain &chain, const QString &from, int key, bool ctrl)
{
    // The keypad Enter is folded into Return, so a chain lists only Qt::Key_Return.
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    for (const FieldStep &s : chain) {
        // The first matching step wins, so a later duplicate of from, key and ctrl is never
        // reached.
        if (s.from == from && s.key == key && s.ctrl == ctrl)
            return &s;
    }
    return nullptr;
}

FieldChain LiabilitiesChain(bool publicDebt)
{
    // These are stored codes: Rb-Z guarantees run from F2 to F12U, public debt from F1 to F7U.
    // Leaving the last guarantee goes to page 2 with an empty target, which is that page's first
    // control.
    const QString lastGuarantee = publicDebt ? QStringLiteral("F7U") : QStringLiteral("F12U");
    const QString firstGuarantee = publicDebt ? QStringLiteral("F1") : QStringLiteral("F2");
    FieldChain chain{{QStringLiteral("E41ZF"), Qt::Key_Return, false, 1, firstGuarantee},
                     {lastGuarantee, Qt::Key_Return, false, 2, {}}};
    if (!publicDebt) {
        chain.append({QStringLiteral("E41ZF"), Qt::Key_Down, false, 1, firstGuarantee});
        chain.append({lastGuarantee, Qt::Key_Down, false, 2, {}});
    }
    return chain;
}

FieldChain LostIncomeChain(bool from2003)
{
    FieldChain chain;
    const QList<LostIncomeSheet> sheets = LostIncomeSheets(from2003);
    for (int i = 0; i + 1 < sheets.size(); ++i) {
        // Only neighbouring sheets are linked, and the last sheet gets no step. A sheet without
        // lines breaks the link on both of its sides.
        if (sheets.at(i).lines.isEmpty() || sheets.at(i + 1).lines.isEmpty())
            continue;
        chain.append({sheets.at(i).lines.last().field, Qt::Key_Return, false, i + 1,
                      sheets.at(i + 1).lines.first().field});
    }
    return chain;
}

FieldChain TaxIncomeChain(bool from2003)
{
    FieldChain chain;
    const struct
    {
        int key;
        bool ctrl;
        TaxMove move;
    } keys[] = {{Qt::Key_Up, false, TaxMove::Up},
                {Qt::Key_Down, false, TaxMove::Down},
                {Qt::Key_Right, true, TaxMove::Next},
                {Qt::Key_Left, true, TaxMove::Previous}};
    for (const TaxIncomeRow &row : TaxIncomeRows(from2003)) {
        for (const QString &field : row.fields) {
            if (field.isEmpty())
                continue;
            // Every non-empty field gets four steps that stay on the page (-1). An empty target
            // from TaxIncomeStep uses up the key and keeps the focus.
            for (const auto &k : keys)
                chain.append({field, k.key, k.ctrl, -1, TaxIncomeStep(field, k.move, from2003)});
        }
    }
    return chain;
}

} // namespace pellar
