/*
 * Builds the parameters dialog over a TParamData loaded from the main database and the
 * configuration file. It has three tabs: the unit's territory codes and address, the mail account,
 * and the read-only folder list with two lock switches. showData copies the loaded rows into the
 * widgets and records, for each edit, the text it shows and the value that text came from.
 * takeData writes the widgets back and keeps the stored value for any edit left as shown.
 * CloseClick lets TParamData keep the window open, redisplay the stored values or close; on close
 * it asks the main data module to reload its rows.
 */
#include "shell/ui/Param.h"

#include "common/ui/FieldExit.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "shell/AppConfig.h"
#include "shell/dmMainZq.h"
#include "shell/ui/HelpWindow.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pellar {

namespace {

// Adds a labelled line edit, named so it can be looked up by object name. A maxLength of zero or
// less leaves QLineEdit's own limit in place.
QLineEdit *addEdit(QFormLayout *form, const QString &label, const QString &name, int maxLength = 0)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    form->addRow(label, edit);
    return edit;
}

// Returns an empty string when the edit holds nothing but the mask's dash and blanks, otherwise
// the text with its dash. For example, an edit with no digits typed gives empty, and 12-345 comes
// back as it is.
QString postalCode(const QLineEdit *edit)
{
    // The mask leaves its separator in an empty edit.
    const QString text = edit->text();
    return QString(text).remove(QLatin1Char('-')).trimmed().isEmpty() ? QString() : text;
}

} // namespace

