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
const QString kDateTooLate = QStringLiteral("Data okresu obowiązywania wpisu nie może być późniejsza niż %1.");
const QString kSaveFailed = QStringLiteral("Zapis danych jednostki nie powiódł się. Popraw dane lub kliknij \"Anuluj\".");
// The typed texts that travel in the exchange files, with the captions of their fields.
const TravellingText kBasicTexts[] = {{"URZAD", "Nazwa jednostki"}};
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

UnitWizard::UnitWizard(TdtmZarzadzZq &reg, int mode) : m_reg(reg), m_mode(mode) {}

bool UnitWizard::Prepare()
{
    MemTable &view = m_reg.Tbl_ZqDop();
    switch (m_mode) {
    case AddUnit: {
        const int id = m_reg.NextUnitIdentifier();
        if (id == 0) {
            m_reg.Refresh();
            showError(kNoFreeUnitIdentifier, QStringLiteral("unitWizard.noIdentifier"));
            return false;
        }
        m_row = NewRegisterRow(id);
        MemTable &womDop = dtmMainZq().rxqrWomDop();
        if (womDop.isActive() && !womDop.isEmpty())
            m_row.insert(QStringLiteral("UWAGI"), womDop.fieldByName(QStringLiteral("UWAGI")).value());
        m_row.insert(QStringLiteral("RODZ_JEDN"), QStringLiteral("ZQ"));
        m_reg.insertRow(m_row); // EDYCJA stays empty until the wizard finishes
        reportsEditable = true;
        break;
    }
    case CorrectUnit:
    case LiquidateUnit: {
        if (view.isEmpty())
            return false;
        m_row = m_reg.readRow(view.fieldByName(QStringLiteral("ID_Zq")).asInteger(),
                              view.fieldByName(QStringLiteral("HISTORIA")).asInteger());
        if (m_row.isEmpty())
            return false;
        reportsEditable = text("EDYCJA") == QLatin1String("T");
        if (m_mode == CorrectUnit && reportsEditable)
            balanceOnlyEnabled = false;
        if (m_mode == LiquidateUnit)
            m_row.insert(QStringLiteral("DKON"), m_reg.LiquidationDate());
        break;
    }
    case TransformUnit: {
        if (view.isEmpty())
            return false;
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
        m_row.insert(QStringLiteral("HISTORIA"), m_row.value(QStringLiteral("HISTORIA")).toInt() + 1);
        // The operator must set the end date: the page is refused until it lies after the start.
        m_row.insert(QStringLiteral("DPOCZ"), end.addDays(1));
        m_row.insert(QStringLiteral("DKON"), end.addDays(1));
        m_row.insert(QStringLiteral("EDYCJA"), QVariant()); // not completed until the finish
        m_reg.insertRow(m_row);
        break;
    }
    default:
        return false;
    }
    m_keyId = m_row.value(QStringLiteral("ID_Zq")).toInt();
    m_keyHistoria = m_row.value(QStringLiteral("HISTORIA")).toInt();
    m_reg.Refresh();
    m_reg.LocateRow(m_keyId, m_keyHistoria);
    m_oldRegon = text("REGON");
    m_oldRegon2 = text("REGON_2");
    m_oldName = text("URZAD");
    consolidation = ConsolidationSettings{};
    const int idWom = m_row.value(QStringLiteral("ID_Wom")).toInt();
    m_reg.FindConsolidationRow(m_keyId, idWom, m_mode == TransformUnit ? m_keyHistoria - 1 : m_keyHistoria,
                               &consolidation);
    m_prepared = true;
    return true;
}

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
        if (!id.isValid() || id.isNull() || id.toString().trimmed().isEmpty())
            return refuse(kIdentifierEmpty, "unitWizard.identifierEmpty", "ID_Zq");
        bool ok = false;
        const int value = id.toString().trimmed().toInt(&ok);
        if (!ok || !TdtmZarzadzZq::IsIdentifierInRange(value))
            return refuse(kIdentifierRange.arg(kFirstUnitIdentifier).arg(kLastUnitIdentifier),
                          "unitWizard.identifierRange", "ID_Zq");
        if (!m_reg.IsIdentifierFree(value))
            return refuse(kIdentifierTaken, "unitWizard.identifierTaken", "ID_Zq");
    }
    if (text("URZAD").trimmed().isEmpty())
        return refuse(kNameEmpty, "unitWizard.nameEmpty", "URZAD");
    if (!ValidateTravellingTexts(false))
        return false;
    if (text("REGON").isEmpty())
        return refuse(kRegonEmpty, "unitWizard.regonEmpty", "REGON");
    if (!m_reg.IsRegonUnique(text("REGON"), text("REGON_2"), m_row.value(QStringLiteral("ID_Zq")).toInt()))
        return refuse(kRegonTaken, "unitWizard.regonTaken", "REGON");
    const QDate from = m_row.value(QStringLiteral("DPOCZ")).toDate();
    const QDate to = m_row.value(QStringLiteral("DKON")).toDate();
    if (!from.isValid() || !to.isValid() || to <= from)
        return refuse(kDatesWrong, "unitWizard.dates", "DKON");
    if (to > OpenEndDate())
        return refuse(kDateTooLate.arg(OpenEndDate().toString(Qt::ISODate)), "unitWizard.dateRange", "DKON");
    if (m_reg.CheckRegonText(text("REGON"), text("REGON_2")))
        m_reg.CheckRegon2Text(text("REGON_2"));
    return true;
}

