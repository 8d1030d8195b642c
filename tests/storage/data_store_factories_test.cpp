/*
 * Checks the table of data store factories, the default startup parameters and the type record of
 * objects made by the root factory. data_store_factories() maps a kind to a creator that takes the
 * store info and a base folder and fills a data_store through an out parameter; the tests expect
 * kinds 0 and 2 there, each making a separate_files_data_store, and expect a second registration
 * of a taken kind to leave the first creator in place. The record checks tie the record reached
 * from an object to vx_object_type_record() and to its owner's back pointer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "storage/data_store_factories.h"
#include "storage/separate_files_data_store.h"
#include "storage/vx_object.h"
#include "support/temp_folder.h"

TEST (data_store_factories, load_registers_exactly_kinds_0_and_2)
{
  std::vector<std::int32_t> kinds;
  // Kinds are collected in the table's iteration order, so the expected vector fixes both which
  // kinds exist and their order.
  for (const auto &[kind, creator] : data_store_factories ())
    kinds.push_back (kind);
  EXPECT_EQ (kinds, (std::vector<std::int32_t>{ 0, 2 }));

  temp_folder folder;
  for (const int kind : { 0, 2 })
    {
      std::unique_ptr<data_store> store;
      const project_data_store_info info (kind, "project");
      // The folder checked below is the base folder joined with the info's path, here
      // root/project.
      ASSERT_TRUE (data_store_factories ().at (kind) (info, folder.root, store)
                     .ok ());
      auto *made = dynamic_cast<separate_files_data_store *> (store.get ());
      ASSERT_NE (made, nullptr);
      EXPECT_EQ (made->kind (), kind);
      EXPECT_EQ (made->folder (), folder / "project");
    }
}

TEST (data_store_factories, first_registration_of_a_kind_wins)
{
  bool called = false;
  // The replacement would set called and fail with its own message, so a successful create with
  // called still false shows that kind 2 kept its first creator.
  register_data_store_factory (
    2, [&called] (const project_data_store_info &, const std::string &,
                  std::unique_ptr<data_store> &) {
      called = true;
      return orvn_error_t ("replacement");
    });
  std::unique_ptr<data_store> store;
  EXPECT_TRUE (data_store_factories ()
                 .at (2) (project_data_store_info (), "somewhere", store)
                 .ok ());
  // Registering the taken kind added no entry either: the table still holds two.
  EXPECT_FALSE (called);
  EXPECT_EQ (data_store_factories ().size (), 2u);
}

TEST (storage_startup, default_parameters_describe_a_packed_store)
{
  const project_data_store_params_t &params = default_data_store_params ();
  EXPECT_NE (params.process_info, nullptr);
  EXPECT_NE (params.reporter, nullptr);
  EXPECT_EQ (params.flag, 0);
  EXPECT_EQ (params.info.kind, 2);
  EXPECT_FALSE (params.info.location);
  EXPECT_TRUE (params.text.empty ());
  // Startup leaves the class dependencies empty, both the order and the index by name.
  EXPECT_EQ (class_dependencies ().order.size (), 0u);
  EXPECT_EQ (class_dependencies ().index_by_name.size (), 0u);
}

TEST (vx_object, factory_made_objects_carry_the_root_type_record)
{
  const std::unique_ptr<vx_object> object
    = vx_object_factory_instance ().create ();
  ASSERT_NE (object, nullptr);
  EXPECT_FALSE (object->is_persistent ());
  const vx_type_record *record = object->static_type_info ();
  ASSERT_EQ (record, &vx_object_type_record ());
  EXPECT_STREQ (record->name, "vx_object");
  EXPECT_EQ (record->parent_name, nullptr);
  EXPECT_STREQ (record->class_id, "{0B24F4B5-995D-49CF-A021-E2BC527AE739}");
  EXPECT_EQ (record->id, -1);
  EXPECT_EQ (record->extension, nullptr);
  EXPECT_EQ (record->factory,
             static_cast<const vx_factory_base *> (
               &vx_object_factory_instance ()));
  ASSERT_NE (record->owner, nullptr);
  // The owner points back at the same record, so record and owner refer to each other.
  EXPECT_EQ (record->owner->record, record);
  // Only the first sizeof zero bytes, 16, of reserved are compared, each expected to be zero.
  const std::uint8_t zero[16] = {};
  EXPECT_EQ (std::memcmp (record->reserved, zero, sizeof zero), 0);
}
