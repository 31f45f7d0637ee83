#pragma once

// The data side of the balance-sheet form (BILJ, a unit's; BILL, a group's combined sheet):
// the store's report rows completed with the year's positions, split into asset and liability
// views with the position names and tree, the rounded copies shown and printed in whole złoty or
// thousands, the tree sums, the member sheets of a combined sheet and the print table.

#include "core/BalanceShared.h"
#include "platform/data/MemTable.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace pellar {

class TdtmSprawZq_Bil;

inline const QString kBalanceNoPositions = QStringLiteral(
    "Brak definicji pozycji bilansu. Przed otwarciem sprawozdania należy zdefiniować pozycje bilansu.");
inline const QString kBalanceInconsistent =
    QStringLiteral("Wykryto pozycje bez odpowiedników w definicji pozycji bilansu.\r\nSprawozdanie zawiera "
                   "niespójne dane,\r\n"
                   "proszę je usunąć i wprowadzić je od nowa.");
inline const QString kBalanceHiddenKept = QStringLiteral(
    "Sprawozdanie zawiera kwoty pozycji bilansu, które ukryto lub wycofano z definicji pozycji bilansu. "
    "Pozycje te pozostają w sprawozdaniu; aby je usunąć, wyzeruj ich kwoty.");
inline const QString kBalanceChoosePrecision =
    QStringLiteral("Proszę określić dokładność wprowadzanych wartości.");
inline const QString kBalanceCycle = QStringLiteral(
    "Pozycje bilansu tworzą zamknięty krąg pozycji nadrzędnych. Sumy nie zostały obliczone; popraw pozycje "
    "nadrzędne w edycji pozycji bilansu.");
/// Followed by the three numbers.
QString CombinedCountsMessage(int total, int missing, int unfinished);
inline const QString kBalanceQuestionTitle = QStringLiteral("Ostrev - Potwierdzenie");
inline const QString kBalanceErrorTitle = QStringLiteral("BŁĄD");

/// An amount column of the sheet: the window and the printouts head it the same way.
struct BalanceAmountColumn
{
    QString field; ///< SPOCZ, SKON (printed per side with _A and _P)
    QString heading;
};
const QList<BalanceAmountColumn> &BalanceAmountColumns();

/// The report this data works on.
struct BalanceSheetContext
{
    QString kind = QStringLiteral("BILJ"); ///< "BILJ" or "BILL"
    int IDSPRAW = 0;
    int ID_Wom = 0;
    int ID_Zq = 0; ///< the unit, or the group for BILL
    QString ROK;   ///< "03"
    QString OKRES = QStringLiteral("4");
    int OKRES2 = 0;
    QDate DAT_SKW;
    QString REGON;
    bool closed = false;
    bool preview = false; ///< read-only; positions come from where the report is read (the buffer in an import)
};

/// True when the year has no visible active position of kind BILJ; inBuffer: in the database
/// the reports are read from (the import's buffer while the import wizard previews).
bool NoBalancePositions(int idWom, const QString &rok, bool inBuffer = false);

/// Sums each position holding children from its children (by the tree, whatever the row order)
/// and the top-level positions into the total row (KOLEJ 10000), when there is one. A loop of
/// parents changes nothing and gives false.
bool SumPositionTree(MemTable &table);

class TBalanceSheetData
{
public:
    TBalanceSheetData(TdtmSprawZq_Bil &store, const BalanceSheetContext &context);
    ~TBalanceSheetData();
    TBalanceSheetData(const TBalanceSheetData &) = delete;
    TBalanceSheetData &operator=(const TBalanceSheetData &) = delete;

