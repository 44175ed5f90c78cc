// Reading one-dimensional variant arrays by position from their low bound.
#pragma once

#include "platform/rtl/Variant.h"

namespace vcl {

// The number of elements of a one-dimensional array; -1 for anything else.
inline int VarArrayCount(const Variant& v) {
  if (!v.IsArray() || VarArrayDimCount(v) != 1) return -1;
  return VarArrayHighBound(v, 1) - VarArrayLowBound(v, 1) + 1;
}

// Element `offset` counted from the array's low bound, dereferenced.
inline const Variant& VarArrayItem(const Variant& array, int offset) {
  return array[VarArrayLowBound(array, 1) + offset].Deref();
}

}  // namespace vcl
