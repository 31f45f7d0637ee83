/*
 * Builds the modal error list and the jump from an error to its cell. The constructor lays out
 * read-only fields. showEvent loads the printout template, chooses whether the classification
 * panel shows, then calls loadErrors, which copies each row of the print module's error query into
 * m_rows under upper-case field names. The grid lists each row's POLEOPIS, and every change of
 * current row goes through rowChanged, which fills the details from errorValue. ShowErrorList runs
 * the dialog; on the jump result it calls GoToErrorField, which finds the position row and calls
 * the grid target that setErrorFieldTarget registered for the kind.
 */
#include "core/ui/BledyZq.h"

#include "core/ErrorPosition.h"
#include "core/InpZq.h"
#include "core/ReportOpen.h"
#include "core/ReportServices.h"
#include "core/dmDrukZq.h"
#include "core/dmSprawZq.h"
#include "core/ui/InputControls.h"
#include "core/ui/ZatwWizZq.h"
#include "platform/base/CursorGuard.h"
#include "platform/data/Database.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "shell/AppConfig.h"
#include "shell/ui/HelpWindow.h"

#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace pellar {

namespace {

// One map for the whole program, built on first use; keyed by report kind, it holds at most one
// target per kind.
QMap<QString, ErrorFieldTarget> &targets()
{
    static QMap<QString, ErrorFieldTarget> map;
    return map;
}

// The store's header table only when it is open and has a row; otherwise null, so headerText gives
// an empty string rather than reading a missing record.
MemTable *header()
{
    TdtmSprawZq *s = CurrentReportStore();
    return s && s->MemSprawozd().isActive() && !s->MemSprawozd().isEmpty() ? &s->MemSprawozd() : nullptr;
}

QString headerText(const char *field)
{
    MemTable *h = header();
    return h ? h->fieldByName(QString::fromLatin1(field)).asString() : QString();
}

QLineEdit *readOnlyEdit(QWidget *parent, const char *name, const QString &hint = {})
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setToolTip(hint);
    return e;
}

// A null or invalid value shows empty; a value Money can read shows in its own format; anything
// else shows as its plain text.
QString amountText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (const std::optional<Money> m = Money::fromValue(v))
        return m->format();
    return v.toString();
}

} // namespace

