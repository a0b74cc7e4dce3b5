/*
 * Turns the current field values into text through the property dictionary.
 */
#include "vdweightdata.h"

#include "blelib/codec/vdformatconverter.h"

QString VDWeightData::description() const
{
    return VDFormatConverter::descriptionOf(propertyDictionary());
}
