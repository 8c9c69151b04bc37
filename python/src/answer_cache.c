#include "python/src/answer_cache.h"

#include <stdint.h>

/* 2^15 texts and 2^14 Places: a few MB at most, which random addresses over
 * the whole real data fill; log lines, which repeat their addresses, find
 * nearly all of theirs. */
enum { kTextBits = 15, kPlaceBits = 14 };
#define kTextSlots ((size_t)1 << kTextBits)
#define kPlaceSlots ((size_t)1 << kPlaceBits)

static size_t textSlot(const char* bytes) {
  return (size_t)(((uint64_t)(uintptr_t)bytes * UINT64_C(0x9E3779B97F4A7C15)) >> (64 - kTextBits));
}

static size_t placeSlot(uint32_t first) {
  return (size_t)((first * UINT32_C(0x9E3779B1)) >> (32 - kPlaceBits));
}

int answerCacheInit(AnswerCache* cache) {
  cache->texts = PyMem_Calloc(kTextSlots, sizeof(TextSlot));
  cache->places = PyMem_Calloc(kPlaceSlots, sizeof(Place*));
  if (cache->texts == NULL || cache->places == NULL) {
    answerCacheClear(cache);
    PyErr_NoMemory();
    return -1;
  }
  return 0;
}

void answerCacheClear(AnswerCache* cache) {
  /* Detached first: releasing an entry may run Python code. */
  TextSlot* texts = cache->texts;
  Place** places = cache->places;
  cache->texts = NULL;
  cache->places = NULL;
  if (places != NULL) {
    for (size_t i = 0; i < kPlaceSlots; ++i) Py_XDECREF(places[i]);
    PyMem_Free(places);
  }
  if (texts != NULL) {
    for (size_t i = 0; i < kTextSlots; ++i) Py_XDECREF(texts[i].text);
    PyMem_Free(texts);
  }
}

PyObject* textOf(AnswerCache* cache, const char* bytes, size_t length) {
  TextSlot* slot = &cache->texts[textSlot(bytes)];
  if (slot->bytes == bytes) return Py_NewRef(slot->text);
  PyObject* text = PyUnicode_Decode(bytes, (Py_ssize_t)length, "gbk", "replace");
  if (text == NULL) return NULL;
  PyObject* old = slot->text;
  slot->bytes = bytes;
  slot->text = Py_NewRef(text);
  Py_XDECREF(old);
  return text;
}

Place* placeOfAnswer(AnswerCache* cache, const gazet_answer* answer) {
  /* A range is named by its first address. */
  Place** slot = &cache->places[placeSlot(answer->first)];
  if (*slot != NULL && (*slot)->first == answer->first) {
    Py_INCREF(*slot);
    return *slot;
  }
  PyObject* country = textOf(cache, answer->country, answer->country_length);
  if (country == NULL) return NULL;
  PyObject* area = textOf(cache, answer->area, answer->area_length);
  if (area == NULL) {
    Py_DECREF(country);
    return NULL;
  }
  Place* place = newPlace(country, area, answer->first, answer->last);
  if (place == NULL) return NULL;
  /* Read the slot again: decoding may have let another thread in. */
  Place* old = *slot;
  Py_INCREF(place);
  *slot = place;
  Py_XDECREF(old);
  return place;
}
