/*
 * Builds the modal dialogs of a report form and the functions that show them: the report label
 * bound to the current header row, a remark memo bound to any table field, the unit data as
 * read-only copies, and a classification description. The show functions set editable before exec;
 * showEvent reads it to make fields and links read-only, done() commits the links before closing,
 * and the edited row is then posted with PostWithoutBeforePost. TFrmUwagiZq serves both remarks
 * and the description, showing either its memo or its rich-text view.
 */
#include "core/ui/ReportDialogs.h"

#include "common/ui/DateEdit.h"
#include "core/ClassificationChecks.h"
#include "core/ReportServices.h"
#include "core/dmSprawZq.h"
#include "core/ui/InputControls.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"
#include "shell/dmMainZq.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace pellar {

namespace {
QPushButton *closeButton(QDialog *dialog, const QString &text = QStringLiteral("&Zamknij"))
{
    auto *b = new QPushButton(text, dialog);
    b->setObjectName(QStringLiteral("BitBtn1"));
    // Close accepts, so it passes through done() and its commits like any other close.
    QObject::connect(b, &QPushButton::clicked, dialog, &QDialog::accept);
    return b;
}

MemTable *currentHeader()
{
    TdtmSprawZq *s = CurrentReportStore();
    // Null when there is no store or its header table is inactive or empty.
    return s && s->MemSprawozd().isActive() && !s->MemSprawozd().isEmpty() ? &s->MemSprawozd() : nullptr;
}

void placeAt(QDialog *dialog, QWidget *caller)
{
    // The dialog's top-left goes to the caller's top-left on screen; with no caller it keeps its
    // default place.
    if (caller)
        dialog->move(caller->mapToGlobal(QPoint(0, 0)));
}
} // namespace

// --- report label
// -------------------------------------------------------------------------------------------

