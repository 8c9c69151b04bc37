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

/* The four values of a gazet_info, into count, built, packed and edition
 * (new references, NULL each on failure). */
static void keepInfo(AnswerCache* answers, const gazet_info* info, PyObject** fields) {
  fields[0] = PyLong_FromUnsignedLong(info->record_count);
  fields[1] = PyUnicode_FromString(info->built);
  fields[2] = PyBool_FromLong(info->packed != 0);
  PyObject* country = textOf(answers, info->edition_country, info->edition_country_length);
  PyObject* area = country == NULL ? NULL : textOf(answers, info->edition_area, info->edition_area_length);
  fields[3] = area == NULL ? NULL : PyTuple_Pack(2, country, area);
  Py_XDECREF(country);
  Py_XDECREF(area);
}

/* A Database of the open handle `db` (taken: released on failure). */
static PyObject* finishOpen(PyTypeObject* type, gazet_db* db, PyObject* source, PyObject* source6) {
  const unsigned families = gazet_families(db);
  Database* self = (Database*)type->tp_alloc(type, 0);
  if (self == NULL || answerCacheInit(&self->answers, (families & GAZET_FAMILY_IPV6) != 0) < 0) {
    gazet_close(db);
    Py_XDECREF(self);
    return NULL;
  }
  self->db = db;
  self->families = families;
  self->source = Py_XNewRef(source);
  self->source6 = Py_XNewRef(source6);
  gazet_info info;
  gazet_get_info(db, &info);
  PyObject* fields[4];
  keepInfo(&self->answers, &info, fields);
  self->count = fields[0], self->built = fields[1], self->packed = fields[2], self->edition = fields[3];
  if (gazet_get_info6(db, &info) == GAZET_OK) {
    keepInfo(&self->answers, &info, fields);
  } else {
    for (int i = 0; i < 4; ++i) fields[i] = Py_NewRef(Py_None);
  }
  self->count6 = fields[0], self->built6 = fields[1], self->packed6 = fields[2], self->edition6 = fields[3];
  if ((families & GAZET_FAMILY_IPV4) == 0) {
    self->familyTuple = Py_BuildValue("(i)", kIpv6);
  } else if ((families & GAZET_FAMILY_IPV6) == 0) {
    self->familyTuple = Py_BuildValue("(i)", kIpv4);
  } else {
    self->familyTuple = Py_BuildValue("(ii)", kIpv4, kIpv6);
  }
  if (self->count == NULL || self->built == NULL || self->edition == NULL || self->count6 == NULL ||
      self->built6 == NULL || self->edition6 == NULL || self->familyTuple == NULL) {
    Py_DECREF(self);
    return NULL;
  }
  return (PyObject*)self;
}

/* Opens one file, named by a path (str, bytes or os.PathLike) or given as a
 * bytes-like object `fromBytes`: 0 with the handle in *db and, for a path,
 * its str in *name; or -1 with an exception set (LoadError naming it). */
static int openOne(PyObject* source, int fromBytes, gazet_db** db, PyObject** name) {
  int status;
  if (fromBytes) {
    Py_buffer view;
    if (PyObject_GetBuffer(source, &view, PyBUF_SIMPLE) < 0) return -1;
    /* The buffer stays exported meanwhile: a bytearray cannot be resized. */
    Py_BEGIN_ALLOW_THREADS
    status = gazet_open_bytes(view.buf, (size_t)view.len, db);
    Py_END_ALLOW_THREADS
    PyBuffer_Release(&view);
    *name = PyUnicode_FromString("data in memory");
  } else {
    PyObject* path = NULL;
    if (!PyUnicode_FSConverter(source, &path)) return -1;
    Py_BEGIN_ALLOW_THREADS
    status = gazet_open(PyBytes_AS_STRING(path), db);
    Py_END_ALLOW_THREADS
    *name = PyUnicode_DecodeFSDefaultAndSize(PyBytes_AS_STRING(path), PyBytes_GET_SIZE(path));
    Py_DECREF(path);
  }
  if (*name != NULL && status == GAZET_OK) return 0;
  if (*name != NULL) raiseLoadError(*name, status);
  Py_CLEAR(*name);
  gazet_close(*db);
  *db = NULL;
  return -1;
}

/* A Database of `first` and, unless NULL or None, `second`: the files of
 * the two families, joined. */
