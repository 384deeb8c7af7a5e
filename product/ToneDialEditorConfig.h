#pragma once

#include "modules/QV_core/ui/ColourSchemes.h"
#include "product/ToneDialComponentNames.h"
#include "product/ToneDialEditorBase.h"

using ToneDialEditorBaseType = ToneDialEditorBase<ToneDialComponentNames, TonedialColors>;

namespace tonedial
{
/** This product's face: two silver switches (channel and FX) with their pedal lamps, no background LED
    and no power lamp of the base's own, lamps that go dark at once when the power goes off, three
    built-in cabinets. */
ToneDialEditorBaseType::Config productEditorConfig();
} // namespace tonedial
