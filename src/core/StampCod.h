#pragma once

// The control stamp of a closed report version (column STAMP, at most 20 characters): printed on
// every printout and carried in the exchange archives, where the archive check decodes it.
//
// Layout: 1-5 key (digits from the control sum and three random digits), 6 year letter,
// 7 period character, 8 kind hex digit, 9 version letter, 10.. unit number + key, in digits.
// A quarter is carried as a digit, a month as a lower-case letter "a".."l". The year and version
// letters carry their value modulo 52; what lies beyond (years 52..99, versions from 52 on) is
// added to the unit number in whole millions.

#include "platform/data/Money.h"

#include <QString>

namespace pellar {

// D 1, W 2, F 3, Z 4, P 5, U 6, N 7, RB30 8, RB31 9, RB32 10, RB33 11, PRBN 12, PRBZ 13,
// RB50 14, RBZZ 15; any other kind 0.
int ReportKindToNumber(const QString &kind);
// The inverse; empty outside 1..15.
QString ReportKindFromNumber(int number);

// Throws std::invalid_argument when the year is no number or lies beyond 0..99, the period code
// is unknown, the version or unit is negative, the unit reaches 900000, or the version is too
// large for the stamp's 20 characters.
QString MakeStamp(const QString &year, const QString &period, const QString &kind, Money controlSum,
                  int version, int unit);

// False after showing "Błąd - nieprawidłowy kod " + stamp when the stamp is malformed; the
// outputs are then untouched.
bool DecodeStamp(const QString &stamp, QString &year, QString &period, QString &kind, int &version,
                 int &unit);

} // namespace pellar
