#pragma once

// Windows-1250 is the code page of the exchange files and of the CSV printouts: a text that
// travels there must hold only characters it has.

#include <QString>

namespace pellar {

/// The first character of the text that Windows-1250 lacks (a surrogate pair whole); empty when
/// every character fits.
QString firstCharOutsideWindows1250(const QString &text);

/// The text in Windows-1250, every character it lacks written as "?"; `lacking` (when given)
/// gets the first such character, or stays empty.
QByteArray toWindows1250(const QString &text, QString *lacking = nullptr);

} // namespace pellar
