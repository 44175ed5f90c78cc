// Reading one-dimensional variant arrays by position from their low bound.
#pragma once

#include "platform/rtl/Variant.h"

namespace vcl {

// The number of elements of a one-dimensional array; -1 for anything else.
inline int VarArrayCount(const Variant& value) {
  const Variant& v = value.Deref();
  if (!v.IsArray() || VarArrayDimCount(v) != 1) return -1;
  return VarArrayHighBound(v, 1) - VarArrayLowBound(v, 1) + 1;
}

// True for an array whose first dimension holds at least one element.
inline bool VarArrayHasItems(const Variant& value) {
  const Variant& v = value.Deref();
  return v.IsArray() && VarArrayDimCount(v) >= 1 &&
         VarArrayHighBound(v, 1) >= VarArrayLowBound(v, 1);
}

// Element `offset` of the first dimension counted from its low bound, dereferenced.
inline const Variant& VarArrayItem(const Variant& array, int offset) {
  const Variant& a = array.Deref();
  return a[VarArrayLowBound(a, 1) + offset].Deref();
}

}  // namespace vcl
