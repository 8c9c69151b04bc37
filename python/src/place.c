/*
 * Implements the Place type: a compact object of two texts and a range that behaves as a four-part
 * tuple. The constructors store the bounds as raw words, and the word count alone tells the
 * family. bound() makes address objects from them on demand, and asTuple() gathers all four parts
 * for repr, hash, ordering, slicing and pickling. Equality of two Places works on the stored words
 * and creates no address objects.
 */
#include "python/src/place.h"

#include <stddef.h>
#include <string.h>

#include "python/src/address.h"

enum { kFieldCount = 4 };

/* Owns both texts from the call on, so a failed allocation releases them too. The bounds are left
   unwritten, and the caller must fill all `words` of them. */
static Place* allocPlace(PyObject* country, PyObject* area, Py_ssize_t words) {
  Place* place = PyObject_NewVar(Place, &PlaceType, words);
  if (place == NULL) {
    Py_DECREF(country);
    Py_DECREF(area);
    return NULL;
  }
  place->country = country;
  place->area = area;
  return place;
}

Place* newPlace(PyObject* country, PyObject* area, uint32_t first, uint32_t last) {
  Place* place = allocPlace(country, area, kBoundWords4);
  if (place == NULL) return NULL;
  place->bounds[0] = first;
  place->bounds[1] = last;
  return place;
}

Place* newPlace6(PyObject* country, PyObject* area, const uint8_t first[16], const uint8_t last[16]) {
  Place* place = allocPlace(country, area, kBoundWords6);
  if (place == NULL) return NULL;
  /* Copied as bytes, so network order survives on any host; these words must not be read as
     numbers. */
  memcpy((uint8_t*)place->bounds, first, 16);
  memcpy((uint8_t*)place->bounds + 16, last, 16);
  return place;
}

/* The IPv4Address or IPv6Address of bound `which` (0 first, 1 last); a new
 * reference. */
static PyObject* bound(const Place* self, int which) {
  if (placeFamily(self) == kIpv6) {
    const uint8_t* bytes = which == 0 ? placeFirst6(self) : placeLast6(self);
    /* The length is cast because "#" reads a Py_ssize_t from the variable arguments. IPv6Address
       takes the 16 packed bytes as they are. */
    return PyObject_CallFunction(gazetpy.ipv6Address, "y#", (const char*)bytes, (Py_ssize_t)16);
  }
  /* "k" reads an unsigned long, which can be wider than the stored 32 bits, hence the cast.
     0x01000000 becomes 1.0.0.0. */
  return PyObject_CallFunction(gazetpy.ipv4Address, "k", (unsigned long)self->bounds[which]);
}

static int sameBounds(const Place* a, const Place* b) {
  /* Sizes go first: Places of different families differ at once, and memcmp stays within both,
     over 8 bytes for IPv4 or 32 for IPv6. */
  return Py_SIZE(a) == Py_SIZE(b) && memcmp(a->bounds, b->bounds, (size_t)Py_SIZE(a) * sizeof a->bounds[0]) == 0;
}

static PyObject* asTuple(Place* self) {
  PyObject* first = bound(self, 0);
  PyObject* last = first == NULL ? NULL : bound(self, 1);
  if (last == NULL) {
    Py_XDECREF(first);
    return NULL;
  }
  /* PyTuple_Pack takes its own references, so the two new addresses are released here whether or
     not it succeeds. */
  PyObject* tuple = PyTuple_Pack(kFieldCount, self->country, self->area, first, last);
  Py_DECREF(first);
  Py_DECREF(last);
  return tuple;
}

static PyObject* placeNew(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  static char* names[] = {"country", "area", "first", "last", NULL};
  PyObject *country, *area, *first, *last;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "UUOO:Place", names, &country, &area, &first, &last)) {
    return NULL;
  }
  uint32_t from = 0, to = 0;
  uint8_t from6[16], to6[16];
  /* The family comes back as the result, and tells which of the two outputs holds the bound: the
     number or the 16 bytes. */
  const int family = readBound(first, &from, from6);
  if (family < 0) return NULL;
  const int lastFamily = readBound(last, &to, to6);
  if (lastFamily < 0) return NULL;
  if (lastFamily != family) {
    PyErr_SetString(PyExc_ValueError, "the first and last address of a Place are of one family");
    return NULL;
  }
  (void)type;
  /* The parsed arguments are borrowed, while the constructors take over the references they get.
     Taking them only after the checks leaves the early returns nothing to release. */
  Py_INCREF(country);
  Py_INCREF(area);
  return (PyObject*)(family == kIpv6 ? newPlace6(country, area, from6, to6) : newPlace(country, area, from, to));
}

