#pragma once

#include <QString>

namespace pellar {

// The longest file name, in bytes of UTF-8, that the usual file systems take.
inline constexpr int kMaxFileNameBytes = 255;

// A file name made of a text (a report's title, a unit's name) and a suffix (".pdf"): every
// character a file name cannot hold on this or another office's system (/ \ : * ? " < > | and
// control characters) becomes "_", and the text is cut at a whole character so that the name
// takes at most maxBytes bytes of UTF-8. Empty when nothing of the text is left.
QString FileNameFromText(const QString &text, const QString &suffix, int maxBytes = kMaxFileNameBytes);

} // namespace pellar
