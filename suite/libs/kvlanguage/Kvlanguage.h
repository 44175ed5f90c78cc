/* The Kvlanguage library: conversion between simplified Chinese text in GB2312 (code page
 * 936) and traditional Chinese text in Big5 (code page 950). The library is loaded at run
 * time ("Kvlanguage.dll", the file Kvlanguage.so) and its five entry points are looked up by
 * name; this header gives their C signatures.
 *
 * Texts travel as byte strings with an explicit length (they may hold any byte, NUL
 * included). Results are handed back through a KvlResult that the caller owns: the library
 * calls its `assign` once with the converted bytes, which the caller copies into its own
 * string. No memory crosses the boundary, so caller and library need not share an allocator.
 *
 * Conversion rules:
 * - ASCII and every character written the same in both scripts come back unchanged.
 * - A character that has no code in the target code page becomes one "?".
 * - Each byte that starts no valid character of the source code page becomes one "?" (a
 *   broken byte copied as it stands could pair with the next byte into a wrong character);
 *   the bytes after it are read afresh, so the rest of the text is converted normally.
 * - NUL bytes are kept where they are.
 * The entry points are safe to call from several threads at once. */
#ifndef KVLANGUAGE_H
#define KVLANGUAGE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The caller's result string: `assign(context, bytes, length)` replaces its contents. */
typedef struct KvlResult {
  void* context;
  void (*assign)(void* context, const char* bytes, size_t length);
} KvlResult;

/* "GBtoBIG5" and "BIG5toGB": one text, converted script and code page. */
typedef void (*KvlConvertProc)(const char* text, size_t length, KvlResult* result);

/* "GetBIG5Data" (GB2312 -> Big5) and "GetGBData" (Big5 -> GB2312): a whole buffer of data
 * (several lines or NUL-separated records), converted like one text. Returns how many
 * characters had no counterpart and were replaced by "?", or -1 when the conversion facility
 * could not be set up (the result is then the input unchanged). */
typedef int (*KvlDataProc)(const char* data, size_t length, KvlResult* result);

/* "SaveOrder": kept for callers that persist conversion preferences; the library keeps no
 * such state, so it does nothing and returns 0 (success). */
typedef int (*KvlSaveOrderProc)(void);

#ifdef __cplusplus
}
#endif

#endif /* KVLANGUAGE_H */