static void placeDealloc(Place* self) {
  Py_DECREF(self->country);
  Py_DECREF(self->area);
  /* Pairs with PyObject_NewVar: the type has no garbage collector flag, so the memory has no
     collector header. */
  PyObject_Free(self);
}

static PyObject* placeRepr(Place* self) {
  PyObject* fields = asTuple(self);
  if (fields == NULL) return NULL;
  PyObject* text = PyUnicode_FromFormat("Place(country=%R, area=%R, first=%R, last=%R)",
                                        PyTuple_GET_ITEM(fields, 0), PyTuple_GET_ITEM(fields, 1),
                                        PyTuple_GET_ITEM(fields, 2), PyTuple_GET_ITEM(fields, 3));
  /* The items were borrowed from the tuple, so it must live until the text is made. */
  Py_DECREF(fields);
  return text;
}

static PyObject* placeCompare(PyObject* self, PyObject* other, int op) {
  int otherIsPlace = Py_IS_TYPE(other, &PlaceType);
  if (otherIsPlace && (op == Py_EQ || op == Py_NE)) {
    Place *a = (Place*)self, *b = (Place*)other;
    int equal = sameBounds(a, b);
    /* Each step runs only while all before it were equal, bounds first as the cheapest. A
       comparison that raises leaves -1, which skips the rest and ends in NULL. */
    if (equal) equal = PyObject_RichCompareBool(a->country, b->country, Py_EQ);
    if (equal == 1) equal = PyObject_RichCompareBool(a->area, b->area, Py_EQ);
    if (equal < 0) return NULL;
    return PyBool_FromLong(op == Py_EQ ? equal : !equal);
  }
  /* Lets Python try the other operand's comparison before it settles the result. */
  if (!otherIsPlace && !PyTuple_Check(other)) Py_RETURN_NOTIMPLEMENTED;
  /* Against a tuple, or an order: as the tuple it reads as. */
  PyObject* mine = asTuple((Place*)self);
  /* The other tuple gets a reference of its own, so both sides are released the same way below.
     Ordering Places with equal texts but different families raises TypeError, as ipaddress does
     not order IPv4 against IPv6. */
  PyObject* theirs = otherIsPlace ? asTuple((Place*)other) : Py_NewRef(other);
  PyObject* result = mine != NULL && theirs != NULL ? PyObject_RichCompare(mine, theirs, op) : NULL;
  Py_XDECREF(mine);
  Py_XDECREF(theirs);
  return result;
}

/* Equal objects must hash alike, so a Place and its tuple find the same dict entry. Any new part
   of equality must keep this true. */
static Py_hash_t placeHash(Place* self) {
  /* The hash of the tuple it equals. */
  PyObject* fields = asTuple(self);
  if (fields == NULL) return -1;
  Py_hash_t hash = PyObject_Hash(fields);
  Py_DECREF(fields);
  return hash;
}

/* The length is the number of fields, not ob_size, which counts the words of the bounds. */
static Py_ssize_t placeLength(PyObject* self) {
  (void)self;
  return kFieldCount;
}

/* Answers a new reference in each case. The IndexError past 3 is also what ends an iteration, so
   it must stay that exception. */
static PyObject* placeItem(Place* self, Py_ssize_t i) {
  switch (i) {
    case 0: return Py_NewRef(self->country);
    case 1: return Py_NewRef(self->area);
    case 2: return bound(self, 0);
    case 3: return bound(self, 1);
    default:
      PyErr_SetString(PyExc_IndexError, "Place index out of range");
      return NULL;
  }
}

