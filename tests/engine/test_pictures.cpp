/*
 * Each TempDir is a fresh, uniquely named folder made by mkdtemp under the system temp path,
 * removed with all its contents when the object is destroyed.
 */
#include "test_pictures.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace quarnel::testing {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "quarnel_test_XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace quarnel::testing
