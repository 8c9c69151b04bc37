/* The Places a database has answered lately, and their texts, so that the
 * answers of one range share one Place and the places of one text share one
 * str. Each is a set-associative cache of a fixed size, so that its memory
 * stays bounded however many distinct answers go through it: a key's set
 * holds four entries in one cache line, a new entry takes the set's last
 * way and an entry found moves a way forward, so that the entries asked
 * for often stay while those asked for once pass through. Used with the
 * GIL held. */
#ifndef GAZETPY_ANSWER_CACHE_H
#define GAZETPY_ANSWER_CACHE_H

#include "python/src/module.h"

#include <stddef.h>
#include <stdint.h>

#include "library/include/rarudideza.h"
#include "python/src/place.h"

enum { kCacheWays = 4 };

typedef struct {
  uintptr_t keys[kCacheWays];
  PyObject* values[kCacheWays];  /* NULL for an empty way */
} CacheSet;

typedef struct {
  CacheSet* sets;  /* 2^bits */
  unsigned bits;
} ObjectCache;

typedef struct {
  ObjectCache texts;   /* str by the address of its bytes inside the handle */
  ObjectCache places;  /* Place by the first address of its range */
  ObjectCache places6; /* Place of IPv6 data by its first address's fold,
                          checked against the Place's own; no sets for a
                          database without IPv6 data */
} AnswerCache;

/* 0, or -1 with MemoryError set; the sets of places6 only `withIpv6`. */
int answerCacheInit(AnswerCache* cache, int withIpv6);

/* Releases every entry and the sets; the cache is empty and unusable after. */
void answerCacheClear(AnswerCache* cache);

/* The Place of `answer` (a new reference), or NULL with an exception set.
 * Its texts are read now: the handle must be open. */
Place* placeOfAnswer(AnswerCache* cache, const gazet_answer* answer);

/* The same for an answer of the IPv6 data (not an IPv4-mapped address). */
Place* placeOfAnswer6(AnswerCache* cache, const gazet_answer6* answer);

/* The str of a GBK text inside the handle (a new reference), or NULL with
 * an exception set. */
PyObject* textOf(AnswerCache* cache, const char* bytes, size_t length);

/* For a batch: asks the memory for the sets that placeOfAnswer(answer) will
 * read, and, a few answers later, for the objects they hold, so that the
 * answers of a batch wait for memory side by side. */
void prefetchSets(const AnswerCache* cache, const gazet_answer* answer);
void prefetchEntries(const AnswerCache* cache, const gazet_answer* answer);
void prefetchSets6(const AnswerCache* cache, const gazet_answer6* answer);
void prefetchEntries6(const AnswerCache* cache, const gazet_answer6* answer);

#endif
