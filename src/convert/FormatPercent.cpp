#include "convert/ConverterApi.h"

#include <QLocale>

namespace sw::convert {

QString formatPercent(float percent)
{
    // Seven significant digits is what a single-precision number holds; 'g' drops trailing zeros.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<double>(percent), 'g', 7);
}

} // namespace sw::convert
