#pragma once

// The budget classification dictionaries: divisions, chapters, income and expenditure paragraphs
// with their history rows and validity, the unit types a paragraph applies to (GPW), the fourth
// paragraph digits, the groups of expenditure paragraphs and the operators' paragraph groups.
// A chapter or paragraph is checked when posted (digits and length, a chapter within its
// division, the date range, no validity shared with another row of the code) and a new row of a
// code that exists takes the first free history number 0..20.

#include "platform/data/MemTable.h"
#include "platform/data/RowClaim.h"

#include <QDate>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

namespace pellar {

inline const QString kChapterCodeLength =
    QStringLiteral("Poprawny identyfikator rozdziału składa się z pięciu cyfr!");
inline const QString kParagraphCodeLength =
    QStringLiteral("Poprawny identyfikator paragrafu składa się z trzech cyfr!");
inline const QString kChapterOutsideDivision =
    QStringLiteral("Identyfikator rozdziału musi zaczynać się od numeru działu %1!");
inline const QString kDateRangeWrong = QStringLiteral("Bląd zakresu daty początkowej i daty końcowej!");
inline const QString kChapterOverlap = QStringLiteral(
    "Różne wpisy dla tego samego rozdziału nie mogą mieć tego pokrywających się okresów obowiązywania!");
inline const QString kParagraphOverlap = QStringLiteral(
    "Różne wpisy dla tego samego paragrafu nie mogą mieć pokrywających się okresów obowiązywania!");
inline const QString kHistoryExhausted = QStringLiteral("Błąd !!!");

/// The three dictionaries the editor changes.
enum class KlasTable
{
    Chapters,
    Income,
    Expenditure
};

class TdtmKlasyFb : public QObject
{
    Q_OBJECT
public:
    explicit TdtmKlasyFb(QObject *parent = nullptr);

    MemTable &TblDzialy() { return m_divisions; }
    /// The chapters of the current division.
    MemTable &TblRozdz() { return m_chapters; }
    MemTable &TblParD() { return m_income; }
    MemTable &TblParW() { return m_expenditure; }
    MemTable &TblGpParw() { return m_expenditureGroups; }
    MemTable &TblParW4() { return m_fourthW; }
    MemTable &TblParD4() { return m_fourthD; }
    MemTable &TblGrpPar() { return m_groups; }
    /// The flags of the current income / expenditure paragraph: IsG, IsP, IsW, IsZ, IsM, IsS.
    MemTable &TblParDR() { return m_flagsD; }
    MemTable &TblParWR() { return m_flagsW; }
    /// The wizard's paragraphs of the group (bDel marks one removed) and those that may be added.
    MemTable &MemPar() { return m_memPar; }
    MemTable &MemParAll() { return m_memParAll; }
    MemTable &table(KlasTable t);
    MemTable &flags(KlasTable t);

    // --- date routines ------------------------------------------------------------------
    static bool DatesOverlap(const QDate &a1, const QDate &b1, const QDate &a2, const QDate &b2);
    static QString QuarterOfDate(const QDate &date);
    static QString YearOfDate(const QDate &date);
    static QDate QuarterFirstDay(const QString &year, const QString &quarter);
    static QDate QuarterLastDay(const QString &year, const QString &quarter);
    /// GPW letters of the set flags, always in the order G, P, W, Z, M, S.
    static QString FlagsText(bool g, bool p, bool w, bool z, bool m, bool s);

    // --- editing ---------------------------------------------------------------------------
    /// A new row: chapters of the current division (ROZDZIAL prefilled with it); paragraphs with
    /// their flags cleared.
    void Append(KlasTable t, const QDate &from, const QDate &to);
    void Edit(KlasTable t);
    /// Checks and stores the pending row; false (told to the operator) keeps it pending. An edit
    /// writes only the columns it changed, on the condition that the row is still as it was read
    /// at Edit: a row changed or deleted on another workstation meanwhile is said, not written.
    bool Post(KlasTable t);
    /// Drops the pending row; after a refused write the rows are read anew.
    void Cancel(KlasTable t);
    /// Deletes the current row after the operator's Yes, if it is still as the window shows it;
    /// either way the rows are read anew.
    bool DeleteCurrent(KlasTable t);
    bool isEditing(KlasTable t) { return table(t).isEditing(); }
    /// The flags of the current paragraph read from its GPW (a row change, not a field edit).
    void LoadFlags(KlasTable t);
    /// The chapters of the current division read anew.
    void RefreshChapters();

    // --- operators' paragraph groups ----------------------------------------------------
    /// Shows only the paragraphs of the current group (or every paragraph).
    void SetGroupFilter(bool on);
    bool groupFilterOn() const { return m_groupFilter; }
    /// The paragraph table of the current group's type; nullptr for a type other than D or W.
    MemTable *groupParagraphs();
    /// Stores a new group (Parent 0) and makes it current; its identifier.
    int AddParagraphGroup(const QString &name, const QString &type, const QString &remarks);
    /// Writes what changed of the current group, on its row as read; false (said) when it was
    /// changed or deleted on another workstation.
    bool UpdateParagraphGroup(const QString &name, const QString &type, const QString &remarks);
    void LoadAllParagraphs();
    void LoadGroupParagraphs();
    /// A new group starts with no paragraphs.
    void ClearGroupParagraphs();
    void AddParagraphToGroup();
    void RemoveParagraphFromGroup();
    /// "Nowa grupa": the group is held here, not stored, until SaveGroupParagraphs writes it
    /// with its paragraphs; a wizard that ends any other way leaves nothing behind.
    void BeginNewGroup();
    void SetNewGroup(const QString &name, const QString &type, const QString &remarks);
    void DropNewGroup();
    bool newGroupPending() const { return m_newGroup.pending; }
    /// Stores the members added and removed in the wizard (and the new group, when one is pending)
    /// in one transaction. Refused, said and nothing stored (false) when the group is gone or a
    /// changed member's paragraph is no longer as the wizard read it.
    bool SaveGroupParagraphs();
    /// Deletes the group, still as the window shows it, and clears its paragraphs, in one
    /// transaction; false (said) when it was changed or deleted on another workstation.
    bool DeleteParagraphGroup();
    void RefreshGroups();

private:
    void loadDivisions();
    void loadParagraphs(MemTable &t, const QString &table);
    bool checkRow(KlasTable t);
    bool overlapsStored(const QSqlDatabase &db, KlasTable t);
    bool writeRow(KlasTable t);
    void reload(KlasTable t);
    void filterMemParAll();
    void syncMemPar();

    struct GroupMember
    {
        QString par;
        int hist = 0;
        QString name;
        bool removed = false; // bDel
        bool stored = false;  // a member when the wizard read the group
    };
    QList<GroupMember> m_memParRows; // MemPar with its removed rows

    MemTable m_divisions, m_chapters, m_income, m_expenditure, m_expenditureGroups, m_fourthW, m_fourthD,
        m_groups;
    MemTable m_flagsD, m_flagsW, m_memPar, m_memParAll;
    bool m_groupFilter = false;
    struct NewGroup
    {
        bool pending = false;
        QString name, type, remarks;
    };
    NewGroup m_newGroup;
    // The stored key of the row being edited (its code never changes).
    QString m_editCode;
    int m_editHist = -1;
    ReadRow m_editRead;   // the edited row as read
    bool m_stale = false; // a write was refused: Cancel reads the rows anew
    QString m_currentDivision;
};

} // namespace pellar
