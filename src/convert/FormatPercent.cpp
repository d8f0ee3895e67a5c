/*
 * Delegates percentage text to the file list's formatter, so both read alike.
 */
#include "convert/ConverterApi.h"

#include "filelist/FileList.h"

namespace sw::convert {

QString formatPercent(float percent)
{
    return filelist::FileList::percentText(static_cast<double>(percent));
}

} // namespace sw::convert
