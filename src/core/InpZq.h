#pragma once

// The input-forms module of an open report form: the error rows of the report in work (so that
// fields and cells with errors can be coloured and explained), the modified and checks flags,
// and the data side of the shared key filters and field formats of every report form.

#include "platform/data/MemTable.h"
#include "platform/data/Money.h"

#include <QChar>
#include <QObject>
#include <QString>
#include <QStringList>

namespace pellar {

class ReportEngine;

inline const QString kInputModuleCreateFailed =
    QStringLiteral("Niepowodzenie przy tworzeniu modułu funkcji pomocniczych!");
inline const QString kInputModuleFreeFailed =
    QStringLiteral("Niepowodzenie przy zwalnianiu zasobów modułu funkcji pomocniczych.");
/// Format with the field name and the typed value.
inline const QString kTwoDecimalsMessage =
    QStringLiteral("Wprowadź tylko dwie cyfry po przecinku.\r\nW polu %1 wpisano %2.");
inline const QString kTemplateMissing = QStringLiteral("Brak pliku definiującego wydruk sprawozdania\r(%1)");
inline const QString kTemplateBroken =
    QStringLiteral("Nie można wczytać pliku definiującego wydruk sprawozdania\r(%1)\r%2");

/// Grid columns in which letters may be typed (section codes, currencies, texts).
const QStringList &LetterColumns();

class TdtmInpZq : public QObject
{
    Q_OBJECT
public:
    explicit TdtmInpZq(QObject *parent = nullptr);
    ~TdtmInpZq() override;

    /// Set by OpenReport when it made a new version: the form starts with its unsaved mark.
    bool Modified = false;
    /// The two-decimal check runs only while set (forms set it from the report's editability).
    bool ChecksEnabled = false;

    /// ZqBLEDY rows of the current header (IDSPRAW), ordered by POLE; read from DBi_Zq.
    MemTable &qrBledy() { return m_errors; }
    bool errorsOpen() const { return m_errors.isActive(); }
    void OpenErrors();
    void CloseErrors();

    /// The text typed into an amount field: true when it may be stored. While ChecksEnabled a
    /// text with more than two decimals (and no exponent) is refused after the two-decimal message.
    bool CheckTwoDecimals(const QString &fieldName, const QString &text);

private:
    MemTable m_errors{QStringLiteral("qrBledy")};
};

/// Creates the module (hourglass); a failure shows kInputModuleCreateFailed and gives false.
bool CreateInputModule();
/// Frees it; a failure shows kInputModuleFreeFailed and gives false.
bool FreeInputModule();
/// The module while a report form is open, else nullptr.
TdtmInpZq *dtmInpZq();

/// The error description recorded for the field on the current row of the kind's data table
/// (matched by DZIAL, ROZDZIAL, PAR and POLE); empty when none or the errors are not open.
QString FieldErrorText(const QString &fieldName);
/// True when the current row of the table has an error row for the field (the cell colour).
bool HasFieldError(MemTable &table, const QString &fieldName);
/// The same for a row given by its classification.
bool HasFieldErrorFor(const QString &dzial, const QString &rozdzial, const QString &par,
                      const QString &fieldName);

/// True when the text has more than two digits after its decimal separator and no exponent.
bool HasMoreThanTwoDecimals(const QString &text);
/// Why an amount typed into a field is refused for its size: it is beyond ±largest, and the
/// message names the largest (or, for a negative amount, the smallest) amount the field takes,
/// in the field's own form ("999 999 999 999,99"; whole złoty "999 999 999 999"). Empty when the
/// amount fits, and for text that is no amount (other rules judge it).
QString AmountOutOfRangeText(const QString &text, bool amounts, Money largest = kLargestTypedAmount);
/// The key an amount or whole-number field accepts for a typed character: "." and "," become
/// the decimal separator in amounts mode; letters are refused unless the column takes letters;
/// in whole-number mode "." and "," are refused too. A null QChar means refused.
QChar FilterFieldKey(QChar key, bool amounts, bool letterColumn);
/// The decimal separator of the operator's forms (the Polish comma).
QChar DecimalSeparator();
/// Display text of an amount: "1 234,56" (amounts) or "1 235" (whole złoty).
QString AmountDisplayText(const QVariant &value, bool amounts);
/// The edit text of an amount: "1234,56"; "" for null.
QString AmountEditText(const QVariant &value, bool amounts);

/// "!" + per character of a short date format "/" (separator) or "0", + ";1;_".
QString DateEditMask(const QString &shortDateFormat, QChar separator);
/// The same for the system's short date format.
QString DateEditMask();

/// Loads the template file of the templates folder into the engine (hourglass). A missing file
/// shows "Brak pliku definiującego wydruk sprawozdania\r(name)"; a file that cannot be read
/// shows what is wrong with it; both give false. folder empty: PathFrm of the configuration.
bool LoadReportTemplate(ReportEngine &report, const QString &fileName, const QString &folder = {});

} // namespace pellar
