/*
 * Builds a two-page wizard window that edits the one register row held by a UnitWizard, with each
 * ZqDOP column shown in a line edit kept in m_edits under the column's name. loadRow copies the
 * wizard's row into the controls and storeRow copies them back. The notebook's before-next handler
 * stores and validates the first page, and the next handler on the final page stores and calls
 * Finish, accepting only when that succeeds. When the wizard refuses, focusRefusedField puts the
 * cursor on the field it names. Cancelling, by the "Anuluj" button or the window's close button,
 * goes through reject, which cancels the wizard first.
 */
#include "registry/ui/UnitWizardDialog.h"

#include "common/ui/DateEdit.h"
#include "common/ui/WizardNotebook.h"
#include "registry/ui/WindowParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace pellar {

TfrmWizDodajZq::TfrmWizDodajZq(UnitWizard &wizard, QWidget *parent) : QDialog(parent), m_wizard(wizard)
{
    setWindowTitle(QStringLiteral("Informacje o jednostce"));
    auto *layout = new QVBoxLayout(this);
    Wizard = new TWizardNotebook(this);

    auto *basic = new QWidget;
    auto *bf = new QFormLayout(basic);
    // The five-character limit and the 0–99999 validator together allow at most five digits.
    QLineEdit *id = addEdit(bf, QStringLiteral("Identyfikator jednostki"), QStringLiteral("ID_Zq"), 5);
    id->setValidator(new QIntValidator(0, 99999, id));
    // Being read-only, this edit is skipped by storeRow, so the row's ID_Wom is never overwritten
    // from here.
    addEdit(bf, QStringLiteral("Identyfikator Wom"), QStringLiteral("ID_Wom"), 10)->setReadOnly(true);
    // The territorial codes of the local-government unit, side by side under their one caption.
    auto *codes = new QGroupBox(QStringLiteral("Kod GUS Wom"), basic);
    codes->setObjectName(QStringLiteral("gbKodGusWom"));
    auto *cf = new QGridLayout(codes);
    int column = 0;
    // Each code's edit is registered in m_edits under the code itself, so loadRow fills it from
    // the row column of that name, and storeRow skips it because it is read-only.
    for (const char *code : {"WK", "PK", "GK", "PT", "GT"}) {
        auto *e = new QLineEdit(codes);
        e->setMaxLength(2);
        e->setReadOnly(true);
        e->setObjectName(QStringLiteral("dbe") + QLatin1String(code));
        // Wide enough for four zero digits plus a 12-pixel margin, though each edit holds at most
        // two characters.
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
        cf->addWidget(new QLabel(QLatin1String(code), codes), 0, column);
        cf->addWidget(e, 1, column);
        m_edits.insert(QLatin1String(code), e);
        ++column;
    }
    // Here column is 5, one past the last edit, so this empty column takes the spare width and
    // keeps the code edits packed to the left.
    cf->setColumnStretch(column, 1);
    bf->addRow(codes);
    // Digits only: any other key is dropped.
    addEdit(bf, QStringLiteral("Kod REGON"), QStringLiteral("REGON"), 9)
        ->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    addEdit(bf, QStringLiteral("REGON cd."), QStringLiteral("REGON_2"), 5)
        ->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    addEdit(bf, QStringLiteral("Nazwa\njednostki:"), QStringLiteral("URZAD"), 252);
    lcRodzJedn = new QComboBox(basic);
    lcRodzJedn->setObjectName(QStringLiteral("lcRodzJedn"));
    // The description is shown, and the code is kept as item data: loadRow matches the row's
    // RODZ_JEDN against it and storeRow writes it back.
    for (const UnitKind &kind : UnitKinds())
        lcRodzJedn->addItem(kind.description, kind.code);
    bf->addRow(QStringLiteral("Rodzaj jednostki"), lcRodzJedn);
    auto *dates = new QGroupBox(QStringLiteral("Okres obowiązywania wpisu"), basic);
    auto *df = new QFormLayout(dates);
    dpocz = new DateEdit(dates);
    dkon = new DateEdit(dates);
    df->addRow(QStringLiteral("Data od:"), dpocz);
    df->addRow(QStringLiteral("Data do:"), dkon);
    bf->addRow(dates);
    auto *edycja = new QGroupBox(QStringLiteral("Edycja Sprawozdań"), basic);
    auto *ef = new QVBoxLayout(edycja);
    cbEdycja = new QCheckBox(QStringLiteral("Sprawozdania podlegają edycji"), edycja);
    cbBilans = new QCheckBox(QStringLiteral("Tylko sprawozdania bilansowe"), edycja);
    ef->addWidget(cbEdycja);
    ef->addWidget(cbBilans);
    bf->addRow(edycja);
    // The two exclude each other.
    connect(cbEdycja, &QCheckBox::toggled, this, [this](bool on) { cbBilans->setChecked(!on); });
    connect(cbBilans, &QCheckBox::toggled, this, [this](bool on) { cbEdycja->setChecked(!on); });
    Wizard->addPage(basic, QStringLiteral("basic"));

    auto *more = new QWidget;
    auto *mf = new QFormLayout(more);
    addEdit(mf, QStringLiteral("Miejscowość:"), QStringLiteral("MIEJSC"), 40);
    addEdit(mf, QStringLiteral("Kod Poczt.:"), QStringLiteral("KODPOCZ"), 6)->setInputMask(QStringLiteral("00-000;_"));
    addEdit(mf, QStringLiteral("Ulica i nr:"), QStringLiteral("ULICA"), 40);
    addEdit(mf, QStringLiteral("Poczta:"), QStringLiteral("POCZTA"), 40);
    addEdit(mf, QStringLiteral("Osoba do\nkontaktu:"), QStringLiteral("KONTAKT"), 80);
    addEdit(mf, QStringLiteral("Telefon\n(centralka):"), QStringLiteral("TELEFON"), 20);
    addEdit(mf, QStringLiteral("Telefon/fax 2:"), QStringLiteral("TELFAX"), 20);
    addEdit(mf, QStringLiteral("Fax:"), QStringLiteral("FAKS"), 20);
    addEdit(mf, QStringLiteral("Email:"), QStringLiteral("EMAIL"), 128);
    addEdit(mf, QStringLiteral("Przewodniczący zarządu\n/Kierownik zakładu:"), QStringLiteral("PRZEWZARZ"), 40);
    addEdit(mf, QStringLiteral("Główny księgowy\n/Skarbnik:"), QStringLiteral("SKARNIK"), 40);
    Wizard->addPage(more, QStringLiteral("more"));
    // Passing true adds the "Anuluj" hint line, and the two header and info captions give one pair
    // for each page.
    const WizardFrame frame = frameWizard(this, layout, Wizard,
                                          {QStringLiteral("Podstawowe informacje o jednostce organizacyjnej"),
                                           QStringLiteral("Dodatkowe informacje o jednostce organizacyjnej")},
                                          {QStringLiteral("Wprowadź podstawowe dane jednostki organizacyjnej"),
                                           QStringLiteral("Wprowadź dodatkowe informacje o jednostce organizacyjnej")},
                                          true);
    btnBack = frame.back;
    btnNext = frame.next;
    btnCancel = frame.cancel;
    // The page book has taken the page's typed dates before either handler runs.
    Wizard->setOnButtonBeforeNextClick([this](TWizardNotebook *, bool finalState, int &newPage) {
        // The final page is checked in the next handler instead, through Finish.
        if (finalState)
            return;
        storeRow();
        if (!m_wizard.ValidateUnitPage()) {
            // Pointing newPage back at the current page holds the wizard on the first page until
            // validation passes.
            newPage = Wizard->PageIndex();
            focusRefusedField();
        }
    });
    Wizard->setOnButtonNextClick([this](TWizardNotebook *, bool finalState) {
        if (!finalState)
            return;
        storeRow();
        // Only a successful Finish closes the window as accepted.
        if (m_wizard.Finish()) {
            accept();
        } else {
            setResult(0); // stays open for a correction
            loadRow();    // the row as the wizard holds it now (reloaded after another's change)
            focusRefusedField();
        }
    });
    Wizard->loaded();
    Wizard->setPageIndex(0);

    // storeRow writes ID_Zq even when it is read-only, so the identifier shown always reaches the
    // row.
    edit(QStringLiteral("ID_Zq"))->setReadOnly(!m_wizard.identifierEditable());
    // Making these edits read-only also keeps storeRow from writing them. DPOCZ, however, is still
    // stored from dpocz on every call.
    if (m_wizard.basicDataReadOnly()) {
        for (const char *f : {"REGON", "REGON_2", "URZAD"})
            edit(QLatin1String(f))->setReadOnly(true);
        dpocz->setReadOnly(true);
    }
    loadRow();
}

