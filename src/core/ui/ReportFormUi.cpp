/*
 * Hands the data side the windows it calls through: the plan entry choice, the approval wizard,
 * the error list and a progress factory. TitledProgress adapts TfrmProgress to ProgressSink. It
 * falls back to the title it was made with when start gets an empty one.
 */
#include "core/ui/ReportFormUi.h"

#include "common/ui/ProgressWindow.h"
#include "core/ReportOpen.h"
#include "core/ReportServices.h"
#include "core/ui/BledyZq.h"
#include "core/ui/VurdRoboczyZq.h"
#include "core/ui/ZatwWizZq.h"

#include <memory>

namespace pellar {

namespace {
// The validator starts the bar without a title: the window keeps the verification's own.
class TitledProgress : public ProgressSink
{
public:
    explicit TitledProgress(const QString &title) : m_title(title) {}
    void start(const QString &title, int maximum) override
    {
        // Made with "Weryfikacja", a start("", 10) shows "Weryfikacja" with a maximum of 10.
        m_window.start(title.isEmpty() ? m_title : title, maximum);
    }
    void step(int by) override { m_window.step(by); }
    void setText(const QString &text) override { m_window.setText(text); }
    void finish() override { m_window.finish(); }

private:
    QString m_title;
    TfrmProgress m_window;
};
} // namespace

void InstallReportFormServices()
{
    setPlanEntryChooser([](const QString &kind) { return ChoosePlanEntry(kind); });
    setApprovalWizardRunner(&RunApprovalWizard);
    setErrorListViewer(&ShowErrorList);
    setVerificationProgressFactory([](const QString &title) -> std::unique_ptr<ProgressSink> {
        return std::make_unique<TitledProgress>(title);
    });
}

} // namespace pellar
