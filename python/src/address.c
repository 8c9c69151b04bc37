#include "python/src/address.h"

#include "python/src/dotted_quad_bridge.h"
#include "python/src/errors.h"

static int readText(PyObject* text, uint32_t* out) {
#if PY_VERSION_HEX < 0x030C0000
  if (PyUnicode_READY(text) < 0) return -1;
#endif
  /* A dotted quad is ASCII; a compact ASCII str holds its bytes as they are. */
  if (PyUnicode_IS_ASCII(text) &&
      gazetpy_parse_dotted_quad((const char*)PyUnicode_DATA(text), (size_t)PyUnicode_GET_LENGTH(text),
                                out)) {
    return 0;
  }
  return raiseAddressError("not an IPv4 address", text);
}

static int readNumber(PyObject* number, uint32_t* out) {
  int overflow = 0;
  long long value = PyLong_AsLongLongAndOverflow(number, &overflow);
  if (value == -1 && PyErr_Occurred()) return -1;
  if (overflow != 0 || value < 0 || value > 0xFFFFFFFFLL) {
    return raiseAddressError("not a 32-bit address", number);
  }
  *out = (uint32_t)value;
  return 0;
}

int readAddress(PyObject* address, uint32_t* out) {
  if (PyUnicode_Check(address)) return readText(address, out);
  if (PyBool_Check(address)) return raiseAddressError("not an IPv4 address", address);
  if (PyLong_Check(address)) return readNumber(address, out);
  if (PyObject_TypeCheck(address, (PyTypeObject*)gazetpy.ipv4Address)) {
    PyObject* number = PyNumber_Long(address);
    if (number == NULL) return -1;
    int read = readNumber(number, out);
    Py_DECREF(number);
    return read;
  }
  PyErr_Format(PyExc_TypeError, "an address is a str, an int or an ipaddress.IPv4Address, not %.100s",
               Py_TYPE(address)->tp_name);
  return -1;
}