TFrmParam::TFrmParam(QWidget *parent)
    : QDialog(parent), m_data(std::make_unique<TParamData>(mainDatabase(), appConfig().ConfigFileName))
{
    setObjectName(QStringLiteral("FrmParam"));
    setWindowTitle(kParamsDialogCaption);
    // Loading must happen before any tab is built, because buildUnitTab reads the unit type and
    // territory fields and showData reads both rows.
    m_data->load(); // the territory lines follow the unit type
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabUnit = new QWidget;
    m_tabMail = new QWidget;
    m_tabFolders = new QWidget;
    m_tabs->addTab(m_tabUnit, QStringLiteral("Podstawowe dane o użytkowniku"));
    m_tabs->addTab(m_tabMail, QStringLiteral("Poczta internetowa"));
    m_tabs->addTab(m_tabFolders, QStringLiteral("Katalogi i parametry systemu"));
    buildUnitTab(m_tabUnit);
    buildMailTab(m_tabMail);
    buildFoldersTab(m_tabFolders);
    layout->addWidget(m_tabs);

    auto *bottom = new QHBoxLayout;
    auto *help = new QPushButton(QStringLiteral("Pomoc"), this);
    auto *close = new QPushButton(QStringLiteral("&Zamknij"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    bottom->addWidget(help);
    bottom->addStretch();
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpTopic(kParamsHelpTopic, true); });
    connect(close, &QPushButton::clicked, this, &TFrmParam::CloseClick);

    // When TParamData does not allow editing, all three tabs are disabled and only Help and Close
    // stay usable. Close still runs takeData and tryClose.
    for (QWidget *tab : {m_tabUnit, m_tabMail, m_tabFolders})
        tab->setEnabled(m_data->canEdit());
    // Runs after all three tabs exist because it fills widgets on each of them.
    showData();
    // The window takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TFrmParam::~TFrmParam() = default;

void TFrmParam::buildUnitTab(QWidget *tab)
{
    auto *layout = new QVBoxLayout(tab);
    auto *territory = new QGroupBox(QStringLiteral("Kod GUS Wom"), tab);
    auto *tform = new QFormLayout(territory);
    // The unit type decides which of the four territory lines appear; a line that is not shown
    // adds no row at all.
    const TerritoryLines lines = territoryLinesOf(m_data->params.TYPWOM);
    const ParamsRow &p = m_data->params;
    auto addLine = [&](bool shown, const QString &label, const QString &text) {
        if (!shown)
            return;
        auto *value = new QLabel(text, territory);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        tform->addRow(label, value);
    };
    addLine(lines.province, QStringLiteral("Województwo:"), p.WOJEWODZTWO + QStringLiteral("   ") + p.WK);
    addLine(lines.county, QStringLiteral("Powiat:"), p.POWIAT + QStringLiteral("   ") + p.PK);
    addLine(lines.commune, QStringLiteral("Gmina:"),
            p.GMINA + QStringLiteral("   ") + p.TYPGMINY + QStringLiteral("   ") + p.GK + p.GT);
    addLine(lines.unionLine, QStringLiteral("Związek Wom:"), p.NAZWA + QStringLiteral("   ") + p.ZWK);
    layout->addWidget(territory);

    auto *regonForm = new QFormLayout;
    edRegon = addEdit(regonForm, QStringLiteral("Kod REGON:"), QStringLiteral("edRegon"), 14);
    // Only digits, or nothing, are accepted, up to 14 of them.
    edRegon->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), edRegon));
    // Esc or the close box leave the window without the REGON's word.
    OnFieldExit(edRegon, this, [this] {
        // When the field is left, RegonMessage judges the typed code. An empty message shows
        // nothing; any other text is shown as a plain notice under the params.regon tag.
        const QString message = RegonMessage(edRegon->text());
        if (!message.isEmpty())
            showPlain(message, QStringLiteral("params.regon"));
    });
    layout->addLayout(regonForm);

    auto *address = new QGroupBox(QStringLiteral("Dane adresowe użytkownika"), tab);
    auto *form = new QFormLayout(address);
    edUrzad = addEdit(form, QStringLiteral("Urząd:"), QStringLiteral("edUrzad"), 252);
    edMiejsc = addEdit(form, QStringLiteral("Miejscowość:"), QStringLiteral("edMiejsc"), 40);
    edUlica = addEdit(form, QStringLiteral("Ulica i nr:"), QStringLiteral("edUlica"), 40);
    edKodPocz = addEdit(form, QStringLiteral("Kod Poczt.:"), QStringLiteral("edKodPocz"));
    // The mask admits two digits, a dash and three digits, so no length limit is given.
    edKodPocz->setInputMask(QStringLiteral("00-000"));
    edPoczta = addEdit(form, QStringLiteral("Poczta:"), QStringLiteral("edPoczta"), 40);
    edKontakt = addEdit(form, QStringLiteral("Osoba do\nkontaktu:"), QStringLiteral("edKontakt"), 80);
    edTelefon = addEdit(form, QStringLiteral("Telefon\n(centralka):"), QStringLiteral("edTelefon"), 20);
    edFaks = addEdit(form, QStringLiteral("Fax:"), QStringLiteral("edFaks"), 20);
    edTelFax = addEdit(form, QStringLiteral("Telefon/fax 2:"), QStringLiteral("edTelFax"), 20);
    edEmail = addEdit(form, QStringLiteral("Email:"), QStringLiteral("edEmail"), 128);
    edUwagi = new QPlainTextEdit(address);
    edUwagi->setObjectName(QStringLiteral("edUwagi"));
    edUwagi->setFixedHeight(60);
    form->addRow(QStringLiteral("Domyślny adresat\nsprawozdań:"), edUwagi);
    layout->addWidget(address);
}

