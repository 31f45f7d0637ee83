/*
 * Keeps one process-wide input module. The two free functions create and free it, and it reloads
 * its error table from ZqBLEDY for the current store's header. The field-error lookups search that
 * table to colour and explain cells. The other functions are stateless field helpers: the decimal
 * check, range messages for typed amounts, key filtering, display and edit text of money values,
 * date masks and template loading.
 */
#include "core/InpZq.h"

#include "core/DataModule1Zq.h"
#include "core/ReportOpen.h"
#include "core/dmSprawZq.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Money.h"
#include "platform/data/SqlQuery.h"
#include "platform/report/ReportEngine.h"
#include "shell/AppConfig.h"

#include <QLocale>
#include <QSqlDatabase>

#include <optional>

namespace pellar {

namespace {
// Null until CreateInputModule and again after FreeInputModule, so callers test dtmInpZq() before
// using it.
TdtmInpZq *g_inputModule = nullptr;
} // namespace

const QStringList &LetterColumns()
{
    static const QStringList columns{QStringLiteral("PWE"), QStringLiteral("KZW"), QStringLiteral("KZO"),
                                     QStringLiteral("KDZ"), QStringLiteral("KDS"), QStringLiteral("PDE"),
                                     QStringLiteral("PDW"), QStringLiteral("PI")};
    return columns;
}

TdtmInpZq::TdtmInpZq(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dtmInpZq"));
    // Defines the same six string columns, under the same names, that the ZqBLEDY query selects.
    for (const char *f : {"DZIAL", "ROZDZIAL", "PAR", "POLE", "OPIS", "TYP"})
        m_errors.addField(QString::fromLatin1(f), FieldType::String);
}

TdtmInpZq::~TdtmInpZq()
{
    CloseErrors();
}

void TdtmInpZq::OpenErrors()
{
    // Closes first so the rows always belong to the current header. Without a store or a header
    // row, the table is left open and empty.
    CloseErrors();
    TdtmSprawZq *store = CurrentReportStore();
    m_errors.open();
    if (!store || store->MemSprawozd().isEmpty())
        return;
    SqlQuery q(
        QSqlDatabase::database(kImportConnection),
        QStringLiteral("SELECT DZIAL, ROZDZIAL, PAR, POLE, OPIS, TYP FROM ZqBLEDY WHERE IDSPRAW=:IDSPRAW "
                       "ORDER BY POLE"));
    // The header id comes from the current row of the store's header table.
    q.setParam(QStringLiteral("IDSPRAW"),
               store->MemSprawozd().fieldByName(QStringLiteral("IDSPRAW")).asInteger());
    q.exec();
    m_errors.appendFromQuery(q.query());
    m_errors.first();
}

void TdtmInpZq::CloseErrors()
{
    if (m_errors.isActive())
        m_errors.close();
}

bool TdtmInpZq::CheckTwoDecimals(const QString &fieldName, const QString &text)
{
    // Empty text, disabled checks and text with at most two decimals all pass without a message.
    if (!ChecksEnabled || text.trimmed().isEmpty() || !HasMoreThanTwoDecimals(text))
        return true;
    showPlain(kTwoDecimalsMessage.arg(fieldName, text.trimmed()), QStringLiteral("input.twoDecimals"));
    return false;
}

bool CreateInputModule()
{
    try {
        CursorGuard hourglass;
        // A repeated call keeps the existing module instead of making a second one.
        if (!g_inputModule)
            g_inputModule = new TdtmInpZq();
        return true;
    } catch (...) {
        showError(kInputModuleCreateFailed, QStringLiteral("input.create"));
        return false;
    }
}

bool FreeInputModule()
{
    try {
        delete g_inputModule;
        g_inputModule = nullptr;
        return true;
    } catch (...) {
        // The pointer is cleared even when the destructor throws, so no later call reaches a
        // half-destroyed module.
        g_inputModule = nullptr;
        showError(kInputModuleFreeFailed, QStringLiteral("input.free"));
        return false;
    }
}

TdtmInpZq *dtmInpZq()
{
    return g_inputModule;
}

bool HasFieldErrorFor(const QString &dzial, const QString &rozdzial, const QString &par,
                      const QString &fieldName)
{
    TdtmInpZq *inp = dtmInpZq();
    if (!inp || !inp->errorsOpen())
        return false;
    // All four columns must match. FieldErrorText then reads OPIS from the row this leaves
    // current.
    return inp->qrBledy().locate(QStringLiteral("DZIAL;ROZDZIAL;PAR;POLE"),
                                 {dzial, rozdzial, par, fieldName});
}

namespace {
// The error row matching the table's current row and the field; the errors' cursor lands on it.
bool locateError(MemTable &table, const QString &fieldName)
{
    if (!table.isActive() || table.isEmpty())
        return false;
    auto text = [&table](const char *name) {
        // A column the table lacks takes part in the lookup as empty text.
        const MemField f = table.findField(QString::fromLatin1(name));
        return f.isValid() ? f.asString() : QString();
    };
    return HasFieldErrorFor(text("DZIAL"), text("ROZDZIAL"), text("PAR"), fieldName);
}
} // namespace

QString FieldErrorText(const QString &fieldName)
{
    MemTable *table = FindKindMemTable(QString());
    if (!table || !locateError(*table, fieldName))
        return {};
    return dtmInpZq()->qrBledy().fieldByName(QStringLiteral("OPIS")).asString();
}

bool HasFieldError(MemTable &table, const QString &fieldName)
{
    return locateError(table, fieldName);
}

bool HasMoreThanTwoDecimals(const QString &text)
{
    const QString t = text.trimmed();
    // Text with an exponent never counts: "1,234E5" gives false.
    if (t.contains(QLatin1Char('E'), Qt::CaseInsensitive))
        return false;
    // The last comma or dot is taken as the separator. For "12,345" sep is 2 and size is 6, so 6 -
    // 2 - 1 = 3 decimals, giving true; text with no separator gives false.
    const qsizetype sep = std::max(t.lastIndexOf(QLatin1Char(',')), t.lastIndexOf(QLatin1Char('.')));
    return sep >= 0 && t.size() - sep - 1 > 2;
}

namespace {
// The integer digits of amount text, leading zeros dropped; nullopt for text that is no amount.
std::optional<QString> integerDigits(const QString &text, bool *negative)
{
    QString digits;
    bool separator = false;
    bool any = false;
    *negative = false;
    for (const QChar c : text.trimmed()) {
        // Plain, non-breaking and narrow non-breaking spaces are digit-group separators and are
        // skipped.
        if (c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F))
            continue;
        // A sign counts only before any digit or separator. A later sign falls through to the
        // digit test and rejects the text.
        if ((c == QLatin1Char('-') || c == QLatin1Char('+')) && !any && !separator) {
            *negative = c == QLatin1Char('-');
            continue;
        }
        // Only the first comma or dot is a separator; a second one fails the digit test, so
        // "1.234,56" is no amount here.
        if ((c == QLatin1Char(',') || c == QLatin1Char('.')) && !separator) {
            separator = true;
            continue;
        }
        // Only ASCII digits are accepted.
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
        any = true;
        // Digits after the separator and leading zeros are not kept: "007,50" gives "7", and "0"
        // gives an empty string that still counts as an amount.
        if (!separator && (!digits.isEmpty() || c != QLatin1Char('0')))
            digits += c;
    }
    // Text made only of signs, spaces or a separator, such as "-,", is no amount.
    return any ? std::optional<QString>(digits) : std::nullopt;
}
} // namespace

