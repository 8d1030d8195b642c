// The names under which programs linked against earlier releases call what
// the shared library exports under a later version node now (Orvapi.map).
// Part of the shared library alone: the objects that test programs link
// have no version nodes.
//
// Orvapi::encrypt_password_checked came with a release of 0.1, under
// ORVAPI_0, before it had a node of its own (ORVAPI_0.2): programs linked
// then record it under ORVAPI_0. That name stays, as a second entry to the
// same call; a program linked now records ORVAPI_0.2.

#include "Orvapi.h"

#if defined(__clang__)
// The entry is called through its versioned C++ name only, with the C++
// calling convention of the call it stands for.
#  pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif

// A name that the version script keeps local; only its versioned alias below
// is exported.
extern "C" ORVAPI_EXPORT Orvapi_error_t orvapi_0_encrypt_password_checked (const Orvapi_string &password,
                                                                          Orvapi_string &crypted)
{
  return Orvapi::encrypt_password_checked (password, crypted);
}
asm (".symver orvapi_0_encrypt_password_checked, "
     "_ZN6Orvapi24encrypt_password_checkedERK13Orvapi_stringRS0_@ORVAPI_0");
