#pragma once

class QLineEdit;

namespace kyt {

// The number typed in the edit box (numeric/parse_real.h, with the application's decimal
// separator), or 0 when its text is not a number. The box's text is left as it is.
double ReadRealFromEdit(const QLineEdit& edit);

} // namespace kyt
