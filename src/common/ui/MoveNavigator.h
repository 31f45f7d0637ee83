#pragma once

// A navigator that only moves: first, prior, next, last and refresh, over a list the window
// names (a unit list, a grid of read rows). It holds no data; the window moves its list.

#include <QWidget>

#include <functional>

class QAbstractItemView;
class QComboBox;
class QToolButton;

namespace pellar {

class TMoveNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Move
    {
        First,
        Prior,
        Next,
        Last,
        Refresh
    };

    /// hints: the five buttons' hints in the order of Move; empty ones keep the plain hints.
    explicit TMoveNavigator(QWidget *parent = nullptr, const QStringList &hints = {});

    QToolButton *button(Move move) const { return m_buttons[move]; }

    /// Moves a list's current row; -1 when it has none. Refresh is left to the window.
    static int target(Move move, int current, int count);

signals:
    void moved(TMoveNavigator::Move move);

private:
    QToolButton *m_buttons[5] = {};
};

/// Binds the navigator to a grid: the moves go to its current row, "refresh" to the function.
void NavigateView(TMoveNavigator *navigator, QAbstractItemView *view, std::function<void()> refresh);

} // namespace pellar
