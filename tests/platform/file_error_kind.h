#pragma once
// The kind of FileError a call throws, for tables of refusals.

#include <gtest/gtest.h>

#include "platform/files.h"

namespace vantrel::platform {

template <typename Call>
FileErrorKind KindThrownBy(Call call) {
  try {
    call();
  } catch (const FileError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "no FileError thrown";
  return FileErrorKind::kIo;
}

}  // namespace vantrel::platform