static PyObject* placeSubscript(Place* self, PyObject* key) {
  if (PyIndex_Check(key)) {
    Py_ssize_t i = PyNumber_AsSsize_t(key, PyExc_IndexError);
    /* -1 is also a valid index, so only a pending exception marks a failure. */
    if (i == -1 && PyErr_Occurred()) return NULL;
    /* Counts negative indexes from the end: -1 becomes 3, the last address, while -5 becomes -1
       and is out of range. */
    return placeItem(self, i < 0 ? i + kFieldCount : i);
  }
  /* Slices and wrong keys are left to the tuple: [:2] gives (country, area), and a text key raises
     the tuple's TypeError. */
  PyObject* fields = asTuple(self);
  if (fields == NULL) return NULL;
  PyObject* part = PyObject_GetItem(fields, key);
  Py_DECREF(fields);
  return part;
}

/* Walks by index through the sequence item slot, so each address is made only when the iteration
   reaches it. */
static PyObject* placeIter(PyObject* self) { return PySeqIter_New(self); }

static PyObject* placeReduce(Place* self, PyObject* unused) {
  (void)unused;
  PyObject* fields = asTuple(self);
  if (fields == NULL) return NULL;
  /* "N" hands over the tuple's reference while "O" adds one to the type. Unpickling calls Place
     with the four fields, so placeNew checks them again. */
  return Py_BuildValue("(ON)", (PyObject*)&PlaceType, fields);
}

static PyObject* getFirst(Place* self, void* unused) {
  (void)unused;
  return bound(self, 0);
}
static PyObject* getLast(Place* self, void* unused) {
  (void)unused;
  return bound(self, 1);
}

static PyMemberDef placeMembers[] = {
    GAZETPY_MEMBER(Place, country, "The country text (str)."),
    GAZETPY_MEMBER(Place, area, "The area text (str)."),
    {NULL, 0, 0, 0, NULL},
};

static PyGetSetDef placeGetters[] = {
    {"first", (getter)getFirst, NULL, "The first address of the range (ipaddress.IPv4Address or IPv6Address).", NULL},
    {"last", (getter)getLast, NULL, "The last address of the range (ipaddress.IPv4Address or IPv6Address).", NULL},
    {NULL, NULL, NULL, NULL, NULL},
};

static PyMethodDef placeMethods[] = {
    {"__reduce__", (PyCFunction)placeReduce, METH_NOARGS, NULL},
    {NULL, NULL, 0, NULL},
};

static PySequenceMethods placeSequence = {
    .sq_length = placeLength,
    .sq_item = (ssizeargfunc)placeItem,
};

/* Subscripts in Python code come here first, which is why placeSubscript handles negative indexes
   itself. */
static PyMappingMethods placeMapping = {
    .mp_length = placeLength,
    .mp_subscript = (binaryfunc)placeSubscript,
};

/* The item size makes room for the bounds after the fixed part: 2 words for IPv4, 8 for IPv6.
   Without the base type flag Python cannot subclass Place, so the exact type check in placeCompare
   covers every Place. */
PyTypeObject PlaceType = {
    PyVarObject_HEAD_INIT(NULL, 0)
    .tp_name = "gazet.Place",
    .tp_doc = PyDoc_STR(
        "Place(country, area, first, last)\n--\n\n"
        "The place of an address: its country and area texts (str), and the first\n"
        "and last address of the range around it that has this answer\n"
        "(ipaddress.IPv4Address, or IPv6Address for an answer of IPv6 data). Reads\n"
        "as, and equals, the tuple (country, area, first, last)."),
    .tp_basicsize = offsetof(Place, bounds),
    .tp_itemsize = sizeof(uint32_t),
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_new = placeNew,
    .tp_dealloc = (destructor)placeDealloc,
    .tp_repr = (reprfunc)placeRepr,
    .tp_hash = (hashfunc)placeHash,
    .tp_richcompare = placeCompare,
    .tp_iter = placeIter,
    .tp_as_sequence = &placeSequence,
    .tp_as_mapping = &placeMapping,
    .tp_members = placeMembers,
    .tp_getset = placeGetters,
    .tp_methods = placeMethods,
};
