#pragma once

// The data side of moving between the fixed fields of a report form with the arrow keys, of the
// formula parser's message, and of the control numbers kept in edits of the Rb-30 to Rb-33 forms.

#include "platform/data/MemTable.h"

#include <QList>
#include <QString>

namespace pellar {

inline const QString kFirstFieldNotice = QStringLiteral("To jest pierwsze pole sprawozdania.");
inline const QString kLastFieldNotice = QStringLiteral("To już ostatnie pole sprawozdania.");

/// The field matrix of a form: row 0 element p the signed step of page p; row p element 0 the
/// highest tab order on page p, element t + 1 the index of the field with tab order t (< 0: none).
using ArrCtrls = QList<QList<int>>;

enum class NavKey
{
    Up,
    Down,
    Left,
    Right,
    Enter,
    Other,
};

/// Where a key takes the focus from tab order t on page p.
struct NavigationStep
{
    bool consumed = false; ///< the key is used up (the five navigation keys always are)
    int target = -1;       ///< index of the control to focus, -1 for none
    QString notice;        ///< first/last-field notice to show, or empty
};
NavigationStep NavigateFieldMatrixStep(const ArrCtrls &matrix, int page, int tabOrder, NavKey key,
                                       bool ctrlOnly);

/// The message of the formula parser: text by code, the formula, and the error position.
QString ParseErrorText(int code, const QString &formula, quint16 position);

/// Unless the table is read-only, when the text is a whole number other than -1: PAR of the row
/// whose KOD is the code becomes the text. True when it was stored.
bool StoreControlNumber(MemTable &table, const QString &editText, const QString &code);

} // namespace pellar
