#pragma once

// The identifier prompt of the log-in at start.

#include <QDialog>
#include <QString>

class QLineEdit;

namespace pellar {

class TfrmUserPass : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmUserPass(QWidget *parent = nullptr);

    QLineEdit *eUser;

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// Shows the prompt modally; true with the typed identifier in *userId (upper case, at most 4
/// characters), false when the operator cancelled. The caller checks the identifier and the
/// password (CheckUser).
bool ShowUserPrompt(QString *userId);

} // namespace pellar