static PyObject* openDatabase(PyTypeObject* type, PyObject* first, PyObject* second, int fromBytes) {
  gazet_db *a = NULL, *b = NULL;
  PyObject *name = NULL, *name6 = NULL, *opened = NULL;
  if (openOne(first, fromBytes, &a, &name) < 0) return NULL;
  if (second != NULL && second != Py_None) {
    gazet_db* both = NULL;
    int status = GAZET_OK;
    if (openOne(second, fromBytes, &b, &name6) == 0) status = gazet_combine(a, b, &both);
    if (status != GAZET_OK) raiseLoadError(name6, status);
    if (both == NULL) {
      /* Both stay the caller's on failure. */
      gazet_close(a);
      gazet_close(b);
      Py_DECREF(name);
      Py_XDECREF(name6);
      return NULL;
    }
    a = both;
  }
  opened = finishOpen(type, a, fromBytes ? NULL : name, fromBytes ? NULL : name6);
  Py_DECREF(name);
  Py_XDECREF(name6);
  return opened;
}

static PyObject* databaseNew(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  static char* names[] = {"path", "path6", NULL};
  PyObject *path = NULL, *path6 = NULL;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O|O:Database", names, &path, &path6)) return NULL;
  return openDatabase(type, path, path6, 0);
}

static PyObject* fromBytes(PyObject* type, PyObject* args) {
  PyObject *data = NULL, *data6 = NULL;
  if (!PyArg_UnpackTuple(args, "from_bytes", 1, 2, &data, &data6)) return NULL;
  return openDatabase((PyTypeObject*)type, data, data6, 1);
}

static void databaseDealloc(Database* self) {
  /* No call uses the handle: each holds a reference to the database. */
  if (self->db != NULL) releaseHandle(self);
  answerCacheClear(&self->answers);
  Py_XDECREF(self->source);
  Py_XDECREF(self->source6);
  Py_XDECREF(self->count);
  Py_XDECREF(self->built);
  Py_XDECREF(self->packed);
  Py_XDECREF(self->edition);
  Py_XDECREF(self->count6);
  Py_XDECREF(self->built6);
  Py_XDECREF(self->packed6);
  Py_XDECREF(self->edition6);
  Py_XDECREF(self->familyTuple);
  Py_TYPE(self)->tp_free((PyObject*)self);
}

/* Reads `address`: its family (kIpv4 or kIpv6, the address in *v4 or v6),
 * or -1 with an exception set, FamilyError for a family the database holds
 * no data of. */
static int readFor(const Database* self, PyObject* address, uint32_t* v4, uint8_t v6[16]) {
  const int family = readAddress(address, v4, v6);
  if (family < 0) return -1;
  const unsigned bit = family == kIpv4 ? GAZET_FAMILY_IPV4 : GAZET_FAMILY_IPV6;
  if ((self->families & bit) == 0) return raiseFamilyError(family, address);
  return family;
}

static PyObject* lookup(Database* self, PyObject* address) {
  if (beginUse(self) < 0) return NULL;
  uint32_t number = 0;
  uint8_t bytes[16];
  Place* place = NULL;
  const int family = readFor(self, address, &number, bytes);
  if (family == kIpv4) {
    gazet_answer answer;
    gazet_lookup(self->db, number, &answer);
    place = placeOfAnswer(&self->answers, &answer);
  } else if (family == kIpv6) {
    gazet_answer6 answer;
    gazet_lookup6(self->db, bytes, &answer);
    place = placeOfAnswer6(&self->answers, &answer);
  }
  endUse(self);
  return (PyObject*)place;
}

/* One chunk of lookup_many: its addresses by family, in their order, and
 * the answers. The IPv4 part is all there is for a batch without IPv6
 * addresses. */
typedef struct {
  gazet_answer* answers;    /* [room] */
  gazet_answer6* answers6;  /* [room] */
  uint8_t* addresses6;      /* [16 * room] */
  uint32_t* numbers;        /* [room] */
  uint32_t* at6;            /* [room]: the chunk's index of each IPv6 address */
  size_t count, count6;     /* addresses in numbers, in addresses6 */
} Chunk;

/* Reads items [from, from + n) of `sequence` (a list or tuple of `size`
 * items) into the chunk: 0, or -1 with an exception set. */
static int readChunk(const Database* self, PyObject* sequence, Py_ssize_t size, Py_ssize_t from, Py_ssize_t n,
                     Chunk* chunk) {
  chunk->count = chunk->count6 = 0;
  for (Py_ssize_t i = 0; i < n; ++i) {
    /* Python code that reading an item runs may change a list: items are
     * fetched afresh, and a change of size ends the call. */
    if (PySequence_Fast_GET_SIZE(sequence) != size) {
      PyErr_SetString(PyExc_RuntimeError, "the addresses changed size during lookup_many");
      return -1;
    }
    if (i + kItemsAhead < n) __builtin_prefetch(PySequence_Fast_GET_ITEM(sequence, from + i + kItemsAhead));
    PyObject* item = PySequence_Fast_GET_ITEM(sequence, from + i);
    uint8_t* v6 = chunk->addresses6 + 16 * chunk->count6;
    int family;
    if (readsWithoutPython(item)) {
      family = readFor(self, item, &chunk->numbers[chunk->count], v6);
    } else {
      Py_INCREF(item);
      family = readFor(self, item, &chunk->numbers[chunk->count], v6);
      Py_DECREF(item);
    }
    if (family == kIpv4) {
      ++chunk->count;
    } else if (family == kIpv6) {
      chunk->at6[chunk->count6++] = (uint32_t)i;
    } else {
      return -1;
    }
  }
  return 0;
}

