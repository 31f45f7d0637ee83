#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

namespace pellar {

/// Shows the help page of a manual section, named by its title ("3.3 Dodawanie użytkowników
/// i ustawianie uprawnień"); an empty topic shows the start page. Every window's help button
/// calls it with stripNumber set. Without installed help it says "Brak zainstalowanego HTML
/// Help" in a plain box.
void ShowHelpTopic(const QString &topic, bool stripNumber);

// Closes the help window if one is open (it also closes by itself when the program ends).
void CloseHelpWindow();

// The one help window: the pages of the help folder, with links between them; nothing is
// fetched from outside the folder.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    // The open help window, or nullptr.
    static HelpWindow *current();
    // The help window, created when absent.
    static HelpWindow *instance();

    void showPage(const QString &file);
    QTextBrowser *browser() const { return m_browser; }

private:
    explicit HelpWindow(QWidget *parent = nullptr);

    QTextBrowser *m_browser;
};

} // namespace pellar