void TFrmParam::buildMailTab(QWidget *tab)
{
    auto *layout = new QVBoxLayout(tab);
    cbIsPost = new QCheckBox(QStringLiteral("Mam konto internetowe"), tab);
    cbIsPost->setObjectName(QStringLiteral("cbIsPost"));
    layout->addWidget(cbIsPost);
    auto *form = new QFormLayout;
    edMailAdr = addEdit(form, QStringLiteral("Adres e-mail:"), QStringLiteral("edMailAdr"), 128);
    edAccount = addEdit(form, QStringLiteral("Nazwa konta:"), QStringLiteral("edAccount"), 128);
    // The password is capped at 15 characters and hidden as it is typed; the style sheet sets the
    // character drawn for each hidden letter.
    edPassword = addEdit(form, QStringLiteral("Hasło:"), QStringLiteral("edPassword"), 15);
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    cbRemember = new QCheckBox(QStringLiteral("Zapamiętaj hasło"), tab);
    cbRemember->setObjectName(QStringLiteral("cbRemember"));
    form->addRow(QString(), cbRemember);
    edSmtp = addEdit(form, QStringLiteral("Serwer poczty wychodzącej (SMTP): "), QStringLiteral("edSmtp"), 128);
    edPop3 = addEdit(form, QStringLiteral("Serwer poczta przychodzącej (POP3): "), QStringLiteral("edPop3"), 128);
    edSmtpPort = addEdit(form, QStringLiteral("Numer portu serwera poczty wychodzącej (SMTP - domyślnie 25): "),
                         QStringLiteral("edSmtpPort"), 10);
    edPop3Port = addEdit(form, QStringLiteral("Numer portu serwera poczty przychodzącej (POP3 - domyślnie 110): "),
                         QStringLiteral("edPop3Port"), 10);
    auto *timeout = new QHBoxLayout;
    slTimeout = new QSlider(Qt::Horizontal, tab);
    slTimeout->setObjectName(QStringLiteral("slTimeout"));
    // Each position stands for one step. Position 3, for example, stores 3 × kTimeoutStepMs
    // milliseconds in SERWTIME.
    slTimeout->setRange(1, kTimeoutSteps);
    lblTimeout = new QLabel(tab);
    timeout->addWidget(new QLabel(QStringLiteral("krótki"), tab));
    timeout->addWidget(slTimeout);
    timeout->addWidget(new QLabel(QStringLiteral("długi"), tab));
    timeout->addWidget(lblTimeout);
    form->addRow(QStringLiteral("Limit czasu serwera:"), timeout);
    layout->addLayout(form);
    layout->addStretch();

    // Ticking or clearing the account box enables or disables every mail field below it.
    connect(cbIsPost, &QCheckBox::toggled, this, &TFrmParam::enableMail);
    // Nothing happens when the address is left blank. Otherwise the whole form is taken into the
    // rows first, so ProposeMailSettings sees the current values. Only when it returns true are
    // the proposed account, servers and ports copied back into their edits.
    connect(edMailAdr, &QLineEdit::editingFinished, this, [this] {
        if (edMailAdr->text().trimmed().isEmpty())
            return;
        takeData();
        ParamsRow &row = m_data->params;
        if (ProposeMailSettings(row)) {
            edAccount->setText(row.USERID);
            edSmtp->setText(row.SMTP);
            edPop3->setText(row.POP3);
            edSmtpPort->setText(row.SMTPPORT);
            edPop3Port->setText(row.POP3PORT);
        }
    });
    // The slider writes SERWTIME the moment it moves, because takeData never reads it. This is why
    // showData sets the slider with its signals blocked.
    connect(slTimeout, &QSlider::valueChanged, this, [this](int position) {
        lblTimeout->setText(timeoutText(position));
        m_data->params.SERWTIME = position * kTimeoutStepMs;
    });
}

void TFrmParam::buildFoldersTab(QWidget *tab)
{
    // The folder paths come from the configuration in force, not from the loaded rows, and are
    // only shown.
    const AppConfig &config = appConfig();
    auto *layout = new QVBoxLayout(tab);
    auto *form = new QFormLayout;
    const std::pair<const char *, QString> folders[] = {
        {"Katalog programu:", config.PathMain},
        {"Katalog z danymi:", config.PathData},
        {"Katalog z formatkami raportów:", config.PathFrm},
        {"Archiwalne kopie import. danych:", config.PathArchZIP},
        {"Kopia zapasowa danych:", config.PathArch},
        {"Katalog bufora danych:", config.PathBufor},
        {"Katalog na dane tymczasowe:", config.PathTemp},
        {"Dane tymczasowe poczty:", config.PathPoczta},
        // The database's shared control folder is the data folder.
        {"Plik kontrolny 'Pdoxusrs.net':", config.PathData},
    };
    for (const auto &[label, path] : folders) {
        auto *value = new QLabel(path, tab);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The captions are UTF-8 byte strings because they contain Polish letters.
        form->addRow(QString::fromUtf8(label), value);
    }
    layout->addLayout(form);
    cbLockIncome = new QCheckBox(QStringLiteral("Dochody - pola R2 R3 R5 R6 R10"), tab);
    cbLockIncome->setObjectName(QStringLiteral("cbLockIncome"));
    cbLockExpenses = new QCheckBox(QStringLiteral("Wydaki - pole R9"), tab);
    cbLockExpenses->setObjectName(QStringLiteral("cbLockExpenses"));
    layout->addWidget(cbLockIncome);
    layout->addWidget(cbLockExpenses);
    auto *reset = new QPushButton(QStringLiteral("Zerowanie kontroli katalogów"), tab);
    reset->setObjectName(QStringLiteral("btnResetFolders"));
    reset->setToolTip(QStringLiteral("Zerowanie kontroli katalogów\nbufora i katalogów tymczasowych"));
    // The reset acts on the click itself, not when the dialog is saved on close.
    connect(reset, &QPushButton::clicked, this, [this] { m_data->ResetFolderControl(); });
    layout->addWidget(reset);
    layout->addStretch();
}

