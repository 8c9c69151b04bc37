/* The Places a database has answered lately, and their texts, so that the
 * answers of one range share one Place and the places of one text share one
 * str. Both caches are direct-mapped: a fixed number of slots, a new entry
 * replacing the one in its slot, so that their memory stays bounded however
 * many distinct answers go through them. Used with the GIL held. */
#ifndef GAZETPY_ANSWER_CACHE_H
#define GAZETPY_ANSWER_CACHE_H

#include "python/src/module.h"

#include <stddef.h>

#include "library/include/rarudideza.h"
#include "python/src/place.h"

typedef struct {
  const char* bytes;  /* the text inside the handle, NULL when the slot is empty */
  PyObject* text;     /* its str */
} TextSlot;

typedef struct {
  TextSlot* texts;   /* kTextSlots */
  Place** places;    /* kPlaceSlots, each NULL or the last Place of its slot's ranges */
} AnswerCache;

/* 0, or -1 with MemoryError set. */
int answerCacheInit(AnswerCache* cache);

/* Releases every entry and the slots; the cache is empty and unusable after. */
void answerCacheClear(AnswerCache* cache);

/* The Place of `answer` (a new reference), or NULL with an exception set.
 * Its texts are read now: the handle must be open. */
Place* placeOfAnswer(AnswerCache* cache, const gazet_answer* answer);

/* The str of a GBK text inside the handle (a new reference), or NULL with
 * an exception set. */
PyObject* textOf(AnswerCache* cache, const char* bytes, size_t length);

#endif
