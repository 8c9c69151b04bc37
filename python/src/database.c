#include "python/src/database.h"

#include "python/src/address.h"
#include "python/src/errors.h"

/* lookup_many reads, searches and answers this many addresses at a time,
 * the search with the GIL released. */
enum { kChunk = 4096 };
/* How far ahead of the answer it makes a Place for, lookup_many asks for
 * the cache sets of an answer, and then for what they hold. */
enum { kSetsAhead = 16, kEntriesAhead = 8 };
/* How far ahead of the address it reads, lookup_many asks for an item. */
enum { kItemsAhead = 8 };

/* A use of the handle begins: 0, or -1 with ValueError once closed. */
static int beginUse(Database* self) {
  if (self->closed) {
    raiseClosed();
    return -1;
  }
  ++self->users;
  return 0;
}

static void releaseHandle(Database* self) {
  gazet_db* db = self->db;
  self->db = NULL;
  gazet_close(db);
  answerCacheClear(&self->answers);
}

static void endUse(Database* self) {
  if (--self->users == 0 && self->closed) releaseHandle(self);
}

/* A Database of the open handle `db` (taken: released on failure). */
static PyObject* finishOpen(PyTypeObject* type, gazet_db* db, PyObject* source) {
  Database* self = (Database*)type->tp_alloc(type, 0);
  if (self == NULL || answerCacheInit(&self->answers) < 0) {
    gazet_close(db);
    Py_XDECREF(self);
    return NULL;
  }
  self->db = db;
  self->source = Py_XNewRef(source);
  gazet_info info;
  gazet_get_info(db, &info);
  self->count = PyLong_FromUnsignedLong(info.record_count);
  self->built = PyUnicode_FromString(info.built);
  self->packed = PyBool_FromLong(info.packed != 0);
  PyObject* country = textOf(&self->answers, info.edition_country, info.edition_country_length);
  PyObject* area = country == NULL ? NULL : textOf(&self->answers, info.edition_area, info.edition_area_length);
  self->edition = area == NULL ? NULL : PyTuple_Pack(2, country, area);
  Py_XDECREF(country);
  Py_XDECREF(area);
  if (self->count == NULL || self->built == NULL || self->edition == NULL) {
    Py_DECREF(self);
    return NULL;
  }
  return (PyObject*)self;
}

static PyObject* databaseNew(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  static char* names[] = {"path", NULL};
  PyObject* path = NULL;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O&:Database", names, PyUnicode_FSConverter, &path)) {
    return NULL;
  }
  gazet_db* db = NULL;
  int status;
  Py_BEGIN_ALLOW_THREADS
  status = gazet_open(PyBytes_AS_STRING(path), &db);
  Py_END_ALLOW_THREADS
  PyObject* source = PyUnicode_DecodeFSDefaultAndSize(PyBytes_AS_STRING(path), PyBytes_GET_SIZE(path));
  Py_DECREF(path);
  PyObject* opened = NULL;
  if (source == NULL) {
    gazet_close(db);
  } else if (status != GAZET_OK) {
    raiseLoadError(source, status);
  } else {
    opened = finishOpen(type, db, source);
  }
  Py_XDECREF(source);
  return opened;
}

static PyObject* fromBytes(PyObject* type, PyObject* data) {
  Py_buffer view;
  if (PyObject_GetBuffer(data, &view, PyBUF_SIMPLE) < 0) return NULL;
  gazet_db* db = NULL;
  int status;
  /* The buffer stays exported meanwhile: a bytearray cannot be resized. */
  Py_BEGIN_ALLOW_THREADS
  status = gazet_open_bytes(view.buf, (size_t)view.len, &db);
  Py_END_ALLOW_THREADS
  PyBuffer_Release(&view);
  if (status != GAZET_OK) {
    PyObject* source = PyUnicode_FromString("data in memory");
    if (source != NULL) raiseLoadError(source, status);
    Py_XDECREF(source);
    return NULL;
  }
  return finishOpen((PyTypeObject*)type, db, NULL);
}