bool UnitWizard::ValidateTravellingTexts(bool everyPage)
{
    return CheckTravellingTexts(m_row, kBasicTexts, &m_refusedField) &&
           (!everyPage || CheckTravellingTexts(m_row, kMoreTexts, &m_refusedField));
}

bool UnitWizard::Finish()
{
    if (!m_prepared)
        return false;
    m_refusedField.clear();
    if (!ValidateTravellingTexts(true))
        return false;
    const QVariantMap stored = m_reg.readRow(m_keyId, m_keyHistoria);
    const QString previousType = stored.value(QStringLiteral("TYP_Zq")).toString();
    const QString previousEdycja = stored.value(QStringLiteral("EDYCJA")).toString();

    m_row.insert(QStringLiteral("ID_Zq"), m_row.value(QStringLiteral("ID_Zq")).toString().trimmed().toInt());
    m_row.insert(QStringLiteral("EDYCJA"), reportsEditable ? QStringLiteral("T") : QStringLiteral("N"));
    m_row.insert(QStringLiteral("TYP_Zq"), reportsEditable ? QStringLiteral("J") : QStringLiteral("B"));
    const int keyId = m_keyId;
    const bool editable = reportsEditable;
    const QVariant loadedStamp = m_row.value(QStringLiteral("TSTAMP"));
    const QVariant loadedOperator = m_row.value(QStringLiteral("OPERATOR"));
    try {
        // The row and what the periods copied from it change together or not at all.
        Transaction tx(mainDatabase());
        m_reg.updateRow(m_keyId, m_keyHistoria, m_row);
        m_keyId = m_row.value(QStringLiteral("ID_Zq")).toInt();
        if (m_mode == CorrectUnit)
            PropagateCorrection(previousType, previousEdycja);
        m_reg.SaveConsolidationRow(m_keyId, m_row.value(QStringLiteral("ID_Wom")).toInt(), m_keyHistoria,
                                   consolidation);
        // A lost answer is settled by the stamp the row was given.
        const StampedRow written{QStringLiteral("ZqDOP"), QStringLiteral("ID_Zq=:ID_Zq AND HISTORIA=:HISTORIA"),
                                 {{QStringLiteral("ID_Zq"), m_keyId}, {QStringLiteral("HISTORIA"), m_keyHistoria}}};
        const RecordStamp claimed{m_row.value(QStringLiteral("TSTAMP")).toDateTime(),
                                  m_row.value(QStringLiteral("OPERATOR")).toString()};
        commitOrSettle(tx, [&] {
            const RecordStamp stored = readStamp(mainDatabase(), written);
            return sameStamp(stored.when, claimed.when) && stored.who.trimmed() == claimed.who.trimmed();
        });
    } catch (const CommitOutcomeUnknown &e) {
        m_keyId = keyId;
        reportsEditable = editable;
        showError(unknownWriteText(QStringLiteral("dane jednostki zostały zapisane")) + QStringLiteral("\r\n") +
                      e.operatorMessage(),
                  QStringLiteral("unitWizard.saveUnknown"));
        return false;
    } catch (const ConcurrentChangeError &e) {
        m_keyId = keyId;
        reportsEditable = editable;
        // Another workstation finished its change first: the operator reloads or copies his edits.
        if (askYesNo(e.operatorMessage() + QStringLiteral("\r\n") + kReloadAfterConcurrentChange,
                     QStringLiteral("unitWizard.concurrentChange"))) {
            const QVariantMap fresh = m_reg.readRow(m_keyId, m_keyHistoria);
            if (!fresh.isEmpty()) {
                m_row = fresh;
                reportsEditable = text("EDYCJA") == QLatin1String("T");
                m_oldRegon = text("REGON");
                m_oldRegon2 = text("REGON_2");
                m_oldName = text("URZAD");
            }
        } else {
            m_row.insert(QStringLiteral("TSTAMP"), loadedStamp);
            m_row.insert(QStringLiteral("OPERATOR"), loadedOperator);
        }
        return false;
    } catch (const std::exception &e) {
        m_keyId = keyId;
        reportsEditable = editable;
        m_row.insert(QStringLiteral("TSTAMP"), loadedStamp);
        m_row.insert(QStringLiteral("OPERATOR"), loadedOperator);
        const auto *database = dynamic_cast<const DatabaseError *>(&e);
        showError(database ? kSaveFailed + QStringLiteral("\r\n") + database->operatorMessage() : kSaveFailed,
                  QStringLiteral("unitWizard.saveFailed"));
        return false;
    }
    m_reg.Refresh();
    m_reg.LocateRow(m_keyId, m_keyHistoria);
    m_finished = true;
    return true;
}

