#pragma once

// Names shown to the operator in the order of the Polish alphabet (Ł after L, Ś after S, Ż after
// Ź after Z), not in the order of their character codes, which puts MAZOWIECKIE before MAŁOPOLSKIE.

#include <QList>
#include <QString>

#include <algorithm>

namespace pellar {

/// Less than 0, 0 or more than 0 as a comes before, with or after b in Polish order (case and
/// accents decide only between names otherwise equal).
int comparePolish(const QString &a, const QString &b);

/// Sorts items by the name key() gives, in Polish order; items of equal names keep their order.
template <typename T, typename Key> void sortByPolishName(QList<T> &items, Key key)
{
    std::stable_sort(items.begin(), items.end(),
                     [&key](const T &a, const T &b) { return comparePolish(key(a), key(b)) < 0; });
}

inline void sortPolish(QStringList &names)
{
    sortByPolishName(names, [](const QString &name) -> const QString & { return name; });
}

} // namespace pellar
