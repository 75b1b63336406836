/*
 * Pairs each NetEventType value with its script name, for NetClasses and ExportNet alike; a new
 * value needs a row here.
 */
#include "net/NetEventType.h"

namespace redoubt {

engine::EnumInfo DeclareNetEventType() {
  return engine::DeclareEnum<NetEventType>("NetEventType", {{"CONNECT", NetEventType::CONNECT},
                                                            {"CONNECT_ERROR", NetEventType::CONNECT_ERROR},
                                                            {"CLOSE", NetEventType::CLOSE}});
}

}  // namespace redoubt
