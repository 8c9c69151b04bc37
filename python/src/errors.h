/* The module's exceptions, with their texts in English. */
#ifndef GAZETPY_ERRORS_H
#define GAZETPY_ERRORS_H

#include "python/src/module.h"

/* What a status code of the handle functions means. */
const char* statusText(int status);

/* Raises gazet.LoadError: "SOURCE: what the status means", with .status. */
void raiseLoadError(PyObject* source, int status);

/* Raises gazet.AddressError: "WHAT: repr(address)"; answers -1. */
int raiseAddressError(const char* what, PyObject* address);

/* Raises gazet.FamilyError: "no IPv4 data in the database: repr(address)"
 * (or IPv6, by `family`, 4 or 6); answers -1. */
int raiseFamilyError(int family, PyObject* address);

/* Raises ValueError for a call on a closed database; answers NULL. */
PyObject* raiseClosed(void);

#endif
