#include "forms/budget/AmountColumns.h"

namespace pellar {

const QList<AmountColumn> &AmountColumnsOf(const QString &kind)
{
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
    return kind == QLatin1String("W") ? expenditure : income;
}

} // namespace pellar
