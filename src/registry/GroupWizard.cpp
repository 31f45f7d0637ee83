#include "registry/GroupWizard.h"

#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/RecordStamp.h"
#include "platform/data/RowClaim.h"
#include "platform/data/Transaction.h"
#include "platform/data/WriteOutcome.h"
#include "common/TravellingTexts.h"
#include "registry/dmZarzGrpZq.h"
#include "registry/dmZarzadzZq.h"
#include "shell/PeriodHelpers.h"
#include "shell/WizardDrafts.h"
#include "shell/dmMainZq.h"

namespace pellar {

namespace {

const QString kIdentifierRefused = QStringLiteral(
    "Niewłaściwa wartość pola \"Identyfikator grupy\". Wartość pola nie mieści się w zakresie od %1 do %2 "
    "lub taka warość istnieje już w bazie");
const QString kIdentifierEmpty = QStringLiteral("Pole \"Identyfikator grupy\" nie może być puste.");
const QString kNameEmpty = QStringLiteral("Nazwa nie może być pusta.");
const QString kDatesWrong = QStringLiteral("Data końcowa musi być późniejsza od daty początkowej");
const QString kMembersSaveFailed =
    QStringLiteral("Zapis jednostek należących do grupy nie powiódł się. Dane grupy pozostały bez zmian.");
const QString kSaveFailed =
    QStringLiteral("Zapis danych grupy nie powiódł się. Popraw dane lub kliknij \"Anuluj\".");
const QString kGroupKept = QStringLiteral("Wpis grupy nie został usunięty.");
// The group travels in the archives as a unit does.
const TravellingText kGroupTexts[] = {{"URZAD", "Nazwa grupy"}, {"UWAGI", "Adresat sprawozdań"}};

} // namespace

GroupWizard::GroupWizard(TdtmZarzGrpZq &groups, int mode) : m_groups(groups), m_mode(mode) {}

bool GroupWizard::Prepare()
{
    TdtmZarzadzZq &reg = m_groups.registerModule();
    RemoveDraftsOfEndedPrograms();
    if (m_mode == NewGroup) {
        m_row = NewRegisterRow(0);
        m_row.insert(QStringLiteral("TYP_Zq"), QStringLiteral("G"));
        // EDYCJA stays empty until the members page is reached; the identifier is taken as the
        // row is stored.
        const int id = reg.insertRowWithNewIdentifier(
            m_row, [this](const QSet<int> &passed) { return m_groups.NextGroupIdentifier(passed); });
        if (id == 0) {
            showError(kNoFreeGroupIdentifier, QStringLiteral("groupWizard.noIdentifier"));
            return false;
        }
        m_groups.Refresh();
        m_groups.LocateGroup(id);
    } else {
        MemTable &groups = m_groups.tblZqDop();
        if (groups.isEmpty())
            return false;
        m_row = reg.readRow(groups.fieldByName(QStringLiteral("ID_Zq")).asInteger(),
                            groups.fieldByName(QStringLiteral("HISTORIA")).asInteger());
        if (m_row.isEmpty())
            return false;
        if (m_mode == MembersOnly)
            m_groups.OpenChosenMembers();
    }
    m_read = m_row;
    m_keyId = m_row.value(QStringLiteral("ID_Zq")).toInt();
    // The register row is found by its own history number, not by the first one.
    m_keyHistoria = m_row.value(QStringLiteral("HISTORIA")).toInt();
    m_prepared = true;
    return true;
}

bool GroupWizard::ChangeIdentifier(const QString &text)
{
    bool ok = false;
    const int id = text.trimmed().toInt(&ok);
    if (ok && id == m_keyId)
        return true;
    if (!ok || !m_groups.IsGroupIdentifierValid(id)) {
        showError(kIdentifierRefused.arg(kFirstGroupIdentifier).arg(kLastGroupIdentifier),
                  QStringLiteral("groupWizard.identifierRefused"));
        return false;
    }
    // Only the key moves here, on the row as this wizard stored it; the typing goes with the page.
    QVariantMap moved = m_read;
    moved.insert(QStringLiteral("ID_Zq"), id);
    const QVariantMap before = m_read;
    try {
        // The draft's note follows it to its new key and stamp.
        const QSqlDatabase db = mainDatabase();
        Transaction tx(db);
        m_groups.registerModule().updateRowAsRead(m_read, moved);
        forgetDraft(db, m_keyId, m_keyHistoria);
        const QDateTime stamp = moved.value(QStringLiteral("TSTAMP")).toDateTime();
        noteDraft(db, id, m_keyHistoria, stamp);
        commitOrSettle(tx, [&] {
            const QVariantMap stored = m_groups.registerModule().readRow(id, m_keyHistoria);
            return sameStamp(stored.value(QStringLiteral("TSTAMP")).toDateTime(), stamp);
        });
    } catch (const DatabaseError &e) {
        m_read = before;
        if (TdtmZarzadzZq::isKeyTaken(e)) {
            showError(kIdentifierRefused.arg(kFirstGroupIdentifier).arg(kLastGroupIdentifier),
                      QStringLiteral("groupWizard.identifierRefused"));
            return false;
        }
        showError(kSaveFailed + QStringLiteral("\r\n") + e.operatorMessage(), QStringLiteral("groupWizard.saveFailed"));
        return false;
    }
    for (const char *stamp : {"ID_Zq", "TSTAMP", "OPERATOR"})
        m_row.insert(QLatin1String(stamp), m_read.value(QLatin1String(stamp)));
    m_keyId = id;
    m_groups.Refresh();
    m_groups.LocateGroup(id);
    return true;
}

bool GroupWizard::ValidateGroupPage()
{
    if (m_row.value(QStringLiteral("ID_Zq")).toString().trimmed().isEmpty()) {
        showError(kIdentifierEmpty, QStringLiteral("groupWizard.identifierEmpty"));
        return false;
    }
    m_refusedField.clear();
    if (m_row.value(QStringLiteral("URZAD")).toString().trimmed().isEmpty()) {
        showError(kNameEmpty, QStringLiteral("groupWizard.nameEmpty"));
        m_refusedField = QStringLiteral("URZAD");
        return false;
    }
    if (!CheckTravellingTexts(m_row, kGroupTexts, &m_refusedField))
        return false;
    const QDate from = m_row.value(QStringLiteral("DPOCZ")).toDate();
    const QDate to = m_row.value(QStringLiteral("DKON")).toDate();
    if (!from.isValid() || !to.isValid() || to <= from) {
        showError(kDatesWrong, QStringLiteral("groupWizard.dates"));
        return false;
    }
    return true;
}

bool GroupWizard::EnterMembersPage()
{
    m_row.insert(QStringLiteral("EDYCJA"), QStringLiteral("T"));
    try {
        // Only what the page changed, on the row as this wizard read it.
        const QString nameBefore = m_read.value(QStringLiteral("URZAD")).toString();
        if (m_groups.registerModule().updateRowAsRead(m_read, m_row)
            && m_read.value(QStringLiteral("URZAD")).toString() != nameBefore)
            m_renamed = true;
    } catch (const ConcurrentChangeError &e) {
        // Another workstation changed the group first: say who and when; the page keeps the edits.
        showError(kSaveFailed + QStringLiteral("\r\n") + e.operatorMessage(),
                  QStringLiteral("groupWizard.concurrentChange"));
        return false;
    } catch (const CommitOutcomeUnknown &e) {
        showError(unknownWriteText(QStringLiteral("dane grupy zostały zapisane")) + QStringLiteral("\r\n") +
                      e.operatorMessage(),
                  QStringLiteral("groupWizard.saveUnknown"));
        return false;
    } catch (const DatabaseError &e) {
        showError(kSaveFailed + QStringLiteral("\r\n") + e.operatorMessage(), QStringLiteral("groupWizard.saveFailed"));
        return false;
    } catch (const std::exception &) {
        showError(kSaveFailed, QStringLiteral("groupWizard.saveFailed"));
        return false;
    }
    if (m_mode == NewGroup)
        ForgetDraftNote(m_keyId, m_keyHistoria);
    m_groups.Refresh();
    m_groups.LocateGroup(m_keyId);
    m_groups.OpenChosenMembers();
    return true;
}

bool GroupWizard::Finish()
{
    try {
        // The members and the group's name in the periods go in together, or neither does.
        m_groups.LocateGroup(m_keyId);
        writeHolding(mainDatabase(), [this] { m_groups.HoldGroup(); }, [this](Transaction &tx) {
            m_groups.SaveGroupMembers();
            if (m_mode == ChangeGroup && m_renamed)
                RenameInPeriods();
            commitOrSettle(tx, [this] { return m_groups.ChosenMembersStored(); });
        });
    } catch (const CommitOutcomeUnknown &e) {
        showError(unknownWriteText(QStringLiteral("jednostki należące do grupy zostały zapisane")) +
                      QStringLiteral("\r\n") + e.operatorMessage(),
                  QStringLiteral("groupWizard.membersUnknown"));
        return false;
    } catch (const DatabaseError &e) {
        m_groups.RefreshMembers();
        showError(kMembersSaveFailed + QStringLiteral("\r\n") + e.operatorMessage(),
                  QStringLiteral("groupWizard.membersFailed"));
        return false;
    } catch (const std::exception &) {
        showError(kMembersSaveFailed, QStringLiteral("groupWizard.membersFailed"));
        return false;
    }
    m_groups.CloseChosenMembers();
    m_finished = true;
    return true;
}

void GroupWizard::RenameInPeriods()
{
    // The periods take the name this wizard stored, and only while the group row still holds it:
    // a name written elsewhere since went into the periods with its own write.
    const QSqlDatabase db = mainDatabase();
    holdOwnerRow(db, QStringLiteral("ZqDOP"),
                 {{QStringLiteral("ID_Zq"), m_keyId}, {QStringLiteral("HISTORIA"), m_keyHistoria}});
    const QVariantMap stored = m_groups.registerModule().readRow(m_keyId, m_keyHistoria);
    const QString name = m_read.value(QStringLiteral("URZAD")).toString();
    if (stored.value(QStringLiteral("URZAD")).toString() != name)
        return;
    m_groups.RenameGroupInPeriods(m_keyId, name, stored.value(QStringLiteral("DPOCZ")).toDate());
}

void GroupWizard::Cancel()
{
    if (m_finished || !m_prepared)
        return;
    // The row appended by a new group's wizard goes with its cancelling, while it is still as this
    // wizard left it.
    if (m_mode == NewGroup) {
        try {
            m_groups.registerModule().deleteRowAsRead(m_read, false);
            ForgetDraftNote(m_keyId, m_keyHistoria);
        } catch (const ConcurrentChangeError &e) {
            if (!e.deleted())
                showPlain(concurrentChangeNotice(e.stored(), false) + QStringLiteral("\r\n") + kGroupKept,
                          QStringLiteral("groupWizard.groupKept"));
            ForgetDraftNote(m_keyId, m_keyHistoria);
        } catch (const DatabaseError &e) {
            // The draft may still be there: its note stays, so a later start removes it.
            showError(e.operatorMessage(), QStringLiteral("groupWizard.cancelFailed"));
        }
    }
    m_groups.CloseChosenMembers();
    m_groups.Refresh();
    m_prepared = false;
}

} // namespace pellar
