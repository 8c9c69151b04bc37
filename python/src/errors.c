/*
 * Turns status codes and rejected addresses into Python exceptions. The load, address and family
 * raisers each format a message and pass it with a status to raiseWithStatus, which builds and
 * sets the exception. The classes come from gazetpy, so it must be filled first.
 */
#include "python/src/errors.h"

#include "library/include/rarudideza.h"

const char* statusText(int status) {
  /* Indexed by status code. */
  static const char* const kTexts[] = {
      "success",
      "cannot open the file",
      "no memory",
      "cannot read the file",
      "damaged file",
      "unsupported format version",
      "LZMA properties that the decoder cannot use",
      "the packed payload does not unpack",
      "not an IP address",
      "missing argument",
      "no data of the address's family",
      "both files hold data of one family",
  };
  /* The bound follows the table: its 12 texts take codes 0 to 11, and 12 or -1 gets the fallback. */
  if (status >= 0 && (size_t)status < sizeof kTexts / sizeof kTexts[0]) return kTexts[status];
  return "unknown status";
}

static void raiseWithStatus(PyObject* type, PyObject* message, int status) {
  /* Formatting has failed, for instance because the address's repr raised; that exception stays
     set and is the one the caller sees. */
  if (message == NULL) return;
  PyObject* error = PyObject_CallFunction(type, "Oi", message, status);
  Py_DECREF(message);
  if (error == NULL) return;
  PyErr_SetObject(type, error);
  Py_DECREF(error);
}

void raiseLoadError(PyObject* source, int status) {
  raiseWithStatus(gazetpy.loadError, PyUnicode_FromFormat("%U: %s", source, statusText(status)), status);
}

int raiseAddressError(const char* what, PyObject* address) {
  raiseWithStatus(gazetpy.addressError, PyUnicode_FromFormat("%s: %R", what, address), GAZET_BAD_ADDRESS);
  return -1;
}

int raiseFamilyError(int family, PyObject* address) {
  raiseWithStatus(gazetpy.familyError,
                  PyUnicode_FromFormat("no IPv%d data in the database: %R", family, address), GAZET_NO_FAMILY);
  return -1;
}

PyObject* raiseClosed(void) {
  PyErr_SetString(PyExc_ValueError, "the database is closed");
  return NULL;
}
