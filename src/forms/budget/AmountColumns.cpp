/*
 * Hands out the amount-column tables of the four budget reports. Each table is built once as a
 * function-local static on the first call and returned by reference, so a caller may keep the
 * reference for the program's life. Each entry pairs a row field with the paper's column number,
 * printed heading and window caption. The lists run in the paper form's order, which for the
 * income and expenditure reports is not the numeric order of the field names (R9 stands before R10
 * and R5).
 */
#include "forms/budget/AmountColumns.h"

namespace pellar {

const QList<AmountColumn> &AmountColumnsOf(const QString &kind)
{
    // Ten columns, numbered 4 to 13 on the paper; the number string carries the field name as
    // well, so the window can show both.
    static const QList<AmountColumn> income{
        {"R1", "4 (R1)", "Plan", "Plan\npo zmianach"},
        {"R2", "5 (R2)", "Należności", "Należności"},
        {"R3", "6 (R3)", "Potrącenia", "Potrącenia"},
        {"R4", "7 (R4)", "Dochody wykonane (wpływy minus zwroty)", "Dochody\nwykonane"},
        {"R9", "8 (R9)", "Dochody otrzymane", "Dochody\notrzymane"},
        {"R10", "9 (R10)", "Należności pozostałe do zapłaty ogółem", "Pozostałe\nnależności\nogółem"},
        {"R5", "10 (R5)", "w tym zaległości", "w tym\nzaległości"},
        {"R6", "11 (R6)", "Nadpłaty", "Nadpłaty"},
        {"R7", "12 (R7)", "Skutki obniżenia górnych stawek podatków", "Skutki obniżenia\ngórnych stawek"},
        {"R8", "13 (R8)", "Skutki udzielonych ulg, odroczeń, umorzeń i zwolnień",
         "Skutki ulg,\nodroczeń, umorzeń\ni zwolnień"},
    };
    static const QList<AmountColumn> expenditure{
        {"R1", "4 (R1)", "Plan", "Plan\npo zmianach"},
        {"R10", "5 (R10)", "Zaangażowanie", "Zaangażo-\nwanie"},
        {"R4", "6 (R4)", "Wydatki wykonane", "Wydatki\nwykonane"},
        {"R11", "7 (R11)", "Zobowiązania ogółem", "Zobowiązania\nna koniec okresu\nogółem"},
        {"R12", "8 (R12)", "w tym wymagalne", "w tym\nwymagalne"},
        {"R9", "9 (R9)", "Wydatki, które nie wygasły z upływem roku budżetowego", "Wydatki\nniewygasające"},
    };
    // Rb-50 and Rb-27ZZ title a window column with its caption lines over the column's number.
    static const QList<AmountColumn> rb50{
        {"KW1", "13", "Plan (po zmianach)",
         "Plan (po zmianach)\nw pełnych złotych\n(bez znaku po przecinku)"},
        {"KW2", "14", "Wykonanie", "Wykonanie\nw pełnych złotych\n(bez znaku po przecinku)"},
    };
    // Every caption in this list spans exactly three lines, padded with trailing empty lines (as
    // in "Nadpłaty\n\n"), so all captions of the grid have an equal line count.
    static const QList<AmountColumn> rbzz{
        {"R1", "4", "Plan (po zmianach)", "Plan\n(po zmianach)\n"},
        {"R2", "5", "Należności (saldo pocz. + przypisy - odpisy)",
         "Należności\n(s. pocz. + przypisy\n- odpisy)"},
        {"R4", "6", "Dochody wykonane ogółem", "Dochody\nwykonane\nogółem"},
        {"R11", "7", "w tym należne j.s.t.", "w tym\nnależne\nj.s.t."},
        {"R12", "8", "Dochody przekazane", "Dochody\nprzekazane\n"},
        {"R10", "9", "Saldo końcowe – należności pozostałe do zapłaty ogółem",
         "Saldo końc. należn.\npozost. do zapł.\nogółem"},
        {"R5", "10", "w tym zaległości", "w tym\nzaległości\n"},
        {"R6", "11", "Nadpłaty", "Nadpłaty\n\n"},
    };
    // Matching is exact and case-sensitive: "D", "w", an empty kind or any unknown kind all get
    // the income list.
    if (kind == QLatin1String("W"))
        return expenditure;
    if (kind == QLatin1String("RB50"))
        return rb50;
    if (kind == QLatin1String("RBZZ"))
        return rbzz;
    return income;
}

} // namespace pellar
