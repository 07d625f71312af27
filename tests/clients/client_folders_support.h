#pragma once
// Client data folders built on disk for the registry and selection tests.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/edict.h"
#include "support/temp_dir.h"

namespace vantrel::testing {

// A temporary folder for client data: on a file system that keeps user
// extended attributes when there is one (the temporary folder, else one under
// the build tree), else the plain temporary folder. `keeps_attributes()`
// says which; the tests that need attributes skip without them, naming the
// reason. Setting VANTREL_TEST_WITHOUT_USER_ATTRIBUTES to a non-empty value
// makes every instance go without, as on a file system that has none.
class ClientFolders {
 public:
  ClientFolders();
  ~ClientFolders();
  ClientFolders(const ClientFolders&) = delete;
  ClientFolders& operator=(const ClientFolders&) = delete;

  bool keeps_attributes() const { return keeps_attributes_; }
  // The same; the fixtures that need attributes in every test ask this.
  bool usable() const { return keeps_attributes_; }
  // The data folder (host path, no trailing separator).
  std::string data() const { return (root_ / "Clients").string(); }
  std::filesystem::path path(const std::string& relative) const { return root_ / "Clients" / relative; }
  // An edict whose "DATAPATH" is data().
  common::Edict Edict() const;

  // Writes `text` (LF lines) as the identity file `file_name` of `folder`
  // with CR LF line ends, as the host does.
  void Identity(const std::string& folder, const std::string& text, const std::string& file_name = "CLIENT") const;
  // A plain identity file: [Client] with ClientID, FullName and, when given, xguid.
  void Client(const std::string& folder, const std::string& id, const std::string& full_name,
              const std::optional<std::string>& xguid) const;
  // Writes `bytes` exactly to a file below the data folder.
  void Raw(const std::string& relative, const std::string& bytes) const;
  // A stages file in `folder`\`pclass`.
  void Stages(const std::string& folder, const std::string& pclass, const std::string& name = "stages.5") const;
  // Marks a folder with Wine's DOS attribute text ("0x2", "0x4", "0x6").
  // Throws std::logic_error when the folders keep no attributes.
  void Attribute(const std::string& folder, const std::string& value) const;
  // A ZIP archive "<name>" in the archives folder holding these members.
  void Archive(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members) const;
  std::string archives() const { return (root_ / "Archives").string(); }
  std::string Read(const std::string& relative) const;
  bool Exists(const std::string& relative) const { return std::filesystem::exists(path(relative)); }

 private:
  TempDir temp_;
  std::filesystem::path root_;
  bool own_root_ = false;
  bool keeps_attributes_ = false;
};

}  // namespace vantrel::testing
