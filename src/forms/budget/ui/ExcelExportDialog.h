#pragma once

// "Eksportuj raport do Excela" of the income and expenditure forms: the operator names the
// workbook, the export runs under the progress window, and the result opens in the desktop's
// program for spreadsheets.

#include <QString>

#include <functional>

class QWidget;

namespace pellar {

class TdtmSprawZq_DW;

/// True when a workbook was written (and handed to the opener). Kind "D" or "W".
bool ExportExcelClick(QWidget *parent, TdtmSprawZq_DW &store, const QString &kind);

/// The file name the save dialog proposes: the report's symbol and period ("Rb-28S 2 kwartał 2024 roku.xlsx").
QString ProposedWorkbookName(TdtmSprawZq_DW &store, const QString &kind);

/// Tests: the save dialog's answer (empty: cancelled), given the proposed file (in the documents
/// folder) and the filter.
void SetExcelExportFileChooser(std::function<QString(QWidget *, const QString &proposed, const QString &filter)> chooser);

} // namespace pellar
