// Every shipped printout and spreadsheet template heads each amount column as its form's column
// table does (the income and expenditure reports and their comparison, Rb-50, Rb-27ZZ, Rb-30..33,
// the debt reports, Rb-PDP, the balance sheet): the heading above a column is the one of the field
// printed in it. The lost-income application has one amount column: each field prints beside its
// line's caption.

#include "forms/budget/AmountColumns.h"
#include "forms/plans/BalanceSheetData.h"
#include "forms/plans/DebtMatrix.h"
#include "forms/plans/RbPlanMembers.h"
#include "forms/plans/TaxForms.h"
#include "platform/report/ReportTemplate.h"
#include "platform/workbook/Workbook.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QRegularExpression>

#include <functional>
#include <optional>

using namespace pellar;

namespace {

const QString kTemplates = QStringLiteral(PELLAR_DATA_DIR "/templates");

// What a form heads a field with; nothing for a field that is not one of its amounts.
using Expected = std::function<std::optional<QString>(const QString &dataSet, const QString &field)>;

Expected tableOf(const QList<AmountColumn> &columns)
{
    return [&columns](const QString &, const QString &field) -> std::optional<QString> {
        for (const AmountColumn &c : columns)
            if (field == QLatin1String(c.field))
                return QString::fromUtf8(c.heading);
        return std::nullopt;
    };
}

Expected matricesOf(const QList<const DebtMatrix *> &matrices)
{
    QHash<QString, QString> headings;
    for (const DebtMatrix *m : matrices)
        for (int r = 0; r < m->rows.size(); ++r)
            for (int c = 0; c < m->columns.size(); ++c)
                headings.insert(m->field(r, c), m->columns.at(c).header.simplified());
    return [headings](const QString &, const QString &field) -> std::optional<QString> {
        if (!headings.contains(field))
            return std::nullopt;
        return headings.value(field);
    };
}

Expected taxIncome()
{
    QHash<QString, QString> headings;
    for (bool from2003 : {false, true})
        for (const TaxIncomeRow &r : TaxIncomeRows(from2003))
            for (int c = 0; c < r.fields.size(); ++c)
                if (!r.fields.at(c).isEmpty())
                    headings.insert(r.fields.at(c), TaxIncomeHeadings().at(c));
    return [headings](const QString &, const QString &field) -> std::optional<QString> {
        if (!headings.contains(field))
            return std::nullopt;
        return headings.value(field);
    };
}

Expected balanceSheet()
{
    return [](const QString &, const QString &field) -> std::optional<QString> {
        for (const BalanceAmountColumn &c : BalanceAmountColumns())
            if (field == c.field + QStringLiteral("_A") || field == c.field + QStringLiteral("_P"))
                return c.heading;
        return std::nullopt;
    };
}

// A financial plan's bands print one sheet's rows each: "frRB30K100" the row K 100, "frRB30G" the
// paragraph rows of the section G. The window's captions name the field after the heading.
Expected financialPlan(const QString &kind)
{
    return [kind](const QString &dataSet, const QString &field) -> std::optional<QString> {
        static const QStringList amounts{QStringLiteral("R1"), QStringLiteral("R4"), QStringLiteral("R5")};
        const qsizetype at = amounts.indexOf(field);
        const QString prefix = QStringLiteral("fr") + kind;
        if (at < 0 || !dataSet.startsWith(prefix))
            return std::nullopt;
        const QString code = dataSet.mid(prefix.size());
        const QString kod = code.left(1), par = code.mid(1);
        for (const RbSheet &sheet : RbPlanMemberOf(kind)->sheets) {
            bool holds = sheet.detailCode == code;
            for (const RbFixedRow &row : sheet.rows)
                holds = holds || (row.kod == kod && row.par == par);
            if (holds)
                return sheet.amountCaptions.value(at, QStringLiteral("<no column %1>").arg(field))
                    .remove(QRegularExpression(QStringLiteral(R"(\s*\(R\d+\)$)")));
        }
        return QStringLiteral("<no sheet prints %1>").arg(dataSet);
    };
}

struct Placed
{
    int band;
    const ReportTemplateObject *object;
};

bool isNumber(const QString &text)
{
    bool number = false;
    text.toInt(&number);
    return number;
}

// The heading of a column above a field: the nearest text above it in the same column (same left
// edge and width), in its band or in any band before it, that is neither an expression, the
// column's number nor a cross-out; a note under the numbered row ("w złotych z groszami") is not
// the heading either.
QString headingAbove(const QList<Placed> &page, const ReportTemplatePage &t, const Placed &field)
{
    QList<Placed> column;
    for (const Placed &p : page) {
        const QRectF &r = p.object->rect, &f = field.object->rect;
        if (qAbs(r.left() - f.left()) > 0.01 || qAbs(r.width() - f.width()) > 0.01)
            continue;
        if (std::pair(p.band, r.top()) >= std::pair(field.band, f.top()) ||
            t.bands.at(p.band).type == ReportBandType::PageFooter || p.object->memo.trimmed().isEmpty())
            continue;
        column.append(p);
    }
    std::sort(column.begin(), column.end(), [](const Placed &a, const Placed &b) {
        return std::pair(a.band, a.object->rect.top()) > std::pair(b.band, b.object->rect.top());
    });
    for (qsizetype i = 0; i < column.size(); ++i) {
        const QString text = column.at(i).object->memo.simplified();
        if (text.contains(u'[') || isNumber(text) || text == u"x")
            continue;
        if (i + 1 < column.size() && isNumber(column.at(i + 1).object->memo.simplified()))
            continue;
        return text;
    }
    return QStringLiteral("<no heading>");
}

// The caption printed on a field's line, left of it (the line's item number left out).
QString captionBeside(const QList<Placed> &page, const Placed &field)
{
    QString caption = QStringLiteral("<no caption>");
    double nearest = -1;
    for (const Placed &p : page) {
        const QRectF &r = p.object->rect, &f = field.object->rect;
        const QString text = p.object->memo.simplified();
        if (p.band != field.band || qAbs(r.top() - f.top()) > 0.01 || r.right() > f.left() + 0.01 ||
            r.right() <= nearest || text.contains(u'[') || r.width() < 20)
            continue;
        nearest = r.right();
        caption = text;
    }
    return caption;
}

struct Printout
{
    const char *file;
    Expected expected;
    int amounts;           // fields of the form's table the printout must show (U: lines)
    bool captions = false; // the lost-income application: fields beside their lines' captions
    std::function<QString(const QString &)> captionOf = {};
};

QString lostIncomeCaption(bool from2003, const QString &field)
{
    for (const LostIncomeSheet &sheet : LostIncomeSheets(from2003))
        for (const LostIncomeLine &line : sheet.lines)
            if (line.field == field)
                return line.caption.simplified();
    return {};
}

QList<Printout> printouts()
{
    const Expected d = tableOf(AmountColumnsOf(QStringLiteral("D")));
    const Expected w = tableOf(AmountColumnsOf(QStringLiteral("W")));
    const Expected z = matricesOf({&LiabilitiesMatrix(), &GuaranteesMatrixZ()});
    const Expected prbz = matricesOf({&LiabilitiesMatrix(), &GuaranteesMatrixPRBZ()});
    const Expected n = matricesOf({&ReceivablesMatrix()});
    const int all = int(LiabilitiesMatrix().cellCount());
    const auto lostIncome = [](bool from2003) {
        return [from2003](const QString &field) { return lostIncomeCaption(from2003, field); };
    };
    const auto lines = [](bool from2003) {
        int n = 0;
        for (const LostIncomeSheet &sheet : LostIncomeSheets(from2003))
            n += int(sheet.lines.size());
        return n;
    };
    return {
        {"zq_frSprD.frf", d, 10},
        {"zq_frSprD_csv.frf", d, 10},
        {"zqfrSprD_par.frf", d, 10},
        {"zq_PorownanieD.frf", d, 3},
        {"zq_frSprW.frf", w, 6},
        {"zq_frSprW_csv.frf", w, 6},
        {"zqfrSprW_par.frf", w, 6},
        {"zq_PorownanieW.frf", w, 3},
        {"zq_frSprRB50.frf", tableOf(AmountColumnsOf(QStringLiteral("RB50"))), 2},
        {"zq_frSprRB50_zl.frf", tableOf(AmountColumnsOf(QStringLiteral("RB50"))), 2},
        {"zq_frSprRBZZ.frf", tableOf(AmountColumnsOf(QStringLiteral("RBZZ"))), 8},
        {"zq_frSprRB30.frf", financialPlan(QStringLiteral("RB30")), 3},
        {"zq_frSprRB31.frf", financialPlan(QStringLiteral("RB31")), 3},
        {"zq_frSprRB32.frf", financialPlan(QStringLiteral("RB32")), 2},
        {"zq_frSprRB33.frf", financialPlan(QStringLiteral("RB33")), 3},
        {"zq_frSprZ.frf", z, all + int(GuaranteesMatrixZ().cellCount())},
        {"zq_frSprPRBZ.frf", prbz, all + int(GuaranteesMatrixPRBZ().cellCount())},
        {"zq_frSprN.frf", n, int(ReceivablesMatrix().cellCount())},
        {"zq_frSprPRBN.frf", n, int(ReceivablesMatrix().cellCount())},
        {"zq_frSprP.frf", taxIncome(), int(TaxIncomeFields(true).size())},
        {"frSprBILJ.frf", balanceSheet(), 4},
        {"frSprBILJ_ZL.frf", balanceSheet(), 4},
        {"zq_frSprU.frf", {}, lines(true), true, lostIncome(true)},
        {"zq_frSprU_1.frf", {}, lines(false), true, lostIncome(false)},
    };
}

TEST(AmountColumnHeadings, EveryPrintoutHeadsItsAmountColumnsAsTheForm)
{
    // A field alone, or rounded to whole złoty.
    static const QRegularExpression fieldText(
        QStringLiteral(R"re(^\[(?:ROUNDPL\(\[)?(?:(\w+)\.)?"?(\w+)"?(?:\]\))?\]$)re"));
    for (const Printout &c : printouts()) {
        SCOPED_TRACE(c.file);
        ReportTemplate t;
        QString error;
        ASSERT_TRUE(loadReportTemplate(kTemplates, QLatin1String(c.file), &t, &error)) << error.toStdString();
        QSet<QString> seen;
        int captioned = 0;
        for (const ReportTemplatePage &page : t.pages) {
            QList<Placed> placed;
            for (int b = 0; b < page.bands.size(); ++b)
                for (const ReportTemplateObject &o : page.bands.at(b).objects)
                    if (o.type == ReportObjectType::Text)
                        placed.append({b, &o});
            for (const Placed &p : placed) {
                const auto m = fieldText.match(p.object->memo.trimmed());
                if (!m.hasMatch())
                    continue;
                const QString field = m.captured(2);
                if (c.captions) {
                    const QString expected = c.captionOf(field);
                    if (expected.isEmpty())
                        continue;
                    EXPECT_EQ(captionBeside(placed, p).toStdString(), expected.toStdString())
                        << field.toStdString();
                    ++captioned;
                    continue;
                }
                const QString dataSet =
                    m.captured(1).isEmpty() ? page.bands.at(p.band).dataSet : m.captured(1);
                const std::optional<QString> expected = c.expected(dataSet, field);
                if (!expected)
                    continue;
                EXPECT_EQ(headingAbove(placed, page, p).toStdString(), expected->toStdString())
                    << field.toStdString() << " in " << dataSet.toStdString();
                seen.insert(field);
            }
        }
        // Every amount column of the form is printed (the comparison shows a few).
        if (c.captions)
            EXPECT_EQ(captioned, c.amounts);
        else
            EXPECT_GE(seen.size(), c.amounts);
        // The printed tables of the income and expenditure reports span the page between its margins.
        const QByteArray file(c.file);
        if ((file.contains("SprD") || file.contains("SprW") || file.contains("Porownanie")) &&
            !file.contains("_csv")) {
            const ReportTemplatePage &page = t.pages.first();
            double right = 0;
            for (const ReportTemplateBand &b : page.bands)
                if (b.type == ReportBandType::PageHeader)
                    for (const ReportTemplateObject &o : b.objects)
                        right = qMax(right, o.rect.right());
            EXPECT_NEAR(right, page.sizeMm().width() - page.marginLeft - page.marginRight, 0.01);
        }
    }
}

TEST(AmountColumnHeadings, SpreadsheetTemplatesHeadTheirAmountColumnsAsTheForm)
{
    for (const char *kind : {"D", "W"}) {
        SCOPED_TRACE(kind);
        xlsx::Workbook book;
        ASSERT_TRUE(
            book.load(kTemplates + QStringLiteral("/zq_") + QLatin1String(kind) + QStringLiteral("2.xlsx")))
            << book.errorString().toStdString();
        const xlsx::Sheet &sheet = book.sheets().first();
        const QList<AmountColumn> &columns = AmountColumnsOf(QLatin1String(kind));
        int checked = 0;
        // The body row holds each column's cell code: 20 and on are the amounts in the form's order.
        for (const auto &[at, cell] : sheet.cells) {
            if (at.first != 6 || cell.type != xlsx::Cell::Type::Number || cell.number < 20)
                continue;
            const int i = int(cell.number) - 20;
            ASSERT_LT(i, columns.size());
            const xlsx::Cell *heading = sheet.cell(4, at.second);
            ASSERT_NE(heading, nullptr);
            EXPECT_EQ(heading->text.toStdString(), std::string(columns[i].heading)) << columns[i].field;
            ++checked;
        }
        EXPECT_EQ(checked, columns.size());
    }
}

} // namespace