// The edit gets the object name "dbe" plus the column and is registered under the column, so
// loadRow and storeRow cover it. Registering the same column twice replaces the earlier hash
// entry.
QLineEdit *TfrmWizDodajZq::addEdit(QFormLayout *form, const QString &caption, const QString &field, int maxLength)
{
    auto *e = new QLineEdit(form->parentWidget());
    e->setMaxLength(maxLength);
    e->setObjectName(QStringLiteral("dbe") + field);
    form->addRow(caption, e);
    m_edits.insert(field, e);
    return e;
}

void TfrmWizDodajZq::focusRefusedField()
{
    // The cursor goes to the field the message is about.
    const QString field = m_wizard.refusedField();
    // DKON is not in m_edits, so it is mapped to the date edit. Any other name missing from
    // m_edits, DPOCZ included, yields nullptr, and the focus stays where it is.
    QWidget *refused = field == QLatin1String("DKON") ? static_cast<QWidget *>(dkon) : edit(field);
    // A disabled widget cannot take focus, so focus and selection are skipped for it.
    if (refused && refused->isEnabled()) {
        refused->setFocus(Qt::OtherFocusReason);
        if (auto *line = qobject_cast<QLineEdit *>(refused))
            line->selectAll();
    }
}

void TfrmWizDodajZq::loadRow()
{
    const QVariantMap &row = m_wizard.row();
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        it.value()->setText(row.value(it.key()).toString());
    dpocz->setDate(row.value(QStringLiteral("DPOCZ")).toDate());
    dkon->setDate(row.value(QStringLiteral("DKON")).toDate());
    // Kinds stored in another case (an upgraded register holds "Zq") are the same kind.
    const QString kind = row.value(QStringLiteral("RODZ_JEDN")).toString().trimmed();
    int kindIndex = -1;
    // When several items match, the loop keeps the last one. When none matches, index -1 leaves
    // the combo with no selection. For example, a stored " zq " is trimmed to "zq" and matches an
    // item whose code differs from it only in case.
    for (int i = 0; i < lcRodzJedn->count(); ++i)
        if (lcRodzJedn->itemData(i).toString().compare(kind, Qt::CaseInsensitive) == 0)
            kindIndex = i;
    lcRodzJedn->setCurrentIndex(kindIndex);
    // Both boxes are set from the one flag, so they always start as opposites.
    cbEdycja->setChecked(m_wizard.reportsEditable);
    cbBilans->setChecked(!m_wizard.reportsEditable);
    cbBilans->setEnabled(m_wizard.balanceOnlyEnabled);
}

