#include "client_folders_support.h"

#include <sys/xattr.h>

#include <fstream>
#include <stdexcept>
#include <stdlib.h>

#include "platform/files.h"

namespace vantrel::testing {

namespace fs = std::filesystem;

namespace {

bool SupportsUserAttributes(const fs::path& folder) {
  const fs::path probe = folder / "xattr-probe";
  fs::create_directories(probe);
  const bool supported = setxattr(probe.c_str(), "user.vantrel-probe", "1", 1, 0) == 0;
  fs::remove(probe);
  return supported;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

ClientFolders::ClientFolders() {
  if (SupportsUserAttributes(temp_.path())) {
    root_ = temp_.path();
  } else {
    std::string pattern = (fs::current_path() / "vantrel-clients-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr && SupportsUserAttributes(pattern)) {
      root_ = pattern;
      own_root_ = true;
    }
  }
  if (!root_.empty()) fs::create_directories(root_ / "Clients");
}

ClientFolders::~ClientFolders() {
  std::error_code ignored;
  if (own_root_) fs::remove_all(root_, ignored);
}

common::Edict ClientFolders::Edict() const {
  common::Edict edict;
  edict.SetText("DATAPATH", data());
  edict.SetText("ARCHIVES", (root_ / "Archives").string());
  return edict;
}

void ClientFolders::Identity(const std::string& folder, const std::string& text, const std::string& file_name) const {
  WriteFile(path(folder) / file_name, platform::ToHostText(text));
}

void ClientFolders::Client(const std::string& folder, const std::string& id, const std::string& full_name,
                           const std::optional<std::string>& xguid) const {
  std::string text = "[Client]\nClientID = " + id + "\nFullName = " + full_name + "\n";
  if (xguid) text += "xguid = " + *xguid + "\n";
  text += "[Info]\nOriginDate = yyyymmdd\n";
  Identity(folder, text);
}

void ClientFolders::Raw(const std::string& relative, const std::string& bytes) const {
  WriteFile(path(relative), bytes);
}

void ClientFolders::Stages(const std::string& folder, const std::string& pclass, const std::string& name) const {
  WriteFile(path(folder) / pclass / name, "1\tstage\r\n");
}

void ClientFolders::Attribute(const std::string& folder, const std::string& value) const {
  fs::create_directories(path(folder));
  if (setxattr(path(folder).c_str(), "user.DOSATTRIB", value.data(), value.size(), 0) != 0) {
    throw std::runtime_error("cannot set the DOS attribute of " + folder);
  }
}

std::string ClientFolders::Read(const std::string& relative) const { return ReadFileBytes(path(relative)); }

}  // namespace vantrel::testing
