/*
 * Builds a row of five tool buttons that emit moved() with their Move, and turns a move into a row
 * with target(). NavigateView connects the two to an item view: Refresh goes to a callback, and
 * every other move goes to the view's current row.
 */
#include "common/ui/MoveNavigator.h"

#include <QAbstractItemView>

#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>

namespace pellar {

TMoveNavigator::TMoveNavigator(QWidget *parent, const QStringList &hints) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    const struct
    {
        const char *name;
        QString text;
        QString hint;
    } kButtons[] = {
        {"NavFirst", QStringLiteral("|◀"), QStringLiteral("Pierwszy")},
        {"NavPrior", QStringLiteral("◀"), QStringLiteral("Poprzedni")},
        {"NavNext", QStringLiteral("▶"), QStringLiteral("Następny")},
        {"NavLast", QStringLiteral("▶|"), QStringLiteral("Ostatni")},
        {"NavRefresh", QStringLiteral("↻"), QStringLiteral("Odśwież")},
    };
    // Button i emits Move i, so the table's order must stay that of the enum.
    for (int i = 0; i < 5; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kButtons[i].name));
        b->setText(kButtons[i].text);
        // A missing or empty hint at this index keeps the built-in one; hints past the fifth are
        // ignored.
        b->setToolTip(hints.value(i).isEmpty() ? kButtons[i].hint : hints.value(i));
        b->setMinimumWidth(28);
        layout->addWidget(b);
        m_buttons[i] = b;
        const auto move = static_cast<Move>(i);
        connect(b, &QToolButton::clicked, this, [this, move] { emit moved(move); });
    }
    layout->addStretch(1);
}

int TMoveNavigator::target(Move move, int current, int count)
{
    // An empty list has no row to go to, so this gives -1, which NavigateView takes as doing
    // nothing.
    if (count <= 0)
        return -1;
    switch (move) {
    case First:
        return 0;
    case Prior:
        return std::max(0, current - 1);
    case Next:
        // With no current row (-1), Next starts at the first row; at the end it stays on the last.
        return current < 0 ? 0 : std::min(count - 1, current + 1);
    case Last:
        return count - 1;
    case Refresh:
        break;
    }
    // Refresh keeps the row, pulled into range: current 7 with count 5 gives 4, and current -1
    // gives 0.
    return std::clamp(current, 0, count - 1);
}

void NavigateView(TMoveNavigator *navigator, QAbstractItemView *view, std::function<void()> refresh)
{
    // The view is the connection's context, so the connection ends when the view is destroyed.
    QObject::connect(navigator, &TMoveNavigator::moved, view,
                     [view, refresh = std::move(refresh)](TMoveNavigator::Move move) {
                         if (move == TMoveNavigator::Refresh) {
                             if (refresh)
                                 refresh();
                             return;
                         }
                         QAbstractItemModel *model = view->model();
                         if (!model)
                             return;
                         const QModelIndex current = view->currentIndex();
                         const int row = TMoveNavigator::target(move, current.isValid() ? current.row() : -1,
                                                                model->rowCount());
                         if (row < 0)
                             return;
                         // Keeps the current column; with no current index it uses column 0.
                         view->setCurrentIndex(model->index(row, current.isValid() ? current.column() : 0));
                         view->scrollTo(view->currentIndex());
                     });
}

} // namespace pellar
