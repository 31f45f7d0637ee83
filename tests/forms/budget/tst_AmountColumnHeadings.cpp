// Every shipped printout and spreadsheet template of the income and expenditure reports heads each
// amount column as the form's column table does: the heading above a column is the one of the
// field printed in it.

#include "forms/budget/AmountColumns.h"
#include "platform/report/ReportTemplate.h"
#include "platform/workbook/Workbook.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace pellar;

namespace {

const QString kTemplates = QStringLiteral(PELLAR_DATA_DIR "/templates");

QString headingOf(const QString &kind, const QString &field)
{
    for (const AmountColumn &c : AmountColumnsOf(kind))
        if (field == QLatin1String(c.field))
            return QString::fromUtf8(c.heading);
    return QStringLiteral("<no column %1>").arg(field);
}

bool isHeadingBand(ReportBandType t)
{
    return t == ReportBandType::ReportTitle || t == ReportBandType::PageHeader || t == ReportBandType::ColumnHeader;
}

// (field, heading printed above it) for every text that prints an amount field alone.
QList<std::pair<QString, QString>> headedFields(const ReportTemplate &t)
{
    static const QRegularExpression field(QStringLiteral(R"re(^\[(?:\w+\.)?"?(R\d+)"?\]$)re"));
    QList<std::pair<QString, QString>> out;
    for (const ReportTemplatePage &page : t.pages) {
        for (const ReportTemplateBand &band : page.bands) {
            if (isHeadingBand(band.type))
                continue;
            for (const ReportTemplateObject &o : band.objects) {
                const auto m = field.match(o.memo.trimmed());
                if (!m.hasMatch())
                    continue;
                // The lowest heading text of the same column above it, the column's number left out.
                QString heading = QStringLiteral("<no heading>");
                double lowest = -1;
                for (const ReportTemplateBand &h : page.bands) {
                    if (!isHeadingBand(h.type))
                        continue;
                    for (const ReportTemplateObject &c : h.objects) {
                        const QString text = c.memo.simplified();
                        bool number = false;
                        text.toInt(&number);
                        if (text.isEmpty() || number || qAbs(c.rect.left() - o.rect.left()) > 0.01 ||
                            qAbs(c.rect.width() - o.rect.width()) > 0.01 || c.rect.top() <= lowest)
                            continue;
                        lowest = c.rect.top();
                        heading = text;
                    }
                }
                out.append({m.captured(1), heading});
            }
        }
    }
    return out;
}

TEST(AmountColumnHeadings, EveryPrintoutHeadsItsAmountColumnsAsTheForm)
{
    const struct
    {
        const char *file, *kind;
    } templates[] = {
        {"zq_frSprD.frf", "D"},      {"zq_frSprD_csv.frf", "D"}, {"zqfrSprD_par.frf", "D"},
        {"zq_PorownanieD.frf", "D"}, {"zq_frSprW.frf", "W"},     {"zq_frSprW_csv.frf", "W"},
        {"zqfrSprW_par.frf", "W"},   {"zq_PorownanieW.frf", "W"},
    };
    for (const auto &c : templates) {
        SCOPED_TRACE(c.file);
        ReportTemplate t;
        QString error;
        ASSERT_TRUE(loadReportTemplate(kTemplates, QLatin1String(c.file), &t, &error)) << error.toStdString();
        const auto fields = headedFields(t);
        QSet<QString> seen;
        for (const auto &[field, heading] : fields) {
            EXPECT_EQ(heading.toStdString(), headingOf(QLatin1String(c.kind), field).toStdString()) << field.toStdString();
            seen.insert(field);
        }
        // The printouts of the report itself show every amount column; the comparison a few.
        const qsizetype all = AmountColumnsOf(QLatin1String(c.kind)).size();
        EXPECT_GE(seen.size(), QByteArray(c.file).contains("Porownanie") ? 3 : all);
        // The printed tables span the page between its margins.
        if (!QByteArray(c.file).contains("_csv")) {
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
        ASSERT_TRUE(book.load(kTemplates + QStringLiteral("/zq_") + QLatin1String(kind) + QStringLiteral("2.xlsx")))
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
