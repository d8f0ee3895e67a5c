#pragma once
#include <QString>

namespace sw::convert {

// English text for an engine error code, for the error log; empty for a code without a text.
QString GetBassErrorText(int code);

} // namespace sw::convert
