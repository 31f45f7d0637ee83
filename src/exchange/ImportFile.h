#pragma once

// What a received file holds, decided from its name alone: kind, period, sender and whether the
// database knows them. The name is outside input: every code taken from it must be digits (the
// province character may be a letter) and reaches SQL only as a bound value.

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace pellar {

struct TWczytywanyPlik
{
    QString FileName;
    bool IsArchive = false;
    bool SenderFound = false;
    int Kind = 0; ///< 0 none, 1 control data, 2 list of units, 3 reports, 4 public debt, 5 balance sheets
    QString Year;
    QString Period;
    QString Description;
    int WomId = 0;
    bool ShortName = false;
    bool IsRb50 = false;
    bool IsUnion = false;
    bool IsReportList = false;
    QString Regon;
    QString SenderCode;
    QString WK, PK, GK, GT, ZWK;
    bool HasUnitMarker = false;
    int UnitId = 0;
    QString Regon2;
    bool PeriodInitialised = false;

    /// Every flag false, every text empty and every number 0; the name stays.
    void clear();
};

/// Classifies the name in plik.FileName (upper-cased first), looks the sender, the unit and the
/// period up in the main database and writes the description. True when the file is accepted.
bool RecognizeImportFile(TWczytywanyPlik &plik, const QSqlDatabase &main);

/// The description of a name refused at recognition (control characters escaped); empty for
/// no name.
QString RefusedNameDescription(const QString &fileName);

/// The year a one-digit year of a name stands for: the latest period of OKRESD of that period
/// code whose year ends in the digit, else the latest year of OKRESD ending in it, else "0" and the
/// digit (the name's own reading: "4" is 2004).
QString YearFromDigit(const QSqlDatabase &main, QChar digit, const QString &period);

/// Whether the local-government unit with that REGON (or "G?" + territorial codes) is served in
/// the period.
bool FindLocalUnitInPeriod(const QSqlDatabase &main, const QString &year, const QString &period,
                           const QString &code, int *idWom = nullptr);
/// The name of the local-government unit with that REGON (or "G?" + territorial codes), followed
/// by its type text; empty when unknown.
QString LocalUnitDisplayName(const QSqlDatabase &main, const QString &code);

/// " - gmina", " - powiat"... for the type letter of a local-government unit.
QString LocalUnitTypeText(const QString &typWom);

} // namespace pellar
