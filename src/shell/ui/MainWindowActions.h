#pragma once

// The functions the main window opens that live in libraries built on top of the shell (report
// forms, register, exchange, checking) or that arrive later. The program's main fills this table
// before the main window is made; a function left empty is missing from this build and its
// button stays disabled.

#include "platform/base/Progress.h"
#include "shell/ErrorRecount.h"

#include <QString>

#include <functional>

namespace pellar {

struct MainWindowActions
{
    // ---- start-up ----
    /// The first-start wizard: true when it wrote the PARAMS row.
    std::function<bool()> runStartWizard;
    /// The network and folder checks; false when start-up must stop with *stopMessage
    /// (which may be empty).
    std::function<bool(QString *stopMessage)> runNetworkChecks;
    /// The identifier prompt: true with the identifier typed, false when cancelled.
    std::function<bool(QString *userId)> showUserPrompt;
    /// The new-period wizard; true when a period was opened.
    std::function<bool(bool firstRun)> openNewPeriodWizard;
    /// The database upgrade's rebuilding of every period's units and plans (group module).
    std::function<void()> rebuildPeriodUnitLists;

    // ---- report forms ----
    /// Opens the report form of a kind (D, W, N, Z, P, U, RB30..RB33, RB50, RBZZ, PRBN, PRBZ; BILJ
    /// and BILL the balance sheets) for the selected unit and period.
    std::function<void(const QString &kind, bool preview, int subtype)> openReport;
    std::function<void()> openPeriodComparison;
    std::function<void()> openSpecialFunctions;
    /// Creates (or reuses) the validation module for the year and period and gives the routine that
    /// checks one report; empty when the module cannot be made (it has said why).
    std::function<ReportValidator(const QString &rok, const QString &okres, ProgressSink &progress)> createValidator;

    // ---- register, periods and dictionaries ----
    std::function<bool()> openReportPlanEditor;
    std::function<bool()> openUnitRegister;
    std::function<bool()> openGroupManager;
    std::function<void()> openClassificationEditor;
    std::function<bool(const QString &kind)> openBalancePositionEditor;
    std::function<bool()> openBalanceMapping;

    // ---- exchange ----
    std::function<bool()> openExportWizard;
    std::function<bool(const QString &fileName)> openImportWizard;
    std::function<bool()> openArchiveCheck;
    std::function<void()> printCurrentReportsList;

    // ---- administration ----
    std::function<void()> showUsersDialog;
    std::function<void()> showParamsDialog;
};

/// The table in force; main fills it before the main window is made.
MainWindowActions &mainWindowActions();

} // namespace pellar