void TFrmParam::showData()
{
    const WomDopRow &w = m_data->womDop;
    edRegon->setText(w.REGON);
    edUrzad->setText(w.URZAD);
    edMiejsc->setText(w.MIEJSC);
    edUlica->setText(w.ULICA);
    edKodPocz->setText(w.KODPOCZ);
    edPoczta->setText(w.POCZTA);
    edKontakt->setText(w.KONTAKT);
    edTelefon->setText(w.TELEFON);
    edFaks->setText(w.FAKS);
    edTelFax->setText(w.TELFAX);
    edEmail->setText(w.EMAIL);
    edUwagi->setPlainText(w.UWAGI);

    const ParamsRow &p = m_data->params;
    cbIsPost->setChecked(p.ISPOST);
    edMailAdr->setText(p.MAILADR);
    edAccount->setText(p.USERID);
    // The remember box always starts unticked, so the password is kept only if the operator ticks
    // it again each time.
    edPassword->setText(m_data->mailPassword);
    cbRemember->setChecked(false);
    edSmtp->setText(p.SMTP);
    edPop3->setText(p.POP3);
    edSmtpPort->setText(p.SMTPPORT);
    edPop3Port->setText(p.POP3PORT);
    const std::optional<int> serwTime = p.SERWTIME; // setting the slider must not invent one
    {
        const QSignalBlocker block(slTimeout);
        // With no stored timeout the slider is placed as if one step were stored. SERWTIME itself
        // stays empty because the blocked signal does not write it.
        slTimeout->setValue(timeoutToPosition(serwTime.value_or(kTimeoutStepMs)));
    }
    // Set by hand because the blocked signal did not update the label.
    lblTimeout->setText(timeoutText(slTimeout->value()));
    // Called directly because setChecked emits toggled only when the state changes. An unticked
    // box loaded as unticked would otherwise leave the mail fields enabled.
    enableMail(p.ISPOST);
    cbLockIncome->setChecked(m_data->lockIncome);
    cbLockExpenses->setChecked(m_data->lockExpenses);

    // An edit shows some values otherwise than they are stored (the postal code's mask, line
    // ends of the memo, a length cut): one left as shown keeps the value as read.
    m_shown.clear();
    const std::pair<QObject *, QString> shown[] = {
        {edRegon, w.REGON},     {edUrzad, w.URZAD},         {edMiejsc, w.MIEJSC},   {edUlica, w.ULICA},
        {edKodPocz, w.KODPOCZ}, {edPoczta, w.POCZTA},       {edKontakt, w.KONTAKT}, {edTelefon, w.TELEFON},
        {edFaks, w.FAKS},       {edTelFax, w.TELFAX},       {edEmail, w.EMAIL},     {edUwagi, w.UWAGI},
        {edMailAdr, p.MAILADR}, {edAccount, p.USERID},      {edSmtp, p.SMTP},       {edPop3, p.POP3},
        {edSmtpPort, p.SMTPPORT}, {edPop3Port, p.POP3PORT},
    };
    for (const auto &[edit, value] : shown)
        m_shown.insert(edit, {editText(edit), value});
}

QString TFrmParam::editText(const QObject *edit) const
{
    // Every key other than the memo and the postal code is cast to QLineEdit, which holds only
    // while m_shown is filled from the list above.
    if (edit == edUwagi)
        return edUwagi->toPlainText();
    if (edit == edKodPocz)
        return postalCode(edKodPocz);
    return static_cast<const QLineEdit *>(edit)->text();
}

QString TFrmParam::taken(const QObject *edit) const
{
    const QString text = editText(edit);
    const auto shown = m_shown.constFind(edit);
    // The stored value is returned only when the edit is recorded and its text still equals what
    // was shown; any change, or an edit that was never recorded, returns the current text.
    return shown != m_shown.cend() && shown->text == text ? shown->value : text;
}

