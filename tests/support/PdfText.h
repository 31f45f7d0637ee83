#pragma once

// A printout read as the officer would: its PDF turned into text by pdftotext
// (PELLAR_KEEP_PRINTS=<folder> keeps the files for a look).

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportRenderer.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace pellar::test {

// The text of the PDF at path; empty when there is none.
inline QString pdfFileText(const QString &path)
{
    if (!QFile::exists(path))
        return {};
    if (qEnvironmentVariableIsSet("PELLAR_KEEP_PRINTS"))
        QFile::copy(path, qEnvironmentVariable("PELLAR_KEEP_PRINTS") + u'/' + QFileInfo(path).fileName());
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The prepared report written as PDF at path and read back as text.
inline QString pdfText(const PreparedReport &report, const QString &path)
{
    QString error;
    if (!ReportRenderer::writePdf(report, path, &error))
        return QStringLiteral("PDF: ") + error;
    return pdfFileText(path);
}

} // namespace pellar::test
