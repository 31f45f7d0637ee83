#pragma once

// Driving modal windows from a test: a step runs on the next modal window once it is shown.

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace pellar::test {

/// Runs the step on the active modal window; a step that returns false waits for the next one.
inline void onModal(const std::function<bool(QWidget *)> &step)
{
    QTimer::singleShot(0, [step] {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !step(w))
            onModal(step);
    });
}

/// Runs the step on the next modal window of the class Window (others are passed over) and notes
/// in `seen` that it came.
template <class Window, class Step>
void onModalWindow(bool &seen, Step step)
{
    onModal([&seen, step](QWidget *w) {
        auto *window = qobject_cast<Window *>(w);
        if (!window)
            return false;
        seen = true;
        step(window);
        return true;
    });
}

/// With PELLAR_SHOT_DIR set the window is kept as a picture there.
inline void keepPicture(QWidget *w, const char *name)
{
    const QString dir = qEnvironmentVariable("PELLAR_SHOT_DIR");
    if (!dir.isEmpty())
        w->grab().save(QDir(dir).filePath(QLatin1String(name)));
}

} // namespace pellar::test