QString AmountOutOfRangeText(const QString &text, bool amounts, Money largest)
{
    bool negative = false;
    const std::optional<QString> digits = integerDigits(text, &negative);
    if (!digits)
        return {};
    // A negative largest is used by its magnitude.
    const qint64 limit = largest.grosze() < 0 ? -largest.grosze() : largest.grosze();
    // In whole-złoty mode the bound loses its grosze: 123456 grosze becomes 123400.
    const Money bound = Money::fromGrosze(amounts ? limit : limit / 100 * 100);
    // Text with more digits than any amount has is too large without being read as a number.
    bool over = digits->size() > 15;
    if (!over) {
        const std::optional<Money> m = Money::parse(text);
        // Text that Money::parse rejects gets no range message.
        if (!m)
            return {};
        over = *m > bound || *m < -bound;
    }
    if (!over)
        return {};
    // The bound is shown with the sign the user typed, formatted the way the field displays
    // amounts.
    const QString shown = AmountDisplayText(QVariant::fromValue(negative ? -bound : bound), amounts);
    return negative
               ? QStringLiteral("Kwota jest za mała: najmniejsza kwota, jaką można wpisać, to %1.").arg(shown)
               : QStringLiteral("Kwota jest za duża: największa kwota, jaką można wpisać, to %1.").arg(shown);
}

