/*
 * Keeps the replaceable context source and the wait-message hook as function-local statics. It
 * builds a ReportContext from that source when one is set, or else from the current row of the
 * main module's MemMain.
 */
#include "core/ReportContext.h"

#include "shell/UserRights.h"
#include "shell/dmMainZq.h"

namespace pellar {

namespace {

ReportContextSource &source()
{
    static ReportContextSource s;
    return s;
}

WaitMessageHook &waitHandlers()
{
    static WaitMessageHook h;
    return h;
}

} // namespace

void setReportContextSource(ReportContextSource src)
{
    source() = std::move(src);
}

ReportContext mainModuleContext()
{
    ReportContext c;
    // Without the main module, or with MemMain closed or empty, every member keeps its default:
    // zero ids, empty texts, an invalid date and no kindDueInPeriod rule.
    if (!mainDataModuleExists())
        return c;
    TdtmMainZq &dm = dtmMainZq();
    MemTable &m = dm.MemMain();
    if (!m.isActive() || m.isEmpty())
        return c;
    // A missing column reads as empty text or 0 instead of failing.
    auto text = [&m](const char *name) {
        const MemField f = m.findField(QString::fromLatin1(name));
        return f.isValid() ? f.asString() : QString();
    };
    auto number = [&m](const char *name) {
        const MemField f = m.findField(QString::fromLatin1(name));
        return f.isValid() ? f.asInteger() : 0;
    };
    c.ID_Zq = number("ID_Zq");
    c.ID_Wom = number("ID_Wom");
    c.ROK = text("ROK");
    c.OKRES = text("OKRES");
    c.OKRES2 = number("Okres2");
    const MemField end = m.findField(QStringLiteral("DKON"));
    c.DKON = end.isValid() ? end.asDate() : QDate();
    c.TYPWom = text("TYPWom");
    c.OPERATOR = ActiveUserId();
    // The main module is looked up on each call of the rule rather than captured. Once the module
    // is gone, the rule answers false.
    c.kindDueInPeriod = [](const QString &kind, const QString &period) {
        return mainDataModuleExists() && dtmMainZq().IsKindDueInPeriod(kind, period);
    };
    return c;
}

ReportContext currentReportContext()
{
    return source() ? source()() : mainModuleContext();
}

void setStoreWaitMessageHandlers(std::function<void(const QString &)> show, std::function<void()> hide)
{
    waitHandlers() = WaitMessageHook{std::move(show), std::move(hide)};
}

ScopedStoreWaitMessage::ScopedStoreWaitMessage(const QString &text) : m_message(waitHandlers(), text) {}

} // namespace pellar