void UnitWizard::PropagateCorrection(const QString &previousType, const QString &previousEdycja)
{
    const QDate start = m_row.value(QStringLiteral("DPOCZ")).toDate();
    if (text("REGON") != m_oldRegon || text("REGON_2") != m_oldRegon2)
        m_reg.ChangeRegonInPeriods(m_keyId, text("REGON"), text("REGON_2"), start);
    if (text("URZAD") != m_oldName)
        m_reg.RenameUnitInPeriods(m_keyId, text("URZAD"), start);
    if (text("TYP_Zq") != previousType && !m_reg.ChangeUnitTypeInPeriods(m_keyId, text("TYP_Zq"), start)) {
        // Refused (the message is shown): the row keeps its former kind.
        m_row.insert(QStringLiteral("TYP_Zq"), previousType.isEmpty() ? QVariant() : QVariant(previousType));
        m_row.insert(QStringLiteral("EDYCJA"), previousEdycja.isEmpty() ? QVariant() : QVariant(previousEdycja));
        reportsEditable = previousEdycja == QLatin1String("T");
        m_reg.updateRow(m_keyId, m_keyHistoria, m_row);
    }
}

void UnitWizard::Cancel()
{
    if (!m_prepared || m_finished)
        return;
    if (m_mode == AddUnit || m_mode == TransformUnit) {
        m_reg.deleteRow(m_keyId, m_keyHistoria);
        m_reg.Refresh();
    }
    m_prepared = false;
}

} // namespace pellar
