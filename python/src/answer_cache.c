#include "python/src/answer_cache.h"

#include <stdlib.h>
#include <string.h>

/* 2^15 Places and 2^14 texts: a few MB at most, whatever the addresses. */
enum { kPlaceSetBits = 13, kTextSetBits = 12 };
enum { kCacheLine = 64 };
_Static_assert(sizeof(CacheSet) == kCacheLine, "a set fills one cache line");

static int cacheInit(ObjectCache* cache, unsigned bits) {
  /* Each set in one cache line: a lookup, and the read ahead, touch one. */
  const size_t size = ((size_t)1 << bits) * sizeof(CacheSet);
  cache->bits = bits;
  cache->sets = aligned_alloc(kCacheLine, size);
  if (cache->sets == NULL) return -1;
  memset(cache->sets, 0, size);
  return 0;
}

static void cacheClear(ObjectCache* cache) {
  /* Detached first: releasing an entry may run Python code. */
  CacheSet* sets = cache->sets;
  cache->sets = NULL;
  if (sets == NULL) return;
  for (size_t i = 0; i < (size_t)1 << cache->bits; ++i) {
    for (int way = 0; way < kCacheWays; ++way) Py_XDECREF(sets[i].values[way]);
  }
  PyMem_Free(sets);
}

static CacheSet* setOf(const ObjectCache* cache, uintptr_t key) {
  return &cache->sets[((uint64_t)key * UINT64_C(0x9E3779B97F4A7C15)) >> (64 - cache->bits)];
}

/* The entry of `key` (a new reference), or NULL; with `first6`, only a
 * Place of IPv6 data of that first address. */
static inline PyObject* cacheFind(const ObjectCache* cache, uintptr_t key, const uint8_t* first6) {
  CacheSet* set = setOf(cache, key);
  for (int way = 0; way < kCacheWays; ++way) {
    PyObject* value = set->values[way];
    if (value != NULL && set->keys[way] == key &&
        (first6 == NULL || memcmp(placeFirst6((Place*)value), first6, 16) == 0)) {
      if (way > 0) {
        set->keys[way] = set->keys[way - 1];
        set->values[way] = set->values[way - 1];
        set->keys[way - 1] = key;
        set->values[way - 1] = value;
      }
      return Py_NewRef(value);
    }
  }
  return NULL;
}

/* Keeps `value` (a reference of its own) as the entry of `key`. */
static void cacheKeep(const ObjectCache* cache, uintptr_t key, PyObject* value) {
  CacheSet* set = setOf(cache, key);
  PyObject* old = set->values[kCacheWays - 1];
  set->keys[kCacheWays - 1] = key;
  set->values[kCacheWays - 1] = Py_NewRef(value);
  Py_XDECREF(old);
}

int answerCacheInit(AnswerCache* cache, int withIpv6) {
  cache->places6.sets = NULL;
  if (cacheInit(&cache->texts, kTextSetBits) < 0 || cacheInit(&cache->places, kPlaceSetBits) < 0 ||
      (withIpv6 && cacheInit(&cache->places6, kPlaceSetBits) < 0)) {
    answerCacheClear(cache);
    PyErr_NoMemory();
    return -1;
  }
  return 0;
}

void answerCacheClear(AnswerCache* cache) {
  cacheClear(&cache->places6);
  cacheClear(&cache->places);
  cacheClear(&cache->texts);
}

PyObject* textOf(AnswerCache* cache, const char* bytes, size_t length) {
  PyObject* text = cacheFind(&cache->texts, (uintptr_t)bytes, NULL);
  if (text != NULL) return text;
  text = PyUnicode_Decode(bytes, (Py_ssize_t)length, "gbk", "replace");
  if (text != NULL) cacheKeep(&cache->texts, (uintptr_t)bytes, text);
  return text;
}

/* The two texts of an answer, new references; 0, or -1 with an exception
 * set. */
static int textsOf(AnswerCache* cache, const char* country, size_t countryLength, const char* area,
                   size_t areaLength, PyObject** texts) {
  texts[0] = textOf(cache, country, countryLength);
  if (texts[0] == NULL) return -1;
  texts[1] = textOf(cache, area, areaLength);
  if (texts[1] == NULL) {
    Py_DECREF(texts[0]);
    return -1;
  }
  return 0;
}