void TfrmWizDodajZq::storeRow()
{
    QVariantMap &row = m_wizard.row();
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        // Read-only edits keep the row's own values, as with the GUS codes, ID_Wom and the locked
        // basic data. The exception is ID_Zq.
        if (it.value()->isReadOnly() && it.key() != QLatin1String("ID_Zq"))
            continue;
        QString value = it.value()->text();
        // With the mask "00-000;_", text() of an untouched field returns only the literal "-".
        if (it.key() == QLatin1String("KODPOCZ") && value == QLatin1String("-"))
            value.clear(); // the mask alone
        // Empty text is stored as a null QVariant, not an empty string.
        row.insert(it.key(), value.isEmpty() ? QVariant() : QVariant(value));
    }
    row.insert(QStringLiteral("DPOCZ"), dpocz->date());
    row.insert(QStringLiteral("DKON"), dkon->date());
    // With no kind selected (index -1), the row's existing RODZ_JEDN is left unchanged.
    if (lcRodzJedn->currentIndex() >= 0)
        row.insert(QStringLiteral("RODZ_JEDN"), lcRodzJedn->currentData());
    // Only the editable flag is written back. The balance box is read as its opposite, and
    // balanceOnlyEnabled is never changed here.
    m_wizard.reportsEditable = cbEdycja->isChecked();
}

void TfrmWizDodajZq::reject()
{
    // The window's own close button acts like "Anuluj": no half-written row is left behind.
    m_wizard.Cancel();
    QDialog::reject();
}

bool OpenUnitWizard(int mode, QWidget *parent)
{
    // When the module cannot be acquired, no window opens and the result is false.
    if (!AcquireRegisterModule())
        return false;
    const bool finished = runWizardDialog<UnitWizard, TfrmWizDodajZq>(*RegisterModule(), mode, parent);
    // The module is released whether the wizard finished or was cancelled.
    ReleaseRegisterModule();
    return finished;
}

} // namespace pellar
