/*
 * Builds the root class's statics: one factory, one owner and one record in an unnamed namespace,
 * created at load. The accessors below hand out a pointer or references to those same objects, so
 * every caller sees one record and one factory.
 */
#include "storage/vx_object.h"

vx_type_record::vx_type_record (const char *name_, const char *parent_name_,
                                vx_factory_base *factory_,
                                vx_static_type_info *owner_,
                                const char *class_id_)
  : owner (owner_), name (name_), parent_name (parent_name_),
    factory (factory_), class_id (class_id_)
{
  // With no owner the record stays unlinked. With an owner, the owner's back pointer is set to
  // this record, which links the two both ways.
  if (owner)
    owner->record = this;
}

namespace
{
vx_object_factory object_factory;
vx_static_type_info object_type_info;
vx_type_record object_type_record ("vx_object", nullptr, &object_factory,
                                   &object_type_info,
                                   "{0B24F4B5-995D-49CF-A021-E2BC527AE739}");
}

const vx_type_record *vx_object::static_type_info () const
{
  return &object_type_record;
}

const vx_type_record &vx_object_type_record ()
{
  return object_type_record;
}

const vx_object_factory &vx_object_factory_instance ()
{
  return object_factory;
}
