#pragma once

// The unit wizard's behaviour without its window: preparing the row for one of four modes, the
// check of the basic page, the finish with its propagation into the periods, and cancelling.
// The window (ui/UnitWizardDialog.h) binds its edits to row().

#include "registry/dmZarzadzZq.h"

#include <QVariantMap>

namespace pellar {

inline const QString kNoFreeUnitIdentifier =
    QStringLiteral("Nie można dodać nowej Zq. Brak wolnych \"identyfikatorów jednostki\".");

/// A kind of unit ("Rodzaj jednostki") of ZqS_RODZJEDN.
struct UnitKind
{
    QString code;        ///< RODZ_JEDN
    QString description; ///< RODZ_JEDN_OPIS
};
/// The kinds of unit, sorted by their descriptions; none when the table cannot be read.
QList<UnitKind> UnitKinds();

class UnitWizard
{
public:
    enum Mode
    {
        AddUnit = 0,
        CorrectUnit = 1,
        TransformUnit = 2,
        LiquidateUnit = 3,
    };

    UnitWizard(TdtmZarzadzZq &reg, int mode);

    int mode() const { return m_mode; }
    /// Prepares the row (appended and stored in modes 0 and 2); false when the wizard must not open.
    bool Prepare();
    /// The row being edited: every ZqDOP column by name.
    QVariantMap &row() { return m_row; }
    const QVariantMap &row() const { return m_row; }

    /// "Sprawozdania podlegają edycji"; its opposite is "Tylko sprawozdania bilansowe".
    bool reportsEditable = true;
    /// Whether "Tylko sprawozdania bilansowe" may be changed.
    bool balanceOnlyEnabled = true;
    bool identifierEditable() const { return m_mode == AddUnit; }
    /// Liquidation leaves only the end date and the additional data editable.
    bool basicDataReadOnly() const { return m_mode == LiquidateUnit; }
    ConsolidationSettings consolidation;

    /// The basic page's checks, each failure an error box; the REGON check digits inform only.
    bool ValidateUnitPage();
    /// Refuses a typed text the exchange files cannot carry (Windows-1250), naming its field: the
    /// basic page's, or every page's.
    bool ValidateTravellingTexts(bool everyPage);
    /// The column the last refusal of the basic page was about ("URZAD", "DKON", ...).
    const QString &refusedField() const { return m_refusedField; }
    /// Completes the row (EDYCJA, TYP_Zq), carries a correction into the periods and stores the
    /// consolidation settings. False when the row could not be written (reported).
    bool Finish();
    /// Drops the pending changes; the row appended in modes 0 and 2 is deleted again while it is
    /// still the draft this wizard made (a row completed or changed elsewhere stays, and is said).
    void Cancel();

private:
    void PropagateCorrection(const QVariantMap &before, bool typeChanged);
    bool PrepareTransformation();
    QString text(const char *field) const { return m_row.value(QLatin1String(field)).toString(); }

    TdtmZarzadzZq &m_reg;
    int m_mode;
    QVariantMap m_row;
    QVariantMap m_read; // the row as stored when this wizard last read or wrote it: what it claims
    bool m_prepared = false;
    bool m_finished = false;
    bool m_drafted = false; // the row was appended by this wizard
    int m_draftId = 0;      // the key the draft was appended under
    int m_keyId = 0; // the key under which the row is stored
    int m_keyHistoria = 0;
    QString m_refusedField;
};

} // namespace pellar
