#pragma once

// Names of the exchange archives and of the tables inside them. The names are a file format
// shared with the import and with the receiving offices: every character position counts.

#include <QList>
#include <QString>
#include <QStringList>

namespace pellar {

/// What a dispatch carries; the number is the code the wizard hands over.
enum class ArchiveKind : quint8
{
    Basic = 0,   ///< "R": D, W, F, Z, P, U, N, RB30..RB33
    Rb50 = 1,    ///< "M": RB50, RBZZ
    DebtZip = 2, ///< "PRB__": PRBN, PRBZ as an archive
    DebtDbf = 3, ///< PRBN, PRBZ as the dBASE files themselves
    Balance = 4, ///< "B": BILJ, BILL
};

/// Which reports a dispatch takes.
enum class DispatchMode : quint8
{
    Repeat = 0,  ///< the reports of an earlier dispatch, nothing recorded
    All = 1,     ///< every current version marked for transfer
    OneUnit = 2, ///< as All, for one budget unit
    NotSent = 3, ///< as All, only versions without a sending date
};

inline bool isDebtKind(ArchiveKind kind)
{
    return kind == ArchiveKind::DebtZip || kind == ArchiveKind::DebtDbf;
}

/// The current period and local-government unit, as the main window stands.
struct ArchivePlace
{
    QString rok;   ///< two characters, "04"
    QString okres; ///< "1".."4", "A".."L"
    int okres2 = 0;
    int idWom = 0;
    QString typWom; ///< "G", "M", "P", "W", "Z"
    QString wk, pk, gk, gt, pt, zwk;
};

/// Letter + base name: year digit, period, province character, territorial codes, "ZQ", and
/// for a one-unit dispatch the unit's REGON and REGON_2.
QString ArchiveBaseName(const ArchivePlace &place, const QString &unitRegon = {},
                        const QString &unitRegon2 = {});
/// "R", "M" or "B"; empty for the public-debt kinds.
QString ArchiveLetter(ArchiveKind kind);
/// Letter + base name + ".ZIP", upper-cased (kinds 0, 1, 4).
QString ArchiveFileName(ArchiveKind kind, const QString &baseName);

/// The public-debt base name and whether the REGON in it is a real one.
struct DebtBaseName
{
    QString name;
    bool regonPoprawny = true;
};
/// REGON + "_" + period + "_" + year + "ZQ" + the REGON_2 that belongs to that REGON ("00000" for
/// the local-government unit), and in a one-unit dispatch the unit's REGON_2 once more. A REGON
/// that is not nine characters long gives way to "GU" + WK + PK + GK + GT.
DebtBaseName ZnArchiveBaseName(const ArchivePlace &place, const QString &womRegon, bool oneUnit,
                               const QString &unitRegon = {}, const QString &unitRegon2 = {});
/// "PRB*.DBF" for kind 3, otherwise "PRB__" + base name + ".ZIP", upper-cased.
QString ZnArchiveFileName(ArchiveKind kind, const QString &baseName);

/// "Eksp", "ExZZ", "ExZN" or "ExBJ".
QString EventType(ArchiveKind kind);
/// Whether a report kind goes into an archive of the kind.
bool KindBelongsToArchive(ArchiveKind kind, const QString &reportKind);

/// One table of an archive: its name prefix ("D", "PRBZE"; empty for "conf.dbf") and what fills it.
struct ExchangeFile
{
    QString prefix;
    QString content; ///< the layout key: "D", "W", ..., "X", "Q", "J", "I", "Y", "CONF", "PRBN", ...
};

/// The tables of an archive in the order they are written; kind 3 gives the five report files.
QList<ExchangeFile> ArchiveFiles(ArchiveKind kind);
/// The file name of a table: prefix + base name + ".DBF" ("conf.dbf" for the configuration).
QString ExchangeFileName(const ExchangeFile &file, const QString &baseName);

/// The name of a member of a received archive: the stem with one letter put in (the fifth
/// character of a "PRB" stem, else the first) + ".DBF".
QString MemberFileName(const QString &archiveFileName, const QString &letter);

} // namespace pellar
