/*
 * Rethrows the exception being handled to sort it by type, so a call with none in flight ends in
 * std::terminate.
 */
#include "platform/backend/file_error_box.h"

#include <exception>

#include "common/files/file_error.h"

namespace platform {

void ShowFileError(Backend& ui, std::string_view path) {
  try {
    throw;
  } catch (const common::FileError& error) {
    ui.FileErrorBox(error.Path(), error.Reason());
  } catch (const std::exception& error) {
    ui.FileErrorBox(path, error.what());
  } catch (...) {
    ui.FileErrorBox(path, "unknown failure");
  }
}

}  // namespace platform