static void databaseDealloc(Database* self) {
  /* No call uses the handle: each holds a reference to the database. */
  if (self->db != NULL) releaseHandle(self);
  answerCacheClear(&self->answers);
  Py_XDECREF(self->source);
  Py_XDECREF(self->count);
  Py_XDECREF(self->built);
  Py_XDECREF(self->packed);
  Py_XDECREF(self->edition);
  Py_TYPE(self)->tp_free((PyObject*)self);
}

static PyObject* lookup(Database* self, PyObject* address) {
  if (beginUse(self) < 0) return NULL;
  uint32_t number;
  Place* place = NULL;
  if (readAddress(address, &number) == 0) {
    gazet_answer answer;
    gazet_lookup(self->db, number, &answer);
    place = placeOfAnswer(&self->answers, &answer);
  }
  endUse(self);
  return (PyObject*)place;
}

/* Reads items [from, from + n) of `sequence` (a list or tuple of `size`
 * items) into numbers: 0, or -1 with an exception set. */
static int readChunk(PyObject* sequence, Py_ssize_t size, Py_ssize_t from, Py_ssize_t n, uint32_t* numbers) {
  for (Py_ssize_t i = 0; i < n; ++i) {
    /* Python code that reading an item runs may change a list: items are
     * fetched afresh, and a change of size ends the call. */
    if (PySequence_Fast_GET_SIZE(sequence) != size) {
      PyErr_SetString(PyExc_RuntimeError, "the addresses changed size during lookup_many");
      return -1;
    }
    if (i + kItemsAhead < n) __builtin_prefetch(PySequence_Fast_GET_ITEM(sequence, from + i + kItemsAhead));
    PyObject* item = PySequence_Fast_GET_ITEM(sequence, from + i);
    if (readsWithoutPython(item)) {
      if (readAddress(item, &numbers[i]) < 0) return -1;
    } else {
      Py_INCREF(item);
      int read = readAddress(item, &numbers[i]);
      Py_DECREF(item);
      if (read < 0) return -1;
    }
  }
  return 0;
}

/* The Places of every item of `sequence`, into the list `places`. */
static int lookUpAll(Database* self, PyObject* sequence, PyObject* places) {
  const Py_ssize_t size = PySequence_Fast_GET_SIZE(sequence);
  const size_t room = (size_t)(size < kChunk ? size : kChunk);
  /* One block: the answers first, for their alignment, then the numbers. */
  gazet_answer* answers = PyMem_Malloc(room * (sizeof(gazet_answer) + sizeof(uint32_t)));
  if (answers == NULL && room != 0) {
    PyErr_NoMemory();
    return -1;
  }
  uint32_t* numbers = (uint32_t*)(void*)(answers + room);
  int status = 0;
  for (Py_ssize_t from = 0; from < size && status == 0; from += kChunk) {
    const Py_ssize_t n = size - from < kChunk ? size - from : kChunk;
    status = readChunk(sequence, size, from, n, numbers);
    if (status < 0) break;
    const gazet_db* db = self->db;
    Py_BEGIN_ALLOW_THREADS
    gazet_lookup_many(db, numbers, (size_t)n, answers);
    Py_END_ALLOW_THREADS
    for (Py_ssize_t i = 0; i < n; ++i) {
      if (i + kSetsAhead < n) prefetchSets(&self->answers, &answers[i + kSetsAhead]);
      if (i + kEntriesAhead < n) prefetchEntries(&self->answers, &answers[i + kEntriesAhead]);
      Place* place = placeOfAnswer(&self->answers, &answers[i]);
      if (place == NULL) {
        status = -1;
        break;
      }
      PyList_SET_ITEM(places, from + i, (PyObject*)place);
    }
  }
  PyMem_Free(answers);
  return status;
}

static PyObject* lookupMany(Database* self, PyObject* addresses) {
  if (PyUnicode_Check(addresses) || PyBytes_Check(addresses) || PyByteArray_Check(addresses)) {
    return PyErr_Format(PyExc_TypeError,
                        "lookup_many takes an iterable of addresses, not a %.100s (lookup takes one address)",
                        Py_TYPE(addresses)->tp_name);
  }
  if (beginUse(self) < 0) return NULL;
  PyObject* places = NULL;
  PyObject* sequence = PySequence_Fast(addresses, "lookup_many takes an iterable of addresses");
  if (sequence != NULL) {
    places = PyList_New(PySequence_Fast_GET_SIZE(sequence));
    if (places != NULL && lookUpAll(self, sequence, places) < 0) Py_CLEAR(places);
    Py_DECREF(sequence);
  }
  endUse(self);
  return places;
}

