#pragma once

#include <QApplication>

namespace pellar {

class TAppException;

// The application object of the program: every event is delivered under the exception
// handler, so an exception that reaches the event loop is logged and shown instead of ending
// the program.
class PellarApplication : public QApplication
{
public:
    PellarApplication(int &argc, char **argv);

    // The handler in force (the main window's); without one exceptions pass on.
    void setExceptionHandler(TAppException *handler) { m_handler = handler; }
    TAppException *exceptionHandler() const { return m_handler; }

    bool notify(QObject *receiver, QEvent *event) override;

private:
    TAppException *m_handler = nullptr;
};

} // namespace pellar