TFrmBledyZq::TFrmBledyZq(const QString &kind, QWidget *parent) : QDialog(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("FrmBledyZq"));
    setWindowTitle(QStringLiteral("Lista błędów"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto *root = new QVBoxLayout(this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("LblTytul"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont bold = m_title->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() + 1);
    m_title->setFont(bold);
    root->addWidget(m_title);

    auto *middle = new QHBoxLayout;
    // One column of field descriptions. Rows are read-only and selected one at a time, so the
    // current row is always the error the details show.
    m_grid = new QTableWidget(0, 1, this);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Pole")});
    m_grid->setToolTip(QStringLiteral("Lista pól z błędami"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setFixedWidth(200);
    // Clicks and arrow keys move the current cell, and this keeps the detail fields in step with
    // it.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { rowChanged(); });
    middle->addWidget(m_grid);

    auto *details = new QVBoxLayout;
    auto *form = new QFormLayout;
    m_algorytm = readOnlyEdit(this, "EdAlgorytm", QStringLiteral("Sprawdzane wyrażenie"));
    form->addRow(QStringLiteral("Wyrażenie"), m_algorytm);
    m_opis = new QPlainTextEdit(this);
    m_opis->setObjectName(QStringLiteral("MemoOpis"));
    m_opis->setReadOnly(true);
    m_opis->setToolTip(QStringLiteral("Opis błędu"));
    m_opis->setFixedHeight(60);
    form->addRow(QStringLiteral("Opis"), m_opis);
    details->addLayout(form);

    m_comparison = new QWidget(this);
    m_comparison->setObjectName(QStringLiteral("PanelWynik"));
    auto *cmp = new QHBoxLayout(m_comparison);
    cmp->setContentsMargins(0, 0, 0, 0);
    cmp->addWidget(new QLabel(QStringLiteral("Wynik"), m_comparison));
    m_lewa = readOnlyEdit(m_comparison, "EdLewa", QStringLiteral("Lewa strona wyrażenia"));
    m_operator = readOnlyEdit(m_comparison, "EdOperator", QStringLiteral("Warunek"));
    m_operator->setFixedWidth(40);
    m_prawa = readOnlyEdit(m_comparison, "EdPrawa", QStringLiteral("Prawa strona wyrażenia"));
    // Amounts up to the largest the report takes show whole, as in the report's own fields.
    for (QLineEdit *e : {m_lewa, m_prawa})
        FitAmountField(e, WidestAmountText());
    cmp->addWidget(m_lewa);
    cmp->addWidget(m_operator);
    cmp->addWidget(m_prawa);
    auto *fails = new QLabel(QStringLiteral("NIE SPEŁNIA WARUNKU"), m_comparison);
    fails->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    cmp->addWidget(fails);
    details->addWidget(m_comparison);

    auto *form2 = new QFormLayout;
    m_typ = readOnlyEdit(this, "EdTyp");
    m_zrodlo = readOnlyEdit(this, "EdZrodlo");
    form2->addRow(QStringLiteral("Typ błędu"), m_typ);
    form2->addRow(QStringLiteral("Źródło kontroli"), m_zrodlo);
    details->addLayout(form2);

    m_panelKlas = new QWidget(this);
    m_panelKlas->setObjectName(QStringLiteral("PanelKlas"));
    auto *klas = new QVBoxLayout(m_panelKlas);
    klas->setContentsMargins(0, 0, 0, 0);
    klas->addWidget(
        new QLabel(QStringLiteral("We wskazanej podziałce klasyfikacyjnej znaleziono błąd"), m_panelKlas));
    auto *codes = new QHBoxLayout;
    m_dzial = readOnlyEdit(m_panelKlas, "EdDzial");
    m_rozdzial = readOnlyEdit(m_panelKlas, "EdRozdzial");
    m_par = readOnlyEdit(m_panelKlas, "EdPar");
    for (auto [caption, edit] :
         {std::pair{"Dział", m_dzial}, {"Rozdział", m_rozdzial}, {"Paragraf", m_par}}) {
        codes->addWidget(new QLabel(QString::fromUtf8(caption), m_panelKlas));
        edit->setFixedWidth(60);
        codes->addWidget(edit);
    }
    m_btnSkocz = new QPushButton(QStringLiteral("Skocz do pozycji"), m_panelKlas);
    m_btnSkocz->setObjectName(QStringLiteral("BtnSkocz"));
    m_btnSkocz->setToolTip(QStringLiteral("Przejście do edycji pola z błedem"));
    // ShowErrorList reads ResultYes as the request to jump to the current error's field, after the
    // dialog has closed.
    connect(m_btnSkocz, &QPushButton::clicked, this, [this] { done(ResultYes); });
    codes->addWidget(m_btnSkocz);
    codes->addStretch();
    klas->addLayout(codes);
    details->addWidget(m_panelKlas);
    details->addStretch();
    middle->addLayout(details, 1);
    root->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    // First, previous, next, last and reload. setCurrentError clamps the index, so "<" on row 0
    // asks for -1 and stays on row 0.
    const QList<std::pair<const char *, std::function<void()>>> nav{
        {"|<", [this] { setCurrentError(0); }},
        {"<", [this] { setCurrentError(currentError() - 1); }},
        {">", [this] { setCurrentError(currentError() + 1); }},
        {">|", [this] { setCurrentError(errorCount() - 1); }},
        {"\u21bb", [this] { loadErrors(); }}};
    auto *navigator = new QWidget(this);
    navigator->setObjectName(QStringLiteral("DBNavigator1"));
    auto *navLayout = new QHBoxLayout(navigator);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(0);
    for (const auto &[text, action] : nav) {
        auto *b = new QToolButton(navigator);
        b->setText(QString::fromUtf8(text));
        connect(b, &QToolButton::clicked, this, action);
        navLayout->addWidget(b);
    }
    bottom->addWidget(navigator);
    bottom->addStretch();
    m_btnPodglad = new QPushButton(QStringLiteral("Podgląd"), this);
    m_btnPodglad->setObjectName(QStringLiteral("BtnPodglad"));
    connect(m_btnPodglad, &QPushButton::clicked, this, &TFrmBledyZq::BtnPodgladClick);
    m_btnAnuluj = new QPushButton(QStringLiteral("Anuluj zatwierdzanie"), this);
    m_btnAnuluj->setObjectName(QStringLiteral("BtnAnulujZatw"));
    m_btnAnuluj->setToolTip(QStringLiteral("Anulowanie czynności zatwierdzania sprawozdania"));
    // Hidden until ShowErrorList finds an approval wizard open.
    m_btnAnuluj->setVisible(false);
    connect(m_btnAnuluj, &QPushButton::clicked, this, [this] { done(ResultIgnore); });
    m_btnZamknij = new QPushButton(QStringLiteral("&Zamknij"), this);
    m_btnZamknij->setObjectName(QStringLiteral("BtnZamknij"));
    m_btnZamknij->setToolTip(QStringLiteral("Zamknięcie okna weryfikacji błędów"));
    // A plain close ends with QDialog::Rejected, which ShowErrorList ignores: the wizard stays
    // open and nothing is jumped to.
    connect(m_btnZamknij, &QPushButton::clicked, this, &QDialog::reject);
    auto *help = new QToolButton(this);
    help->setObjectName(QStringLiteral("SpeedButton1"));
    help->setText(QStringLiteral("?"));
    connect(help, &QToolButton::clicked, this,
            [] { ShowHelpTopic(QStringLiteral("2.3.4 Weryfikacja danych w sprawozdaniu"), true); });
    for (QWidget *w : {static_cast<QWidget *>(m_btnPodglad), static_cast<QWidget *>(m_btnAnuluj),
                       static_cast<QWidget *>(m_btnZamknij), static_cast<QWidget *>(help)})
        bottom->addWidget(w);
    root->addLayout(bottom);
    resize(720, 420);

    m_report.setVariableHandler(
        [this](const QString &name, QVariant &value) { reportVariable(name, value); });
    // Without a print module, the report gets no data sets; only the variables reach it.
    if (TdtmDrukZq *print = dtmDrukZq())
        print->registerDataSets(m_report);
}

void TFrmBledyZq::showEvent(QShowEvent *event)
{
    // The template is loaded again each time the dialog is shown.
    LoadReportTemplate(m_report, QStringLiteral("zq_frErr.frf"));
    m_title->setText(ReportTitle(m_kind, false) + QLatin1Char('\n') + QStringLiteral("Lista błędów"));
    // The kind followed by a blank is looked up in "D W ": for "W" it finds "W ", while "RB27 " is
    // not found.
    const bool jumpKind = QStringLiteral("D W ").contains(m_kind + QLatin1Char(' '));
    // These kinds show their classification codes but have no cell to jump to, so the jump button
    // is hidden.
    const bool panelOnly = m_kind.contains(QLatin1String("RB3")) || m_kind == QLatin1String("RB50") ||
                           m_kind == QLatin1String("RBZZ");
    m_panelKlas->setVisible(jumpKind || panelOnly);
    if (panelOnly)
        m_btnSkocz->setVisible(false);
    // Loaded before the base showEvent, so the first paint already shows the rows.
    loadErrors();
    QDialog::showEvent(event);
}

void TFrmBledyZq::loadErrors()
{
    // Cleared first: without a print module or an open query, the list shows no rows.
    m_rows.clear();
    if (TdtmDrukZq *print = dtmDrukZq(); print && print->OpenErrorsQuery()) {
        TdrukQuery &q = print->qrBledy();
        try {
            q.open();
        } catch (const DatabaseError &) {
            // read as empty; the list shows no rows
        }
        const QStringList names = q.fieldNames();
        // Keys are upper-cased here, and errorValue upper-cases its argument too, so a lookup of
        // "opis" finds "OPIS".
        for (int r = 0; r < q.rawRecordCount(); ++r) {
            QVariantHash row;
            for (const QString &n : names)
                row.insert(n.toUpper(), q.rawValue(r, n));
            m_rows << row;
        }
    }
    // The blocker lasts to the end of this method. Filling the grid, and the setCurrentCell inside
    // setCurrentError, emit no currentCellChanged. That is why setCurrentError calls rowChanged
    // itself.
    const QSignalBlocker quiet(m_grid);
    m_grid->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r)
        m_grid->setItem(r, 0, new QTableWidgetItem(m_rows[r].value(QStringLiteral("POLEOPIS")).toString()));
    setCurrentError(0);
}

int TFrmBledyZq::errorCount() const
{
    return int(m_rows.size());
}

void TFrmBledyZq::setCurrentError(int row)
{
    // With no rows, rowChanged still runs; errorValue gives nulls, so every detail field is
    // emptied and the jump button disabled.
    if (m_rows.isEmpty()) {
        rowChanged();
        return;
    }
    // Clamped to the rows there are: with 3 rows, 5 becomes 2 and -1 becomes 0.
    m_grid->setCurrentCell(qBound(0, row, int(m_rows.size()) - 1), 0);
    // Called even when the cell did not move (signals blocked, or the same row asked for), since
    // no signal would refresh the details then.
    rowChanged();
}

int TFrmBledyZq::currentError() const
{
    return m_grid->currentRow();
}

QVariant TFrmBledyZq::errorValue(const QString &field) const
{
    const int row = currentError();
    // The current row is -1 when the grid has none; such a row, like one past the end, gives a
    // null QVariant.
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows[row].value(field.toUpper());
}

void TFrmBledyZq::rowChanged()
{
    auto text = [this](const char *f) { return errorValue(QString::fromLatin1(f)).toString(); };
    m_algorytm->setText(text("ALGORYTM"));
    m_opis->setPlainText(text("OPIS"));
    m_lewa->setText(amountText(errorValue(QStringLiteral("LEWA"))));
    m_prawa->setText(amountText(errorValue(QStringLiteral("PRAWA"))));
    const QString op = text("OPERATOR");
    m_operator->setText(op);
    // The comparison panel is hidden when the operator is "0" or "!", and shown for any other
    // value, an empty one too.
    m_comparison->setVisible(op != QLatin1String("0") && op != QLatin1String("!"));
    m_typ->setText(text("TYP"));
    m_zrodlo->setText(text("ZRODLO"));
    m_dzial->setText(text("DZIAL"));
    m_rozdzial->setText(text("ROZDZIAL"));
    m_par->setText(text("PAR"));
    // An error of a chapter-sum row has no cell in the grid.
    m_btnSkocz->setEnabled(currentError() >= 0 && text("STATUS") != QLatin1String("1"));
}

void TFrmBledyZq::reportVariable(const QString &name, QVariant &value) const
{
    // The title is "<report title> za <period>", then ", wersja <STATUS>" when the current error
    // row has a status, then a line break and the unit's name. Names are matched
    // case-insensitively, and other names leave value unchanged.
    if (name.compare(QLatin1String("tytul"), Qt::CaseInsensitive) == 0) {
        QString t = ReportTitle(m_kind, false) + QStringLiteral(" za ") +
                    PeriodText(headerText("OKRES"), headerText("ROK"));
        const QString status = errorValue(QStringLiteral("STATUS")).toString();
        if (!status.isEmpty())
            t += QStringLiteral(", wersja ") + status;
        t += QStringLiteral(".\r\nRaport błędów dla Wom ") + printUnitData().WomNazwa;
        value = t;
    } else if (name.compare(QLatin1String("poczta"), Qt::CaseInsensitive) == 0) {
        // "poczta" always prints as one blank.
        value = QStringLiteral(" ");
    }
}

void TFrmBledyZq::BtnPodgladClick()
{
    // The errors query is opened again before the preview, so the printout reads the rows as they
    // stand now.
    if (TdtmDrukZq *print = dtmDrukZq())
        print->OpenErrorsQuery();
    ReportPreviewDialog::showReport(m_report,
                                    QDir(appConfig().PathFrm).filePath(QStringLiteral("zq_frErr.frf")),
                                    QStringLiteral("Lista błędów"), this);
}

void ShowErrorList(const QString &kind, int hideJump)
{
    // The window is owned here and deleted on return, after its errorValue has been read for the
    // jump.
    std::unique_ptr<TFrmBledyZq> window;
    {
        // The hourglass shows only while the window is built, and is restored when the inner scope
        // ends, before exec.
        CursorGuard hourglass;
        window = std::make_unique<TFrmBledyZq>(kind);
    }
    TfrmZatwWizZq *wizard = ActiveApprovalWizard();
    window->BtnAnulujZatw()->setVisible(wizard != nullptr);
    if (hideJump == 1)
        window->BtnSkocz()->setVisible(false);
    const int result = window->exec();
    // Only the two buttons that end an approval go on; a plain close returns here.
    if (result != TFrmBledyZq::ResultIgnore && result != TFrmBledyZq::ResultYes)
        return;
    // Looked up again after exec: the wizard seen before the dialog opened may have closed
    // meanwhile.
    if (TfrmZatwWizZq *open = ActiveApprovalWizard())
        open->reject();
    if (result == TFrmBledyZq::ResultYes) {
        // The position comes from the row that was current when the dialog closed.
        GoToErrorField(kind, window->errorValue(QStringLiteral("DZIAL")).toString(),
                       window->errorValue(QStringLiteral("ROZDZIAL")).toString(),
                       window->errorValue(QStringLiteral("PAR")).toString(),
                       window->errorValue(QStringLiteral("POLE")).toString());
    }
}

void setErrorFieldTarget(const QString &kind, ErrorFieldTarget target)
{
    // An empty function unregisters the kind; a new target replaces the one the kind had.
    if (target)
        targets().insert(kind, std::move(target));
    else
        targets().remove(kind);
}

bool GoToErrorField(const QString &kind, const QString &dzial, const QString &rozdzial, const QString &par,
                    const QString &field)
{
    // Only the income and expenditure kinds ("D" and "W") have a position grid to move in.
    if (kind != QLatin1String("D") && kind != QLatin1String("W"))
        return false;
    MemTable *rows = FindKindMemTable(kind);
    if (!rows || !rows->isActive())
        return false;
    if (!LocateErrorPosition(*rows, kind, dzial, rozdzial, par))
        return false;
    // With no target registered, the position row still moves and true is given; only the field is
    // not focused.
    if (const ErrorFieldTarget target = targets().value(kind))
        target(field);
    return true;
}

} // namespace pellar