/* The Place of IPv4 answer `i` of the chunk, the sets and entries of those
 * after it asked for. */
static Place* placeOfNumber(Database* self, const Chunk* chunk, size_t i) {
  if (i + kSetsAhead < chunk->count) prefetchSets(&self->answers, &chunk->answers[i + kSetsAhead]);
  if (i + kEntriesAhead < chunk->count) prefetchEntries(&self->answers, &chunk->answers[i + kEntriesAhead]);
  return placeOfAnswer(&self->answers, &chunk->answers[i]);
}

/* The same for IPv6 answer `i`. */
static Place* placeOfAddress6(Database* self, const Chunk* chunk, size_t i) {
  if (i + kSetsAhead < chunk->count6) prefetchSets6(&self->answers, &chunk->answers6[i + kSetsAhead]);
  if (i + kEntriesAhead < chunk->count6) prefetchEntries6(&self->answers, &chunk->answers6[i + kEntriesAhead]);
  return placeOfAnswer6(&self->answers, &chunk->answers6[i]);
}

/* The Places of every item of `sequence`, into the list `places`. */
static int lookUpAll(Database* self, PyObject* sequence, PyObject* places) {
  const Py_ssize_t size = PySequence_Fast_GET_SIZE(sequence);
  const size_t room = (size_t)(size < kChunk ? size : kChunk);
  /* One block: the answers first, for their alignment, then the addresses. */
  const size_t each = sizeof(gazet_answer) + sizeof(gazet_answer6) + 16 + 2 * sizeof(uint32_t);
  Chunk chunk;
  chunk.answers = PyMem_Malloc(room * each);
  if (chunk.answers == NULL && room != 0) {
    PyErr_NoMemory();
    return -1;
  }
  chunk.answers6 = (gazet_answer6*)(void*)(chunk.answers + room);
  chunk.addresses6 = (uint8_t*)(void*)(chunk.answers6 + room);
  chunk.numbers = (uint32_t*)(void*)(chunk.addresses6 + 16 * room);
  chunk.at6 = chunk.numbers + room;
  int status = 0;
  for (Py_ssize_t from = 0; from < size && status == 0; from += kChunk) {
    const Py_ssize_t n = size - from < kChunk ? size - from : kChunk;
    status = readChunk(self, sequence, size, from, n, &chunk);
    if (status < 0) break;
    const gazet_db* db = self->db;
    /* Every address is of a family the handle holds: the searches succeed. */
    Py_BEGIN_ALLOW_THREADS
    if (chunk.count != 0) gazet_lookup_many(db, chunk.numbers, chunk.count, chunk.answers);
    if (chunk.count6 != 0) gazet_lookup6_many(db, chunk.addresses6, chunk.count6, chunk.answers6);
    Py_END_ALLOW_THREADS
    size_t next = 0, next6 = 0;
    for (Py_ssize_t i = 0; i < n; ++i) {
      Place* place;
      if (next6 < chunk.count6 && chunk.at6[next6] == (uint32_t)i) {
        place = placeOfAddress6(self, &chunk, next6++);
      } else {
        place = placeOfNumber(self, &chunk, next++);
      }
      if (place == NULL) {
        status = -1;
        break;
      }
      PyList_SET_ITEM(places, from + i, (PyObject*)place);
    }
  }
  PyMem_Free(chunk.answers);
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

/* "7 records, built ...[, packed]" of one family's data. */
static PyObject* describeData(PyObject* count, PyObject* built, PyObject* packed, int ipv6) {
  return PyUnicode_FromFormat("%S%s records, built %U%s", count, ipv6 ? " IPv6" : "", built,
                              packed == Py_True ? ", packed" : "");
}

static PyObject* databaseRepr(Database* self) {
  PyObject* source;
  if (self->source == NULL) {
    source = PyUnicode_FromString("from bytes");
  } else if (self->source6 == NULL) {
    source = PyObject_Repr(self->source);
  } else {
    source = PyUnicode_FromFormat("%R + %R", self->source, self->source6);
  }
  if (source == NULL) return NULL;
  PyObject* text = NULL;
  if (self->closed) {
    text = PyUnicode_FromFormat("<gazet.Database %U, closed>", source);
  } else if (self->families != (GAZET_FAMILY_IPV4 | GAZET_FAMILY_IPV6)) {
    PyObject* data = describeData(self->count, self->built, self->packed, self->families == GAZET_FAMILY_IPV6);
    if (data != NULL) text = PyUnicode_FromFormat("<gazet.Database %U: %U>", source, data);
    Py_XDECREF(data);
  } else {
    PyObject* data = describeData(self->count, self->built, self->packed, 0);
    PyObject* data6 = data == NULL ? NULL : describeData(self->count6, self->built6, self->packed6, 1);
    if (data6 != NULL) text = PyUnicode_FromFormat("<gazet.Database %U: %U; %U>", source, data, data6);
    Py_XDECREF(data);
    Py_XDECREF(data6);
  }
  Py_DECREF(source);
  return text;
}

static PyObject* getClosed(Database* self, void* unused) {
  (void)unused;
  return PyBool_FromLong(self->closed);
}

static PyMemberDef databaseMembers[] = {
    GAZETPY_MEMBER(Database, count,
                   "The number of records of the converted database (int): of the IPv4 data, or of\n"
                   "the IPv6 data of a database of that alone."),
    GAZETPY_MEMBER(Database, built, "The build time of that file, \"YYYY-MM-DD hh:mm:ss\" (str)."),
    GAZETPY_MEMBER(Database, packed, "True when that file held its payload LZMA-packed."),
    GAZETPY_MEMBER(Database, edition,
                   "The texts of the range holding 255.255.255.255, where QQwry data keeps its edition\n"
                   "(of ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff for IPv6 data alone)."),
    GAZETPY_MEMBER(Database, count6, "count of the IPv6 data (gazet6.dat), or None without it."),
    GAZETPY_MEMBER(Database, built6, "built of the IPv6 data, or None without it."),
    GAZETPY_MEMBER(Database, packed6, "packed of the IPv6 data, or None without it."),
    GAZETPY_MEMBER(Database, edition6,
                   "The texts of the range holding ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff, or None\n"
                   "without IPv6 data."),
    {NULL, 0, 0, 0, NULL},
};

static PyObject* getFamilies(Database* self, void* unused) {
  (void)unused;
  return Py_NewRef(self->familyTuple);
}

static PyGetSetDef databaseGetters[] = {
    {"families", (getter)getFamilies, NULL,
     "The families the database answers: (4,), (6,) or (4, 6) (a tuple of int).", NULL},
    {"closed", (getter)getClosed, NULL, "True once close() was called.", NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

static PyMethodDef databaseMethods[] = {
    {"lookup", (PyCFunction)lookup, METH_O,
     PyDoc_STR("lookup($self, address, /)\n--\n\n"
               "The Place of one address: a str (a dotted quad or an IPv6 text), an int\n"
               "(IPv4), an ipaddress.IPv4Address or IPv6Address, or 16 bytes (IPv6, network\n"
               "order). An IPv4-mapped address (::ffff:a.b.c.d) is answered from the IPv4\n"
               "data. FamilyError when the database holds no data of the address's family.")},
    {"lookup_many", (PyCFunction)lookupMany, METH_O,
     PyDoc_STR("lookup_many($self, addresses, /)\n--\n\n"
               "The Places of an iterable of addresses of either family, in their order, as\n"
               "a list. The searches run side by side, with the GIL released.")},
    {"from_bytes", (PyCFunction)fromBytes, METH_VARARGS | METH_CLASS,
     PyDoc_STR("from_bytes($type, data, data6=None, /)\n--\n\n"
               "A Database of the bytes of a gazet.dat or gazet6.dat file (any bytes-like\n"
               "object, copied), and of the file of the other family as data6.")},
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
        "Database(path, path6=None)\n--\n\n"
        "An open gazet.dat or gazet6.dat (plain or packed), read only; with path6, the\n"
        "file of the other family too (gazet6.dat beside gazet.dat, either order), and\n"
        "one Database answers both. LoadError when a file does not load, or when the\n"
        "two hold data of one family. Any number of threads may use one Database at\n"
        "once."),
    .tp_basicsize = sizeof(Database),
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_new = databaseNew,
    .tp_dealloc = (destructor)databaseDealloc,
    .tp_repr = (reprfunc)databaseRepr,
    .tp_members = databaseMembers,
    .tp_getset = databaseGetters,
    .tp_methods = databaseMethods,
};
