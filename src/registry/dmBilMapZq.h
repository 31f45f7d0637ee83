#pragma once

// The mapping of the units' balance positions (ZqBILPOZ, kind BILJ) onto the consolidated
// balance positions of the local-government unit (BILPOZ, kind BILS): one BILMAP row per pair.
// The mapping is edited in memory and written in one transaction. The default mapping
// S_BILANSMAP names dictionary identifiers on both sides; it is translated through ID_S_BILPOZ
// of the year's positions before use.

#include "core/BalanceShared.h"
#include "platform/data/MemTable.h"
#include "platform/report/ReportEngine.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QVariant>

#include <utility>

namespace pellar {

inline const QString kMappingTemplate = QStringLiteral("frBilMapZq.frf");
inline const QString kMappingRemoveQuestion =
    QStringLiteral("Czy jesteś pewien, że chcesz usunąć to przypisanie?");
inline const QString kMappingSaveQuestion = QStringLiteral("Czy chcesz zapisać dane?");
/// %1: how many pairs of the default mapping name positions the year does not have.
inline const QString kMappingUnresolved = QStringLiteral(
    "Mapowanie domyślne zawiera przypisania pozycji, których nie ma w bieżącym roku (%1). Pominięto je.");
/// "Przypisz -->" and "Usuń" with one of the lists empty; %1: the year.
inline const QString kMappingNoConsolidated = QStringLiteral(
    "Rok %1 nie ma pozycji bilansu skonsolidowanego, więc nie ma czego przypisać ani usunąć. "
    "Pozycje te określa się w edycji pozycji bilansu skonsolidowanego.");
inline const QString kMappingNoUnitPositions = QStringLiteral(
    "Rok %1 nie ma pozycji bilansu jednostek, więc nie ma czego przypisać ani usunąć. "
    "Pozycje te określa się w edycji pozycji bilansu jednostki.");
inline const QString kMappingNotAssigned = QStringLiteral(
    "Wybrana pozycja bilansu jednostki nie jest przypisana do wybranej pozycji bilansu skonsolidowanego.");
/// "Usuń" of the page "Podgląd" with no pair in the list.
inline const QString kMappingNothingToRemove = QStringLiteral(
    "Lista przypisań jest pusta, więc nie ma czego usunąć. Przypisanie dodaje się przyciskiem "
    "\"Przypisz -->\" na stronie \"Edycja mapowania\".");
/// The reason goes to except.log.
inline const QString kMappingSaveFailed =
    QStringLiteral("Nie udało się zapisać mapowania. Zapisane wcześniej mapowanie pozostało bez zmian.");
/// After the sentence of a change made elsewhere: the pair it met. %1, %2: the positions' names.
inline const QString kMappingPairMet = QStringLiteral("Dotyczy przypisania: \"%1\" -> \"%2\".");

class TdtmBilMapZq : public QObject, public BalanceModulePeriod
{
public:
    explicit TdtmBilMapZq(QObject *parent = nullptr);

    MemTable &memBilMapZq() { return m_unit; }
    MemTable &memBilMapSkons() { return m_consolidated; }
    MemTable &memBilMap() { return m_map; }

    /// Positions valid through the whole period, then the saved mapping when the year has one,
    /// else the default mapping.
    void LoadPositions();
    /// "Dane z bazy": the default mapping; returns how many of its pairs could not be resolved.
    int LoadDefaultMapping();
    /// "Pobierz aktualne": the saved mapping of the year.
    void LoadSavedMapping();
    bool HasSavedMapping();
    /// "Przypisz -->": pairs the two current positions (once).
    void AssignPosition();
    /// "Usuń" on the edit page: the pair of the two current positions, after the question.
    void RemoveAssignment();
    /// "Usuń" on the preview page: the current mapping row, after the question.
    void RemoveCurrentRow();
    /// Writes the change the window made to the mapping as it was read (pairs added, removed or
    /// given another share) in one transaction, keeping what another workstation saved meanwhile;
    /// nothing changed writes nothing. Refused, with nothing written, when a pair removed or
    /// changed here was changed elsewhere or a position of a pair is gone (right "Modyfikacja"
    /// checked).
    bool SaveMapping();
    /// Whether the mapping shown differs from the one stored (none stored: an empty one).
    bool isModified();

    /// Consolidated positions assigned to a unit position, and the reverse (for the grids).
    QSet<int> ConsolidatedOf(int unitPosition);
    QSet<int> UnitsOf(int consolidatedPosition);

    /// The printout over the mapping ("rok1", "data1", "NazwaZq"); false when the template is
    /// missing (said once when the module was made).
    bool PreparePrint();
    ReportEngine &rptBilMap() { return m_report; }
    QString templatePath() const { return m_templatePath; }

private:
    void refreshNames();
    bool refuseWithEmptyList();
    struct Pair
    {
        QVariant idZq;
        QVariant share;
    };
    using Pairs = QHash<std::pair<int, int>, Pair>; // by (POLE1, POLE2)
    Pairs mappingPairs();
    Pairs storedPairs(); // the year's mapping as the database holds it
    static bool samePair(const Pair &a, const Pair &b);
    QString unitName(int idZq);

    MemTable m_unit{QStringLiteral("memBilMapZq")};
    MemTable m_consolidated{QStringLiteral("memBilMapSkons")};
    MemTable m_map{QStringLiteral("memBilMap")};
    ReportEngine m_report;
    QString m_templatePath;
    bool m_templateReady = false;
    Pairs m_read; // the stored mapping as the window read it, or as it last saved it
};

bool CreateBalanceMappingModule();
void FreeBalanceMappingModule();
TdtmBilMapZq *BalanceMappingModule();

} // namespace pellar
