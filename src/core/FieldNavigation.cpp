/*
 * Turns an arrow key into the control to focus on a form page, reading the field matrix only
 * through a bounds-checked lookup. It also builds the formula parser's error message and writes a
 * typed control number into PAR of a coded row.
 */
#include "core/FieldNavigation.h"

#include <cstdlib>

namespace pellar {

namespace {
// An out-of-range row or column gives -1, which the caller reads as no field.
int at(const ArrCtrls &m, int row, int column)
{
    if (row < 0 || row >= m.size() || column < 0 || column >= m.at(row).size())
        return -1;
    return m.at(row).at(column);
}
} // namespace

NavigationStep NavigateFieldMatrixStep(const ArrCtrls &m, int p, int t, NavKey key, bool ctrlOnly)
{
    NavigationStep step;
    if (key == NavKey::Other)
        return step;
    step.consumed = true;
    // Page 0 or below, Enter and an empty matrix are consumed with no target and no notice.
    if (p <= 0 || key == NavKey::Enter || m.isEmpty())
        return step;
    const int lastPage = int(m.at(0).size()) - 1;
    const int c = at(m, 0, p);
    // A positive step c is the horizontal stride with a vertical stride of 1; otherwise |c| is the
    // vertical stride and the horizontal stride is 1. Example: c = -3 makes Up and Down move 3 tab
    // orders, and Left and Right move 1.
    const int v = c > 0 ? 1 : std::abs(c);
    const int h = c > 0 ? c : 1;
    const int b = at(m, p, 0);
    auto moveTo = [&](int n) {
        // Tab order n sits in column n + 1. A move below 0, past the page's highest tab order b,
        // or onto an empty slot leaves target at -1.
        if (n >= 0 && n <= b && at(m, p, n + 1) >= 0)
            step.target = at(m, p, n + 1);
    };
    switch (key) {
    case NavKey::Up:
        if (t > 0)
            moveTo(t - v);
        else if (t == 0 && p == 1)
            step.notice = kFirstFieldNotice;
        break;
    case NavKey::Down:
        if (t < b)
            moveTo(t + v);
        else if (p == lastPage)
            step.notice = kLastFieldNotice;
        break;
    case NavKey::Right:
        // Without ctrlOnly, Left and Right are consumed but move nothing.
        if (!ctrlOnly)
            break;
        if (t <= b - h)
            moveTo(t + h);
        else if (t == b && p == lastPage)
            step.notice = kLastFieldNotice;
        break;
    case NavKey::Left:
        if (!ctrlOnly)
            break;
        if (t >= h)
            moveTo(t - h);
        else if (p == 1 && t == 0)
            step.notice = kFirstFieldNotice;
        break;
    default:
        break;
    }
    return step;
}

QString ParseErrorText(int code, const QString &formula, quint16 position)
{
    QString text;
    switch (code) {
    case 1:
        text = QStringLiteral("Przepełnienie stosu.");
        break;
    case 2:
        text = QStringLiteral("Błędna wartość.");
        break;
    case 3:
        text = QStringLiteral("Błędne wyrażenie.");
        break;
    case 4:
        text = QStringLiteral("Brak operatora.");
        break;
    case 5:
        text = QStringLiteral("Brak nawiasu otwierającego.");
        break;
    case 6:
        text = QStringLiteral("Brak operatora lub nawiasu zamykającego.");
        break;
    default:
        break;
    }
    // An unknown code gives an empty first part; the parts are joined by "\r".
    return text + QStringLiteral("\r") + formula + QStringLiteral("\r") +
           QStringLiteral(" Pozycja w formule: ") + QString::number(position);
}

bool StoreControlNumber(MemTable &table, const QString &editText, const QString &code)
{
    if (table.isReadOnly() || !table.isActive())
        return false;
    bool ok = false;
    const QString text = editText.trimmed();
    const qint64 number = text.toLongLong(&ok);
    // Non-numeric text and -1 are both refused, and the table is left untouched.
    if (!ok || number == -1)
        return false;
    if (!table.locate(QStringLiteral("KOD"), code))
        return false;
    table.edit();
    table.fieldByName(QStringLiteral("PAR")).setValue(text);
    table.post();
    return true;
}

} // namespace pellar
