/* gazet.Database: one open gazet.dat, gazet6.dat or both, joined in one
 * handle (gazet_combine). The handle under it never changes
 * while it is open, so lookups need no lock and lookup_many searches with
 * the GIL released. close() only marks the database closed while calls are
 * using the handle; the last of them releases it. The counts are kept with
 * the GIL held. */
#ifndef GAZETPY_DATABASE_H
#define GAZETPY_DATABASE_H

#include "python/src/module.h"

#include "library/include/rarudideza.h"
#include "python/src/answer_cache.h"

typedef struct {
  PyObject_HEAD
  gazet_db* db;        /* NULL once released */
  Py_ssize_t users;    /* calls using db now */
  int closed;          /* close() was called: no call may begin */
  unsigned families;   /* GAZET_FAMILY_* of the handle */
  PyObject* source;    /* the path as str, or NULL when opened from bytes */
  PyObject* source6;   /* the second path, or NULL */
  PyObject* count;     /* what gazet_get_info said at open, kept after close */
  PyObject* built;
  PyObject* packed;
  PyObject* edition;
  PyObject* count6;    /* what gazet_get_info6 said, or None each */
  PyObject* built6;
  PyObject* packed6;
  PyObject* edition6;
  PyObject* familyTuple; /* (4,), (6,) or (4, 6) */
  AnswerCache answers;
} Database;

extern PyTypeObject DatabaseType;

#endif
