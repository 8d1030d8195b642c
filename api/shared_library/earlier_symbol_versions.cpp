// The names under which programs linked against earlier releases call what
// the shared library exports under a later version node now (Orvapi.map).
// Part of the shared library alone: the objects that test programs link
// have no version nodes.
//
// Orvapi::encrypt_password_checked came with a release of 0.1, under
// ORVAPI_0, before it had a node of its own (ORVAPI_0.2): programs linked
// then record it under ORVAPI_0. That name stays, as a second entry to the
// same call; a program linked now records ORVAPI_0.2.
//
// Nothing of the library calls such an entry, and the version script makes
// its own name local: a link with link-time optimisation (as distributions
// build their packages, -flto=auto) found it unused and dropped it, and a
// top-level .symver with it, without a word. So it is marked used, and g++
// gives it its versioned name through the symver attribute, which such a
// link keeps; clang has no such attribute and takes the .symver.

#include "Orvapi.h"

// The name, and node, of the entry below as programs linked then record it.
#define ORVAPI_0_ENCRYPT_PASSWORD_CHECKED "_ZN6Orvapi24encrypt_password_checkedERK13Orvapi_stringRS0_@ORVAPI_0"

// A name that the version script keeps local; only its versioned alias is
// exported.
#if defined(__clang__)
// The entry is called through its versioned C++ name only, with the C++
// calling convention of the call it stands for.
#  pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
extern "C" [[gnu::used]] ORVAPI_EXPORT Orvapi_error_t orvapi_0_encrypt_password_checked (const Orvapi_string &,
                                                                                        Orvapi_string &);
asm (".symver orvapi_0_encrypt_password_checked, " ORVAPI_0_ENCRYPT_PASSWORD_CHECKED);
#else
extern "C" [[gnu::used]] ORVAPI_EXPORT Orvapi_error_t orvapi_0_encrypt_password_checked (const Orvapi_string &,
                                                                                        Orvapi_string &)
  __attribute__ ((symver (ORVAPI_0_ENCRYPT_PASSWORD_CHECKED)));
#endif

Orvapi_error_t orvapi_0_encrypt_password_checked (const Orvapi_string &password, Orvapi_string &crypted)
{
  return Orvapi::encrypt_password_checked (password, crypted);
}
