// A helper program for the data store crash test: it writes and commits in
// a loop until it is killed.
//
//   data_store_writer <folder> <store kind> <first generation>
//
// Opens the store, prints one byte on standard output once it is ready, then
// for each generation writes keys 0 to 5 ("transaction/<k>") in one
// transaction and keys 6 to 9 ("direct/<k>") outside any, half of them with
// write and half through a storage for writing.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "storage/separate_files_data_store.h"
#include "support/data_store_blob.h"

namespace
{
constexpr int transaction_keys = 6;
constexpr int all_keys = 10;

data_store_key_t key_of (int k)
{
  return { (k < transaction_keys ? "transaction/" : "direct/")
             + std::to_string (k),
           data_store_key_data };
}

bool store_blob (data_store &store, int k, std::uint64_t generation)
{
  const std::string blob = data_store_blob (k, generation);
  if (k % 2 == 0)
    return store.write (key_of (k), blob.data (), blob.size ()).ok ();
  std::unique_ptr<vx_abstract_storage> writer;
  if (!store.open_storage_for_writing (key_of (k), writer).ok ()
      || writer->write (blob.data (), blob.size ()) != blob.size ())
    return false;
  return writer->finish ().ok ();
}

bool fail (const char *what)
{
  std::fprintf (stderr, "data_store_writer: %s failed\n", what);
  return false;
}

bool write_generation (data_store &store, std::uint64_t generation)
{
  if (!store.begin_transaction ().ok ())
    return fail ("begin_transaction");
  for (int k = 0; k < transaction_keys; ++k)
    if (!store_blob (store, k, generation))
      return fail ("write in transaction");
  if (!store.commit ().ok ())
    return fail ("commit");
  for (int k = transaction_keys; k < all_keys; ++k)
    if (!store_blob (store, k, generation))
      return fail ("write");
  return true;
}
}

int main (int argc, char **argv)
{
  if (argc != 4)
    {
      std::fprintf (stderr, "usage: data_store_writer folder kind first\n");
      return 2;
    }
  separate_files_data_store store (
    project_data_store_info (std::atoi (argv[2])), argv[1]);
  std::uint64_t generation = std::strtoull (argv[3], nullptr, 10);
  std::fputc ('r', stdout);
  std::fflush (stdout);
  while (write_generation (store, generation))
    ++generation;
  return 1;
}
