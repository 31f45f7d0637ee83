#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QTimer;

namespace pellar {

class ReportEngine;
class ReportPageView;

// The template editor that the "-frf" switch opens in place of the preview: the template's XML
// on the left, the report prepared from it on the right, refreshed as the text changes.
// The engine brings the host's data sets and variables; it keeps the edited template.
class ReportEditorWindow : public QDialog
{
    Q_OBJECT
public:
    ReportEditorWindow(ReportEngine &engine, const QString &templatePath, QWidget *parent = nullptr);

    QString xmlText() const;
    void setXmlText(const QString &xml);
    bool isModified() const { return m_modified; }
    int pageCount() const;
    QString statusText() const;

public Q_SLOTS:
    // Prepares the report from the text now (the editor does it by itself shortly after an edit).
    void refresh();
    bool save();
    // Closing asks to save unsaved changes first.
    void reject() override;

private:
    void showPage(int index);

    ReportEngine &m_engine;
    QString m_path;
    QPlainTextEdit *m_text = nullptr;
    ReportPageView *m_view = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_pageLabel = nullptr;
    QTimer *m_timer = nullptr;
    int m_current = 0;
    bool m_modified = false;
};

} // namespace pellar
