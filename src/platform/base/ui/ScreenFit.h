#pragma once

// Keeps every top-level window inside the available area of its screen (an office laptop has
// 1366×768): a window is fitted when it is first shown, wherever it was made.

#include <QMargins>
#include <QRect>

class QApplication;
class QWidget;

namespace pellar {

/// The room a window manager takes around a window when the window does not know it yet.
QMargins AssumedFrameMargins(const QWidget *window);

/// The icon and buttons a title bar holds beside the title.
inline constexpr int kTitleBarButtonsWidth = 140;

/// The width the window's title takes in a title bar.
int TitleTextWidth(const QWidget *window);

/// Fits one top-level window into the available geometry of its screen: no larger than the
/// area (frame included), wide enough for its whole title and for the content of its scroll
/// areas where the area has room, and moved inside it; a window of another window that the
/// program did not place is centred over that one first.
void FitToScreen(QWidget *window);

/// Installs the filter that fits each top-level window (not pop-ups or tool tips) on its first
/// show. Once per application.
void InstallScreenFit(QApplication &app);

} // namespace pellar