void TFrmParam::takeData()
{
    // SERWTIME is not written here because the slider already set it when it moved.
    WomDopRow &w = m_data->womDop;
    w.REGON = taken(edRegon);
    w.URZAD = taken(edUrzad);
    w.MIEJSC = taken(edMiejsc);
    w.ULICA = taken(edUlica);
    w.KODPOCZ = taken(edKodPocz);
    w.POCZTA = taken(edPoczta);
    w.KONTAKT = taken(edKontakt);
    w.TELEFON = taken(edTelefon);
    w.FAKS = taken(edFaks);
    w.TELFAX = taken(edTelFax);
    w.EMAIL = taken(edEmail);
    w.UWAGI = taken(edUwagi);

    ParamsRow &p = m_data->params;
    p.ISPOST = cbIsPost->isChecked();
    p.MAILADR = taken(edMailAdr);
    p.USERID = taken(edAccount);
    p.SMTP = taken(edSmtp);
    p.POP3 = taken(edPop3);
    p.SMTPPORT = taken(edSmtpPort);
    p.POP3PORT = taken(edPop3Port);
    // The password and the checkboxes are not in m_shown, so they are always taken as they stand
    // on screen.
    m_data->mailPassword = edPassword->text();
    m_data->rememberPassword = cbRemember->isChecked();
    m_data->lockIncome = cbLockIncome->isChecked();
    m_data->lockExpenses = cbLockExpenses->isChecked();
}

void TFrmParam::enableMail(bool on)
{
    // The account box itself is not in this list, so it stays usable to enable the fields again.
    for (QWidget *w : std::initializer_list<QWidget *>{edMailAdr, edAccount, edPassword, cbRemember, edSmtp, edPop3,
                                                       edSmtpPort, edPop3Port, slTimeout})
        w->setEnabled(on);
}

void TFrmParam::focusMailField(MailField field)
{
    // For None the function returns before changing the tab, so focus stays where it was.
    QLineEdit *edit = nullptr;
    switch (field) {
    case MailField::Address:
        edit = edMailAdr;
        break;
    case MailField::Account:
        edit = edAccount;
        break;
    case MailField::Smtp:
        edit = edSmtp;
        break;
    case MailField::Pop3:
        edit = edPop3;
        break;
    case MailField::SmtpPort:
        edit = edSmtpPort;
        break;
    case MailField::Pop3Port:
        edit = edPop3Port;
        break;
    case MailField::None:
        return;
    }
    // The mail tab is brought forward first, so the focused edit is visible.
    m_tabs->setCurrentWidget(m_tabMail);
    edit->setFocus();
}

void TFrmParam::CloseClick()
{
    // The widgets are taken first, so tryClose judges what is on screen, not what was loaded.
    takeData();
    MailField field = MailField::None;
    try {
        switch (m_data->tryClose(&field)) {
        case TParamData::CloseResult::KeepOpen:
            // tryClose names the mail field at fault; focusMailField moves the operator to it.
            focusMailField(field);
            return;
        case TParamData::CloseResult::ShowStored:
            showData();
            return;
        case TParamData::CloseResult::Close:
            break;
        }
    } catch (const DatabaseError &e) {
        // A save failure is reported and the window stays open with the operator's entries.
        showError(e.operatorMessage(), QStringLiteral("params.saveFailed"));
        return;
    }
    // Reloading is needed only when the main data module exists to hold the rows.
    if (mainDataModuleExists()) {
        try {
            dtmMainZq().ReloadParams();
            dtmMainZq().ReloadWomDop();
        } catch (const DatabaseError &) {
            // Saved; the module reads the rows again at its next use.
        }
    }
    accept();
}

void ShowParamsDialog()
{
    // Declared outside the block so the dialog outlives the hourglass, which ends before exec.
    std::unique_ptr<TFrmParam> dialog;
    {
        CursorGuard hourglass;
        try {
            dialog = std::make_unique<TFrmParam>();
        } catch (const DatabaseError &e) {
            // The cursor is restored before the message so the error box does not appear under an
            // hourglass.
            hourglass.restore();
            showError(e.operatorMessage(), QStringLiteral("params.openFailed"));
            return;
        }
        // The dialog always opens on the first tab.
        dialog->pageControl()->setCurrentIndex(0);
    }
    // The dialog runs modally and is destroyed when the function returns.
    dialog->exec();
}

} // namespace pellar
