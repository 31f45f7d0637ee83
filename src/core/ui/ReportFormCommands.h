#pragma once

// What every report form does alike with its command buttons: their state for the report
// shown, and the deletion of the version shown.

#include "core/SaveOutcome.h"

#include <QString>
#include <QStyledItemDelegate>

#include <functional>

class QLabel;
class QPushButton;
class QTableView;
class QWidget;

namespace pellar {

class DateEdit;
class FieldLink;
class MemTable;
class MemTableModel;
class TdtmSprawZq;

inline const QString kSavesHint = QStringLiteral(" - Powoduje zapis wprowadzonych zmian do bazy !");
inline const QString kDeleteQuestion = QStringLiteral("Czy usunąć aktualne sprawozdanie z bazy danych?");
inline const QString kDeleteRefused = QStringLiteral("Sprawozdania nie można usunąć");
/// Why a sent version can never be deleted, said before any question.
inline const QString kDeleteSentRefused = QStringLiteral("Sprawozdania nie można usunąć: zostało już wysłane.");
inline const QString kDeleteApprovedSentRefused =
    QStringLiteral("Sprawozdania nie można usunąć: zostało zatwierdzone i wysłane.");
inline const QString kDeleted = QStringLiteral("Sprawozdanie zostało usunięte");
/// The help topic of every report form's "?".
inline const QString kReportFormHelpTopic = QStringLiteral("2.3.1.2 Opis formularza sprawozdań");

struct ReportCommandButtons
{
    QPushButton *usun = nullptr;      // btnUsunSpr
    QPushButton *korekta = nullptr;   // BtnKor
    QPushButton *zakoncz = nullptr;   // BtnZakoncz
    QPushButton *weryfikuj = nullptr; // BtnWeryfikuj
    QWidget *navigator = nullptr;     // DBNavigator1
    QLabel *lblKor = nullptr;         // "Korekta " + WERSJA
};

/// In preview deletion, correction and approval are hidden; otherwise deletion follows the
/// delete right on a version not sent (a sent one is never deleted), correction the write permission and CanCreateCorrection, approval the close
/// right on an open writable report. The navigator works on an open writable report only.
void UpdateReportCommandButtons(const ReportCommandButtons &buttons, MemTable *header, bool preview,
                                bool editable, bool mayDelete, bool mayClose);

/// "Data sprawozdania" taken into the header, as leaving the field and every save do it. A date
/// that does not exist is the field's to refuse (false, said unless the field said it already on
/// leaving). One outside the period's bounds, or none, is said, the header keeps its date and the
/// field keeps the focus (false).
bool TakeReportDate(DateEdit *field, FieldLink *link, MemTable *header, const QString &messageId);

/// Before a command of a report form acts: a code list left open over a cell closes choosing
/// nothing, and the open cell, an amount or a date being typed is taken; false when one was refused
/// (said, the cursor kept on it). The form's fields are its own to commit after.
bool AcceptOpenEdits(QWidget *form);

/// The versions grid of a report's band: corrections (WERSJA above 0) in red, on yellow unless
/// selected.
class VersionRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int versionColumn = 0;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

/// The versions grid of a report's "Wybierz sprawozdanie" band, over the report's headers. The
/// header's current row is the version the form shows, names and works on: a row picked in the
/// grid is only marked there, and only take() ("Tak") moves the header to it.
class VersionChoice : public QObject
{
public:
    VersionChoice(QTableView *grid, MemTable *header, QObject *parent);
    MemTableModel *model() const { return m_model; }
    /// The band opens on the version shown.
    void markShown();
    /// The marked row, or -1.
    int markedRow() const;
    /// Moves the header to the marked version; false when the header refused to move. A version
    /// deleted elsewhere meanwhile is said, and the header read anew stays on the version shown.
    bool take();
    /// "Tak": what was typed saved first (`save`, which may read the list anew), then take() of the
    /// version marked before it; false when the save was not stored or the header stayed.
    bool takeAfter(const std::function<SaveOutcome()> &save);

private:
    QTableView *m_grid;
    MemTableModel *m_model;
};

enum class DeletionResult
{
    Cancelled,
    Refused,
    DeletedLast, ///< the only version went: the form closes
    Deleted,     ///< another version is left to show
};
/// A sent version is refused at once, saying why. Else asks "Czy usunąć aktualne sprawozdanie z
/// bazy danych?", saves what is pending (save on close off meanwhile) and deletes the header's
/// version. A save that was not stored deletes nothing. A refused deletion leaves save on close
/// set, so later edits are still saved at closing.
DeletionResult DeleteShownVersion(TdtmSprawZq &store, MemTable &header, bool &saveOnClose,
                                  const std::function<SaveOutcome()> &saveFirst);

} // namespace pellar
