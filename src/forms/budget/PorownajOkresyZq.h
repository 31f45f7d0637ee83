#pragma once

// The comparison of two periods ("Zestawienie analityczno-porównawcze"): for the selected unit,
// the income (D) or expenditure (W) report of a left and a right period side by side. The window
// (ui/PorownajOkresyZqFrm) shows the two period lists and the buttons; this module holds the
// lists, looks the reports up, runs the queries and feeds the template "zq_Porownanie<kind>.frf".

#include "platform/report/ReportDataSet.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <memory>

namespace pellar {

class ReportEngine;

class TPorownajOkresyZq
{
public:
    /// One opened period of the lists (a row of okresd).
    struct Period
    {
        QString Rok;   ///< two digits
        QString Okres; ///< quarter digit
        int Okres2 = 0;
        QString TypOkresu;
        QString OkresTekst() const; ///< "I kwartał", "Styczeń"
        QString RokFull() const;    ///< "2004"
        /// "I kwartał 2004", a month wholly in lower case ("styczeń 2004").
        QString Text() const;
        QString MonthCode() const; ///< SubPeriodToMonthCode(Okres, Okres2)
    };

    /// Shows a prepared comparison: the preview (or the designer under "-frf") in the window,
    /// a PDF in tests. False when nothing could be shown.
    using ShowReport = std::function<bool(ReportEngine &engine, const QString &templatePath)>;

    explicit TPorownajOkresyZq(QSqlDatabase db = {});
    ~TPorownajOkresyZq();

    /// Opens the period lists and places them: the right one on the current period, the left one
    /// on the period before it. False when the lists cannot be read (the message is shown).
    bool Open();
    void Close();

    const QList<Period> &Periods() const { return m_periods; }
    int LeftIndex() const { return m_left; }
    int RightIndex() const { return m_right; }
    void SetLeftIndex(int index) { m_left = index; }
    void SetRightIndex(int index) { m_right = index; }

    /// "&Dochody" ("D") and "&Wydatki" ("W").
    bool Compare(const QString &kind, const QString &templatesFolder, const ShowReport &show);

    // The state of the last comparison.
    QString Kind() const { return m_kind; }
    int Mode() const { return m_mode; }
    QString LeftId() const { return m_leftId; }
    QString RightId() const { return m_rightId; }
    /// Comparison mode: W 3; D 0 (both before "04"), 2 (both "04" on), 1 (one of each).
    static int ModeOf(const QString &kind, const QString &leftYear, const QString &rightYear);

    /// The printout's variables: LOkres, ROkres, LAutoSum, RAutoSum, symbol_spraw, nazwa_zq;
    /// any other name goes to the report variables of the forms (SetReportVariables), else false.
    bool Variable(const QString &name, QVariant &value) const;
    /// The forms' print variables (kind, name, value): what the comparison does not answer itself.
    using ReportVariables = std::function<bool(const QString &kind, const QString &name, QVariant &value)>;
    static void SetReportVariables(ReportVariables variables);

private:
    struct Side
    {
        QString id = QStringLiteral("0");
        QString autoSum = QStringLiteral("T");
    };
    bool Prepare(const QString &kind);
    bool LookUpReport(const Period &period, bool left, Side &side);
    void CloseData();
    QString UnitName() const;

    QSqlDatabase m_db;
    QList<Period> m_periods;
    int m_left = -1;
    int m_right = -1;
    QString m_kind;
    int m_mode = 0;
    QString m_leftId = QStringLiteral("0"), m_rightId = QStringLiteral("0");
    QString m_leftAutoSum = QStringLiteral("T"), m_rightAutoSum = QStringLiteral("T");
    // The printout's data: positions, and per position the two sides' rows and chapter sums.
    class Master;
    std::unique_ptr<Master> m_positions;
    std::vector<std::unique_ptr<ReportDataSet>> m_followers;
};

inline const QString kEqualPeriods =
    QStringLiteral("Proszę wybrać różne okresy sprawozdawcze do analizy porównawczej.");
inline const QString kDataOpenFailed = QStringLiteral("Błąd otwarcia tabel danych.");

} // namespace pellar
