/*
 * Maps the four report kinds onto two log levels; three give the same error line, so the choice
 * among them shows only at the call.
 */
#include "startup/ExceptionHandler.h"

#include "engine/Log.h"

namespace redoubt {

void ExceptionHandler::HandleWorseException(std::string_view info) { engine::Log::Error(info); }
void ExceptionHandler::HandleNormalException(std::string_view info) { engine::Log::Error(info); }
void ExceptionHandler::HandleImpossible(std::string_view info) { engine::Log::Error(info); }
void ExceptionHandler::HandleWarn(std::string_view info) { engine::Log::Info(info); }

}  // namespace redoubt