Place* placeOfAnswer(AnswerCache* cache, const gazet_answer* answer) {
  /* A range is named by its first address. */
  Place* place = (Place*)cacheFind(&cache->places, answer->first, NULL);
  if (place != NULL) return place;
  PyObject* texts[2];
  if (textsOf(cache, answer->country, answer->country_length, answer->area, answer->area_length, texts) < 0) {
    return NULL;
  }
  place = newPlace(texts[0], texts[1], answer->first, answer->last);
  if (place != NULL) cacheKeep(&cache->places, answer->first, (PyObject*)place);
  return place;
}

/* The key of an IPv6 range: its first address folded into one word. */
static uintptr_t foldOf(const uint8_t first[16]) {
  uint64_t high = 0, low = 0;
  for (int i = 0; i < 8; ++i) {
    high = high << 8 | first[i];
    low = low << 8 | first[i + 8];
  }
  return (uintptr_t)(high * UINT64_C(0xC2B2AE3D27D4EB4F) ^ low);
}

Place* placeOfAnswer6(AnswerCache* cache, const gazet_answer6* answer) {
  const uintptr_t key = foldOf(answer->first);
  Place* place = (Place*)cacheFind(&cache->places6, key, answer->first);
  if (place != NULL) return place;
  PyObject* texts[2];
  if (textsOf(cache, answer->country, answer->country_length, answer->area, answer->area_length, texts) < 0) {
    return NULL;
  }
  place = newPlace6(texts[0], texts[1], answer->first, answer->last);
  if (place != NULL) cacheKeep(&cache->places6, key, (PyObject*)place);
  return place;
}

/* What prefetchSets and prefetchEntries ask for, of the Place cache
 * `places` with its key and the answer's texts. Inlined always: GCC drops
 * a call of a static function that only prefetches as having no effect. */
#define GAZETPY_ALWAYS_INLINE static inline __attribute__((always_inline))
GAZETPY_ALWAYS_INLINE void prefetchSetsOf(const AnswerCache* cache, const ObjectCache* places, uintptr_t key,
                                          const char* country, const char* area) {
  __builtin_prefetch(setOf(places, key));
  __builtin_prefetch(setOf(&cache->texts, (uintptr_t)country));
  __builtin_prefetch(setOf(&cache->texts, (uintptr_t)area));
}

GAZETPY_ALWAYS_INLINE void prefetchEntriesOf(const AnswerCache* cache, const ObjectCache* places, uintptr_t key,
                              const char* country, const char* area) {
  /* The Place that answers, or else the one it replaces and the texts a
   * new one takes. */
  const CacheSet* set = setOf(places, key);
  for (int way = 0; way < kCacheWays; ++way) {
    if (set->values[way] != NULL && set->keys[way] == key) {
      __builtin_prefetch(set->values[way], 1);
      return;
    }
  }
  if (set->values[kCacheWays - 1] != NULL) __builtin_prefetch(set->values[kCacheWays - 1], 1);
  const char* texts[2] = {country, area};
  for (int i = 0; i < 2; ++i) {
    const CacheSet* textSet = setOf(&cache->texts, (uintptr_t)texts[i]);
    for (int way = 0; way < kCacheWays; ++way) {
      if (textSet->values[way] != NULL && textSet->keys[way] == (uintptr_t)texts[i]) {
        __builtin_prefetch(textSet->values[way], 1);
      }
    }
  }
}

void prefetchSets(const AnswerCache* cache, const gazet_answer* answer) {
  prefetchSetsOf(cache, &cache->places, answer->first, answer->country, answer->area);
}

void prefetchEntries(const AnswerCache* cache, const gazet_answer* answer) {
  prefetchEntriesOf(cache, &cache->places, answer->first, answer->country, answer->area);
}

void prefetchSets6(const AnswerCache* cache, const gazet_answer6* answer) {
  prefetchSetsOf(cache, &cache->places6, foldOf(answer->first), answer->country, answer->area);
}

void prefetchEntries6(const AnswerCache* cache, const gazet_answer6* answer) {
  prefetchEntriesOf(cache, &cache->places6, foldOf(answer->first), answer->country, answer->area);
}
