#pragma once

// The drop-down menu of a report form's "&Zamknij" button: its two items call the store's
// close-menu handlers for the form that registered itself when the drop-down opened.

class QMenu;
class QWidget;

namespace pellar {

class TdtmSprawZq;

/// "Zamknij i zapisz zmiany" and "Zamknij bez zapisywania zmian"; owned by the parent.
QMenu *CreateCloseMenu(TdtmSprawZq &store, QWidget *parent);

} // namespace pellar
