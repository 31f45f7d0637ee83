#pragma once

// Pieces the register's windows share: a read-only grid over a memory table, and the white top
// panel and button row of a wizard window bound to its page book.

#include "platform/base/CursorGuard.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <utility>

class QLabel;
class QPushButton;
class QTableView;
class QVBoxLayout;
class QWidget;

namespace pellar {

class MemTable;
class MemTableModel;
class TWizardNotebook;

/// A read-only grid over a memory table that follows its cursor both ways.
QTableView *makeMemTableGrid(MemTable &table, const QList<std::pair<const char *, const char *>> &columns,
                             QWidget *parent, MemTableModel **model = nullptr);
/// The same over a model of the caller's.
QTableView *makeModelGrid(MemTableModel *model, QWidget *parent);

/// A white panel holding the widgets one under another.
QWidget *whitePanel(const QList<QWidget *> &widgets, QWidget *parent);

struct WizardFrame
{
    QLabel *header = nullptr;
    QLabel *info = nullptr;
    QPushButton *back = nullptr;
    QPushButton *next = nullptr;
    QPushButton *cancel = nullptr;
};

/// The top panel (page header, hint and, with cancelHint, how to give up) above the book and the
/// buttons "<< &Cofnij", "&Dalej >>", "&Anuluj" below it; the book gets the labels, the buttons and
/// the captions of its pages, and "&Anuluj" rejects the dialog.
WizardFrame frameWizard(QDialog *dialog, QVBoxLayout *layout, TWizardNotebook *book,
                        const QStringList &headers, const QStringList &infos, bool cancelHint);

/// Prepares a wizard over the module under the hourglass and, when that succeeds, runs its window;
/// true when the user finished it. The wizard is gone before this returns, so the caller may let
/// go of the module.
template <class Wizard, class Dialog, class Module>
bool runWizardDialog(Module &module, int mode, QWidget *parent)
{
    Wizard wizard(module, mode);
    bool prepared = false;
    {
        CursorGuard hourglass;
        prepared = wizard.Prepare();
    }
    if (!prepared)
        return false;
    Dialog dialog(wizard, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace pellar