QChar DecimalSeparator()
{
    return QLatin1Char(',');
}

QChar FilterFieldKey(QChar key, bool amounts, bool letterColumn)
{
    // Letter columns take every key unchanged.
    if (letterColumn)
        return key;
    const bool separator = key == QLatin1Char('.') || key == QLatin1Char(',');
    if (separator)
        return amounts ? DecimalSeparator() : QChar();
    // ASCII letters and any non-ASCII letter are refused. Every other key, digits and '-' among
    // them, passes unchanged.
    const bool letter = (key >= QLatin1Char('a') && key <= QLatin1Char('z')) ||
                        (key >= QLatin1Char('A') && key <= QLatin1Char('Z')) ||
                        (key.isLetter() && key.unicode() > 127);
    return letter ? QChar() : key;
}

namespace {
std::optional<Money> amountOf(const QVariant &value)
{
    return Money::fromValue(value);
}
} // namespace

QString AmountDisplayText(const QVariant &value, bool amounts)
{
    const std::optional<Money> m = amountOf(value);
    if (!m)
        return {};
    if (amounts)
        return m->format(true);
    // Rounds half away from zero before the integer division truncates: 123450 grosze gives
    // (123450 + 50) / 100 = 1235, and -123450 gives -1235.
    const qint64 whole = (m->grosze() >= 0 ? m->grosze() + 50 : m->grosze() - 50) / 100;
    // The grosze of the whole value are zero; the text before the first comma is kept.
    return Money::fromGrosze(whole * 100).format(true).section(DecimalSeparator(), 0, 0);
}

QString AmountEditText(const QVariant &value, bool amounts)
{
    const std::optional<Money> m = amountOf(value);
    if (!m)
        return {};
    // Dots in toString's text become commas. In whole-złoty mode everything from the comma on is
    // cut without rounding, unlike AmountDisplayText.
    QString text = m->toString().replace(QLatin1Char('.'), DecimalSeparator());
    return amounts ? text : text.section(DecimalSeparator(), 0, 0);
}

QString DateEditMask(const QString &shortDateFormat, QChar separator)
{
    QString mask = QStringLiteral("!");
    for (const QChar c : shortDateFormat)
        mask += c == separator ? QLatin1Char('/') : QLatin1Char('0');
    return mask + QStringLiteral(";1;_");
}

QString DateEditMask()
{
    const QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    QChar separator = QLatin1Char('.');
    // The first non-letter of the format is the separator; a format without one falls back to '.'.
    for (const QChar c : format) {
        if (!c.isLetter()) {
            separator = c;
            break;
        }
    }
    return DateEditMask(format, separator);
}

bool LoadReportTemplate(ReportEngine &report, const QString &fileName, const QString &folder)
{
    const QString dir = folder.isEmpty() ? appConfig().PathFrm : folder;
    // The file's presence is checked first, so a missing file gets its own message and the engine
    // is never called.
    if (findInstallationFile(dir, fileName).isEmpty()) {
        showError(kTemplateMissing.arg(fileName), QStringLiteral("input.templateMissing"));
        return false;
    }
    CursorGuard hourglass;
    bool loaded = false;
    QString fault;
    try {
        loaded = report.loadTemplate(dir, fileName);
        // The engine's error text is kept only for the failure message; an exception's text takes
        // its place.
        fault = report.errorString();
    } catch (const std::exception &e) {
        fault = QString::fromLocal8Bit(e.what());
    }
    if (loaded)
        return true;
    // A broken template must not print nothing in silence: name the file and the fault.
    showError(kTemplateBroken.arg(fileName, fault), QStringLiteral("input.templateBroken"));
    return false;
}

} // namespace pellar
