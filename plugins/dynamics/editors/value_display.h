// The value display every dynamics editor uses: no background picture, text centred in one font and
// colour on a back colour that also frames it.
#pragma once

#include "platform/vstgui/kit_controls.h"

namespace sorv::dynamics {

inline vstgui::CParamDisplay* ValueDisplay(const vstgui::CRect& r, float value,
                                           vstgui::CParamDisplay::Converter converter, vstgui::CColor back,
                                           vstgui::CColor text, vstgui::CFont font) {
  auto* d = new vstgui::CParamDisplay(r, nullptr, vstgui::kHorizontal);
  d->setFont(font);
  d->setFontColor(text);
  d->setBackColor(back);
  d->setFrameColor(back);
  d->setValue(value);
  d->setStringConvert(converter);
  return d;
}

}  // namespace sorv::dynamics
