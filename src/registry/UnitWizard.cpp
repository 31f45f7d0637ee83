/*
 * Drives the register wizard that adds, corrects, liquidates or transforms a unit's ZqDOP row.
 * Prepare must run first. For AddUnit and TransformUnit it stores a draft row with an empty EDYCJA
 * at once; the other modes read the row under the view's cursor. m_read keeps the row as stored
 * and m_row holds the operator's edits. ValidateUnitPage checks the first page. Finish writes the
 * changed fields, their copies in the periods and the consolidation settings in one transaction.
 * Cancel deletes a draft only as it was read. UnitKinds lists the unit kinds from ZqS_RODZJEDN.
 */
#include "registry/UnitWizard.h"

#include "platform/base/Dialogs.h"
#include "platform/base/PolishOrder.h"
#include "platform/data/Database.h"
#include "platform/data/RecordStamp.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "platform/data/WriteOutcome.h"
#include "common/TravellingTexts.h"
#include "shell/PeriodHelpers.h"
#include "shell/dmMainZq.h"

namespace pellar {

namespace {

// The unit's last completed row: a row another wizard left behind is no row to continue.
const QString kLastRowOfUnit = QStringLiteral(
    "SELECT ID_Zq, HISTORIA FROM ZqDOP WHERE ID_Zq=:ID_Zq AND ID_Wom=:ID_Wom AND COALESCE(EDYCJA,'')<>'' "
    "ORDER BY DKON DESC");

const QString kIdentifierEmpty = QStringLiteral("Pole \"Identyfikator jednostki\" nie może być puste.");
const QString kIdentifierRange = QStringLiteral("Pole \"Identyfikator jednostki\" musi mieć wartość z zakresu %1 - %2");
const QString kIdentifierTaken = QStringLiteral("Pole \"Identyfikator jednostki\" musi mieć unikalną wartość.");
const QString kNameEmpty = QStringLiteral("Nazwa nie może być pusta.");
const QString kRegonEmpty = QStringLiteral("REGON nie może być pusty.");
const QString kRegonTaken = QStringLiteral("Pole REGON nie może mieć takiej samej wartości dla dwóch Zq.");
const QString kDatesWrong = QStringLiteral("Data końcowa musi być późniejsza od daty początkowej");
// %1 is filled with OpenEndDate in ISO form.
const QString kDateTooLate = QStringLiteral("Data okresu obowiązywania wpisu nie może być późniejsza niż %1.");
const QString kSaveFailed = QStringLiteral("Zapis danych jednostki nie powiódł się. Popraw dane lub kliknij \"Anuluj\".");
// %1 is filled with the author and time from the stamp of the other wizard's draft.
const QString kTransformationUnderway = QStringLiteral(
    "Przekształcenie tej jednostki zostało rozpoczęte %1 i nie zostało zakończone. Jeśli nikt go już nie "
    "wprowadza, usuń niezakończony wpis jednostki (pusta kolumna \"Edycja\") i rozpocznij przekształcenie "
    "ponownie.");
const QString kHistoryRowTaken = QStringLiteral(
    "Nie można przekształcić jednostki: wpis o numerze historii %1 już istnieje w rejestrze.");
const QString kDraftKept = QStringLiteral("Wpis jednostki nie został usunięty.");
// The typed texts that travel in the exchange files, with the captions of their fields.
const TravellingText kBasicTexts[] = {{"URZAD", "Nazwa jednostki"}};
// These are checked only by Finish, because ValidateUnitPage checks only kBasicTexts.
const TravellingText kMoreTexts[] = {
    {"MIEJSC", "Miejscowość"},
    {"ULICA", "Ulica i nr"},
    {"POCZTA", "Poczta"},
    {"KONTAKT", "Osoba do kontaktu"},
    {"TELEFON", "Telefon (centralka)"},
    {"TELFAX", "Telefon/fax 2"},
    {"FAKS", "Fax"},
    {"EMAIL", "Email"},
    {"PRZEWZARZ", "Przewodniczący zarządu/Kierownik zakładu"},
    {"SKARNIK", "Główny księgowy/Skarbnik"},
};

} // namespace

// Codes are trimmed and the list is sorted by description in Polish order. Any database error
// returns an empty list, and rows read before the error are dropped.
QList<UnitKind> UnitKinds()
{
    QList<UnitKind> kinds;
    try {
        SqlQuery q(mainDatabase(), QStringLiteral("SELECT RODZ_JEDN, RODZ_JEDN_OPIS FROM ZqS_RODZJEDN"));
        q.exec();
        while (q.next())
            kinds.append({q.string(QStringLiteral("RODZ_JEDN")).trimmed(), q.string(QStringLiteral("RODZ_JEDN_OPIS"))});
    } catch (const DatabaseError &) {
        return {};
    }
    sortByPolishName(kinds, [](const UnitKind &k) -> const QString & { return k.description; });
    return kinds;
}

// The register module is held by reference, so it must outlive the wizard.
UnitWizard::UnitWizard(TdtmZarzadzZq &reg, int mode) : m_reg(reg), m_mode(mode) {}

bool UnitWizard::Prepare()
{
    RemoveDraftsOfEndedPrograms();
    MemTable &view = m_reg.Tbl_ZqDop();
    switch (m_mode) {
    case AddUnit: {
        m_row = NewRegisterRow(0);
        MemTable &womDop = dtmMainZq().rxqrWomDop();
        // The new unit inherits UWAGI from the current WomDop row, but only when that table is
        // open and has a row.
        if (womDop.isActive() && !womDop.isEmpty())
            m_row.insert(QStringLiteral("UWAGI"), womDop.fieldByName(QStringLiteral("UWAGI")).value());
        m_row.insert(QStringLiteral("RODZ_JEDN"), QStringLiteral("ZQ"));
        // EDYCJA stays empty until the wizard finishes; the identifier is taken as the row is stored.
        const int id = m_reg.insertRowWithNewIdentifier(
            m_row, [this](const QSet<int> &passed) { return m_reg.NextUnitIdentifier(passed); });
        if (id == 0) {
            m_reg.Refresh();
            showError(kNoFreeUnitIdentifier, QStringLiteral("unitWizard.noIdentifier"));
            return false;
        }
        reportsEditable = true;
        break;
    }
    case CorrectUnit:
    case LiquidateUnit: {
        // Both modes read the stored row under the view's cursor and keep a copy in m_read, so
        // Finish writes only what differs from it.
        if (view.isEmpty())
            return false;
        m_row = m_reg.readRow(view.fieldByName(QStringLiteral("ID_Zq")).asInteger(),
                              view.fieldByName(QStringLiteral("HISTORIA")).asInteger());
        if (m_row.isEmpty())
            return false;
        m_read = m_row;
        reportsEditable = text("EDYCJA") == QLatin1String("T");
        // Correcting a unit whose reports are editable turns the balance-only option off.
        if (m_mode == CorrectUnit && reportsEditable)
            balanceOnlyEnabled = false;
        // Only m_row gets the liquidation date. m_read keeps the stored DKON, so Finish writes the
        // date as a change.
        if (m_mode == LiquidateUnit)
            m_row.insert(QStringLiteral("DKON"), m_reg.LiquidationDate());
        break;
    }
    case TransformUnit:
        if (view.isEmpty() || !PrepareTransformation())
            return false;
        break;
    default:
        return false;
    }
    if (m_mode == AddUnit || m_mode == TransformUnit)
        m_read = m_row; // the draft as stored, with its stamp
    m_keyId = m_row.value(QStringLiteral("ID_Zq")).toInt();
    m_keyHistoria = m_row.value(QStringLiteral("HISTORIA")).toInt();
    // Only AddUnit and TransformUnit created a draft. m_draftId keeps its identifier even if
    // Finish later takes a different ID_Zq typed by the operator.
    m_drafted = m_mode == AddUnit || m_mode == TransformUnit;
    m_draftId = m_keyId;
    m_reg.Refresh();
    m_reg.LocateRow(m_keyId, m_keyHistoria);
    consolidation = ConsolidationSettings{};
    const int idWom = m_row.value(QStringLiteral("ID_Wom")).toInt();
    // A transformation draft has no settings of its own yet, so they are read from the previous
    // history row. For example, a draft with HISTORIA 4 reads row 3, and Finish saves them under
    // 4.
    m_reg.FindConsolidationRow(m_keyId, idWom, m_mode == TransformUnit ? m_keyHistoria - 1 : m_keyHistoria,
                               &consolidation);
    m_prepared = true;
    return true;
}

// Takes the unit's completed row with the latest DKON and stores a draft with the next HISTORIA
// that starts the day after that row ends. A unit with no completed row makes Prepare fail.
bool UnitWizard::PrepareTransformation()
{
    MemTable &view = m_reg.Tbl_ZqDop();
    SqlQuery q(mainDatabase(), kLastRowOfUnit);
    q.setParam(QStringLiteral("ID_Zq"), view.fieldByName(QStringLiteral("ID_Zq")).asInteger());
    q.setParam(QStringLiteral("ID_Wom"), view.fieldByName(QStringLiteral("ID_Wom")).asInteger());
    q.exec();
    if (!q.next())
        return false;
    m_row = m_reg.readRow(q.integer(QStringLiteral("ID_Zq")), q.integer(QStringLiteral("HISTORIA")));
    if (m_row.isEmpty())
        return false;
    reportsEditable = text("EDYCJA") == QLatin1String("T");
    const QDate end = m_row.value(QStringLiteral("DKON")).toDate();
    const int idZq = m_row.value(QStringLiteral("ID_Zq")).toInt();
    // Example: a last row with HISTORIA 2 ending on day d gives a draft with HISTORIA 3 whose
    // DPOCZ and DKON are both d + 1.
    const int historia = m_row.value(QStringLiteral("HISTORIA")).toInt() + 1;
    m_row.insert(QStringLiteral("HISTORIA"), historia);
    // The operator must set the end date: the page is refused until it lies after the start.
    m_row.insert(QStringLiteral("DPOCZ"), end.addDays(1));
    m_row.insert(QStringLiteral("DKON"), end.addDays(1));
    m_row.insert(QStringLiteral("EDYCJA"), QVariant()); // not completed until the finish
    try {
        m_reg.insertRow(m_row);
    } catch (const DatabaseError &e) {
        // Any error other than a key clash goes on to Prepare's caller.
        if (!TdtmZarzadzZq::isKeyTaken(e))
            throw;
        // Another wizard's draft holds the next history row: it is that wizard's, not ours to replace.
        const QVariantMap other = m_reg.readRow(idZq, historia);
        // An empty EDYCJA means another wizard's unfinished draft, and the message names its
        // author from the stamp. Otherwise a completed row already holds this history number.
        const bool draft = other.value(QStringLiteral("EDYCJA")).toString().isEmpty();
        const RecordStamp stamp{other.value(QStringLiteral("TSTAMP")).toDateTime(),
                                other.value(QStringLiteral("OPERATOR")).toString().trimmed()};
        showError(draft ? kTransformationUnderway.arg(stampAuthorText(stamp)) : kHistoryRowTaken.arg(historia),
                  QStringLiteral("unitWizard.transformationUnderway"));
        return false;
    }
    return true;
}

// Checks run in a fixed order and stop at the first failure. That failure shows its message and
// leaves the field's name in m_refusedField.
bool UnitWizard::ValidateUnitPage()
{
    m_refusedField.clear();
    const auto refuse = [this](const QString &text, const char *id, const char *field) {
        showError(text, QLatin1String(id));
        m_refusedField = QLatin1String(field);
        return false;
    };
    if (m_mode == AddUnit) {
        const QVariant id = m_row.value(QStringLiteral("ID_Zq"));
        // An identifier that is missing, null or only spaces is refused before the number is
        // parsed.
        if (!id.isValid() || id.isNull() || id.toString().trimmed().isEmpty())
            return refuse(kIdentifierEmpty, "unitWizard.identifierEmpty", "ID_Zq");
        bool ok = false;
        const int value = id.toString().trimmed().toInt(&ok);
        // Text that does not parse as a whole number is refused the same way as a number outside
        // the range.
        if (!ok || !TdtmZarzadzZq::IsIdentifierInRange(value))
            return refuse(kIdentifierRange.arg(kFirstUnitIdentifier).arg(kLastUnitIdentifier),
                          "unitWizard.identifierRange", "ID_Zq");
        // Another identifier than the draft's own: no row at all may use it, another wizard's draft
        // included.
        if (value == m_keyId ? !m_reg.IsIdentifierFree(value) : !m_reg.IsIdentifierUnused(value))
            return refuse(kIdentifierTaken, "unitWizard.identifierTaken", "ID_Zq");
    }
    if (text("URZAD").trimmed().isEmpty())
        return refuse(kNameEmpty, "unitWizard.nameEmpty", "URZAD");
    // Only the unit's name is checked here; the other typed texts wait for Finish.
    if (!ValidateTravellingTexts(false))
        return false;
    if (text("REGON").isEmpty())
        return refuse(kRegonEmpty, "unitWizard.regonEmpty", "REGON");
    // The unit's own ID_Zq is passed so that its own REGON does not count as a duplicate.
    if (!m_reg.IsRegonUnique(text("REGON"), text("REGON_2"), m_row.value(QStringLiteral("ID_Zq")).toInt()))
        return refuse(kRegonTaken, "unitWizard.regonTaken", "REGON");
    const QDate from = m_row.value(QStringLiteral("DPOCZ")).toDate();
    const QDate to = m_row.value(QStringLiteral("DKON")).toDate();
    // Equal dates are refused as well, so the end must lie at least one day after the start.
    if (!from.isValid() || !to.isValid() || to <= from)
        return refuse(kDatesWrong, "unitWizard.dates", "DKON");
    if (to > OpenEndDate())
        return refuse(kDateTooLate.arg(OpenEndDate().toString(Qt::ISODate)), "unitWizard.dateRange", "DKON");
    // These results never refuse the page. The second check runs only when the first returns true,
    // and the page passes either way.
    if (m_reg.CheckRegonText(text("REGON"), text("REGON_2")))
        m_reg.CheckRegon2Text(text("REGON_2"));
    return true;
}

// The && short-circuits: when the basic texts fail, the others are not checked, and m_refusedField
// names the first failing field.
bool UnitWizard::ValidateTravellingTexts(bool everyPage)
{
    return CheckTravellingTexts(m_row, kBasicTexts, &m_refusedField) &&
           (!everyPage || CheckTravellingTexts(m_row, kMoreTexts, &m_refusedField));
}

// Returns false without writing anything unless Prepare succeeded.
bool UnitWizard::Finish()
{
    if (!m_prepared)
        return false;
    m_refusedField.clear();
    if (!ValidateTravellingTexts(true))
        return false;
    // Both are taken from the row as stored, so a refused type change can restore them.
    const QString previousType = m_read.value(QStringLiteral("TYP_Zq")).toString();
    const QString previousEdycja = m_read.value(QStringLiteral("EDYCJA")).toString();

    // The identifier may hold typed text, so it is stored as a trimmed integer.
    m_row.insert(QStringLiteral("ID_Zq"), m_row.value(QStringLiteral("ID_Zq")).toString().trimmed().toInt());
    // Both fields follow reportsEditable: T with J, or N with B. A non-empty EDYCJA is also what
    // marks a draft as completed.
    m_row.insert(QStringLiteral("EDYCJA"), reportsEditable ? QStringLiteral("T") : QStringLiteral("N"));
    m_row.insert(QStringLiteral("TYP_Zq"), reportsEditable ? QStringLiteral("J") : QStringLiteral("B"));
    bool typeChanged = m_mode == CorrectUnit && text("TYP_Zq") != previousType;
    // Asked before the transaction: no message box while it is open.
    if (typeChanged && m_reg.UnitTypeChangeForbidden(m_keyId, m_row.value(QStringLiteral("DPOCZ")).toDate())) {
        showPlain(kUnitTypeChangeRefused, QStringLiteral("register.typeChangeRefused"));
        // Refused: the row keeps its former kind; the other corrections go on.
        m_row.insert(QStringLiteral("TYP_Zq"), previousType.isEmpty() ? QVariant() : QVariant(previousType));
        m_row.insert(QStringLiteral("EDYCJA"), previousEdycja.isEmpty() ? QVariant() : QVariant(previousEdycja));
        reportsEditable = previousEdycja == QLatin1String("T");
        typeChanged = false;
    }
    // A snapshot of the operator's state. Every failure path restores it, so a retry starts from
    // what was typed and claims the same stored row.
    const int keyId = m_keyId;
    const bool editable = reportsEditable;
    const QVariantMap typed = m_row;
    const QVariantMap read = m_read;
    const auto keepTyped = [&] {
        m_keyId = keyId;
        reportsEditable = editable;
        m_row = typed;
        m_read = read;
    };
    try {
        // The row and what the periods copied from it change together or not at all; only the
        // fields the wizard changed are written, on the row as it read it.
        Transaction tx(mainDatabase());
        // Kept before the update so that PropagateCorrection compares against the row as it was
        // claimed.
        const QVariantMap before = m_read;
        const bool written = m_reg.updateRowAsRead(m_read, m_row);
        m_keyId = m_row.value(QStringLiteral("ID_Zq")).toInt();
        // The period copies change only when a correction actually wrote something.
        if (m_mode == CorrectUnit && written)
            PropagateCorrection(before, typeChanged);
        // Drafts always get their settings saved, even when no field differed.
        if (written || m_mode == AddUnit || m_mode == TransformUnit)
            m_reg.SaveConsolidationRow(m_keyId, m_row.value(QStringLiteral("ID_Wom")).toInt(), m_keyHistoria,
                                       consolidation);
        // A lost answer is settled by the stamp the row was given.
        const StampedRow stored{QStringLiteral("ZqDOP"), QStringLiteral("ID_Zq=:ID_Zq AND HISTORIA=:HISTORIA"),
                                {{QStringLiteral("ID_Zq"), m_keyId}, {QStringLiteral("HISTORIA"), m_keyHistoria}}};
        const QDateTime stamp = m_row.value(QStringLiteral("TSTAMP")).toDateTime();
        commitOrSettle(tx, [&] { return sameStamp(readStamp(mainDatabase(), stored).when, stamp); });
    } catch (const CommitOutcomeUnknown &e) {
        keepTyped();
        showError(unknownWriteText(QStringLiteral("dane jednostki zostały zapisane")) + QStringLiteral("\r\n") +
                      e.operatorMessage(),
                  QStringLiteral("unitWizard.saveUnknown"));
        return false;
    } catch (const ConcurrentChangeError &e) {
        keepTyped();
        // The row is gone, so there is nothing to reload.
        if (e.deleted()) {
            // Nothing to read anew: the window stays for "Anuluj" or for copying the typing.
            showError(e.operatorMessage(), QStringLiteral("unitWizard.concurrentChange"));
            return false;
        }
        // Another workstation finished its change first: the operator reloads or copies his edits.
        if (askYesNo(e.operatorMessage() + QStringLiteral("\r\n") + kReloadAfterConcurrentChange,
                     QStringLiteral("unitWizard.concurrentChange"))) {
            // Answering yes replaces both the typing and the claimed row with the stored one. If
            // the row cannot be read, the typing stays. Either way Finish returns false and the
            // wizard stays open.
            const QVariantMap fresh = m_reg.readRow(m_keyId, m_keyHistoria);
            if (!fresh.isEmpty()) {
                m_row = fresh;
                m_read = fresh;
                reportsEditable = text("EDYCJA") == QLatin1String("T");
            }
        }
        return false;
    } catch (const std::exception &e) {
        keepTyped();
        // The cast separates database errors, whose text and key clash can be read, from other
        // exceptions.
        const auto *database = dynamic_cast<const DatabaseError *>(&e);
        if (database && m_mode == AddUnit && TdtmZarzadzZq::isKeyTaken(*database)) {
            // The typed identifier was taken elsewhere since the page was checked.
            showError(kIdentifierTaken, QStringLiteral("unitWizard.identifierTaken"));
            m_refusedField = QStringLiteral("ID_Zq");
            return false;
        }
        showError(database ? kSaveFailed + QStringLiteral("\r\n") + database->operatorMessage() : kSaveFailed,
                  QStringLiteral("unitWizard.saveFailed"));
        return false;
    }
    // The draft note is dropped only after a successful commit and under the draft's original
    // identifier.
    if (m_drafted)
        ForgetDraftNote(m_draftId, m_keyHistoria);
    m_reg.Refresh();
    m_reg.LocateRow(m_keyId, m_keyHistoria);
    // From here on, Cancel does nothing.
    m_finished = true;
    return true;
}

// Each change is passed to the periods from the row's DPOCZ onwards. A field counts as changed
// only when it differs from the row as claimed.
void UnitWizard::PropagateCorrection(const QVariantMap &before, bool typeChanged)
{
    // Only what this write changed against the stored row it claimed, in the same transaction.
    const auto changed = [&](const char *field) {
        return text(field) != before.value(QLatin1String(field)).toString();
    };
    const QDate start = m_row.value(QStringLiteral("DPOCZ")).toDate();
    // The two REGON fields are always passed together, even when only one of them changed.
    if (changed("REGON") || changed("REGON_2"))
        m_reg.ChangeRegonInPeriods(m_keyId, text("REGON"), text("REGON_2"), start);
    if (changed("URZAD"))
        m_reg.RenameUnitInPeriods(m_keyId, text("URZAD"), start);
    if (typeChanged)
        m_reg.WriteUnitTypeInPeriods(m_keyId, text("TYP_Zq"), start);
}

// Does nothing after Finish or a previous Cancel. Only the drafts of AddUnit and TransformUnit are
// deleted.
void UnitWizard::Cancel()
{
    if (!m_prepared || m_finished)
        return;
    m_prepared = false;
    if (m_mode != AddUnit && m_mode != TransformUnit)
        return;
    try {
        // Only the draft as this wizard made it: one completed or changed elsewhere stays.
        m_reg.deleteRowAsRead(m_read, true);
        ForgetDraftNote(m_draftId, m_keyHistoria);
    } catch (const ConcurrentChangeError &e) {
        // A draft already deleted elsewhere is accepted silently; a draft changed elsewhere stays
        // and the operator is told. In both cases the wizard no longer owns a draft, so its note
        // is dropped.
        if (!e.deleted())
            showPlain(concurrentChangeNotice(e.stored(), false) + QStringLiteral("\r\n") + kDraftKept,
                      QStringLiteral("unitWizard.draftKept"));
        ForgetDraftNote(m_draftId, m_keyHistoria);
    } catch (const DatabaseError &e) {
        // The draft may still be there: its note stays, so a later start removes it.
        showError(e.operatorMessage(), QStringLiteral("unitWizard.cancelFailed"));
    }
    // The view is refreshed even when the deletion failed.
    m_reg.Refresh();
}

} // namespace pellar
