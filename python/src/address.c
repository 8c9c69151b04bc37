/*
 * Turns one Python object into a family code and an address in the caller's v4 or v6. readBound
 * picks a reader by the object's type; ipaddress objects are first reduced to an int or a packed
 * value, so they meet the same range and length checks as plain ones. readAddress calls readBound,
 * then rewrites IPv4-mapped results. Callers must go by the returned family, since the other
 * output may be unset or, for a mapped address, still hold the IPv6 bytes.
 */
#include "python/src/address.h"

#include <string.h>

#include "python/src/address_text_bridge.h"
#include "python/src/errors.h"

enum { kAddress6Size = 16 };

static int readText(PyObject* text, uint32_t* v4, uint8_t v6[16]) {
#if PY_VERSION_HEX < 0x030C0000
  if (PyUnicode_READY(text) < 0) return -1;
#endif
  /* An address text is ASCII; a compact ASCII str holds its bytes as they
   * are. */
  const Py_ssize_t length = PyUnicode_GET_LENGTH(text);
  if (PyUnicode_IS_ASCII(text)) {
    const char* bytes = (const char*)PyUnicode_DATA(text);
    if (gazetpy_parse_dotted_quad(bytes, (size_t)length, v4)) return kIpv4;
    if (gazetpy_parse_address6(bytes, (size_t)length, v6)) return kIpv6;
  }
  /* The message names the family the text looks like. */
  const int colon = PyUnicode_FindChar(text, ':', 0, length, 1) >= 0;
  return raiseAddressError(colon ? "not an IPv6 address" : "not an IPv4 address", text);
}

static int readNumber(PyObject* number, uint32_t* out) {
  int overflow = 0;
  long long value = PyLong_AsLongLongAndOverflow(number, &overflow);
  /* An int too large for long long also gives -1, with overflow set and no exception. That case
     and a plain -1 go on to the range check, where 4294967295 passes and 4294967296 fails. */
  if (value == -1 && PyErr_Occurred()) return -1;
  if (overflow != 0 || value < 0 || value > 0xFFFFFFFFLL) {
    return raiseAddressError("not a 32-bit address", number);
  }
  *out = (uint32_t)value;
  return kIpv4;
}

static int readPacked(PyObject* packed, uint8_t v6[16]) {
  if (PyBytes_GET_SIZE(packed) != kAddress6Size) {
    PyErr_Format(PyExc_TypeError, "an address as bytes is 16 bytes long (IPv6, network order), not %zd",
                 PyBytes_GET_SIZE(packed));
    return -1;
  }
  memcpy(v6, PyBytes_AS_STRING(packed), kAddress6Size);
  return kIpv6;
}

static int readIpv6Address(PyObject* address, uint8_t v6[16]) {
  PyObject* packed = PyObject_GetAttrString(address, "packed");
  if (packed == NULL) return -1;
  int read = PyBytes_Check(packed) ? readPacked(packed, v6) : -1;
  /* A packed that is no bytes has set no exception yet; for a wrong length readPacked's own
     message is kept. */
  if (read < 0 && !PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "IPv6Address.packed is no bytes");
  Py_DECREF(packed);
  return read;
}

int readBound(PyObject* address, uint32_t* v4, uint8_t v6[16]) {
  if (PyUnicode_Check(address)) return readText(address, v4, v6);
  /* bool is a subclass of int: without this earlier test True would be read as 0.0.0.1. */
  if (PyBool_Check(address)) return raiseAddressError("not an IPv4 address", address);
  if (PyLong_Check(address)) return readNumber(address, v4);
  if (PyBytes_Check(address)) return readPacked(address, v6);
  if (PyObject_TypeCheck(address, (PyTypeObject*)gazetpy.ipv4Address)) {
    PyObject* number = PyNumber_Long(address);
    if (number == NULL) return -1;
    int read = readNumber(number, v4);
    Py_DECREF(number);
    return read;
  }
  if (PyObject_TypeCheck(address, (PyTypeObject*)gazetpy.ipv6Address)) return readIpv6Address(address, v6);
  PyErr_Format(PyExc_TypeError,
               "an address is a str, an int, an ipaddress.IPv4Address or IPv6Address or 16 bytes, not %.100s",
               Py_TYPE(address)->tp_name);
  return -1;
}

int readAddress(PyObject* address, uint32_t* v4, uint8_t v6[16]) {
  const int family = readBound(address, v4, v6);
  /* ::ffff:0:0/96 (RFC 4291 2.5.5.2): the last four bytes are IPv4. */
  static const uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (family == kIpv6 && memcmp(v6, kMappedPrefix, sizeof kMappedPrefix) == 0) {
    *v4 = (uint32_t)v6[12] << 24 | (uint32_t)v6[13] << 16 | (uint32_t)v6[14] << 8 | v6[15];
    return kIpv4;
  }
  return family;
}
