#pragma once

class QFileDialog;

namespace pellar {

/// Qt's own file dialog sizes its "Data modyfikacji" column for an American date: widened here so
/// that a date and time written the Polish way show whole. A dialog of the desktop is left alone.
void ShowFileDatesWhole(QFileDialog &dialog);

} // namespace pellar