    const BalanceSheetContext &context() const { return m_ctx; }
    /// Another version of the report (chosen in the band, or a correction) is in work.
    void setContext(const BalanceSheetContext &context) { m_ctx = context; }
    MemTable &Rows(); ///< the store's MemBILJ or MemBILL
    MemTable &Aktywa() { return m_aktywa; }
    MemTable &Pasywa() { return m_pasywa; }
    MemTable &AktywaCalc() { return m_aktywaCalc; }
    MemTable &PasywaCalc() { return m_pasywaCalc; }
    MemTable &MemberAktywa() { return m_memberAktywa; }
    MemTable &MemberPasywa() { return m_memberPasywa; }
    /// The tables the grids show: rounded copies at precision 1 and 2, else the entry views.
    MemTable &ShownAktywa() { return m_precision > 0 ? m_aktywaCalc : m_aktywa; }
    MemTable &ShownPasywa() { return m_precision > 0 ? m_pasywaCalc : m_pasywa; }

    /// Completes an open report's rows, loads the views and the rounded copies.
    bool ReloadView();
    /// Appends rows for the positions the report lacks; drops rows of positions no longer shown
    /// when they hold no amounts (those with amounts stay, with one warning).
    void CompletePositions();
    /// Fills the views from the store's rows; false when a row with amounts has no position.
    bool LoadView();
    /// Writes the views back into the store's rows with the precision letter.
    bool StoreView();
    /// StoreView, refused while no precision is chosen.
    bool CheckPrecisionAndStore();

    /// 0 grosze, 1 whole złoty, 2 thousands; -1 none chosen.
    int Precision() const { return m_precision; }
    /// The precision choice with its questions; false when the operator said No.
    bool ChangePrecision(int index);
    void BuildRoundedView(int mode);
    /// "Oblicz sumy" on both entry views.
    bool SumTotals();
    /// Editable while open, permitted and entered in grosze.
    bool Editable(bool mayModify) const { return !m_ctx.closed && mayModify && m_precision == 0; }

    /// Opening a combined sheet: takes the combined module for the data's life, counts the
    /// members' sheets and says how many; refuses a group without any. A sheet that has just
    /// become its first version is summed, any other is checked for changes of the members.
    bool StartCombined(bool newlyInitialised);

    /// "Przelicz" of a combined sheet: sums the members again (right "Modyfikacja" checked
    /// here), resets the header's Aktualne and reloads the views.
    bool Recalculate();

    /// The member sheet (combined sheet's "Jednostkowe"), read-only.
    void LoadMemberBalance(int memberIdSpraw);
    /// The print table frBil: n-th asset beside n-th liability, a blank row, then both totals.
    /// Mode 0 the entry views, 1 and 2 the rounded copies.
    void PreparePrintData(MemTable &frBil, int mode);
    static void defineFrBil(MemTable &frBil);
    /// Layouts: "frSprBILJ.frf" in grosze (mode 0), "frSprBILJ_ZL.frf" rounded (1, 2).
    static QString PrintTemplate(int mode);
    /// The printout's own variables: "tytul_bilansu" and "dokladnosc"; false for other names.
    bool PrintVariable(const QString &name, QVariant &value, int mode) const;

private:
    void defineView(MemTable &t, bool withParent);
    struct Position
    {
        QString typ, nazwa;
        int kolej = 0, parent = 0, idS = 0;
    };
    QHash<int, Position> readPositions();
    QSqlDatabase positionDatabase() const;
    void fillView(MemTable &view, MemTable &source, int mode);
    /// The combined module for the report's group and period; false when it cannot be had.
    bool acquireCombined();

    TdtmSprawZq_Bil &m_store;
    BalanceSheetContext m_ctx;
    MemTable m_aktywa{QStringLiteral("mtbAktywa")}, m_pasywa{QStringLiteral("mtbPasywa")};
    MemTable m_aktywaCalc{QStringLiteral("MemAktywaCalc")}, m_pasywaCalc{QStringLiteral("MemPasywaCalc")};
    MemTable m_memberAktywa{QStringLiteral("TblAktywaZq")}, m_memberPasywa{QStringLiteral("TblPasywaZq")};
    int m_precision = -1;
    bool m_combinedHeld = false;
    bool m_loading = false; // LoadView fills the entry views
};

} // namespace pellar
