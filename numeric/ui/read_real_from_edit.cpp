/*
 * Reads the edit's text with ParseReal, using a comma as separator when the default locale's
 * decimal point is one and a point otherwise; 0 when parsing fails.
 */
#include "numeric/ui/read_real_from_edit.h"

#include "numeric/parse_real.h"

#include <QLineEdit>
#include <QLocale>

#include <string>

namespace kyt {

double ReadRealFromEdit(const QLineEdit& edit) {
    std::string text = edit.text().toStdString();
    const QString point = QLocale().decimalPoint();
    const char separator = point == QStringLiteral(",") ? ',' : '.';
    double x = 0.0;
    return ParseReal(text, x, separator) ? x : 0.0;
}

} // namespace kyt