TFrmMetka::TFrmMetka(MemTable *header, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmMetka"));
    setWindowTitle(QStringLiteral("Dodatkowe informacje do sprawozdania"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Uwagi do sprawozdania"), this));
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("MemoUwagi"));
    l->addWidget(m_memo);
    m_check = new QCheckBox(QStringLiteral("Do &poprawki"), this);
    m_check->setObjectName(QStringLiteral("DBCheck_DOPOPR"));
    l->addWidget(m_check);
    auto *form = new QFormLayout;
    m_who = new QLineEdit(this);
    m_who->setObjectName(QStringLiteral("DBEdit_KTOPOPR"));
    m_date = new DateEdit(this);
    m_date->setObjectName(QStringLiteral("EdDataS"));
    form->addRow(QStringLiteral("&Kto poprawiał"), m_who);
    form->addRow(QStringLiteral("&Do kiedy"), m_date);
    l->addLayout(form);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(closeButton(this));
    l->addLayout(row);
    resize(420, 300);
    // Without a header the widgets stay unbound and nothing is written.
    if (header) {
        m_links << new FieldLink(m_memo, header, QStringLiteral("Uwagi"))
                << new FieldLink(m_check, header, QStringLiteral("DOPOPR"))
                << new FieldLink(m_who, header, QStringLiteral("KTOPOPR"))
                << new FieldLink(m_date, header, QStringLiteral("DOKIEDY"));
    }
}

void TFrmMetka::showEvent(QShowEvent *event)
{
    // editable is read here, so it must be set before the dialog is shown; QCheckBox has no
    // read-only state, so it is disabled instead.
    for (FieldLink *link : m_links)
        link->setReadOnly(!editable);
    m_memo->setReadOnly(!editable);
    m_who->setReadOnly(!editable);
    m_date->setReadOnly(!editable);
    m_check->setEnabled(editable);
    QDialog::showEvent(event);
}

void TFrmMetka::done(int result)
{
    if (editable) {
        // A refused date keeps the dialog open, as done is not passed on; the commits' results are
        // not checked.
        if (!DateFieldsAccept(this))
            return;
        // Closed from a field (Esc, a mnemonic): what it shows is the operator's too.
        for (FieldLink *link : m_links)
            link->commit();
    }
    QDialog::done(result);
}

void ShowReportLabel(QWidget *form, bool editable)
{
    TFrmMetka dialog(currentHeader(), form);
    dialog.editable = editable;
    placeAt(&dialog, form);
    dialog.exec();
    // The header is looked up again after exec and posted only if it was left in edit.
    if (MemTable *h = currentHeader(); h && h->isEditing())
        PostWithoutBeforePost(h, false);
}

// --- remark
// -------------------------------------------------------------------------------------------------

TFrmUwagiZq::TFrmUwagiZq(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmUwagiZq"));
    setWindowTitle(QStringLiteral("Uwagi do sprawozdania jednostek organizacyjnych"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Uwaga:"), this));
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("MemoUwagi"));
    l->addWidget(m_memo);
    m_rich = new QTextEdit(this);
    m_rich->setObjectName(QStringLiteral("RxRichE"));
    m_rich->setReadOnly(true);
    m_rich->setVisible(false);
    l->addWidget(m_rich);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(closeButton(this));
    l->addLayout(row);
    resize(633, 320);
}

void TFrmUwagiZq::bindMemo(MemTable *table, const QString &field)
{
    // A second bind drops the first link; a null table leaves the memo unbound.
    delete m_link;
    m_link = table ? new FieldLink(m_memo, table, field) : nullptr;
}

void TFrmUwagiZq::showEvent(QShowEvent *event)
{
    // A remark may be written into a table that is otherwise read-only, unless the report is closed.
    if (m_link && m_link->table()) {
        // The table is made writable even when the link stays read-only; its earlier state is kept
        // so done() can restore it.
        m_lifted = m_link->table();
        m_keptReadOnly = m_lifted->isReadOnly();
        m_lifted->setReadOnly(false);
        // Closed means no open report while a header row exists; with no header at all the remark
        // follows editable alone.
        const bool closed = !IsCurrentReportOpen() && currentHeader();
        m_link->setReadOnly(!editable || closed);
    }
    QDialog::showEvent(event);
}

void TFrmUwagiZq::done(int result)
{
    if (m_lifted) {
        if (m_link)
            m_link->commit();
        // Posting and restoring run once: m_lifted is cleared, so a repeated done leaves the table
        // alone.
        PostWithoutBeforePost(m_lifted, false);
        m_lifted->setReadOnly(m_keptReadOnly);
        m_lifted = nullptr;
    }
    // The remark is in its row now. The memo still holding the focus as the window is freed
    // would be left with its text already gone: unbound, it writes nothing over the row.
    delete m_link;
    m_link = nullptr;
    QDialog::done(result);
}

void ShowRemarkDialog(QWidget *caller, MemTable *table, const QString &field, bool editable,
                      const QString &caption)
{
    TFrmUwagiZq dialog(caller);
    // An empty caption keeps the constructor's title.
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    dialog.bindMemo(table, field);
    dialog.editable = editable;
    placeAt(&dialog, caller);
    dialog.exec();
}

void ShowPositionRemarks(bool editable)
{
    // Only a grid view holding the focus itself qualifies; any other focus, a cell editor
    // included, gets the notice.
    auto *grid = qobject_cast<QTableView *>(QApplication::focusWidget());
    if (!grid) {
        showInformation(QStringLiteral("Wybierz rekord do edycji."), QStringLiteral("remarks.noGrid"));
        return;
    }
    auto *model = qobject_cast<MemTableModel *>(grid->model());
    if (!model || !model->table())
        return;
    MemTable *rows = model->table();
    TdtmSprawZq *s = CurrentReportStore();
    auto text = [](MemTable &t, const char *f) {
        const MemField field = t.findField(QString::fromLatin1(f));
        return field.isValid() && t.isActive() && !t.isEmpty() ? field.asString() : QString();
    };
    QString dzial, rozdzial;
    // Division and chapter come from the plan header only while a plan entry is open; otherwise
    // they are empty in the caption.
    if (s && s->isPlanEntryOpen()) {
        dzial = text(s->rxqrZqSprawPlan(), "DZIAL");
        rozdzial = text(s->rxqrZqSprawPlan(), "ROZDZIAL");
    }
    const QString caption = QStringLiteral("Uwaga do dz. %1, rozdz. %2, kod %3, par. %4")
                                .arg(dzial, rozdzial, text(*rows, "KOD"), text(*rows, "PAR"));
    ShowRemarkDialog(grid->window(), rows, QStringLiteral("UWAGI"), editable, caption);
}

// --- unit data
// ------------------------------------------------------------------------------------------------

TfrmDaneWomZq::TfrmDaneWomZq(MemTable *address, MemTable *units, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDaneWomZq"));
    setWindowTitle(QStringLiteral("Dane jednostki organizacyjnej"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    auto *grid = new QGridLayout(this);
    int row = 0;
    // Values are copied once into the edits; nothing is bound, so the dialog shows the rows as
    // they were when it was built.
    auto value = [](MemTable *t, const char *field) {
        if (!t || !t->isActive() || t->isEmpty())
            return QString();
        const MemField f = t->findField(QString::fromLatin1(field));
        return f.isValid() ? f.asString() : QString();
    };
    // Each (table, field) pair becomes one read-only edit named after the field, several pairs
    // sharing a row; a width fixes every edit of the row and adds a stretch that packs them to the
    // left.
    auto add = [&](const QString &label, QList<std::pair<MemTable *, const char *>> fields, int width = 0) {
        grid->addWidget(new QLabel(label, this), row, 0);
        auto *box = new QHBoxLayout;
        for (const auto &[table, field] : fields) {
            auto *e = new QLineEdit(value(table, field), this);
            e->setObjectName(QString::fromLatin1(field));
            e->setReadOnly(true);
            if (width > 0)
                e->setFixedWidth(width);
            box->addWidget(e);
            m_edits << e;
        }
        if (width > 0)
            box->addStretch();
        grid->addLayout(box, row++, 1);
    };
    add(QStringLiteral("Nazwa jednostki"), {{address, "Urzad"}});
    add(QStringLiteral("Województwo"), {{units, "WOJEWODZTWO"}});
    add(QStringLiteral("Powiat"), {{units, "POWIAT"}});
    add(QStringLiteral("Kod GUS"), {{address, "WK"}, {address, "PK"}, {address, "GK"}, {address, "GT"}}, 40);
    add(QStringLiteral("Miejscowość:"), {{address, "MIEJSC"}});
    add(QStringLiteral("Ulica i nr:"), {{address, "ULICA"}});
    add(QStringLiteral("Poczta:"), {{address, "POCZTA"}});
    add(QStringLiteral("Kod Poczt.:"), {{address, "KODPOCZ"}}, 80);
    add(QStringLiteral("Fax:"), {{address, "FAKS"}});
    add(QStringLiteral("Osoba do kontaktu:"), {{address, "KONTAKT"}});
    add(QStringLiteral("Telefon (centralka):"), {{address, "TELEFON"}});
    add(QStringLiteral("Telefon/fax 2:"), {{address, "TELFAX"}});
    add(QStringLiteral("Email:"), {{address, "EMAIL"}});
    add(QStringLiteral("Przewodniczący zarządu / kierownik jednostki:"), {{address, "PRZEWZARZ"}});
    add(QStringLiteral("Główny księgowy / skarbnik:"), {{address, "SKARNIK"}});
    add(QStringLiteral("Regon"), {{address, "REGON"}, {address, "REGON_2"}}, 110);
    auto *close = closeButton(this);
    // The close button takes the row after the last label.
    grid->addWidget(close, row, 1, Qt::AlignRight);
    setMinimumWidth(560);
}

void ShowUnitData()
{
    // Any std::exception from reading the tables or building the dialog ends the call with no
    // dialog; other exception types pass on.
    try {
        // With no main data module, or no unit row, nothing is shown.
        if (!mainDataModuleExists())
            return;
        TdtmMainZq &m = dtmMainZq();
        MemTable &units = m.period().rxqrWomObs();
        if (!units.isActive() || units.isEmpty())
            return;
        MemTable &address = m.OpenZqDopAkt();
        TfrmDaneWomZq dialog(&address, &units, QApplication::activeWindow());
        dialog.exec();
    } catch (const std::exception &) {
        // the dialog is simply not shown
    }
}

// --- classification description --------------------------------------------------------------------------

void ShowClassificationDescription(const QString &dzial, const QString &rozdzial, const QString &par,
                                   const QString &par4, bool expenditure)
{
    const ClassificationNames n = DescribeClassification(dzial, rozdzial, par, par4, expenditure);
    TFrmUwagiZq dialog(QApplication::activeWindow());
    // Example: "801", "80101", "401" and "0" give the title "801 80101 4010".
    dialog.setWindowTitle(dzial + QLatin1Char(' ') + rozdzial + QLatin1Char(' ') + par + par4);
    // The remark dialog is reused with its memo hidden; no memo is bound, so its showEvent and
    // done leave every table alone.
    dialog.MemoUwagi()->setVisible(false);
    QTextEdit *rich = dialog.RxRichE();
    rich->setVisible(true);
    rich->setGeometry(0, 9, 633, 273);
    rich->clear();
    // pointSize is -1 for a font sized in pixels, and 9 is used then; headings are two points
    // larger.
    const int size = rich->font().pointSize() > 0 ? rich->font().pointSize() : 9;
    auto heading = [size](const QString &text) {
        return QStringLiteral("<p style=\"margin:0\"><b style=\"font-size:%1pt\">%2</b></p>")
            .arg(size + 2)
            .arg(text.toHtmlEscaped());
    };
    // Texts are HTML-escaped, so names holding < or & show as written.
    auto line = [](const QString &text) {
        return QStringLiteral("<p style=\"margin:0\">%1</p>").arg(text.toHtmlEscaped());
    };
    // A blank paragraph separates the three sections.
    const QString empty = QStringLiteral("<p style=\"margin:0\">&nbsp;</p>");
    rich->setHtml(heading(QStringLiteral("Dział ") + dzial) + line(n.division) + empty +
                  heading(QStringLiteral("Rozdział ") + rozdzial) + line(n.chapter) + empty +
                  heading(QStringLiteral("Paragraf ") + par + par4) + line(n.paragraph) + line(n.digit));
    dialog.exec();
}

} // namespace pellar
