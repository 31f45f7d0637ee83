/*
 * Prepares the unit list printout over the register module's view and supplies its REGON marks.
 * The constructor fixes the template path, loads the template, registers the view Tbl_ZqDop as the
 * data set and sends every template variable through UnitListVariable. UnitListVariable asks
 * RegonListMark about the row that is current when the engine asks. isReady stays false when the
 * register module is missing or the template cannot be loaded.
 */
#include "registry/dmWykazZq.h"

#include "platform/base/Dialogs.h"
#include "platform/data/MemTable.h"
#include "platform/report/MemTableDataSet.h"
#include "registry/Regon.h"
#include "registry/dmZarzadzZq.h"
#include "shell/AppConfig.h"
#include "shell/FolderHelpers.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

namespace pellar {

QVariant RegonListMark(const QString &name, const QString &regon, const QString &regon2)
{
    // Names compare case-insensitively, so "R1" marks as well; the mark appears only when TREGON's
    // ValidateRegon rejects the REGON.
    if (name.compare(QLatin1String("r1"), Qt::CaseInsensitive) == 0) {
        TREGON check;
        check.Regon = regon;
        if (!check.ValidateRegon())
            return QStringLiteral("!");
    } else if (name.compare(QLatin1String("r2"), Qt::CaseInsensitive) == 0) {
        // The list shows what the register lacks: a continuation that is not five characters,
        // an empty one too, as the printout's footer says.
        if (regon2.trimmed().size() != 5)
            return QStringLiteral("!");
    }
    // An invalid QVariant tells UnitListVariable to leave the engine's value as it was.
    return {};
}

void UnitListVariable(MemTable &row, const QString &name, QVariant &value)
{
    // An empty view has no current row to read, so the variable keeps its value.
    if (row.isEmpty())
        return;
    const QVariant mark = RegonListMark(name, row.fieldByName(QStringLiteral("REGON")).asString(),
                                        row.fieldByName(QStringLiteral("REGON_2")).asString());
    if (mark.isValid())
        value = mark;
}

TdtmWykazZq::TdtmWykazZq()
{
    // The path is set before any check, so templatePath names the file even when the module is
    // missing or loading fails.
    const QString folder = appConfig().PathFrm;
    m_path = QDir(folder).filePath(kUnitListTemplate);
    TdtmZarzadzZq *reg = RegisterModule();
    if (!reg)
        return;
    if (!m_engine.loadTemplate(folder, kUnitListTemplate)) {
        showError(kUnitListTemplateMissing, QStringLiteral("unitList.template"));
        return;
    }
    MemTable &view = reg->Tbl_ZqDop();
    m_engine.registerDataSet(QStringLiteral("Tbl_ZqDop"), std::make_unique<MemTableDataSet>(view));
    // The lambda keeps a reference to the module's view and reads whichever row is current at each
    // request, so it works only while the register module holds that view.
    m_engine.setVariableHandler([&view](const QString &name, QVariant &value) { UnitListVariable(view, name, value); });
    m_ready = true;
}

TdtmWykazZq::~TdtmWykazZq() = default;

} // namespace pellar
