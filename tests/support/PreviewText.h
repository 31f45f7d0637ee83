#pragma once

// What a print command shows, read as the officer would: the preview it opens saved as PDF and
// turned into text by pdftotext (PELLAR_KEEP_PRINTS keeps the files).

#include "platform/report/ui/ReportPreviewDialog.h"
#include "support/PdfText.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

namespace pellar::test {

// The text of the preview press opens, saved at path; empty when no preview opened.
template <typename Press>
QString previewText(Press press, const QString &path)
{
    QFile::remove(path);
    // The save before the preview may run the event loop: wait for the preview itself.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [path, &poll] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *preview = qobject_cast<ReportPreviewDialog *>(w); preview && preview->isVisible()) {
                poll.stop();
                preview->savePdfTo(path);
                preview->accept();
            }
        }
    });
    poll.start();
    press();
    poll.stop();
    return pdfFileText(path);
}

// The first line of a printout's text holding every one of parts in that order; empty when none does.
inline QString lineWith(const QString &text, const QStringList &parts)
{
    for (const QString &line : text.split(u'\n')) {
        qsizetype at = 0;
        bool all = true;
        for (const QString &part : parts) {
            at = line.indexOf(part, at);
            if (at < 0) {
                all = false;
                break;
            }
            at += part.size();
        }
        if (all)
            return line;
    }
    return {};
}

} // namespace pellar::test
