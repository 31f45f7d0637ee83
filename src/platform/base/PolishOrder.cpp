#include "platform/base/PolishOrder.h"

#include <QCollator>

namespace pellar {

int comparePolish(const QString &a, const QString &b)
{
    // A collator per thread: building one for every comparison would dominate a sort.
    thread_local const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Polish, QLocale::Poland));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const int order = collator.compare(a, b);
    return order != 0 ? order : a.compare(b);
}

} // namespace pellar