static PyObject* closeDatabase(Database* self, PyObject* unused) {
  (void)unused;
  self->closed = 1;
  if (self->users == 0 && self->db != NULL) releaseHandle(self);
  Py_RETURN_NONE;
}

static PyObject* enter(Database* self, PyObject* unused) {
  (void)unused;
  if (self->closed) return raiseClosed();
  return Py_NewRef((PyObject*)self);
}

static PyObject* exitDatabase(Database* self, PyObject* const* args, Py_ssize_t count) {
  (void)args;
  (void)count;
  return closeDatabase(self, NULL);
}

static PyObject* databaseRepr(Database* self) {
  PyObject* source = self->source != NULL ? PyObject_Repr(self->source) : PyUnicode_FromString("from bytes");
  if (source == NULL) return NULL;
  PyObject* text;
  if (self->closed) {
    text = PyUnicode_FromFormat("<gazet.Database %U, closed>", source);
  } else {
    text = PyUnicode_FromFormat("<gazet.Database %U: %S records, built %U%s>", source, self->count,
                                self->built, self->packed == Py_True ? ", packed" : "");
  }
  Py_DECREF(source);
  return text;
}

static PyObject* getClosed(Database* self, void* unused) {
  (void)unused;
  return PyBool_FromLong(self->closed);
}

static PyMemberDef databaseMembers[] = {
    GAZETPY_MEMBER(Database, count, "The number of records of the converted database (int)."),
    GAZETPY_MEMBER(Database, built, "The build time of the file, \"YYYY-MM-DD hh:mm:ss\" (str)."),
    GAZETPY_MEMBER(Database, packed, "True when the file held its payload LZMA-packed."),
    GAZETPY_MEMBER(Database, edition,
                   "The texts of the range holding 255.255.255.255, where QQwry data keeps its edition."),
    {NULL, 0, 0, 0, NULL},
};

static PyGetSetDef databaseGetters[] = {
    {"closed", (getter)getClosed, NULL, "True once close() was called.", NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

static PyMethodDef databaseMethods[] = {
    {"lookup", (PyCFunction)lookup, METH_O,
     PyDoc_STR("lookup($self, address, /)\n--\n\n"
               "The Place of one address: a dotted-quad str, an int or an ipaddress.IPv4Address.")},
    {"lookup_many", (PyCFunction)lookupMany, METH_O,
     PyDoc_STR("lookup_many($self, addresses, /)\n--\n\n"
               "The Places of an iterable of addresses, in their order, as a list. The\n"
               "searches run side by side, with the GIL released.")},
    {"from_bytes", (PyCFunction)fromBytes, METH_O | METH_CLASS,
     PyDoc_STR("from_bytes($type, data, /)\n--\n\n"
               "A Database of the bytes of a gazet.dat file (any bytes-like object, copied).")},
    {"close", (PyCFunction)closeDatabase, METH_NOARGS,
     PyDoc_STR("close($self, /)\n--\n\n"
               "Closes the database: calls that begin afterwards raise ValueError. Calls\n"
               "in progress finish first; the Places already returned stay valid.")},
    {"__enter__", (PyCFunction)enter, METH_NOARGS, NULL},
    {"__exit__", (PyCFunction)(void (*)(void))exitDatabase, METH_FASTCALL, NULL},
    {NULL, NULL, 0, NULL},
};

PyTypeObject DatabaseType = {
    PyVarObject_HEAD_INIT(NULL, 0)
    .tp_name = "gazet.Database",
    .tp_doc = PyDoc_STR(
        "Database(path)\n--\n\n"
        "An open gazet.dat (plain or packed), read only; LoadError when it does not\n"
        "load. Any number of threads may use one Database at once."),
    .tp_basicsize = sizeof(Database),
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_new = databaseNew,
    .tp_dealloc = (destructor)databaseDealloc,
    .tp_repr = (reprfunc)databaseRepr,
    .tp_members = databaseMembers,
    .tp_getset = databaseGetters,
    .tp_methods = databaseMethods,
};
