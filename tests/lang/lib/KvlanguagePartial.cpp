// A conversion library with one of its two conversions left out (chosen at build time); the
// one it has gives its text back unchanged.
#include <cstddef>

#include "suite/libs/kvlanguage/Kvlanguage.h"

namespace {

void Echo(const char* text, size_t length, KvlResult* result) {
  result->assign(result->context, text, length);
}

}  // namespace

#ifndef KVL_WITHOUT_GBtoBIG5
extern "C" __attribute__((visibility("default"))) void GBtoBIG5(const char* text, size_t length,
                                                                KvlResult* result) {
  Echo(text, length, result);
}
#endif

#ifndef KVL_WITHOUT_BIG5toGB
extern "C" __attribute__((visibility("default"))) void BIG5toGB(const char* text, size_t length,
                                                                KvlResult* result) {
  Echo(text, length, result);
}
#endif

extern "C" __attribute__((visibility("default"))) int SaveOrder(void) {
  return 0;
}
