/* gazet._gazet: the module's types over the handle functions, which are
 * linked into it with the library's core. */
#include "python/src/module.h"

#include "library/include/rarudideza.h"
#include "python/src/database.h"
#include "python/src/place.h"

/* Static storage starts every member at NULL. The import fills them with owned references that are
   never released, so the classes outlive any single call. */
ModuleRefs gazetpy;

/* A size of -1 tells Python that the state lives in C globals, so the module cannot be set up
   separately for each sub-interpreter. */
static struct PyModuleDef moduleDef = {
    PyModuleDef_HEAD_INIT,
    .m_name = "gazet._gazet",
    .m_doc = "The C part of gazet: Database and Place.",
    .m_size = -1,
};

/* Answers a new reference, or NULL with the exception set. The attribute holds its own reference,
   so dropping the module here does not end it. */
static PyObject* attributeOf(const char* moduleName, const char* name) {
  PyObject* module = PyImport_ImportModule(moduleName);
  if (module == NULL) return NULL;
  PyObject* attribute = PyObject_GetAttrString(module, name);
  Py_DECREF(module);
  return attribute;
}

/* Place's class attributes of a named tuple: its field names, also for
 * pattern matching. */
static int addPlaceFields(void) {
  PyObject* fields = Py_BuildValue("(ssss)", "country", "area", "first", "last");
  if (fields == NULL) return -1;
  int added = PyDict_SetItemString(PlaceType.tp_dict, "_fields", fields) == 0 &&
              PyDict_SetItemString(PlaceType.tp_dict, "__match_args__", fields) == 0;
  Py_DECREF(fields);
  /* The dict was written directly, past the type's own setter, so lookups cached before this must
     be invalidated. */
  PyType_Modified(&PlaceType);
  return added ? 0 : -1;
}

PyMODINIT_FUNC PyInit__gazet(void) {
  gazetpy.ipv4Address = attributeOf("ipaddress", "IPv4Address");
  gazetpy.ipv6Address = attributeOf("ipaddress", "IPv6Address");
  gazetpy.loadError = attributeOf("gazet._errors", "LoadError");
  gazetpy.addressError = attributeOf("gazet._errors", "AddressError");
  gazetpy.familyError = attributeOf("gazet._errors", "FamilyError");
  if (gazetpy.ipv4Address == NULL || gazetpy.ipv6Address == NULL || gazetpy.loadError == NULL ||
      gazetpy.addressError == NULL || gazetpy.familyError == NULL) {
    return NULL;
  }
  /* The order matters: PyType_Ready creates the tp_dict that addPlaceFields writes into. */
  if (PyType_Ready(&PlaceType) < 0 || PyType_Ready(&DatabaseType) < 0 || addPlaceFields() < 0) return NULL;
  PyObject* module = PyModule_Create(&moduleDef);
  if (module == NULL) return NULL;
  /* PyModule_AddObjectRef takes its own reference, so a failure needs only the module released. */
  if (PyModule_AddObjectRef(module, "Place", (PyObject*)&PlaceType) < 0 ||
      PyModule_AddObjectRef(module, "Database", (PyObject*)&DatabaseType) < 0 ||
      PyModule_AddStringConstant(module, "__version__", gazet_version()) < 0) {
    Py_DECREF(module);
    return NULL;
  }
  return module;
}
