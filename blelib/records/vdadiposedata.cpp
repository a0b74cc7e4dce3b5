/*
 * Hands the record's property dictionary to the converter for formatting.
 */
#include "vdadiposedata.h"

#include "blelib/codec/vdformatconverter.h"

QString VDAdiposeData::description() const
{
    return VDFormatConverter::descriptionOf(propertyDictionary());
}
